#include "render/vertex.h"

#include <cstring>

#include "render/gl_api.h"
#include "render/shader_program.h"

namespace vertex_detail {

namespace {

void Resolve(int* locations, bool* resolved, const ShaderProgram* program, int count) {
    if (*resolved)
        return;
    for (int i = 0; i < count; ++i)
        locations[i] = program ? program->GetAttribLocation(i) : -1;
    *resolved = true;
}

void Attribute(int location, int size, int stride, const uint8_t* base, int offset) {
    if (location == -1)
        return;
    glapi::VertexAttribPointer(GLuint(location), size, GL_FLOAT, GL_FALSE, stride, base + offset);
    glapi::EnableVertexAttribArray(GLuint(location));
}

}  // namespace

void DrawFull(const void* vertices, const uint16_t* indices, int indexCount, int* locations,
              bool* resolved, const ShaderProgram* program) {
    Resolve(locations, resolved, program, kVertexAttributeSlots);
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    constexpr int kStride = sizeof(PrimVer3VNTCC);
    Attribute(locations[kAttribPosition], 3, kStride, base, 0);
    Attribute(locations[kAttribNormal], 3, kStride, base, 12);
    Attribute(locations[kAttribTexcoord], 2, kStride, base, 24);
    Attribute(locations[kAttribColor], 4, kStride, base, 32);
    Attribute(locations[kAttribColor2], 4, kStride, base, 48);
    glapi::DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
}

void Draw2D(const void* vertices, const uint16_t* indices, int indexCount, int* locations,
            bool* resolved, const ShaderProgram* program) {
    if (!*resolved) {
        for (int i = 0; i < kVertexAttributeSlots; ++i)
            locations[i] = -1;
        if (program) {
            locations[kAttribPosition] = program->GetAttribLocation(kAttribPosition);
            locations[kAttribTexcoord] = program->GetAttribLocation(kAttribTexcoord);
        }
        *resolved = true;
    }
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    constexpr int kStride = sizeof(PrimVer2VT);
    Attribute(locations[kAttribPosition], 2, kStride, base, 0);
    Attribute(locations[kAttribTexcoord], 2, kStride, base, 8);
    glapi::DrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
}

void DisableResolved(int* locations) {
    for (int i = 0; i < kVertexAttributeSlots; ++i) {
        if (locations[i] != -1)
            glapi::DisableVertexAttribArray(GLuint(locations[i]));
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
