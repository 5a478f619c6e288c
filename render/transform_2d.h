#pragma once

#include <cstdint>

#include "runtime/matrix.h"

// Position, rotation, scale and colour of a 2D drawable, with its cached local matrix and
// the world matrix (parent x local). Owners set the dirty bits when they change the fields.
struct Transform2DEasy {
    static constexpr uint32_t kLocalDirty = 1u << 0;
    static constexpr uint32_t kColourChanged = 1u << 1;

    void Reset();
    // Rebuilds the local matrix when it is out of date, then the world matrix.
    void Update();

    Matrix44 world;
    Matrix44 local;
    float position[3];
    float rotation;  // degrees
    float scale[3];
    float colour[4];
    uint32_t flags;
    const Matrix44* parent;
};

template <typename T>
class CTransformBase {
public:
    CTransformBase() { transform.Reset(); }
    virtual ~CTransformBase() = default;

    T transform;
};
