/*
 * Looks up sines in a quarter-wave table, folding the angle into one turn and mirroring it by
 * quadrant; cosines use the same path a quarter turn later. The table is published through an
 * atomic pointer, but readers keep the raw pointer, so no lookup may be running when it is freed.
 */
#include "runtime/trig.h"

#include <atomic>
#include <cmath>

namespace {

// The extra entry stores the peak at step 1440 itself.
constexpr int kTableEntries = kTrigStepsPerQuarter + 1;
std::atomic<float*> g_sine{nullptr};

// Any angle to 0 .. 5760, keeping 5760 itself (it reads -table[0], a negative zero).
int32_t FoldSteps(int64_t a) {
    if (a < 0) {
        a %= kTrigStepsPerTurn;
        if (a < 0) {
            a += kTrigStepsPerTurn;
        }
    } else if (a > kTrigStepsPerTurn) {
        // 5761 gives 1, while 11520 gives 5760 rather than 0.
        a = (a - (kTrigStepsPerTurn + 1)) % kTrigStepsPerTurn + 1;
    }
    return static_cast<int32_t>(a);
}

// Step 2000 reads table[880], 3000 reads -table[120] and 5000 reads -table[760].
float SineOfFolded(const float* table, int32_t a) {
    if (a <= 1440) {
        return table[a];
    }
    if (a <= 2880) {
        return table[2880 - a];
    }
    if (a <= 4320) {
        return -table[a - 2880];
    }
    return -table[5760 - a];
}

}  // namespace

void InitializeTrigTables() {
    if (g_sine.load(std::memory_order_acquire) != nullptr) {
        return;
    }
    float* table = new float[kTableEntries];
    for (int i = 0; i < kTableEntries; ++i) {
        const float r = static_cast<float>(i) * 0.0625f * 0.017453292f;
        table[i] = static_cast<float>(std::sin(static_cast<double>(r)));
    }
    g_sine.store(table, std::memory_order_release);
}

void FinalizeTrigTables() {
    delete[] g_sine.exchange(nullptr, std::memory_order_acq_rel);
}

bool TrigTablesReady() {
    return g_sine.load(std::memory_order_acquire) != nullptr;
}

float TableSin(int32_t steps) {
    const float* table = g_sine.load(std::memory_order_acquire);
    if (table == nullptr) {
        return 0.0f;
    }
    return SineOfFolded(table, FoldSteps(steps));
}

float TableCos(int32_t steps) {
    const float* table = g_sine.load(std::memory_order_acquire);
    if (table == nullptr) {
        return 0.0f;
    }
    // Widened before the addition, which would overflow near the top of int32_t.
    return SineOfFolded(table, FoldSteps(int64_t{steps} + kTrigStepsPerQuarter));
}

int32_t DegreesToTableSteps(float degrees) {
    float steps = degrees * 16.0f;
    if (!std::isfinite(steps)) {
        return 0;
    }
    // Beyond this the float has no fractional part left; whole turns change nothing, and
    // removing them keeps the conversion to an integer defined.
    if (std::fabs(steps) >= 1073741824.0f) {
        steps = std::fmod(steps, static_cast<float>(kTrigStepsPerTurn));
    }
    // 22.53 degrees is 360.48 steps and gives 360; -0.1 degrees gives -1.
    return static_cast<int32_t>(std::trunc(steps));
}

int32_t RadiansToTableSteps(float radians) {
    return DegreesToTableSteps((radians * 180.0f) * 0.31830987f);
}
