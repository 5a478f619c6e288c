/*
 * Turns a GameSaveData into the fixed 5120-byte image and back, and derives the slot list's
 * figures from it. Building and parsing walk the same fields in the same order through a file
 * cursor laid over the caller's memory. The cursor is placed by offset where a block begins, and
 * the fields behind it follow by their sizes alone, so a field added or resized on one side needs
 * the same change on the other and in the layout offsets. The marks and the summary work on the
 * parsed data, never on image bytes.
 */
#include "game/save/game_save_image.h"

#include <algorithm>
#include <cstring>

#include "runtime/file_base.h"

namespace {

namespace layout = game_save_layout;

// A byte text field read from an image: up to its first NUL, at most 31 bytes, zero behind.
void ReadText(TlFileReader& reader, GameSaveData::Text* field) {
    // The full 32 bytes are consumed however short the text is, which leaves the cursor on the
    // next field.
    char raw[GameSaveData::kTextBytes];
    reader.ReadBytes(raw, sizeof raw);
    GameSaveData::Text text{};
    // With no NUL in the field this gives 31, so the last byte of the zeroed `text` stays the
    // terminator.
    const size_t length = strnlen(raw, GameSaveData::kTextBytes - 1);
    std::memcpy(text.data(), raw, length);
    *field = text;
}

// Flags are stored as 0 or 1; anything else reads as set.
template <size_t N>
void ReadFlags(TlFileReader& reader, std::array<uint8_t, N>* flags) {
    reader.ReadBytes(flags->data(), N);
    // Bringing the bytes to 0 or 1 also lets the defaulted comparison of two GameSaveData treat
    // equal flags as equal: a stored 7 becomes 1.
    for (uint8_t& flag : *flags) {
        flag = flag != 0 ? 1 : 0;
    }
}

// Writes exactly N bytes, which the fields placed behind the flags without a new cursor position
// rely on.
template <size_t N>
void WriteFlags(TlFileWriter& writer, const std::array<uint8_t, N>& flags) {
    for (const uint8_t flag : flags) {
        writer.WriteU8(flag != 0 ? 1 : 0);
    }
}

// The index is not checked; callers pass constants below 1024.
bool Flag(std::span<const uint8_t, GameSaveData::kGameFlagCount> flags, int index) {
    return flags[static_cast<size_t>(index)] != 0;
}

}  // namespace

void GameSaveData::SetText(Text* field, const char* text) {
    // Clearing comes before the copy, so `text` must not point into the field itself.
    field->fill('\0');
    if (text != nullptr) {
        std::memcpy(field->data(), text, strnlen(text, kTextBytes - 1));
    }
}

bool WritePlayerSaveBlock(TlFileWriter& writer, const PlayerSaveBlock& block) {
    // Checked before the first byte, so a block that does not fit leaves the writer untouched
    // rather than half written.
    if (writer.GetRemaining() < PlayerSaveBlock::kBytes) {
        return false;
    }
    writer.WriteU8(block.facing ? 1 : 0);
    writer.WriteU8(block.lampOn ? 1 : 0);
    writer.WriteU8(block.controlLock ? 1 : 0);
    // The cast keeps the bits, so a negative value comes back unchanged through ReadS32.
    writer.WriteU32(static_cast<uint32_t>(block.hitPoints));
    writer.WriteU32(static_cast<uint32_t>(block.battery));
    return true;
}

bool ReadPlayerSaveBlock(TlFileReader& reader, PlayerSaveBlock* block) {
    if (reader.GetRemaining() < PlayerSaveBlock::kBytes) {
        return false;
    }
    block->facing = reader.ReadU8() != 0;
    block->lampOn = reader.ReadU8() != 0;
    block->controlLock = reader.ReadU8() != 0;
    block->hitPoints = reader.ReadS32();
    block->battery = reader.ReadS32();
    return true;
}

void BuildGameSaveImage(const GameSaveData& data, GameSaveImage* image) {
    // The gaps between blocks are skipped by moving the cursor and never written, for example
    // bytes 267 to 511 behind the player block. This fill is what makes them 0.
    image->fill(0);
    TlFileWriter writer;
    writer.SetData(nullptr, image->data(), kGameSaveImageBytes);

    writer.WriteU32(kGameSaveVersion);
    writer.SetCursor(layout::kPlayerBlock);
    WritePlayerSaveBlock(writer, data.player);

    writer.SetCursor(layout::kItemSlots);
    // Eight slots of 4 bytes run from 512 to 544, where the key item flags begin; their 32 bytes
    // lead to the document flags at 576.
    for (const int32_t item : data.itemSlots) {
        writer.WriteU32(static_cast<uint32_t>(item));
    }
    WriteFlags(writer, data.keyItemFlags);
    WriteFlags(writer, data.documentFlags);

    writer.SetCursor(layout::kScriptName);
    writer.WriteBytes(data.scriptName.data(), GameSaveData::kTextBytes);
    writer.WriteBytes(data.scriptArgument.data(), GameSaveData::kTextBytes);
    writer.WriteU32(data.playTimeMs);
    writer.WriteU8(data.alert ? 1 : 0);
    writer.WriteU8(data.areaIndex);
    // No music, -1, is stored as 255 and turns back into -1 through the int8_t cast when read.
    writer.WriteU8(static_cast<uint8_t>(data.musicIndex));
    writer.WriteU8(data.musicVolume);
    writer.WriteU8(data.soundFilterLevel);
    writer.WriteU8(data.objective);
    writer.WriteU8(data.footstepKind);
    // Seven state bytes start at 1092; this eighth one brings the cursor to 1100, where the game
    // flags must begin.
    writer.WriteU8(0);

    // From 1100, 1024 flags end at 2124, 32 globals of 32 bytes at 3148, and 256 room flags at
    // 3404, the start of the zero tail.
    WriteFlags(writer, data.gameFlags);
    for (const GameSaveData::Text& global : data.globals) {
        // The 32nd byte stays 0 whatever the field holds, so a reader always finds a NUL.
        writer.WriteBytes(global.data(), GameSaveData::kTextBytes - 1);
        writer.WriteU8(0);
    }
    WriteFlags(writer, data.roomFlags);

    // The image is the caller's: hand it back without freeing it.
    writer.SetData(nullptr, nullptr, 0);
}

int32_t ParseGameSaveImage(std::span<const uint8_t> image, GameSaveData* data) {
    if (image.size() != kGameSaveImageBytes) {
        return kGameSaveBadImage;
    }
    TlFileReader reader;
    // The cast only satisfies the reader's interface; the bytes are read, not changed.
    reader.SetData(nullptr, const_cast<uint8_t*>(image.data()), kGameSaveImageBytes);

    const uint32_t version = reader.ReadU32();
    // Versions 0 and 1 share the field reads below.
    if (version != 0 && version != kGameSaveVersion) {
        reader.SetData(nullptr, nullptr, 0);
        return kGameSaveNewerVersion;
    }

    // Filled aside, so that `data` changes only as a whole.
    GameSaveData read;
    reader.SetCursor(layout::kPlayerBlock);
    // The result needs no check: the size test above leaves 4864 bytes behind offset 256, and the
    // block takes 11.
    ReadPlayerSaveBlock(reader, &read.player);

    reader.SetCursor(layout::kItemSlots);
    for (int32_t& item : read.itemSlots) {
        item = reader.ReadS32();
        // Only usable items sit in slots; anything else would index past the item tables.
        if (item < 0 || item >= GameSaveData::kUsableItemCount) {
            item = GameSaveData::kEmptySlot;
        }
    }
    ReadFlags(reader, &read.keyItemFlags);
    ReadFlags(reader, &read.documentFlags);

    reader.SetCursor(layout::kScriptName);
    ReadText(reader, &read.scriptName);
    ReadText(reader, &read.scriptArgument);
    // A larger stored time is capped, not refused, so 4294967295 reads as 359999000.
    read.playTimeMs = std::min(reader.ReadU32(), kMaxPlayTimeMs);
    read.alert = reader.ReadU8() != 0;
    read.areaIndex = reader.ReadU8();
    if (read.areaIndex >= GameSaveData::kAreaCount) {
        read.areaIndex = 0;
    }
    read.musicIndex = static_cast<int8_t>(reader.ReadU8());
    read.musicVolume = reader.ReadU8();
    read.soundFilterLevel = reader.ReadU8();
    read.objective = reader.ReadU8();
    read.footstepKind = reader.ReadU8();

    // The last state byte leaves the cursor at 1099; this steps over the filler byte.
    reader.SetCursor(layout::kGameFlags);
    ReadFlags(reader, &read.gameFlags);
    for (GameSaveData::Text& global : read.globals) {
        ReadText(reader, &global);
    }
    ReadFlags(reader, &read.roomFlags);

    reader.SetData(nullptr, nullptr, 0);
    *data = read;
    return 0;
}

// Flag 41 takes back both marks 2 and 4: with 13 and 22 set the result is 7, and setting 41 as
// well returns it to 1. Mark 8 needs 33 without 35, but 57 or 59 gives it regardless of those two.
uint32_t GameSaveMarks(std::span<const uint8_t, GameSaveData::kGameFlagCount> flags) {
    uint32_t marks = 1;
    if (Flag(flags, 13) && !Flag(flags, 41)) {
        marks |= 2;
    }
    if (Flag(flags, 22) && !Flag(flags, 41)) {
        marks |= 4;
    }
    if ((Flag(flags, 33) && !Flag(flags, 35)) || Flag(flags, 57) || Flag(flags, 59)) {
        marks |= 8;
    }
    return marks;
}

GameSaveSummary SummarizeGameSave(const GameSaveData& data) {
    GameSaveSummary summary;
    summary.hitPoints = data.player.hitPoints;
    summary.battery = data.player.battery;
    summary.area = data.areaIndex;
    summary.marks = GameSaveMarks(data.gameFlags);
    return summary;
}
