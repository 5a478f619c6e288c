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
// Reseeds the global generator with the clock service's seed seconds (the low 32 bits of the
// wall clock in a real run, a fixed value headless), so a replay repeats its draws. With no
// clock service installed it takes the standard default seed.
void SeedRandom();
// A float in [0, 1): the top 24 bits of one draw times 2^-24.
float RandomFloat();
