/*
 * Pins the byte layout of the slot list and system settings images, and what their readers accept,
 * refuse or repair. The layout tests compare built images with offsets and values spelled out as
 * plain numbers, so a wrong constant in the code cannot cancel itself out. The round trips then
 * tie the readers to the builders, and the other tests patch single words of an image by hand.
 * Both images begin with a version word: 1 is current, lower values are read as old files, and
 * higher ones give 17. An image that is too short gives 14, and a refused image leaves the record
 * as it was.
 */
#include "menus/save_data/save_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "menus/save_data/common_data.h"
#include "tests/menus/save_data/save_data_fixture.h"

namespace {

using savetest::Bytes;
using savetest::ExampleRecord;
using savetest::F32Bits;
using savetest::GetU32;
using savetest::PutU32;

// One 32-bit word, least significant byte first, at a byte offset; floats are listed by their bit
// pattern.
struct Field {
    size_t offset;
    uint32_t value;
};

// Every listed word holds its value and every byte not listed is 0.
void ExpectLayout(const Bytes& image, size_t size, const std::vector<Field>& fields) {
    // A fatal check leaves only this helper, not the calling test, but it keeps the indexing below
    // inside the image.
    ASSERT_EQ(image.size(), size);
    std::vector<bool> listed(size, false);
    for (const Field& field : fields) {
        EXPECT_EQ(GetU32(image, field.offset), field.value) << "at " << field.offset;
        for (size_t i = 0; i < 4; ++i) {
            listed[field.offset + i] = true;
        }
    }
    for (size_t i = 0; i < size; ++i) {
        if (!listed[i]) {
            // Fatal, so a shifted layout reports its first stray byte instead of hundreds.
            ASSERT_EQ(image[i], 0) << "byte " << i << " must be 0";
        }
    }
}

TEST(SlotListImageTest, LaysOutEveryFieldAndZeroesTheRest) {
    const CommonData record = ExampleRecord();
    // Filled with a non-zero pattern so that a byte the builder forgets to clear shows up; a
    // zeroed buffer would hide it.
    Bytes image(kSlotListBytes, 0xCD);
    BuildSlotListImage(record, image.data());
    std::vector<Field> fields = {{0, 1}, {4, 0x12345678}};
    for (uint32_t slot = 0; slot < 11; ++slot) {
        // Eight bytes of header, then 128 bytes a slot: slot 3 starts at 392 and slot 10 at 1288.
        const size_t at = 8 + 128 * slot;
        fields.push_back({at + 0, slot == 10 ? 1u : 2612170900u + slot});
        fields.push_back({at + 4, 100 - slot});
        fields.push_back({at + 8, 1000 + slot});
        fields.push_back({at + 12, slot % 6});
        // The shift binds tighter than the mask: slot 5 gives 10, masked to 10, so 11 with the low
        // bit; slot 9 gives 18, masked to 2, so 3.
        fields.push_back({at + 16, 1u | (slot << 1 & 0xEu)});
    }
    ExpectLayout(image, kSlotListBytes, fields);
}

TEST(SystemImageTest, LaysOutEveryFieldAndZeroesTheRest) {
    const CommonData record = ExampleRecord();
    Bytes image(kSystemBytes, 0xCD);
    BuildSystemImage(record, image.data());
    // The version, four best times from offset 4, the two volumes at 20 and 24, and the option at
    // 28.
    std::vector<Field> fields = {
        {0, 1},           {4, 1000},        {8, 0},
        {12, 3600000},    {16, 0x7FFFFFFF}, {20, 0x3E800000},  // 0.25f
        {24, 0x3F400000},                                      // 0.75f
        {28, 2},
    };
    for (uint32_t i = 0; i < 32; ++i) {
        // Thirty-two entries of four bytes fill offsets 32 to 159. Entries 9 to 16 are the keys,
        // so entry 9 holds 209 at offset 68, while entry 1 holds 0x107 at offset 36.
        fields.push_back({32 + 4 * i, i >= 9 && i <= 16 ? 200 + i : 0x100 * i + 7});
    }
    ExpectLayout(image, kSystemBytes, fields);
}

TEST(SlotListImageTest, ReadsBackWhatWasWrittenWithTheSummariesUnchanged) {
    CommonData written = ExampleRecord();
    written.summaries[4].reserved[11] = 0x5A;  // kept as read, so a summary is stored unchanged
    written.summaries[2].area = 9;             // kept too: the row decides what it shows
    Bytes image(kSlotListBytes);
    BuildSlotListImage(written, image.data());
    // Left at its defaults, so a value found in it afterwards came from the image.
    CommonData read;
    ASSERT_EQ(ReadSlotListImage(image.data(), image.size(), &read), 0);
    EXPECT_EQ(read.summaries, written.summaries);
    EXPECT_EQ(read.slotListWord, written.slotListWord);
    EXPECT_EQ(read.bgmVolume, 0.0f) << "the slot list carries no settings";
}

TEST(SlotListImageTest, VersionsAndShortImages) {
    struct Case {
        const char* what;
        uint32_t version;
        size_t size;
        int32_t result;
    };
    const Case cases[] = {
        {"version 1", 1, kSlotListBytes, 0},
        {"version 0", 0, kSlotListBytes, 0},
        {"negative version, read as an old file", 0xFFFFFFFFu, kSlotListBytes, 0},
        {"longer file", 1, kSlotListBytes + 100, 0},
        {"version 2", 2, kSlotListBytes, 17},
        {"largest signed version", 0x7FFFFFFFu, kSlotListBytes, 17},
        {"one byte short", 1, kSlotListBytes - 1, 14},
        {"empty", 1, 0, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buffer is never smaller than a whole image, even when a smaller size is passed on.
        // The reader therefore has to go by the size it is given, and the short cases do not
        // depend on what lies beyond a buffer.
        Bytes image(c.size < kSlotListBytes ? kSlotListBytes : c.size, 0);
        PutU32(&image, 0, c.version);
        PutU32(&image, 4, 77);
        // The stamp of slot 3, at offset 392.
        PutU32(&image, 8 + 128 * 3, 2601010101u);
        CommonData record = ExampleRecord();
        const CommonData before = record;
        EXPECT_EQ(ReadSlotListImage(image.data(), c.size, &record), c.result);
        if (c.result == 0) {
            EXPECT_EQ(record.slotListWord, 77);
            EXPECT_EQ(record.summaries[3].stamp, 2601010101u);
            // The example record had values in slot 4 and the image has zeros there, so a
            // successful read replaces every field of a summary instead of merging.
            EXPECT_EQ(record.summaries[4], SaveSlotSummary{});
        } else {
            EXPECT_EQ(record.summaries, before.summaries);
            EXPECT_EQ(record.slotListWord, before.slotListWord);
        }
    }
}

TEST(SystemImageTest, VersionZeroPredatesThePauseButtonAndTheKeys) {
    Bytes image(kSystemBytes, 0);
    PutU32(&image, 0, 0);
    for (uint32_t i = 0; i < 32; ++i) {
        // Entries 8 to 16 zero, as a version-0 file has them; the others non-zero.
        PutU32(&image, 32 + 4 * i, i >= 8 && i <= 16 ? 0 : 50 + i);
    }
    PutU32(&image, 20, F32Bits(0.5f));
    PutU32(&image, 24, F32Bits(0.5f));
    CommonData record;
    ASSERT_EQ(ReadSystemImage(image.data(), image.size(), &record), 0);
    // Index 0 belongs to entry 8 and index 8 to entry 16. The key values 28, 44 and 1 for entries
    // 9, 11 and 16 are the same ones that replace an out-of-range key in BadValuesAreCleaned.
    const std::array<int32_t, 9> defaults = {128, 28, 1, 44, 45, 46, 30, 57, 1};
    for (int32_t i = 0; i < 32; ++i) {
        if (i >= 8 && i <= 16) {
            EXPECT_EQ(record.inputConfig.entries[i], defaults[i - 8]) << i;
        } else {
            EXPECT_EQ(record.inputConfig.entries[i], 50 + i) << i;
        }
    }

    // Version 1 keeps them as they are.
    PutU32(&image, 0, 1);
    // Read into the record that now holds the defaults, so the zeros below prove that they were
    // overwritten. Zero is within the valid key range and is not treated as missing.
    ASSERT_EQ(ReadSystemImage(image.data(), image.size(), &record), 0);
    EXPECT_EQ(record.inputConfig.entries[8], 0);
    EXPECT_EQ(record.inputConfig.entries[9], 0);
}

TEST(SystemImageTest, VersionsAndShortImagesChangeNothing) {
    // The size of 4 covers just the version word, and the size of 0 not even that.
    const std::pair<uint32_t, size_t> refused[] = {
        {2, kSystemBytes}, {1, kSystemBytes - 1}, {1, 4}, {0, 0}};
    for (const auto& [version, size] : refused) {
        // The filler differs from the example record, so a partial copy made before the refusal
        // would be noticed.
        Bytes image(kSystemBytes, 0x11);
        PutU32(&image, 0, version);
        CommonData record = ExampleRecord();
        const CommonData before = record;
        // Only the first case gives 17, and it has the full size; no case here is both too new and
        // too short.
        EXPECT_EQ(ReadSystemImage(image.data(), size, &record), version > 1 ? 17 : 14);
        EXPECT_EQ(record.bestTimes, before.bestTimes);
        EXPECT_EQ(record.bgmVolume, before.bgmVolume);
        EXPECT_EQ(record.option, before.option);
        EXPECT_EQ(record.inputConfig, before.inputConfig);
    }
}

// A bad value is repaired on its own and the read still succeeds. Volumes that are not a number or
// exceed 1 become 1, and negative ones become 0. An option outside 0 to 2 becomes 0, and a key
// outside 0 to 255 falls back to that key's default. The other entries tested here keep all their
// bits.
TEST(SystemImageTest, BadValuesAreCleaned) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        size_t offset;
        // Raw bits, read back as signed for the option and the entries: 0xFFFFFFFF is -1 and
        // 0x80000000 is the lowest 32-bit value.
        uint32_t stored;
        // What the record holds afterwards.
        float bgm;
        float se;
        int32_t option;
        int32_t entry;  // index
        int32_t entryValue;
    };
    const Case cases[] = {
        {"music volume not a number", 20, F32Bits(nan), 1.0f, 0.5f, 1, 0, 2},
        {"music volume above 1", 20, F32Bits(2.5f), 1.0f, 0.5f, 1, 0, 2},
        {"music volume infinite", 20, F32Bits(inf), 1.0f, 0.5f, 1, 0, 2},
        {"music volume below 0", 20, F32Bits(-0.5f), 0.0f, 0.5f, 1, 0, 2},
        {"effect volume not a number", 24, F32Bits(-nan), 0.5f, 1.0f, 1, 0, 2},
        {"effect volume below 0", 24, F32Bits(-inf), 0.5f, 0.0f, 1, 0, 2},
        {"option 3", 28, 3, 0.5f, 0.5f, 0, 0, 2},
        {"option -1", 28, 0xFFFFFFFFu, 0.5f, 0.5f, 0, 0, 2},
        {"option 2 is kept", 28, 2, 0.5f, 0.5f, 2, 0, 2},
        {"decide key 256", 32 + 4 * 9, 256, 0.5f, 0.5f, 1, 9, 28},
        {"first action key -1", 32 + 4 * 11, 0xFFFFFFFFu, 0.5f, 0.5f, 1, 11, 44},
        {"pause key far out", 32 + 4 * 16, 0x80000000u, 0.5f, 0.5f, 1, 16, 1},
        {"key 255 is kept", 32 + 4 * 15, 255, 0.5f, 0.5f, 1, 15, 255},
        {"pad masks are any bits", 32 + 4 * 0, 0xFFFFFFFFu, 0.5f, 0.5f, 1, 0, -1},
        {"unused entries are kept", 32 + 4 * 31, 0x12345678u, 0.5f, 0.5f, 1, 31, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image(kSystemBytes, 0);
        PutU32(&image, 0, 1);
        PutU32(&image, 20, F32Bits(0.5f));
        PutU32(&image, 24, F32Bits(0.5f));
        PutU32(&image, 28, 1);
        PutU32(&image, 32, 2);
        // Has to come last, because most cases overwrite one of the good values set just above.
        PutU32(&image, c.offset, c.stored);
        CommonData record;
        ASSERT_EQ(ReadSystemImage(image.data(), image.size(), &record), 0);
        // Also catches a NaN that slipped through, since NaN compares unequal to everything.
        EXPECT_EQ(record.bgmVolume, c.bgm);
        EXPECT_EQ(record.seVolume, c.se);
        EXPECT_EQ(record.option, c.option);
        EXPECT_EQ(record.inputConfig.entries[c.entry], c.entryValue);
    }
}

// The example's volumes, option 2 and keys 209 to 216 all lie within the accepted ranges, so
// cleaning must leave them alone.
TEST(SystemImageTest, ReadsBackWhatWasWritten) {
    const CommonData written = ExampleRecord();
    Bytes image(kSystemBytes);
    BuildSystemImage(written, image.data());
    CommonData read;
    ASSERT_EQ(ReadSystemImage(image.data(), image.size(), &read), 0);
    EXPECT_EQ(read.bestTimes, written.bestTimes);
    EXPECT_EQ(read.bgmVolume, written.bgmVolume);
    EXPECT_EQ(read.seVolume, written.seVolume);
    EXPECT_EQ(read.option, written.option);
    EXPECT_EQ(read.inputConfig, written.inputConfig);
    EXPECT_EQ(read.summaries, CommonData{}.summaries) << "the settings carry no summaries";
}

}  // namespace
