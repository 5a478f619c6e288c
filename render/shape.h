#pragma once

#include "render/vertex.h"

// A 3D shape over one full-format vertex list, built from its own pool.
class TlShape : public CVertex3D {
public:
    TlShape() = default;
    // Does not release the list; owners call Release first.
    virtual ~TlShape() = default;

    // Draws with the device's current program.
    virtual void Draw();
    // A quad centred at (cx, cy, z), white.
    void SetRect(float cx, float cy, float z, float width, float height);
    // A quad from four corners (x, y, z each, in vertex order) and, when given, four (u, v).
    void SetQuad(const float* corners, const float* uvs);

    CMemory* shapePool = nullptr;
};

class TlShapeRect : public TlShape {};
class TlPlane : public TlShape {};

// A model mesh shape: the owner sets the vertex and index counts, then SetMesh builds it.
class TlFreeShape : public TlShape {
public:
    ~TlFreeShape() override { Release(); }

    // positions, uvs and indices are required; a null normals, colours or colours2 gives
    // (0, 0, 0), white and white. Indices at or past the vertex count leave the list empty.
    void SetMesh(const float* positions, const float* normals, const float* uvs,
                 const float* colours, const uint16_t* indices, const float* colours2);

    int buildVertexCount = 0;
    int buildIndexCount = 0;
};
