#include "render/transform_2d.h"

#include "runtime/trig.h"

void Transform2DEasy::Reset() {
    world.SetIdentity();
    local.SetIdentity();
    position[0] = position[1] = position[2] = 0.0f;
    rotation = 0.0f;
    scale[0] = scale[1] = scale[2] = 1.0f;
    colour[0] = colour[1] = colour[2] = colour[3] = 1.0f;
    flags = 0;
    parent = nullptr;
}

void Transform2DEasy::Update() {
    if (flags & kLocalDirty) {
        local.SetIdentity();
        local.m[12] = position[0];
        local.m[13] = position[1];
        local.m[14] = position[2];
        if (rotation != 0.0f || scale[0] != 1.0f || scale[1] != 1.0f || scale[2] != 1.0f) {
            // The table index is trunc(angle x 16); the helper keeps that conversion defined
            // for NaN and huge angles, where a plain cast would not be.
            const int32_t steps = DegreesToTableSteps(rotation);
            const float s = TableSin(steps);
            const float c = TableCos(steps);
            local.m[0] = c * scale[0];
            local.m[1] = -(s * scale[1]);
            local.m[4] = s * scale[0];
            local.m[5] = c * scale[1];
            local.m[10] = scale[2];
        }
        flags &= ~kLocalDirty;
    }
    if (parent) {
        world.SetProduct(*parent, local);
    } else {
        world.CopyFrom(local);
    }
}
