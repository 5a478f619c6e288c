#pragma once

// The item dialog as the in-game screen's item-menu part: its textures join the screen's
// load batch, its input, update and drawing run in the screen's steps, its contents go into
// and come out of the game save, and the room marker follows the area map's current room.
// The script commands and the player reach the dialog itself through Dialog().
//
// Game thread only, except RestoreSave, which a save load runs on the worker while the
// screen waits for it and leaves the dialog alone.

#include "game/ingame/ingame_links.h"
#include "game/inventory/item_dialog.h"

class ItemMenuPart : public ItemMenuLink {
public:
    // lowerTextDrawer draws the lower panel's texts (the screen system's drawer); it and the
    // links (as for ItemDialog::Init) must outlive the part.
    ItemMenuPart(const ItemDialogLinks& links, TextSpriteList& lowerTextDrawer);

    ItemDialog& Dialog() { return dialog_; }
    void SetDirectionOption(const int32_t* option) {
        links_.directionOption = option;
        dialog_.SetDirectionOption(option);
    }
    const ItemDialog& Dialog() const { return dialog_; }

    void AppendResources(std::vector<TlLoaderNode*>& batch) override;
    void ReleaseResources() override;

    bool IsOpen() const override { return dialog_.IsOpen(); }
    float Openness() const override { return dialog_.OpenValue(); }
    void Input() override { dialog_.Input(); }
    void Update(bool controlLock) override { dialog_.Update(controlLock); }
    // The screen has just made room the area map's current room: the marker goes to that
    // room's position on its map, panning on the same map and jumping onto another.
    void MoveRoomMarker(int32_t room) override;
    void PlaceRoomMarker(int32_t room) override;
    int32_t CompletionPercent() const override { return dialog_.CompletionPercent(); }
    bool GetItem(int32_t id, bool show) override { return dialog_.GetItem(id, show); }
    bool LostItem(int32_t id) override { return dialog_.LostItem(id); }
    bool IsHaveItem(int32_t id) const override { return dialog_.IsHaveItem(id); }
    int32_t FreeSlotCount() const override { return dialog_.FreeSlotCount(); }
    void UseItem(int32_t id) override { dialog_.UseItem(id); }
    void DrawUpper(RenderContext& context) override { dialog_.DrawUpper(context); }
    void DrawTexts(RenderContext& context, TextSpriteList& drawer) override {
        dialog_.DrawUpperText(context, drawer);
    }
    void DrawLowerStatus(RenderContext& context) override {
        dialog_.DrawLower(context, lowerTextDrawer_);
    }
    void StoreSave(GameSaveData& data) const override;
    void RestoreSave(const GameSaveData& data) override;

private:
    MapPosition CurrentRoomPosition() const;

    ItemDialogLinks links_;
    TextSpriteList& lowerTextDrawer_;
    ItemDialog dialog_;
};
