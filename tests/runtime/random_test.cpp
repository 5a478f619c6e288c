/*
 * Checks the random generator against known MT19937 outputs, then its seeding, its float
 * conversion and its behaviour when two threads share it. Comparisons run against a second
 * generator seeded with the same number, so the tests depend on the sequence and not on timing.
 * The last tests use the global generator and the installed platform services, which outlive a
 * test, so they set the seed before drawing and one puts the services back.
 */
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/headless/headless_services.h"
#include "platform/services.h"

namespace {

TEST(RandomTest, Mt19937ReferenceOutputs) {
    CRandBase rng;
    rng.Seed(5489);
    EXPECT_EQ(rng.GenRand(), 3499211612u);
    EXPECT_EQ(rng.GenRand(), 581869302u);
    // Two outputs are already drawn and the loop skips 9997 more, so the next one is the 10000th.
    // The run passes through many regenerations of the 624-word state.
    for (int i = 3; i < 10000; ++i) {
        rng.GenRand();
    }
    EXPECT_EQ(rng.GenRand(), 4123659995u) << "10000th output";
}

TEST(RandomTest, UnseededGeneratorUsesTheDefaultSeed) {
    CRandBase unseeded;
    CRandBase seeded;
    seeded.Seed(5489);
    // 1000 draws go beyond the first 624, so the comparison also covers a state regeneration.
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
        // Multiplying by 2^24 is exact in a float, so a value on the grid becomes a whole number.
        // The largest possible one, 16777215 / 16777216, is still below 1.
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
    // How the threads share the 40000 draws varies between runs, so both lists are sorted first. A
    // lost or doubled draw still leaves a difference.
    std::sort(seen.begin(), seen.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(seen, expected);
}

// The first draws of a generator seeded directly with `seed`.
std::vector<uint32_t> ReferenceDraws(uint32_t seed) {
    CRandBase reference;
    reference.Seed(seed);
    std::vector<uint32_t> draws;
    for (int i = 0; i < 8; ++i) {
        draws.push_back(reference.GenRand());
    }
    return draws;
}

// Advances the global generator, so it has to be called right after the seeding under test.
std::vector<uint32_t> GlobalDraws() {
    std::vector<uint32_t> draws;
    for (int i = 0; i < 8; ++i) {
        draws.push_back(GetRandom().GenRand());
    }
    return draws;
}

TEST(RandomTest, ReseedingTakesTheClockServicesSeedSeconds) {
    platform::headless::HeadlessServices services;
    services.Install();
    // The values include both ends of the 32-bit range, showing that 0 is used as a seed like any
    // other number.
    for (const uint32_t seconds : {0u, 1u, 1767268800u, 0xffffffffu}) {
        services.clock().SetSeedSeconds(seconds);
        GetRandom().Seed(12345);  // whatever came before is replaced
        GetRandom().GenRand();
        SeedRandom();
        EXPECT_EQ(GlobalDraws(), ReferenceDraws(seconds)) << "seed seconds " << seconds;
    }
}

TEST(RandomTest, ReseedingWithoutAClockTakesTheDefaultSeed) {
    const platform::Services saved = platform::Current();
    platform::Install(platform::Services{});
    // Moves the generator away from the default seed, so the check fails if SeedRandom does
    // nothing without a clock.
    GetRandom().Seed(12345);
    SeedRandom();
    EXPECT_EQ(GlobalDraws(), ReferenceDraws(CRandBase::kDefaultSeed));
    // The services are global, so the saved set must go back for later tests. The check above is
    // non-fatal, which lets this line run even if it fails.
    platform::Install(saved);
}

}  // namespace
