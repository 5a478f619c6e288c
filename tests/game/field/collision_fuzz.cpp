// Fuzzes the collision data of a field file and a mover walking on it: any path set,
// however its records link, ends every move after a bounded number of steps.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/field/byte_reader.h"
#include "game/field/collision.h"

namespace {

class Mover : public CollisionMover {
public:
    void SetPosition(const Vector3& p, int32_t index, bool) override {
        position = p;
        path = index;
        ++positions;
    }
    void OnWallContact(const CollisionRecord&, int32_t, const Vector3&) override { ++contacts; }
    float GetStepHeight() const override { return 0.5f; }

    Vector3 position{0, 0, 0};
    int32_t path = -1;
    int positions = 0;
    int contacts = 0;
};

float FloatAt(const uint8_t* data, size_t size, size_t at) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i)
        bits |= uint32_t(at + i < size ? data[at + i] : 0) << (8 * i);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    CollisionManager manager;
    if (!manager.Read(in))
        return 0;
    // The bytes after the collision data steer the walk.
    const size_t steer = in.Position();
    Mover mover;
    for (int step = 0; step < 32; ++step) {
        const size_t at = steer + size_t(step) * 12;
        const Vector3 s{FloatAt(data, size, at), FloatAt(data, size, at + 4),
                        FloatAt(data, size, at + 8)};
        const int before = mover.positions;
        if (step % 4 == 3)
            manager.MoveAlong(mover.position, s, mover.path, mover);
        else
            manager.Move(mover.position, s, mover.path, mover, step % 2 == 0);
        // Every move reports exactly one position, on a record of the field or none.
        if (mover.positions != before + 1 || mover.path < -1 || mover.path >= manager.RecordCount())
            __builtin_trap();
    }
    return 0;
}
