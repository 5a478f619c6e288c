#include "render/vertex.h"

#include <cstring>

#include "render/gl_api.h"
#include "render/shader_program.h"

namespace vertex_detail {

namespace {

// Attribute arrays stay enabled in GL after a draw. An array another list left on points into
// that list's memory, which may be gone by now; a program that reads the attribute while this
// list does not feed it would read that memory with this list's indices. So every draw turns
// off the arrays it does not set. Mirrors the GL state; game thread only.
uint32_t g_enabledArrays = 0;

uint32_t ArrayBit(int location) {
    return location >= 0 && location < 32 ? 1u << location : 0u;
}

void DisableArraysNotIn(uint32_t fed) {
    const uint32_t stale = g_enabledArrays & ~fed;
    for (int i = 0; i < 32; ++i) {
        if (stale & (1u << i))
            glapi::DisableVertexAttribArray(GLuint(i));
    }
    g_enabledArrays &= fed;
}

// Every program binds the standard attributes to the same locations before linking, so a
// list's locations are those of the arrays its layout has, whichever program draws it: a
// list first drawn by a program without normals still feeds them to the next one that
// reads them.
void Resolve(int* locations, bool* resolved, const bool (&has)[kVertexAttributeSlots]) {
    if (*resolved)
        return;
    for (int i = 0; i < kVertexAttributeSlots; ++i)
        locations[i] = has[i] ? i : -1;
    *resolved = true;
}

// Sets one array and enables it unless it is on already; returns its bit for the arrays this
// draw feeds.
uint32_t Attribute(int location, int size, int stride, const uint8_t* base, int offset) {
    if (location < 0)
        return 0;
    glapi::VertexAttribPointer(GLuint(location), size, GL_FLOAT, GL_FALSE, stride, base + offset);
    const uint32_t bit = ArrayBit(location);
    if (!(g_enabledArrays & bit)) {
        glapi::EnableVertexAttribArray(GLuint(location));
        g_enabledArrays |= bit;
    }
    return bit;
}

}  // namespace

void DrawFull(const void* vertices, const uint16_t* indices, int indexCount, int* locations,
              bool* resolved, const ShaderProgram* program) {
    if (!program)
        return;
    static constexpr bool kFullLayout[kVertexAttributeSlots] = {true, true, true, true, true};
    Resolve(locations, resolved, kFullLayout);
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    constexpr int kStride = sizeof(PrimVer3VNTCC);
    uint32_t fed = Attribute(locations[kAttribPosition], 3, kStride, base, 0);
    fed |= Attribute(locations[kAttribNormal], 3, kStride, base, 12);
    fed |= Attribute(locations[kAttribTexcoord], 2, kStride, base, 24);
    fed |= Attribute(locations[kAttribColor], 4, kStride, base, 32);
    fed |= Attribute(locations[kAttribColor2], 4, kStride, base, 48);
    DisableArraysNotIn(fed);
    glapi::DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
}

void Draw2D(const void* vertices, const uint16_t* indices, int indexCount, int* locations,
            bool* resolved, const ShaderProgram* program) {
    if (!program)
        return;
    static constexpr bool k2DLayout[kVertexAttributeSlots] = {true, false, true, false, false};
    Resolve(locations, resolved, k2DLayout);
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    constexpr int kStride = sizeof(PrimVer2VT);
    uint32_t fed = Attribute(locations[kAttribPosition], 2, kStride, base, 0);
    fed |= Attribute(locations[kAttribTexcoord], 2, kStride, base, 8);
    DisableArraysNotIn(fed);
    glapi::DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
}

void DisableResolved(int* locations) {
    for (int i = 0; i < kVertexAttributeSlots; ++i) {
        if (locations[i] >= 0 && (g_enabledArrays & ArrayBit(locations[i]))) {
            glapi::DisableVertexAttribArray(GLuint(locations[i]));
            g_enabledArrays &= ~ArrayBit(locations[i]);
        }
    }
}

}  // namespace vertex_detail

void BuildQuad(CVertex3D* list, float width, CMemory* pool, float cx, float cy, float z,
               float height, float r, float g, float b, float a) {
    list->Release();
    if (!pool)
        return;
    auto* vertices = static_cast<PrimVer3VNTCC*>(pool->AllocZero(4 * sizeof(PrimVer3VNTCC)));
    auto* indices = static_cast<uint16_t*>(pool->AllocZero(6 * sizeof(uint16_t)));
    if (!vertices || !indices) {
        pool->Free(vertices);
        pool->Free(indices);
        return;
    }
    const float x0 = cx - width / 2, x1 = cx + width / 2;
    const float y0 = cy - height / 2, y1 = cy + height / 2;
    const float corners[4][4] = {{x0, y0, 0, 0}, {x1, y0, 1, 0}, {x1, y1, 1, 1}, {x0, y1, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        PrimVer3VNTCC& v = vertices[i];
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = z;
        v.u = corners[i][2];
        v.v = corners[i][3];
        v.r = r;
        v.g = g;
        v.b = b;
        v.a = a;
    }
    static constexpr uint16_t kIndices[6] = {0, 2, 1, 0, 3, 2};
    std::memcpy(indices, kIndices, sizeof(kIndices));
    list->vertices = vertices;
    list->indices = indices;
    list->pool = pool;
    list->vertexCount = 4;
    list->indexCount = 6;
}
