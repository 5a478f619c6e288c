/*
 * Forwards the screen's load, marker and save steps to one ItemDialog. Construction leaves the
 * dialog usable without textures, and AppendResources later sets it up again while queuing them.
 */
#include "game/inventory/item_menu_part.h"

ItemMenuPart::ItemMenuPart(const ItemDialogLinks& links, TextSpriteList& lowerTextDrawer)
    : links_(links), lowerTextDrawer_(lowerTextDrawer) {
    dialog_.Reset(links_);
}

void ItemMenuPart::AppendResources(std::vector<TlLoaderNode*>& batch) {
    dialog_.Init(batch, links_);
}

void ItemMenuPart::ReleaseResources() {
    dialog_.Release();
}

// Without an area map the marker position falls back to the default MapPosition. The area map must
// already hold the new room when a marker call arrives, because the room argument is ignored.
MapPosition ItemMenuPart::CurrentRoomPosition() const {
    return links_.areaMap != nullptr ? links_.areaMap->CurrentPosition() : MapPosition{};
}

void ItemMenuPart::MoveRoomMarker(int32_t room) {
    (void)room;  // the area map already holds it as its current room
    dialog_.MoveRoomMarker(CurrentRoomPosition());
}

void ItemMenuPart::PlaceRoomMarker(int32_t room) {
    (void)room;
    dialog_.PlaceRoomMarker(CurrentRoomPosition());
}

void ItemMenuPart::StoreSave(GameSaveData& data) const {
    const ItemDialogContents contents = dialog_.Contents();
    data.itemSlots = contents.slots;
    data.keyItemFlags = contents.keyItemFlags;
    data.documentFlags = contents.documentFlags;
}

void ItemMenuPart::RestoreSave(const GameSaveData& data) {
    ItemDialogContents contents;
    contents.slots = data.itemSlots;
    contents.keyItemFlags = data.keyItemFlags;
    contents.documentFlags = data.documentFlags;
    // RestoreContents empties any slot whose saved id is outside -1..15.
    dialog_.RestoreContents(contents);
}
