/*
 * Pins down the conversion between GameSaveData and the fixed 5120-byte save image in both
 * directions. FullData supplies a sample with non-default values that the layout, round-trip,
 * version and size tests share, while small helpers read or plant raw little-endian values at byte
 * offsets. The remaining tests cover how the parser repairs bad values, how texts are cut, the
 * player block on its own, and the marks a summary derives from the game flags.
 */
#include "game/save/game_save_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/file_base.h"

namespace {

namespace layout = game_save_layout;

// Each byte is widened to uint32_t before shifting; a plain byte would promote to int, and a high
// byte shifted by 24 could then reach the sign bit.
uint32_t U32At(const GameSaveImage& image, size_t at) {
    return static_cast<uint32_t>(image[at]) | static_cast<uint32_t>(image[at + 1]) << 8 |
           static_cast<uint32_t>(image[at + 2]) << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
}

// Stores the low byte first, to plant values in the image that the builder would not write.
void PutU32At(GameSaveImage* image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        (*image)[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The 32-byte limit keeps a field without a NUL from running on into the next one.
std::string TextAt(const GameSaveImage& image, size_t at) {
    return std::string(reinterpret_cast<const char*>(image.data() + at),
                       strnlen(reinterpret_cast<const char*>(image.data() + at), 32));
}

// Every field set to something other than its default.
GameSaveData FullData() {
    // Flags are set at the first or last index of their arrays, so a wrong offset or length shows
    // up at the edges.
    GameSaveData data;
    data.player = {true, true, true, 300, -7};
    data.itemSlots = {3, -1, 15, 0, 7, -1, -1, -1};
    data.keyItemFlags[0] = data.keyItemFlags[31] = 1;
    data.documentFlags[5] = data.documentFlags[63] = 1;
    GameSaveData::SetText(&data.scriptName, "field4b");
    GameSaveData::SetText(&data.scriptArgument, "opening");
    data.playTimeMs = 3725000;
    data.alert = true;
    data.areaIndex = 5;
    data.musicIndex = 12;
    data.musicVolume = 80;
    data.soundFilterLevel = 2;
    data.objective = 4;
    data.footstepKind = 36;
    data.gameFlags[0] = data.gameFlags[13] = data.gameFlags[1023] = 1;
    GameSaveData::SetText(&data.globals[0], "alpha");
    // 31 characters, the longest text that leaves room for the NUL in a 32-byte field.
    GameSaveData::SetText(&data.globals[31], "0123456789012345678901234567890");
    data.roomFlags[0] = data.roomFlags[255] = 1;
    return data;
}

TEST(GameSaveImageTest, BuildsTheLayoutByteForByte) {
    GameSaveImage image;
    // Starts from a non-zero fill, so the zero gaps checked below must have been written by the
    // builder.
    image.fill(0xAA);
    BuildGameSaveImage(FullData(), &image);

    EXPECT_EQ(U32At(image, 0), 1u);
    // Three flag bytes, then two little-endian 32-bit numbers: 300 is 0x012C, stored 2C 01 00 00,
    // and -7 is stored F9 FF FF FF. That makes 11 bytes.
    const uint8_t player[] = {1, 1, 1, 0x2C, 0x01, 0, 0, 0xF9, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(image.data() + 256, player, sizeof player), 0);
    EXPECT_EQ(U32At(image, 512), 3u);
    EXPECT_EQ(U32At(image, 516), 0xFFFFFFFFu);
    EXPECT_EQ(U32At(image, 520), 15u);
    EXPECT_EQ(image[544], 1);
    EXPECT_EQ(image[575], 1);
    EXPECT_EQ(image[576 + 5], 1);
    EXPECT_EQ(image[639], 1);
    EXPECT_EQ(TextAt(image, 1024), "field4b");
    EXPECT_EQ(TextAt(image, 1056), "opening");
    EXPECT_EQ(U32At(image, 1088), 3725000u);
    // One byte each, in order: alert, area, music, volume, sound filter, objective and footstep
    // kind, then a zero byte at 1099 before the game flags.
    const uint8_t state[] = {1, 5, 12, 80, 2, 4, 36, 0};
    EXPECT_EQ(std::memcmp(image.data() + 1092, state, sizeof state), 0);
    EXPECT_EQ(image[1100], 1);
    EXPECT_EQ(image[1100 + 13], 1);
    EXPECT_EQ(image[2123], 1);
    EXPECT_EQ(TextAt(image, 2124), "alpha");
    // Globals are 32 bytes apart, so the last starts at 2124 + 992 = 3116 and ends at 3147, right
    // before the room flags.
    EXPECT_EQ(TextAt(image, 2124 + 31 * 32), "0123456789012345678901234567890");
    EXPECT_EQ(image[3147], 0) << "the 32nd byte of the last global";
    EXPECT_EQ(image[3148], 1);
    EXPECT_EQ(image[3403], 1);

    // The gaps the layout leaves are zero.
    struct Gap {
        size_t from, to;
    };
    // Ranges exclude their end. 267 is 256 plus the 11 player bytes, 640 is 576 plus 64 document
    // flags, and 3404 is 3148 plus 256 room flags.
    for (const Gap gap : {Gap{4, 256}, Gap{267, 512}, Gap{640, 1024}, Gap{3404, 5120}}) {
        for (size_t i = gap.from; i < gap.to; ++i) {
            ASSERT_EQ(image[i], 0) << "byte " << i;
        }
    }
    EXPECT_EQ(image[1099], 0);
}

TEST(GameSaveImageTest, RoundTripsEveryField) {
    const GameSaveData data = FullData();
    GameSaveImage image;
    BuildGameSaveImage(data, &image);
    GameSaveData read;
    ASSERT_EQ(ParseGameSaveImage(image, &read), 0);
    EXPECT_EQ(read, data);

    // Built again from what was read, the image is the same.
    GameSaveImage again;
    BuildGameSaveImage(read, &again);
    EXPECT_EQ(again, image);
}

TEST(GameSaveImageTest, AcceptsVersionsZeroAndOneOnly) {
    GameSaveImage image;
    BuildGameSaveImage(FullData(), &image);
    struct Case {
        uint32_t version;
        int32_t result;
    };
    // 0xFFFFFFFF shows that the version is compared unsigned; as a signed -1 it would pass a check
    // for "at most 1".
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 17}, Case{0xFFFFFFFF, 17}}) {
        PutU32At(&image, 0, c.version);
        GameSaveData read;
        // A non-default value, so a refused parse that reset the struct to its defaults would be
        // noticed too.
        GameSaveData::SetText(&read.scriptName, "untouched");
        const GameSaveData before = read;
        EXPECT_EQ(ParseGameSaveImage(image, &read), c.result) << c.version;
        if (c.result == 0) {
            EXPECT_EQ(read, FullData());
        } else {
            EXPECT_EQ(read, before) << "a refused image changes nothing";
        }
    }
}

TEST(GameSaveImageTest, RefusesEveryOtherSize) {
    GameSaveImage image;
    BuildGameSaveImage(FullData(), &image);
    std::vector<uint8_t> bytes(image.begin(), image.end());
    for (const size_t size : {size_t{0}, size_t{4}, size_t{5119}, size_t{5121}, size_t{10240}}) {
        // The first size, 0, drops the built content, so the later buffers hold only zeros. They
        // carry the accepted version 0, which leaves the size as the reason for refusal.
        bytes.resize(size, 0);
        GameSaveData read;
        const GameSaveData before = read;
        EXPECT_EQ(ParseGameSaveImage(bytes, &read), kGameSaveBadImage) << size;
        EXPECT_EQ(read, before);
    }
}

TEST(GameSaveImageTest, KeepsTextsAndValuesInsideTheirFields) {
    GameSaveImage image;
    BuildGameSaveImage(GameSaveData{}, &image);
    // Names, argument and globals without their NUL, and values out of every range.
    std::memset(image.data() + layout::kScriptName, 'n', 32);
    std::memset(image.data() + layout::kScriptArgument, 'a', 32);
    std::memset(image.data() + layout::kGlobals, 'g', 1024);
    // 16 is the first id past the usable items, 0x80000000 is the lowest int32, and 0xFFFFFFFE is
    // -2, just below the empty marker -1. All three read back as empty slots.
    PutU32At(&image, layout::kItemSlots, 16);
    PutU32At(&image, layout::kItemSlots + 4, 0x80000000u);
    PutU32At(&image, layout::kItemSlots + 8, 0xFFFFFFFEu);
    PutU32At(&image, layout::kPlayTime, 0xFFFFFFFFu);
    image[layout::kStateBytes + 1] = 6;  // area index
    image[layout::kGameFlags + 7] = 0x80;
    image[layout::kRoomFlags] = 2;

    GameSaveData read;
    ASSERT_EQ(ParseGameSaveImage(image, &read), 0);
    EXPECT_EQ(std::string(read.scriptName.data()), std::string(31, 'n'));
    EXPECT_EQ(std::string(read.scriptArgument.data()), std::string(31, 'a'));
    EXPECT_EQ(read.scriptName[31], '\0');
    for (const GameSaveData::Text& global : read.globals) {
        ASSERT_EQ(std::string(global.data()), std::string(31, 'g'));
    }
    EXPECT_EQ(read.itemSlots[0], -1);
    EXPECT_EQ(read.itemSlots[1], -1);
    EXPECT_EQ(read.itemSlots[2], -1);
    // Play time is clamped to its maximum, whereas an area index out of range falls back to 0
    // rather than to the last area.
    EXPECT_EQ(read.playTimeMs, kMaxPlayTimeMs);
    EXPECT_EQ(read.areaIndex, 0);
    EXPECT_EQ(read.gameFlags[7], 1);
    EXPECT_EQ(read.roomFlags[0], 1);
}

TEST(GameSaveImageTest, TextsAreCutAtThirtyOneBytes) {
    GameSaveData data;
    GameSaveData::SetText(&data.globals[3], "0123456789012345678901234567890123456789");
    // A null text is allowed and gives an empty field.
    GameSaveData::SetText(&data.scriptName, nullptr);
    EXPECT_EQ(std::string(data.globals[3].data()), "0123456789012345678901234567890");
    EXPECT_EQ(data.scriptName[0], '\0');
}

TEST(GameSaveImageTest, PlayerBlockNeedsItsElevenBytes) {
    // One byte more than the block needs: from cursor 2 only 10 bytes remain and the write is
    // refused, while from cursor 1 exactly 11 remain.
    uint8_t bytes[PlayerSaveBlock::kBytes + 1] = {};
    TlFileWriter writer;
    writer.SetData(nullptr, bytes, sizeof bytes);
    writer.SetCursor(2);
    EXPECT_FALSE(WritePlayerSaveBlock(writer, {true, false, true, 1, 2}));
    writer.SetCursor(1);
    EXPECT_TRUE(WritePlayerSaveBlock(writer, {true, false, true, 1, 2}));
    EXPECT_EQ(writer.GetCursor(), sizeof bytes);
    writer.SetData(nullptr, nullptr, 0);

    // With the block starting at byte 1, this is its second flag, which was written as false.
    bytes[2] = 7;  // any non-zero byte is true
    TlFileReader reader;
    reader.SetData(nullptr, bytes, sizeof bytes);
    reader.SetCursor(1);
    PlayerSaveBlock block;
    ASSERT_TRUE(ReadPlayerSaveBlock(reader, &block));
    EXPECT_EQ(block, (PlayerSaveBlock{true, true, true, 1, 2}));
    reader.SetCursor(2);
    PlayerSaveBlock other;
    EXPECT_FALSE(ReadPlayerSaveBlock(reader, &other));
    EXPECT_EQ(other, PlayerSaveBlock{});
    reader.SetData(nullptr, nullptr, 0);
}

TEST(GameSaveImageTest, MarksFollowTheProgressFlags) {
    struct Case {
        std::vector<int> flags;
        uint32_t marks;
    };
    // Mark 1 is set in every case. Flag 13 adds 2 and flag 22 adds 4, and 41 takes both away. Flag
    // 33 adds 8, 35 removes it, and 57 brings it back; 59 gives 8 by itself. So 13, 22 and 33
    // together make 1 + 2 + 4 + 8 = 15.
    const Case cases[] = {
        {{}, 1},   {{13}, 3},     {{13, 41}, 1},     {{22}, 5}, {{13, 22, 41}, 1},
        {{33}, 9}, {{33, 35}, 1}, {{33, 35, 57}, 9}, {{59}, 9}, {{13, 22, 33}, 15},
    };
    for (const Case& c : cases) {
        GameSaveData data;
        data.player.hitPoints = 250;
        data.player.battery = 18000;
        data.areaIndex = 3;
        for (const int flag : c.flags) {
            data.gameFlags[flag] = 1;
        }
        const GameSaveSummary summary = SummarizeGameSave(data);
        EXPECT_EQ(summary.marks, c.marks) << ::testing::PrintToString(c.flags);
        EXPECT_EQ(summary, (GameSaveSummary{250, 18000, 3, c.marks}));
    }
}

}  // namespace
