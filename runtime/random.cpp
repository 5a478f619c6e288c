#include "runtime/random.h"

#include <ctime>

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;

CRandBase g_random;

// A value that changes from run to run (address-space layout): where a local lives.
uint32_t AddressSeed() {
    volatile int marker = 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(&marker);
    return static_cast<uint32_t>(address ^ (address >> 32));
}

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

void SeedRandomFromAddress() {
    g_random.Seed(AddressSeed());
}

void SeedRandom() {
    uint32_t seed = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)));
    if (seed == 0) {
        seed = AddressSeed();
    }
    g_random.Seed(seed);
}

float RandomFloat() {
    return static_cast<float>(g_random.GenRand() >> 8) * (1.0f / 16777216.0f);
}
