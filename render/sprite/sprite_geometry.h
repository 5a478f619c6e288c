#pragma once

// Turning a part's world matrix (the file's y-up space) into the y-down state the drawing
// takes: a centre, one rotation and two scales. A parent with unequal scales and a rotation
// would shear its children; the state cannot hold a shear, so the nearest rotation and
// scales are kept.

#include "render/sprite/sprite_state.h"
#include "runtime/matrix.h"

namespace ss {

// A local matrix T(x, y, z) * Rx * Ry * Rz * S(sx, sy, 1), angles in degrees.
Matrix44 LocalMatrix(float x, float y, float z, float rotX, float rotY, float rotZ, float sx,
                     float sy);

// The part's own point: originX and originY.
void PlaceOrigin(const Matrix44& world, State* out);

// A quad of width x height (pixels, part space) whose centre is at (cx, cy) in part space
// (y up), drawn with a cell of cellWidth x cellHeight pixels: x, y, rotation and the scales.
// A degenerate matrix or an empty cell gives scales of 0.
void PlaceQuad(const Matrix44& world, float cx, float cy, float width, float height, int cellWidth,
               int cellHeight, State* out);

}  // namespace ss
