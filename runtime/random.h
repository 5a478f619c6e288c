#pragma once

#include <cstdint>
#include <mutex>

// Mersenne Twister MT19937 (the published genrand_int32). Each draw and each seeding runs
// under the generator's own lock, so two threads never interleave a regeneration.
class CRandBase {
public:
    static constexpr uint32_t kDefaultSeed = 5489u;

    CRandBase() = default;
    virtual ~CRandBase() = default;
    CRandBase(const CRandBase&) = delete;
    CRandBase& operator=(const CRandBase&) = delete;

    void Seed(uint32_t seed);
    // The next output; an unseeded generator seeds itself with 5489 first.
    uint32_t GenRand();

private:
    void SeedLocked(uint32_t seed);

    std::mutex lock_;
    uint32_t state_[624] = {};
    int32_t index_ = 0;
    int32_t seeded_ = 0;
};

// The program's generator.
CRandBase& GetRandom();
// Seeds the global generator with a value that changes from run to run (start-up).
void SeedRandomFromAddress();
// Reseeds the global generator from the clock (low 32 bits of the time in seconds).
void SeedRandom();
// A float in [0, 1): the top 24 bits of one draw times 2^-24.
float RandomFloat();
