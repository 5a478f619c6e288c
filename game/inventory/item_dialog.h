#pragma once

// The in-game inventory and its panel. It keeps what the player carries (six slots of
// usable items), which of the 32 key items and 64 documents have been found, shows an
// obtained-item message on the upper screen for 90 frames, shows a found document
// full-screen on the upper screen while it types out, and draws the lower-screen panel with
// its four pages: items, key items, documents and the area map. The scripts change the
// contents (GetItem, LostItem, IsHaveItem, the free-slot count, UseItem), the player opens
// the panel and uses the selected item (TakeSlot), the game save stores the slots and flags,
// the result screen asks for the completion percentage.
//
// Failures: ids outside 0..111 are refused (false, nothing changed); a full inventory refuses
// a usable item with the cannot-carry message. Slot ids restored from a save are kept only
// in -1..15, anything else leaves that slot empty. The selected slot may be -1 (none): it is
// never used as an index.
//
// Threads: game thread only. The two textures are decoded on the task worker as part of the
// screen's load batch; a game save restores the contents from the worker while the screen
// waits for its loaded mark and leaves the dialog alone.

#include <array>
#include <cstdint>
#include <vector>

#include "game/area_map/area_map.h"
#include "game/inventory/item_ids.h"
#include "render/texture.h"
#include "render/texture_package.h"
#include "ui/widgets/select_list.h"

class CommonUi;
class MessageLayout;
class RenderContext;
class TextSpriteList;
class TextTable;
class TlLoaderNode;
struct SharedState;

// What the dialog takes from the screen that owns it. Every pointer must outlive the dialog;
// a null area map leaves the map page empty, a null option word reads as option 0.
struct ItemDialogLinks {
    const TextTable* texts = nullptr;
    CommonUi* kit = nullptr;
    // The screen's layout, which types the document text (it needs its text drawer).
    MessageLayout* documentLayout = nullptr;
    AreaMap* areaMap = nullptr;
    // Handed to the two lists, which keep it.
    SharedState* sharedState = nullptr;
    // The saved three-state direction option: 0 the menu reads directions only while open;
    // 1 also the D-pad while closed; 2 also the stick and the arrow keys while closed.
    const int32_t* directionOption = nullptr;
};

// The contents a game save keeps: eight slots (the dialog uses the first six), the key-item
// and the document flags.
struct ItemDialogContents {
    static constexpr int kSlotCapacity = 8;

    std::array<int32_t, kSlotCapacity> slots = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<uint8_t, item_ids::kKeyItemCount> keyItemFlags{};
    std::array<uint8_t, item_ids::kDocumentCount> documentFlags{};

    bool operator==(const ItemDialogContents&) const = default;
};

// Where the obtained-item message is on frame a of its 90: sliding in from -32 over frames
// 0..4, still over 5..85, sliding right and fading over 86..89.
struct ItemMessageSlide {
    int32_t offset = 0;
    float alpha = 1.0f;
};
ItemMessageSlide ItemMessageSlideAt(int32_t frame);

class ItemDialog {
public:
    static constexpr int32_t kSlotCount = 6;
    static constexpr int32_t kKeyRows = 17;
    static constexpr int32_t kDocumentRows = 34;
    static constexpr int32_t kMessageFrames = 90;
    static constexpr int32_t kMessageUnits = 256;
    static constexpr float kPanStep = 6.0f;

    enum Page : int32_t { kItemsPage = 0, kKeyItemsPage = 1, kDocumentsPage = 2, kMapPage = 3 };

    ItemDialog() = default;
    ItemDialog(const ItemDialog&) = delete;
    ItemDialog& operator=(const ItemDialog&) = delete;

    // From the screen's Load: appends the two textures' nodes (package, texture, close
    // each: "ui_itemdialog.tga" of "common.ctpk", "ui_document.tga" of "ui.ctpk") to the
    // screen's batch, empties the slots, page 0, builds both lists, no document.
    void Init(std::vector<TlLoaderNode*>& batch, const ItemDialogLinks& links);
    // Init without queuing the textures (tests and headless tools).
    void Reset(const ItemDialogLinks& links);
    // With the screen's unload (game thread): the textures and the list rows.
    void Release();
    // The saved direction option the input reads (null: option 0), once its owner is known.
    void SetDirectionOption(const int32_t* option) { links_.directionOption = option; }

    // ---- Contents (the script commands) ----
    // Usable items go into a slot; a key item or a document sets its flag (a document is
    // shown when show is set). False for an invalid id or a full inventory.
    bool GetItem(int32_t id, bool show);
    // The first free slot takes the usable item and the items page shows; the selected slot
    // moves to it when there was none or it was empty. False, with the cannot-carry message
    // and sound effect 109, when every slot is taken.
    bool AddItem(int32_t id);
    // A usable item leaves the first slot holding it, searching from the selected slot on
    // (from slot 0 when none is selected); a key item or document loses its flag.
    bool LostItem(int32_t id);
    bool IsHaveItem(int32_t id) const;
    // The slots holding -1 among the six.
    int32_t FreeSlotCount() const;
    // The used-item message (nothing is removed, no sound).
    void UseItem(int32_t id);
    // The player used the item of a slot: the slot empties and the next slot after it
    // holding the same item becomes the selected slot. Slots outside 0..5 change nothing.
    void TakeSlot(int32_t slot);
    // Sound effect 104 and the document full-screen, text textId typing out. A pick-up then
    // shows the documents page and the obtained message once the document is closed.
    void ShowDocument(int32_t document, int32_t textId, bool fromPickUp);

    // ---- The panel ----
    // 0..3; the map page shows the map of the current room (none without a room).
    void SetPage(int32_t page);
    // The player opens the panel: open, the slot strip at the selected slot, focus in the
    // page.
    void Open();
    // The map page's room marker: a pan to the position (same map) or a jump (another map).
    void MoveRoomMarker(MapPosition position);
    void PlaceRoomMarker(MapPosition position);
    // True while the panel or a document shows; the screen then updates only the dialog.
    bool IsOpen() const { return openValue_ > 0.0f || documentFade_ > 0.0f; }
    // Moves the focus to the tab column (true) or into the page; the list rows follow.
    void SetFocus(bool tabFocus);
    // Documents 0..33 found, in whole per cent.
    int32_t CompletionPercent() const;

    // The screen's input step (pad, keys and touch of this frame).
    void Input();
    // The screen's update step; blockDocuments (the player's control lock) keeps the
    // documents page from opening a document.
    void Update(bool blockDocuments);
    // Upper screen, after the world: the message frame, the document and the description
    // box. Then the texts, after the text drawer was cleared.
    void DrawUpper(RenderContext& context);
    void DrawUpperText(RenderContext& context, TextSpriteList& drawer);
    // Lower screen: the panel and its page, then its texts. The drawer is not cleared here;
    // the simple program is current again afterwards.
    void DrawLower(RenderContext& context, TextSpriteList& drawer);

    // ---- The game save ----
    ItemDialogContents Contents() const;
    // Returns how many slot ids were refused (outside -1..15); those slots are left empty.
    int32_t RestoreContents(const ItemDialogContents& contents);

    // ---- State ----
    int32_t SelectedSlot() const { return selectedSlot_; }
    // The item in a slot; -1 for an empty slot or one outside 0..5.
    int32_t SlotItem(int32_t slot) const;
    int32_t GetPage() const { return page_; }
    bool HasTabFocus() const { return tabFocus_; }
    bool IsPanelOpen() const { return open_; }
    float OpenValue() const { return openValue_; }
    int32_t SlotCursor() const { return slotCursor_; }
    int32_t SlotScroll() const { return slotScroll_; }
    bool KeyItemFlag(int32_t keyItem) const;
    bool DocumentFlag(int32_t document) const;
    bool IsMessageShown() const { return messageShown_; }
    int32_t MessageFrame() const { return messageFrame_; }
    const char16_t* MessageText() const { return message_; }
    int32_t Document() const { return document_; }
    float DocumentFade() const { return documentFade_; }
    MapPosition MapOffset() const { return mapOffset_; }
    MapPosition PanTarget() const { return panTarget_; }
    bool IsPanning() const { return panning_; }
    int32_t MapIndex() const { return mapIndex_; }
    bool IsDraggingMap() const { return mapDrag_; }
    SelectList& KeyList() { return keyList_; }
    SelectList& DocumentList() { return documentList_; }

private:
    void ShowMessage(int32_t nameText, int32_t suffixText);
    void ChangePage(int32_t delta);
    void MoveSlotCursor(int32_t cursor);
    void ItemsPageInput(bool left, bool right, bool up, bool down, bool decide, bool cancel);
    void TabColumnInput(bool left, bool right, bool up, bool down, bool decide);
    void TouchInput();
    void UpdateDocument();
    void UpdateList(bool blockDocuments);
    SelectList* PageList();
    int32_t CurrentMapIndex() const;
    const char16_t* Text(int32_t id) const;

    void DrawLowerPage(RenderContext& context);
    void DrawLargeItem(RenderContext& context);

    ItemDialogLinks links_;
    TextureImage itemSheet_;
    TextureImage documentTexture_;
    TexturePackage package_;
    int32_t page_ = kItemsPage;
    bool tabFocus_ = false;
    std::array<int32_t, ItemDialogContents::kSlotCapacity> slots_ = {-1, -1, -1, -1,
                                                                     -1, -1, -1, -1};
    int32_t slotCount_ = kSlotCount;
    bool open_ = false;
    float openValue_ = 0.0f;
    int32_t selectedSlot_ = -1;
    int32_t slotCursor_ = -1;
    int32_t slotScroll_ = 0;
    std::array<uint8_t, item_ids::kKeyItemCount> keyItemFlags_{};
    std::array<uint8_t, item_ids::kDocumentCount> documentFlags_{};
    SelectList keyList_;
    SelectList documentList_;
    MapPosition mapOffset_;
    MapPosition panTarget_;
    bool panning_ = false;
    int32_t mapIndex_ = -1;
    bool mapDrag_ = false;
    char16_t message_[kMessageUnits] = {};
    bool messageShown_ = false;
    int32_t messageFrame_ = 0;
    int32_t document_ = -1;
    float documentFade_ = 0.0f;
    bool documentCloseRequest_ = false;
    bool documentFromPickUp_ = false;
};
