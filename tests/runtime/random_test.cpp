#include "runtime/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

TEST(RandomTest, Mt19937ReferenceOutputs) {
    CRandBase rng;
    rng.Seed(5489);
    EXPECT_EQ(rng.GenRand(), 3499211612u);
    EXPECT_EQ(rng.GenRand(), 581869302u);
    for (int i = 3; i < 10000; ++i) {
        rng.GenRand();
    }
    EXPECT_EQ(rng.GenRand(), 4123659995u) << "10000th output";
}

TEST(RandomTest, UnseededGeneratorUsesTheDefaultSeed) {
    CRandBase unseeded;
    CRandBase seeded;
    seeded.Seed(5489);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(unseeded.GenRand(), seeded.GenRand());
    }
}

TEST(RandomTest, ReseedingRestartsTheSequence) {
    CRandBase rng;
    rng.Seed(1234);
    const uint32_t first = rng.GenRand();
    rng.GenRand();
    rng.Seed(1234);
    EXPECT_EQ(rng.GenRand(), first);
}

TEST(RandomTest, FloatsAreInUnitRangeOnA24BitGrid) {
    GetRandom().Seed(42);
    for (int i = 0; i < 100000; ++i) {
        const float f = RandomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        const float scaled = f * 16777216.0f;
        ASSERT_EQ(scaled, std::floor(scaled));
    }
}

TEST(RandomTest, ConcurrentDrawsMatchOneSequence) {
    // Two threads drawing from one generator together see every output of the sequence
    // exactly once: no regeneration is interleaved.
    CRandBase shared;
    shared.Seed(77);
    constexpr int kEach = 20000;
    std::vector<uint32_t> a, b;
    std::thread ta([&] {
        for (int i = 0; i < kEach; ++i)
            a.push_back(shared.GenRand());
    });
    std::thread tb([&] {
        for (int i = 0; i < kEach; ++i)
            b.push_back(shared.GenRand());
    });
    ta.join();
    tb.join();
    CRandBase reference;
    reference.Seed(77);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 2 * kEach; ++i)
        expected.push_back(reference.GenRand());
    std::vector<uint32_t> seen = a;
    seen.insert(seen.end(), b.begin(), b.end());
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
}

TEST(RandomTest, ClockAndAddressSeedsWork) {
    SeedRandomFromAddress();
    SeedRandom();
    const float f = RandomFloat();
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
}

}  // namespace
