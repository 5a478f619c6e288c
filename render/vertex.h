#pragma once

#include <cstdint>

#include "runtime/memory.h"

class ShaderProgram;

// The full vertex of the 3D shapes and model meshes (64 bytes, tightly packed floats).
struct PrimVer3VNTCC {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float r, g, b, a;
    float r2, g2, b2, a2;
};
static_assert(sizeof(PrimVer3VNTCC) == 64);

// Three 16-bit indices of one triangle.
struct PrimFace3 {
    uint16_t index[3];
};

// The 2D textured vertex of the text sprites (16 bytes).
struct PrimVer2VT {
    float x, y, u, v;
};
static_assert(sizeof(PrimVer2VT) == 16);

// Attribute slots of a vertex list: position, normal, texcoord, color, color2.
inline constexpr int kVertexAttributeSlots = 5;

namespace vertex_detail {
// Shared draw and release steps of every vertex list (vertex.cpp). The locations are the
// standard attribute locations of the arrays the layout has, set on the first draw; a draw
// without a program draws nothing.
void DrawFull(const void* vertices, const uint16_t* indices, int indexCount, int* locations,
              bool* resolved, const ShaderProgram* program);
void Draw2D(const void* vertices, const uint16_t* indices, int indexCount, int* locations,
            bool* resolved, const ShaderProgram* program);
void DisableResolved(int* locations);
}  // namespace vertex_detail

// A vertex and 16-bit index list in a memory pool, drawn from client memory (no GL buffer
// objects), so it can be rebuilt freely between frames.
template <typename V, typename F>
class CVertex {
public:
    CVertex() { Init(); }

    void Init() {
        vertices = nullptr;
        indices = nullptr;
        pool = nullptr;
        vertexCount = 0;
        indexCount = 0;
        for (int& l : locations)
            l = -1;
        resolved = false;
    }

    // Disables the attribute arrays it enabled (GL, only once drawn), frees both arrays and
    // empties the list. Harmless on an empty list.
    void Release() {
        if (resolved)
            vertex_detail::DisableResolved(locations);
        for (int& l : locations)
            l = -1;
        if (pool) {
            pool->Free(vertices);
            pool->Free(indices);
        }
        vertices = nullptr;
        indices = nullptr;
        pool = nullptr;
        vertexCount = 0;
        indexCount = 0;
        resolved = false;
    }

    // Releases this list and takes over every field of other; other is left as it was.
    void Assign(const CVertex& other) {
        Release();
        vertices = other.vertices;
        indices = other.indices;
        pool = other.pool;
        vertexCount = other.vertexCount;
        indexCount = other.indexCount;
        for (int i = 0; i < kVertexAttributeSlots; ++i)
            locations[i] = other.locations[i];
        resolved = other.resolved;
    }

    bool IsEmpty() const { return !vertices || !indices || vertexCount == 0 || indexCount == 0; }

    // Triangles of the full vertex layout.
    void Draw(const ShaderProgram* program) {
        static_assert(sizeof(V) == sizeof(PrimVer3VNTCC));
        if (IsEmpty())
            return;
        vertex_detail::DrawFull(vertices, indices, indexCount, locations, &resolved, program);
    }

    // Triangles of the 2D textured layout.
    void DrawTextured2D(const ShaderProgram* program) {
        static_assert(sizeof(V) == sizeof(PrimVer2VT));
        if (IsEmpty())
            return;
        vertex_detail::Draw2D(vertices, indices, indexCount, locations, &resolved, program);
    }

    V* vertices;
    uint16_t* indices;
    CMemory* pool;
    int vertexCount;
    int indexCount;
    int locations[kVertexAttributeSlots];
    bool resolved;
};

using CVertex3D = CVertex<PrimVer3VNTCC, PrimFace3>;

// Four vertices and six indices of a quad centred at (cx, cy) from pool; with no pool or a
// failed allocation the list is released instead.
void BuildQuad(CVertex3D* list, float width, CMemory* pool, float cx, float cy, float z,
               float height, float r, float g, float b, float a);
