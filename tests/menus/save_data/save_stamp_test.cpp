#include "menus/save_data/save_stamp.h"

#include <gtest/gtest.h>

namespace {

TEST(SaveStampTest, EncodesTheLocalTimeAsYearMonthDayHourMinute) {
    struct Case {
        platform::LocalDateTime time;
        uint32_t stamp;
    };
    const Case cases[] = {
        {{2026, 12, 17, 9, 5, 30}, 2612170905u},
        {{2000, 1, 1, 0, 0, 0}, 1010000u},
        {{2042, 12, 31, 23, 59, 59}, 4212312359u},
        {{2100, 3, 4, 5, 6, 0}, 3040506u},  // only the last two digits of the year
        {{1999, 1, 1, 0, 0, 0}, kLastSaveStamp},
        // After 2042 the number no longer fits 32 bits: the last stamp, never a wrapped
        // number that could read as an empty slot.
        {{2043, 1, 1, 0, 0, 0}, kLastSaveStamp},
        {{2099, 12, 31, 23, 59, 0}, kLastSaveStamp},
        // A clock beside itself still gives a stamp of a filled slot.
        {{2000, 0, 0, -1, -1, 0}, 1010000u},
        {{2026, 13, 32, 24, 60, 0}, 2612312359u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeSaveStamp(c.time), c.stamp) << c.time.year << "-" << c.time.month;
        EXPECT_GT(EncodeSaveStamp(c.time), kUndatedSlotStamp);
    }
}

TEST(SaveStampTest, DecodesTheDateAndTimeARowShows) {
    EXPECT_EQ(DecodeSaveStamp(2612170905u), (SaveStampDate{2026, 12, 17, 9, 5}));
    EXPECT_EQ(DecodeSaveStamp(1010000u), (SaveStampDate{2000, 1, 1, 0, 0}));
    EXPECT_EQ(DecodeSaveStamp(kLastSaveStamp), (SaveStampDate{2042, 12, 31, 23, 59}));
    const uint32_t noDate[] = {0,           1,           2613170905u, 2612000905u,
                               2612172405u, 2612170960u, 4294967295u};
    for (const uint32_t stamp : noDate) {
        EXPECT_FALSE(DecodeSaveStamp(stamp).has_value()) << stamp;
    }
}

}  // namespace
