#include "runtime/random.h"

#include "platform/clock.h"
#include "platform/services.h"

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

CRandBase g_random;

}  // namespace

void CRandBase::SeedLocked(uint32_t seed) {
    state_[0] = seed;
    for (int i = 1; i < kN; ++i) {
        state_[i] =
            1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<uint32_t>(i);
    }
    index_ = 0;
    seeded_ = 1;
}

void CRandBase::Seed(uint32_t seed) {
    std::lock_guard<std::mutex> guard(lock_);
    SeedLocked(seed);
}

uint32_t CRandBase::GenRand() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!seeded_) {
        SeedLocked(kDefaultSeed);
    }
    if (index_ == 0) {
        int k = 0;
        for (; k < kN - kM; ++k) {
            const uint32_t y = (state_[k] & kUpperMask) | (state_[k + 1] & kLowerMask);
            state_[k] = state_[k + kM] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
        }
        for (; k < kN - 1; ++k) {
            const uint32_t y = (state_[k] & kUpperMask) | (state_[k + 1] & kLowerMask);
            state_[k] = state_[k + (kM - kN)] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
        }
        const uint32_t y = (state_[kN - 1] & kUpperMask) | (state_[0] & kLowerMask);
        state_[kN - 1] = state_[kM - 1] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    uint32_t y = state_[index_];
    index_ = index_ + 1 < kN ? index_ + 1 : 0;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

CRandBase& GetRandom() {
    return g_random;
}

// Every seed comes from the clock service: a seed of the wall clock or of an address read
// here would make headless replays draw differently from run to run. A seed of 0 is taken as
// it is; it starts a sequence like any other.
void SeedRandom() {
    platform::Clock* clock = platform::Current().clock;
    g_random.Seed(clock != nullptr ? clock->SeedSeconds() : CRandBase::kDefaultSeed);
}

float RandomFloat() {
    return static_cast<float>(g_random.GenRand() >> 8) * (1.0f / 16777216.0f);
}
