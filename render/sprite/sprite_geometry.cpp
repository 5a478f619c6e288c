#include "render/sprite/sprite_geometry.h"

#include <cmath>

namespace ss {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

Matrix44 Rotation(float x, float y, float z) {
    Matrix44 m;
    m.SetRotation(x * kDegreesToRadians, y * kDegreesToRadians, z * kDegreesToRadians);
    return m;
}

}  // namespace

Matrix44 LocalMatrix(float x, float y, float z, float rotX, float rotY, float rotZ, float sx,
                     float sy) {
    Matrix44 m;
    m.SetIdentity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    // The file turns X, then Y, then Z when read from the left (Z acts first on a point);
    // the engine's rotation builds the opposite order, so each axis is its own factor.
    if (rotX != 0)
        m.Multiply(Rotation(rotX, 0, 0));
    if (rotY != 0)
        m.Multiply(Rotation(0, rotY, 0));
    if (rotZ != 0)
        m.Multiply(Rotation(0, 0, rotZ));
    if (sx != 1 || sy != 1) {
        Matrix44 s;
        s.SetIdentity();
        s.m[0] = sx;
        s.m[5] = sy;
        m.Multiply(s);
    }
    return m;
}

void PlaceOrigin(const Matrix44& world, State* out) {
    out->originX = world.m[12];
    out->originY = -world.m[13];
}

void PlaceQuad(const Matrix44& world, float cx, float cy, float width, float height, int cellWidth,
               int cellHeight, State* out) {
    Vector3 centre;
    TransformPoint(centre, world, {cx, cy, 0});
    out->x = centre.x;
    out->y = -centre.y;
    // The linear part seen with y pointing down: both axes' y components change sign, and the
    // second axis itself points the other way.
    const float ax = world.m[0], ay = -world.m[1];
    const float bx = -world.m[4], by = world.m[5];
    const float sx = std::hypot(ax, ay);
    if (!(sx > 0) || cellWidth <= 0 || cellHeight <= 0) {
        out->rotation = 0;
        out->scaleX = out->scaleY = 0;
        return;
    }
    const float sy = (ax * by - ay * bx) / sx;
    out->rotation = std::atan2(ay, ax) / kDegreesToRadians;
    out->scaleX = sx * width / float(cellWidth);
    out->scaleY = sy * height / float(cellHeight);
}

}  // namespace ss
