#pragma once

// The shared save-data record as the in-game screen sees it (game/save/game_save_loaders.h):
// the game saves of the record's save folder, the slot summaries the title and the save-slot
// screen show, the slot list and the folder's pause. Called on the task worker while the game
// thread leaves the record alone, as every other save node of the record is.

#include <cstdint>
#include <string>

#include "game/save/game_save_loaders.h"

class CommonData;
struct SaveSlotSummary;
namespace platform {
class Clock;
}

class CommonDataSaveRecord final : public GameSaveRecord {
public:
    // A null clock is the platform's; it dates the summaries of the player slots 0 to 9.
    explicit CommonDataSaveRecord(CommonData* record, platform::Clock* clock = nullptr);

    // "<save folder>/game<slot>".
    std::u16string GameSavePath(int32_t slot) const override;
    // Slot 10 (the continue save) is stamped as filled without a date, a player slot with the
    // local time; the summary's reserved bytes stay as the record holds them. A slot outside
    // 0 to 10 changes nothing.
    void StoreSlotSummary(int32_t slot, const GameSaveSummary& summary) override;
    int32_t WriteSlotList() override;
    void PauseAfterSaveAccess() override;

    // The slot row of a game's summary, stamped as filled without a date.
    static SaveSlotSummary SlotSummaryOf(const GameSaveSummary& summary);

private:
    CommonData* record_;
    platform::Clock* clock_;
};
