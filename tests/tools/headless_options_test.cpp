// The clock options of morvessa-headless: what they accept and what they refuse.
#include "tools/headless/headless_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Drops the error text, as these tests only ask whether the options are accepted. The arguments
// are views, so their strings must outlive the call.
bool Parse(std::vector<std::string_view> args, headless::HeadlessOptions& options) {
    std::string error;
    return headless::ParseOptions(args, options, error);
}

TEST(HeadlessClockOptions, UnsetOptionsLeaveTheClocksOwnValues) {
    headless::HeadlessOptions options;
    ASSERT_TRUE(Parse({"--frames", "3"}, options));
    // An option that was not given stays empty instead of becoming 0, since 0 is a valid seed.
    EXPECT_FALSE(options.seed_seconds.has_value());
    EXPECT_FALSE(options.local_time.has_value());
}

TEST(HeadlessClockOptions, SeedTakesAnyThirtyTwoBitValue) {
    // The limit is 2^32 - 1 = 4294967295, and one more is refused rather than wrapped to 0. Only
    // plain decimal digits pass. The seed of a refused row is not looked at.
    const struct {
        std::string_view text;
        bool ok;
        uint32_t seed;
    } cases[] = {
        {"0", true, 0},           {"7", true, 7},     {"4294967295", true, 0xffffffffu},
        {"4294967296", false, 0}, {"-1", false, 0},   {"", false, 0},
        {"12x", false, 0},        {"0x10", false, 0},
    };
    for (const auto& c : cases) {
        headless::HeadlessOptions options;
        // Kept in a named string because the parser is handed a view of it.
        const std::string arg = "--seed=" + std::string(c.text);
        EXPECT_EQ(Parse({arg}, options), c.ok) << arg;
        if (c.ok) {
            // An empty optional equals no value, so this also fails when the seed was never set.
            EXPECT_EQ(options.seed_seconds, c.seed) << arg;
        }
    }
}

TEST(HeadlessClockOptions, DateIsARealCalendarMinute) {
    // February 29 needs a year divisible by 4, and a century must also be divisible by 400: 2024
    // and 2000 pass, 2023 and 1900 do not. The fields have fixed widths and hold digits only,
    // which rules out "1" for a month and "+1" for a day.
    const struct {
        std::string_view text;
        bool ok;
        platform::LocalDateTime time;
    } cases[] = {
        {"2031-02-03T04:05", true, {2031, 2, 3, 4, 5, 0}},
        {"2026-12-31T23:59", true, {2026, 12, 31, 23, 59, 0}},
        {"2024-02-29T00:00", true, {2024, 2, 29, 0, 0, 0}},
        {"2000-02-29T12:00", true, {2000, 2, 29, 12, 0, 0}},
        {"2023-02-29T12:00", false, {}},  // not a leap year
        {"1900-02-29T12:00", false, {}},  // a century that is not one
        {"2026-04-31T12:00", false, {}},
        {"2026-13-01T12:00", false, {}},
        {"2026-00-10T12:00", false, {}},
        {"2026-01-00T12:00", false, {}},
        {"2026-01-01T24:00", false, {}},
        {"2026-01-01T12:60", false, {}},
        {"0000-01-01T12:00", false, {}},
        {"2026-1-01T12:00", false, {}},
        {"2026-01-01 12:00", false, {}},
        {"2026-01-01T12:00:00", false, {}},
        {"2026-01-+1T12:00", false, {}},
        {"", false, {}},
    };
    for (const auto& c : cases) {
        headless::HeadlessOptions options;
        EXPECT_EQ(Parse({"--date", c.text}, options), c.ok) << c.text;
        if (!c.ok) {
            continue;
        }
        ASSERT_TRUE(options.local_time.has_value()) << c.text;
        const platform::LocalDateTime& t = *options.local_time;
        EXPECT_EQ(t.year, c.time.year) << c.text;
        EXPECT_EQ(t.month, c.time.month) << c.text;
        EXPECT_EQ(t.day, c.time.day) << c.text;
        EXPECT_EQ(t.hour, c.time.hour) << c.text;
        EXPECT_EQ(t.minute, c.time.minute) << c.text;
        // The text has no seconds, so they must come out as 0.
        EXPECT_EQ(t.second, 0) << c.text;
    }
}

}  // namespace

namespace {

TEST(HeadlessDebugOption, OffUnlessGivenAndTakesNoValue) {
    headless::HeadlessOptions options;
    ASSERT_TRUE(Parse({"--frames", "3"}, options));
    EXPECT_FALSE(options.debug);
    ASSERT_TRUE(Parse({"--debug"}, options));
    EXPECT_TRUE(options.debug);
    // A fresh object, because the one above already has debug set.
    headless::HeadlessOptions refused;
    EXPECT_FALSE(Parse({"--debug=1"}, refused));
}

}  // namespace
