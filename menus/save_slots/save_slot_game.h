#pragma once

// What the save-slot screen needs of a running game to save it: the game-save image the game
// kept when it last entered a field and the slot summary of that image. The slot save writes
// that image unchanged, so a save made while hiding from a pursuer holds the state of the
// last field entry. The in-game screen implements it (through its pause menu).

#include <cstdint>
#include <span>

#include "menus/save_data/common_data.h"

class SaveSlotGame {
public:
    virtual ~SaveSlotGame() = default;
    // The kept image, 5120 bytes; copied when the save is queued.
    virtual std::span<const uint8_t> KeptSaveImage() const = 0;
    // Its summary (hit points, battery, area, marks); the save gives it the time stamp.
    virtual SaveSlotSummary KeptSaveSummary() const = 0;
};
