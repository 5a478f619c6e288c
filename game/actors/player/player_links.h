#pragma once

// What the player needs of the modules around it that have no class of their own in this
// tree yet, or that differ between a real run and a test: the item menu it uses items from,
// the flat sound effects and its per-frame input. The field, its objects, the effect pool,
// the enemies, the script hooks and the sprite come in as the game's own classes
// (PlayerLinks in player_object.h).

#include <array>
#include <cstdint>

class KeyboardState;
class PadState;

// The item menu as the player uses it.
class PlayerItemMenu {
public:
    virtual ~PlayerItemMenu() = default;
    // The slot whose item the player uses; -1 for none.
    virtual int32_t SelectedSlot() const = 0;
    // The item id in a slot; -1 for an empty slot or one outside the slots.
    virtual int32_t ItemInSlot(int32_t slot) const = 0;
    // Empties the slot (the item is used up) and selects the next one holding the same id.
    virtual void TakeSlot(int32_t slot) = 0;
    // Opened by the menu input: open, scrolled to the selected slot, focus in the page.
    virtual void OpenFromPlayer() = 0;
    // Neither panel shows, not even fading.
    virtual bool IsFullyClosed() const = 0;
};

// Sound effects played without a position (the sound tables' PlaySe in the game).
class FlatSoundPlayer {
public:
    virtual ~FlatSoundPlayer() = default;
    virtual void PlaySe(int32_t index) = 0;
};

// The key and pad assignment: entries 0-4 pad masks of examine, light, menu, use item and
// run; 9 the decide key; 11-15 the keys of the same five actions.
using PlayerKeyConfig = std::array<int32_t, 32>;

// One frame's input as the player reads it.
struct PlayerInputFrame {
    const KeyboardState* keys = nullptr;
    const PadState* pad = nullptr;
    const PlayerKeyConfig* config = nullptr;
    // The direction option: 0 arrows, stick and pad buttons; 1 arrows and stick; 2 pad
    // buttons; any other value reads as 0.
    int32_t option = 0;
};
