#pragma once

// The item dialog as the player uses it: the selected slot and its item, taking a used item
// out of its slot, opening the panel from the menu input, and whether it has closed.

#include "game/actors/player/player_links.h"
#include "game/inventory/item_dialog.h"

class ItemDialogForPlayer : public PlayerItemMenu {
public:
    explicit ItemDialogForPlayer(ItemDialog& dialog) : dialog_(dialog) {}

    int32_t SelectedSlot() const override { return dialog_.SelectedSlot(); }
    int32_t ItemInSlot(int32_t slot) const override { return dialog_.SlotItem(slot); }
    void TakeSlot(int32_t slot) override { dialog_.TakeSlot(slot); }
    void OpenFromPlayer() override { dialog_.Open(); }
    bool IsFullyClosed() const override { return !dialog_.IsOpen(); }

private:
    ItemDialog& dialog_;
};
