#pragma once

// The game-save image: one block of exactly 5120 bytes holding everything a game needs to
// resume (the player's block, the item menu's slots and flags, the field script and its
// argument, the play time, the screen's saved state bytes, the game flags, the 32 script
// globals and the visited rooms). Every byte the layout does not name is 0.
//
// The image is built and read field by field, little-endian, through the file cursor, never
// by copying a struct. Reading treats the image as hostile: a wrong size or a newer version
// is refused with the game left alone, texts are cut inside their fields, and every value
// that is later used as an index is brought into its range.

#include <array>
#include <cstdint>
#include <span>

class TlFileReader;
class TlFileWriter;

inline constexpr uint32_t kGameSaveImageBytes = 5120;
// The version written; images of version 0 and 1 are read.
inline constexpr uint32_t kGameSaveVersion = 1;
// Result code of an image of a newer version.
inline constexpr int32_t kGameSaveNewerVersion = 17;
// Result code of an image of the wrong size.
inline constexpr int32_t kGameSaveBadImage = 14;

// The longest play time kept: 99:59:59.
inline constexpr uint32_t kMaxPlayTimeMs = 359999000;

using GameSaveImage = std::array<uint8_t, kGameSaveImageBytes>;

// Offsets of the image's fields.
namespace game_save_layout {
inline constexpr uint32_t kVersion = 0;
inline constexpr uint32_t kPlayerBlock = 256;
inline constexpr uint32_t kItemSlots = 512;
inline constexpr uint32_t kKeyItemFlags = 544;
inline constexpr uint32_t kDocumentFlags = 576;
inline constexpr uint32_t kScriptName = 1024;
inline constexpr uint32_t kScriptArgument = 1056;
inline constexpr uint32_t kPlayTime = 1088;
inline constexpr uint32_t kStateBytes = 1092;
inline constexpr uint32_t kGameFlags = 1100;
inline constexpr uint32_t kGlobals = 2124;
inline constexpr uint32_t kRoomFlags = 3148;
// The first byte behind the room flags; from here to the end the image is 0.
inline constexpr uint32_t kTail = 3404;
}  // namespace game_save_layout

// The player's 11 bytes: facing, lamp on, control lock (one byte each, 1 or 0), then hit
// points and lamp battery (s32 each).
struct PlayerSaveBlock {
    static constexpr uint32_t kBytes = 11;

    bool facing = false;
    bool lampOn = false;
    bool controlLock = false;
    int32_t hitPoints = 0;
    int32_t battery = 0;

    bool operator==(const PlayerSaveBlock&) const = default;
};

// Writes the block at the writer's cursor (which advances by 11). False when it does not fit.
bool WritePlayerSaveBlock(TlFileWriter& writer, const PlayerSaveBlock& block);
// Reads the block at the reader's cursor; any non-zero flag byte is true. False, with the
// block left as it was, when fewer than 11 bytes remain.
bool ReadPlayerSaveBlock(TlFileReader& reader, PlayerSaveBlock* block);

struct GameSaveData {
    static constexpr int kItemSlotCount = 8;
    static constexpr int kKeyItemCount = 32;
    static constexpr int kDocumentCount = 64;
    static constexpr int kTextBytes = 32;
    static constexpr int kGameFlagCount = 1024;
    static constexpr int kGlobalCount = 32;
    static constexpr int kRoomCount = 256;
    static constexpr int kAreaCount = 6;
    // Usable items (0..15) are the only ones held in slots.
    static constexpr int32_t kUsableItemCount = 16;
    static constexpr int32_t kEmptySlot = -1;

    using Text = std::array<char, kTextBytes>;

    PlayerSaveBlock player;
    // Item id or -1.
    std::array<int32_t, kItemSlotCount> itemSlots = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<uint8_t, kKeyItemCount> keyItemFlags{};
    std::array<uint8_t, kDocumentCount> documentFlags{};
    // NUL-terminated, zero behind the text.
    Text scriptName{};
    Text scriptArgument{};
    uint32_t playTimeMs = 0;
    bool alert = false;
    uint8_t areaIndex = 0;
    // -1: no music.
    int8_t musicIndex = -1;
    uint8_t musicVolume = 0;
    uint8_t soundFilterLevel = 0;
    // 255: no objective.
    uint8_t objective = 255;
    uint8_t footstepKind = 0;
    std::array<uint8_t, kGameFlagCount> gameFlags{};
    std::array<Text, kGlobalCount> globals{};
    std::array<uint8_t, kRoomCount> roomFlags{};

    bool operator==(const GameSaveData&) const = default;

    // Copies a byte text into a field: cut at 31 bytes, zero behind it. Null clears it.
    static void SetText(Text* field, const char* text);
};

// Builds the image of `data` (version 1, every unnamed byte 0).
void BuildGameSaveImage(const GameSaveData& data, GameSaveImage* image);

// Reads an image. 0 on success; kGameSaveBadImage for any size other than 5120;
// kGameSaveNewerVersion for a version other than 0 and 1. On failure `data` is unchanged.
int32_t ParseGameSaveImage(std::span<const uint8_t> image, GameSaveData* data);

// The marks a save slot shows: bit 0 always; bits 1 to 3 are progress marks taken from the
// game flags.
uint32_t GameSaveMarks(std::span<const uint8_t, GameSaveData::kGameFlagCount> gameFlags);

// What the slot list shows of a game.
struct GameSaveSummary {
    int32_t hitPoints = 0;
    int32_t battery = 0;
    int32_t area = 0;
    uint32_t marks = 0;

    bool operator==(const GameSaveSummary&) const = default;
};

GameSaveSummary SummarizeGameSave(const GameSaveData& data);
