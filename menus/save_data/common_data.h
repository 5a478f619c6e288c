#pragma once

// The record of everything that outlives one game: the summaries of the eleven save slots,
// the best clear time of each ending, the volumes, the direction-input option and the key
// and pad assignment. The screen system keeps one for the whole run. It is stored in the
// save folder as the slot list "savelist" (2048 bytes) and the system settings "system"
// (1024 bytes); both are written whole through the durable writer, so a crash or a failed
// write leaves the old file in place, and both are read defensively (a short file is
// refused, bad values are cleaned).
//
// The save and load operations run on the task worker inside the loader nodes of
// menus/save_data/save_data_loaders.h. The record has no lock: while a save node is queued
// or running the game thread leaves it alone, and what a load node fills is read only once
// the queue ran empty or the screen was marked loaded.

#include <array>
#include <cstdint>
#include <utility>

#include "menus/save_data/save_folder.h"

// One save slot as the slot list and the slot screen show it (32 bytes on disk).
struct SaveSlotSummary {
    // 0 an empty slot; 1 filled without a date (the automatic save of slot 10); otherwise
    // the save time as YYMMDDhhmm (menus/save_data/save_stamp.h).
    uint32_t stamp = 0;
    int32_t hitPoints = 0;
    int32_t battery = 0;
    // Area 0-5 of the field saved in; it chooses the slot's picture and name.
    int32_t area = 0;
    // Bit 0 set for a filled slot; bits 1-3 progress marks drawn as icons.
    uint32_t marks = 0;
    // The summary's last 12 bytes, kept as read so a summary is stored unchanged.
    std::array<uint8_t, 12> reserved{};

    bool operator==(const SaveSlotSummary&) const = default;
};

constexpr int32_t kSaveSlotCount = 11;
// The automatic continue save made on every field change.
constexpr int32_t kContinueSlot = 10;
constexpr int32_t kAreaCount = 6;
constexpr int32_t kEndingCount = 4;

// A slot row shows a save only for a stamped summary of one of the six areas; any other
// area draws as an empty row rather than reaching past the area tables.
bool SlotRowShowsSave(const SaveSlotSummary& summary);

// The key and pad assignment: pad entries are button masks of the pad state, key entries
// keyboard scan codes (0 to 255).
struct InputConfig {
    static constexpr int32_t kEntryCount = 32;
    // Pad masks of the five assignable actions: examine, light, menu, use item, run.
    static constexpr int32_t kPadActions = 0;
    static constexpr int32_t kPadPause = 8;
    static constexpr int32_t kKeyDecide = 9;
    static constexpr int32_t kKeyCancel = 10;
    // Keys of the same five actions.
    static constexpr int32_t kKeyActions = 11;
    static constexpr int32_t kKeyPause = 16;
    // Entries 0 to 16 have defaults; 5-7 and 17-31 are unused but kept.
    static constexpr int32_t kDefaultedEntries = 17;
    static constexpr std::array<int32_t, kDefaultedEntries> kDefaults = {
        2, 4, 1, 8, 32, 0, 0, 0, 128, 28, 1, 44, 45, 46, 30, 57, 1};

    static constexpr bool IsKeyEntry(int32_t index) {
        return index >= kKeyDecide && index <= kKeyPause;
    }

    std::array<int32_t, kEntryCount> entries{};

    bool operator==(const InputConfig&) const = default;
};

// The direction-input option of the option screen: 0, 1 or 2.
constexpr int32_t kDirectionOptionCount = 3;

class CommonData {
public:
    // Everything 0: the state at program load, before the screen system resets it.
    CommonData() = default;
    virtual ~CommonData() = default;
    CommonData(const CommonData&) = default;
    CommonData& operator=(const CommonData&) = default;

    // Summaries cleared, slot-list word, best times and option 0, both volumes 1.0, default
    // keys. The save folder stays as it is.
    void Reset();
    // Entries 0 to 16 of the input configuration get their defaults; 17 to 31 stay.
    void SetDefaultKeys();

    // Each returns a result code: 0 success; 1 missing or cannot be opened; 7
    // write-protected; 8 access denied or read error; 10 out of memory; 14 any other failure
    // (a file shorter than its fixed size among them); 17 a file of a newer version. A load
    // that fails changes nothing; a save that fails leaves the old file in place. Every write
    // and every successful read ends with the folder's pause.
    int32_t SaveSlotList();
    int32_t LoadSlotList();
    int32_t SaveSystemData();
    int32_t LoadSystemData();

    SaveFolder& GetFolder() { return folder_; }
    const SaveFolder& GetFolder() const { return folder_; }
    void SetFolder(SaveFolder folder) { folder_ = std::move(folder); }

    std::array<SaveSlotSummary, kSaveSlotCount> summaries{};
    // Stored in and restored from the slot list; nothing else uses it.
    int32_t slotListWord = 0;
    // Best clear time of each ending in milliseconds; 0 = not cleared.
    std::array<int32_t, kEndingCount> bestTimes{};
    float bgmVolume = 0.0f;
    float seVolume = 0.0f;
    int32_t option = 0;
    InputConfig inputConfig;

private:
    SaveFolder folder_;
};

// The file names inside the save folder.
inline constexpr char16_t kSlotListFileName[] = u"savelist";
inline constexpr char16_t kSystemFileName[] = u"system";
