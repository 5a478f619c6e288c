/*
 * Fills a shape's vertex list from plain numbers or flat float arrays and draws it through
 * CVertex3D with the program current at that moment. Each setter releases the old list before
 * building from shapePool, so a failed build does not bring the former contents back. Quads get
 * their storage from BuildQuad, while SetMesh allocates its own arrays and attaches them after the
 * last check.
 */
#include "render/shape.h"

#include "render/graphic.h"

namespace {

// Vertex `i` of flat arrays: three floats of position, two of texture coordinates.
void LoadPosition(PrimVer3VNTCC& v, const float* positions, int i) {
    v.x = positions[3 * i];
    v.y = positions[3 * i + 1];
    v.z = positions[3 * i + 2];
}

void LoadUv(PrimVer3VNTCC& v, const float* uvs, int i) {
    v.u = uvs[2 * i];
    v.v = uvs[2 * i + 1];
}

}  // namespace

void TlShape::Draw() {
    CVertex3D::Draw(CGraphic::GetInstance().GetCurrentProgram());
}

void TlShape::SetRect(float cx, float cy, float z, float width, float height) {
    Release();
    BuildQuad(this, width, shapePool, cx, cy, z, height, 1.0f, 1.0f, 1.0f, 1.0f);
}

void TlShape::SetQuad(const float* corners, const float* uvs) {
    Release();
    // The unit quad supplies the storage; the loop then overwrites positions, colours and, when
    // given, UVs. With null uvs the ones from BuildQuad stay.
    BuildQuad(this, 1.0f, shapePool, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    if (IsEmpty())
        return;
    for (int i = 0; i < 4; ++i) {
        PrimVer3VNTCC& v = vertices[i];
        LoadPosition(v, corners, i);
        if (uvs) {
            LoadUv(v, uvs, i);
        }
        v.r = v.g = v.b = v.a = 1.0f;
    }
}

// buildVertexCount and buildIndexCount must be set first and fit the arrays, since they bound the
// reads: per vertex 3 floats for positions and normals, 2 for uvs, 4 for each colour set.
void TlFreeShape::SetMesh(const float* positions, const float* normals, const float* uvs,
                          const float* colours, const uint16_t* meshIndices,
                          const float* colours2) {
    Release();
    const int n = buildVertexCount, m = buildIndexCount;
    if (!shapePool || !positions || !uvs || !meshIndices || n <= 0 || m <= 0)
        return;
    auto* v = static_cast<PrimVer3VNTCC*>(shapePool->AllocZero(size_t(n) * 64));
    // Two bytes per index, rounded up to a multiple of four: 3 indices need 6 bytes and take 8.
    auto* idx = static_cast<uint16_t*>(shapePool->AllocZero((size_t(m) * 2 + 3) & ~size_t(3)));
    if (!v || !idx) {
        shapePool->Free(v);
        shapePool->Free(idx);
        return;
    }
    for (int i = 0; i < n; ++i) {
        PrimVer3VNTCC& d = v[i];
        LoadPosition(d, positions, i);
        // Without normals the fields keep the zeros from AllocZero.
        if (normals) {
            d.nx = normals[3 * i];
            d.ny = normals[3 * i + 1];
            d.nz = normals[3 * i + 2];
        }
        LoadUv(d, uvs, i);
        const float* c = colours ? colours + 4 * i : nullptr;
        d.r = c ? c[0] : 1.0f;
        d.g = c ? c[1] : 1.0f;
        d.b = c ? c[2] : 1.0f;
        d.a = c ? c[3] : 1.0f;
        const float* c2 = colours2 ? colours2 + 4 * i : nullptr;
        d.r2 = c2 ? c2[0] : 1.0f;
        d.g2 = c2 ? c2[1] : 1.0f;
        d.b2 = c2 ? c2[2] : 1.0f;
        d.a2 = c2 ? c2[3] : 1.0f;
    }
    // Whole faces only; a trailing partial face is not drawn. An index past the vertices
    // would make GL read beyond the array, so such a mesh is not built.
    const int faces = m / 3;
    for (int i = 0; i < faces * 3; ++i) {
        if (meshIndices[i] >= n) {
            shapePool->Free(v);
            shapePool->Free(idx);
            return;
        }
        idx[i] = meshIndices[i];
    }
    vertices = v;
    indices = idx;
    pool = shapePool;
    vertexCount = n;
    indexCount = faces * 3;
}
