/*
 * Keeps what the player carries and runs the four-page panel that shows it: usable items lie in
 * slots, while key items and documents are flags. Input turns buttons and touches into changes of
 * page, cursor and focus; Update then advances the animated values and acts on list decisions and
 * document closing. An open document takes all input until it closes. Reset, which Init also
 * calls, must run first, since it stores the links and builds the list rows that the other methods
 * focus.
 */
#include "game/inventory/item_dialog.h"

#include <algorithm>
#include <cmath>

#include "game/inventory/item_dialog_layout.h"
#include "render/loader_nodes.h"
#include "runtime/input_state.h"
#include "runtime/memory.h"
#include "ui/text/message_layout.h"
#include "ui/text/text_table.h"
#include "ui/widgets/menu_input.h"
#include "ui/widgets/select_list_item.h"

namespace {

using namespace item_layout;

constexpr uint32_t kPadClose = 0x1;
constexpr uint32_t kPadPreviousPage = 0x10;
constexpr uint32_t kPadNextPage = 0x20;
constexpr uint8_t kKeyTab = 0x0F;
constexpr uint8_t kKeyUp = 0xC8;
constexpr uint8_t kKeyDown = 0xD0;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyRight = 0xCD;

constexpr int32_t kPageCount = 4;
constexpr int32_t kSlotsPerRow = 3;
constexpr float kOpenStep = 0.1f;
constexpr float kFadeStep = 0.1f;
constexpr int32_t kSlotScrollStep = 12;

bool PadPressed(uint32_t mask) {
    return g_padState.IsPressed(mask);
}
bool KeyPressed(uint8_t key) {
    return g_keyboardState.IsPressed(key);
}

}  // namespace

// The first value is an offset, the second rises to 1 and falls again. Frame 0 gives -32 and 0,
// frame 4 gives 25 - 32 = -7 and 0.8, the middle rests at 0 and 1, and frame 86 gives -6 + 8 = 2
// and 0.8.
ItemMessageSlide ItemMessageSlideAt(int32_t frame) {
    const int32_t a = std::clamp(frame, 0, ItemDialog::kMessageFrames - 1);
    if (a <= 4) {
        return {32 * a / 5 - 32, static_cast<float>(a) / 5.0f};
    }
    if (a >= 86) {
        // Integer division truncates toward zero, as the slide-out is measured.
        return {(8 * a - 720) / 5 + 8, static_cast<float>(90 - a) / 5.0f};
    }
    return {0, 1.0f};
}

void ItemDialog::Init(std::vector<TlLoaderNode*>& batch, const ItemDialogLinks& links) {
    CMemory* pool = GetMemoryPool(MemoryPool::Texture);
    // Both packages go through the one package_ member, so the first is closed in the batch before
    // the second is opened, and each texture is queued between the opening and closing of its own
    // package.
    batch.push_back(new TlTexturePackageLoader(&package_, u"common.ctpk"));
    batch.push_back(new TlTextureLoader(&itemSheet_, &package_, u"ui_itemdialog.tga", pool));
    batch.push_back(new TlLoaderPacageCloseNode());
    batch.push_back(new TlTexturePackageLoader(&package_, u"ui.ctpk"));
    batch.push_back(new TlTextureLoader(&documentTexture_, &package_, u"ui_document.tga", pool));
    batch.push_back(new TlLoaderPacageCloseNode());
    Reset(links);
}

void ItemDialog::Reset(const ItemDialogLinks& links) {
    links_ = links;
    slots_.fill(item_ids::kEmpty);
    slotCount_ = kSlotCount;
    page_ = kItemsPage;
    tabFocus_ = false;
    open_ = false;
    openValue_ = 0.0f;
    selectedSlot_ = -1;
    slotCursor_ = -1;
    slotScroll_ = 0;
    keyItemFlags_.fill(0);
    documentFlags_.fill(0);
    mapOffset_ = {};
    panTarget_ = {};
    panning_ = false;
    mapIndex_ = -1;
    mapDrag_ = false;
    message_[0] = u'\0';
    messageShown_ = false;
    messageFrame_ = 0;
    document_ = -1;
    documentFade_ = 0.0f;
    documentCloseRequest_ = false;
    documentFromPickUp_ = false;

    const auto setUp = [&](SelectList& list) {
        list.Init(links_.sharedState, 0);
        list.visibleRows = kListVisibleRows;
        list.rowHeight = kListRowHeight;
        list.clipX = kListClipX;
        list.clipY = kListClipYFromBottom;
        list.clipWidth = kListClipWidth;
        list.clipHeight = kListClipHeight;
    };
    setUp(keyList_);
    // Rows are added in flag order, so a row's number is also its key item's number; GetItem
    // relies on this when it focuses row k. The document list follows the same rule.
    for (int32_t k = 0; k < kKeyRows; ++k) {
        keyList_.AddItem(new SelectListKeyItem(links_.kit, links_.texts, keyItemFlags_.data(),
                                               item_ids::kKeyItemCount, k,
                                               {0.0f, kListRowHeight * static_cast<float>(k)}));
    }
    setUp(documentList_);
    for (int32_t d = 0; d < kDocumentRows; ++d) {
        documentList_.AddItem(new SelectListTextItem(
            links_.kit, links_.texts, documentFlags_.data(), item_ids::kDocumentCount, d,
            {0.0f, kListRowHeight * static_cast<float>(d)}));
    }
    keyList_.SetFocus(0);
    documentList_.SetFocus(0);
}

void ItemDialog::Release() {
    itemSheet_.Release();
    documentTexture_.Release();
    keyList_.DeleteAllItems();
    documentList_.DeleteAllItems();
}

// ---- Contents ----

bool ItemDialog::GetItem(int32_t id, bool show) {
    // Only a usable item can be refused for want of room. Key items and documents are flags, so
    // getting one twice still returns true.
    if (item_ids::IsUsable(id)) {
        return AddItem(id);
    }
    if (item_ids::IsKeyItem(id)) {
        const int32_t k = id - item_ids::kKeyItemFirst;
        keyItemFlags_[k] = 1;
        SetPage(kKeyItemsPage);
        keyList_.SetFocus(k);
        ShowMessage(kKeyItemNameText + k, kObtainedText);
        PlayMenuSe(kSeObtained);
        return true;
    }
    if (item_ids::IsDocument(id)) {
        const int32_t d = id - item_ids::kDocumentFirst;
        documentFlags_[d] = 1;
        // The obtained message of a shown document waits until it is closed, in UpdateDocument;
        // without `show` only the flag is set. The pick-up text is indexed by the full id, not by
        // d.
        if (show) {
            ShowDocument(d, kPickUpBodyText + id, true);
        }
        return true;
    }
    return false;
}

bool ItemDialog::AddItem(int32_t id) {
    if (!item_ids::IsUsable(id)) {
        return false;
    }
    for (int32_t slot = 0; slot < slotCount_; ++slot) {
        if (slots_[slot] != item_ids::kEmpty) {
            continue;
        }
        slots_[slot] = id;
        SetPage(kItemsPage);
        // A selection that already points at an item is kept, so a pick-up does not change the
        // item ready for use.
        if (selectedSlot_ < 0 || slots_[selectedSlot_] == item_ids::kEmpty) {
            selectedSlot_ = slot;
        }
        ShowMessage(item_ids::NameText(id), kObtainedText);
        PlayMenuSe(kSeObtained);
        return true;
    }
    ShowMessage(item_ids::NameText(id), kCannotCarryText);
    PlayMenuSe(kSeCannotCarry);
    return false;
}

bool ItemDialog::LostItem(int32_t id) {
    if (item_ids::IsUsable(id)) {
        // Without a selected slot the search starts at the first slot.
        const int32_t start = selectedSlot_ >= 0 ? selectedSlot_ : 0;
        // The selected slot is tried first, then the others in a circle: with slot 4 of 6 selected
        // the order is 4, 5, 0, 1, 2, 3. One copy is removed, and the selection stays even if its
        // slot is now empty.
        for (int32_t step = 0; step < slotCount_; ++step) {
            const int32_t slot = (start + step) % slotCount_;
            if (slots_[slot] == id) {
                slots_[slot] = item_ids::kEmpty;
                return true;
            }
        }
        return false;
    }
    if (item_ids::IsKeyItem(id)) {
        keyItemFlags_[id - item_ids::kKeyItemFirst] = 0;
        return true;
    }
    if (item_ids::IsDocument(id)) {
        documentFlags_[id - item_ids::kDocumentFirst] = 0;
        return true;
    }
    return false;
}

bool ItemDialog::IsHaveItem(int32_t id) const {
    if (item_ids::IsUsable(id)) {
        return std::find(slots_.begin(), slots_.begin() + slotCount_, id) !=
               slots_.begin() + slotCount_;
    }
    if (item_ids::IsKeyItem(id)) {
        return keyItemFlags_[id - item_ids::kKeyItemFirst] != 0;
    }
    if (item_ids::IsDocument(id)) {
        return documentFlags_[id - item_ids::kDocumentFirst] != 0;
    }
    return false;
}

int32_t ItemDialog::FreeSlotCount() const {
    return static_cast<int32_t>(
        std::count(slots_.begin(), slots_.begin() + slotCount_, item_ids::kEmpty));
}

// Shows the message only; the slots change through TakeSlot or LostItem.
void ItemDialog::UseItem(int32_t id) {
    // The name text exists only for real ids; anything else shows nothing.
    if (item_ids::IsValid(id)) {
        ShowMessage(item_ids::NameText(id), kUsedText);
    }
}

// Empties the slot and selects the next one with the same id, so equal items can be used one after
// another. With equal items in slots 1 and 3 of 6, taking slot 3 passes 4, 5 and 0 and selects 1.
// The last step returns to the emptied slot, which cannot match; without another copy the
// selection is left alone.
void ItemDialog::TakeSlot(int32_t slot) {
    if (slot < 0 || slot >= slotCount_) {
        return;
    }
    const int32_t id = slots_[slot];
    slots_[slot] = item_ids::kEmpty;
    if (id == item_ids::kEmpty) {
        return;
    }
    for (int32_t step = 1; step <= slotCount_; ++step) {
        const int32_t next = (slot + step) % slotCount_;
        if (slots_[next] == id) {
            selectedSlot_ = next;
            return;
        }
    }
}

void ItemDialog::ShowDocument(int32_t document, int32_t textId, bool fromPickUp) {
    if (document < 0 || document >= item_ids::kDocumentCount) {
        return;
    }
    PlayMenuSe(kSeDocument);
    // A value of 0 or more sends all of Input to the document. An older close request is dropped
    // below so that it cannot close this one.
    document_ = document;
    documentFromPickUp_ = fromPickUp;
    documentFade_ = 0.0f;
    documentCloseRequest_ = false;
    if (links_.documentLayout != nullptr) {
        links_.documentLayout->SetText(Text(textId));
    }
}

// ---- The panel ----

void ItemDialog::SetPage(int32_t page) {
    if (page < 0 || page >= kPageCount) {
        return;
    }
    page_ = page;
    if (page == kMapPage) {
        mapIndex_ = CurrentMapIndex();
    }
}

void ItemDialog::Open() {
    open_ = true;
    // Jumps to the selected slot, which Update would otherwise scroll to step by step.
    slotScroll_ = selectedSlot_ * static_cast<int32_t>(kSlotStripPitch);
    SetFocus(false);
}

void ItemDialog::MoveRoomMarker(MapPosition position) {
    panTarget_ = position;
    panning_ = true;
    mapIndex_ = CurrentMapIndex();
}

void ItemDialog::PlaceRoomMarker(MapPosition position) {
    mapOffset_ = position;
    // A pan still running belongs to the previous map: it would drag the marker away.
    panning_ = false;
    mapIndex_ = CurrentMapIndex();
}

// The focus is either on the tab column or inside the page. Both lists are told, whichever page
// shows, so a page change finds their rows in agreement with tabFocus_. The item slots have no
// such rows; ItemsPageInput clears slotCursor_ itself when it leaves them.
void ItemDialog::SetFocus(bool tabFocus) {
    tabFocus_ = tabFocus;
    for (SelectList* list : {&keyList_, &documentList_}) {
        if (SelectListItem* row = list->FocusedItem()) {
            row->SetFocused(!tabFocus);
        }
    }
}

int32_t ItemDialog::CompletionPercent() const {
    // Counts only documents that have a list row. The division rounds down, so 1 of 3 gives 33,
    // and 100 needs them all.
    const int32_t found = static_cast<int32_t>(
        std::count_if(documentFlags_.begin(), documentFlags_.begin() + kDocumentRows,
                      [](uint8_t flag) { return flag != 0; }));
    return found * 100 / kDocumentRows;
}

// ---- Input ----

void ItemDialog::Input() {
    // The press is only noted here; UpdateDocument decides whether it fills in the text or closes
    // the document.
    if (document_ >= 0) {
        const TouchSample& touch = g_touchInput.pointers[0].state;
        if (IsMenuDecidePressed() || IsMenuCancelPressed() || touch.released) {
            documentCloseRequest_ = true;
        }
        return;
    }
    // Nothing is read while the panel is opening or closing. The exact comparisons work because
    // Update clamps the value to 0 and 1.
    if (openValue_ != 0.0f && openValue_ != 1.0f) {
        return;
    }
    // Remembered because a cancel inside a page moves the focus to the tab column during this
    // pass. Testing tabFocus_ at the end would let that same press close the panel too; this way
    // closing takes a second one.
    const bool tabFocusAtStart = tabFocus_;
    bool decide = false;
    bool cancel = false;
    if (open_) {
        if (PadPressed(kPadPreviousPage) || KeyPressed(kKeyTab)) {
            PlayMenuSe(kSeMove);
            ChangePage(-1);
        } else if (PadPressed(kPadNextPage)) {
            PlayMenuSe(kSeMove);
            ChangePage(+1);
        }
        decide = IsMenuDecidePressed();
        cancel = IsMenuCancelPressed();
    }

    // While closed the directions are the player's, unless the option hands the D-pad (1)
    // or every direction input (2) to the menu.
    const int32_t option = links_.directionOption != nullptr ? *links_.directionOption : 0;
    const bool dpad = open_ || option == 1 || option == 2;
    const bool stick = open_ || option == 2;
    bool left = false, right = false, up = false, down = false;
    if (dpad) {
        left = PadPressed(kPadLeft);
        right = PadPressed(kPadRight);
        up = PadPressed(kPadUp);
        down = PadPressed(kPadDown);
    }
    if (stick) {
        left = left || PadPressed(kPadLeftStickLeft) || KeyPressed(kKeyLeft);
        right = right || PadPressed(kPadLeftStickRight) || KeyPressed(kKeyRight);
        up = up || PadPressed(kPadLeftStickUp) || KeyPressed(kKeyUp);
        down = down || PadPressed(kPadLeftStickDown) || KeyPressed(kKeyDown);
    }

    if (!tabFocus_) {
        switch (page_) {
            case kItemsPage:
                ItemsPageInput(left, right, up, down, decide, cancel);
                break;
            case kKeyItemsPage:
            case kDocumentsPage:
                PageList()->Input(dpad, stick, open_);
                if (left || right || cancel) {
                    PlayMenuSe(kSeMove);
                    SetFocus(true);
                }
                break;
            default:
                if (left || right || cancel) {
                    PlayMenuSe(kSeMove);
                    SetFocus(true);
                }
                break;
        }
    } else {
        TabColumnInput(left, right, up, down, decide);
    }

    // Runs with the panel closed as well, so a slot can be picked by touch without opening it.
    TouchInput();

    if (open_ && (PadPressed(kPadClose) || (cancel && tabFocusAtStart))) {
        PlayMenuSe(kSeMove);
        SetFocus(false);
        open_ = false;
    }
}

void ItemDialog::ChangePage(int32_t delta) {
    // Adding kPageCount keeps the sum from going negative: from page 0 back gives (0 + 4 - 1) % 4
    // = 3.
    SetPage((page_ + kPageCount + delta) % kPageCount);
}

void ItemDialog::MoveSlotCursor(int32_t cursor) {
    slotCursor_ = cursor;
    // While closed, the cursor picks the item to use as it passes over one.
    if (!open_ && cursor >= 0 && cursor < slotCount_ && slots_[cursor] != item_ids::kEmpty) {
        selectedSlot_ = cursor;
    }
}

void ItemDialog::ItemsPageInput(bool left, bool right, bool up, bool down, bool decide,
                                bool cancel) {
    if (left || right) {
        PlayMenuSe(kSeMove);
        // From slot 2, right gives 3, and 3 / 3 differs from 2 / 3, so the row is left. From slot
        // 0, left gives -1, but -1 / 3 truncates to 0, the same row, which is why negative values
        // are tested separately. With no cursor (-1), right enters at slot 0.
        const int32_t next = slotCursor_ + (left ? -1 : 1);
        // Leaving the row either way goes to the tab column.
        if (next < 0 || next / kSlotsPerRow != slotCursor_ / kSlotsPerRow) {
            PlayMenuSe(kSeMove);
            SetFocus(true);
            slotCursor_ = -1;
            return;
        }
        MoveSlotCursor(next);
    }
    if (up) {
        PlayMenuSe(kSeMove);
        // Steps one row with wrap-around, staying in the column as long as slotCount_ is a
        // multiple of kSlotsPerRow. With 6 slots, up from 1 gives 4 and up from 4 gives 7 % 6 = 1.
        // With no cursor, both up and down land on slot 2.
        MoveSlotCursor((slotCount_ - kSlotsPerRow + slotCursor_) % slotCount_);
    } else if (down) {
        PlayMenuSe(kSeMove);
        MoveSlotCursor((slotCursor_ + slotCount_ + kSlotsPerRow) % slotCount_);
    }
    // Unlike the cursor's passing selection while closed, this also selects an empty slot.
    if (decide && slotCursor_ >= 0 && slotCursor_ < slotCount_) {
        PlayMenuSe(kSeDecide);
        selectedSlot_ = slotCursor_;
    }
    if (cancel) {
        SetFocus(true);
        slotCursor_ = -1;
        PlayMenuSe(kSeMove);
    }
}

void ItemDialog::TabColumnInput(bool left, bool right, bool up, bool down, bool decide) {
    if (up) {
        PlayMenuSe(kSeMove);
        ChangePage(-1);
    } else if (down) {
        PlayMenuSe(kSeMove);
        ChangePage(+1);
    }
    if (left || right || decide) {
        PlayMenuSe(kSeMove);
        SetFocus(false);
        if (page_ == kItemsPage) {
            // Moving left out of the tab column comes in at the far end of the first row, slot 2;
            // right or decide starts at slot 0.
            MoveSlotCursor(left ? 2 : 0);
        }
    }
}

void ItemDialog::TouchInput() {
    const TouchSample& touch = g_touchInput.pointers[0].state;
    const UiPoint point{touch.x, touch.y};
    CommonUi* kit = links_.kit;
    if (touch.began && kit != nullptr) {
        for (int32_t page = 0; page < kPageCount; ++page) {
            if (kit->HitTestPart(kTabPart + page, point)) {
                if (page != page_) {
                    PlayMenuSe(kSeMove);
                }
                // Done before the switch below, so the same touch is also tried against the new
                // page's contents.
                SetPage(page);
                break;
            }
        }
    }
    switch (page_) {
        case kItemsPage:
            if (touch.began && kit != nullptr) {
                for (int32_t slot = 0; slot < slotCount_; ++slot) {
                    if (kit->HitTestPart(kSlotPart + slot, point)) {
                        PlayMenuSe(kSeMove);
                        // Set directly instead of through MoveSlotCursor, so a touch selects the
                        // slot even when it is empty or the panel is open.
                        slotCursor_ = slot;
                        selectedSlot_ = slot;
                        break;
                    }
                }
            }
            break;
        case kKeyItemsPage:
        case kDocumentsPage:
            PageList()->TouchInput(open_);
            break;
        default:
            if (touch.began) {
                // A drag starts only from a touch that began on the map, then goes on wherever the
                // pen moves until contact ends. The offset runs against the pen: 5 to the right
                // takes 5 off x.
                mapDrag_ = kMapArea.Contains(point.x, point.y);
            } else if (mapDrag_ && touch.touching) {
                mapOffset_.x -= touch.dx;
                mapOffset_.y -= touch.dy;
            }
            break;
    }
    if (!touch.touching) {
        mapDrag_ = false;
    }
}

// ---- Update ----

void ItemDialog::Update(bool blockDocuments) {
    openValue_ = std::clamp(openValue_ + (open_ ? kOpenStep : -kOpenStep), 0.0f, 1.0f);
    UpdateDocument();

    const int32_t target = selectedSlot_ * static_cast<int32_t>(kSlotStripPitch);
    // The clamp limits the speed both ways and cannot overshoot: a distance of 30 is covered in
    // steps of 12, 12 and 6.
    slotScroll_ += std::clamp(target - slotScroll_, -kSlotScrollStep, kSlotScrollStep);

    if (page_ == kKeyItemsPage || page_ == kDocumentsPage) {
        UpdateList(blockDocuments);
    }

    if (panning_) {
        const float dx = panTarget_.x - mapOffset_.x;
        const float dy = panTarget_.y - mapOffset_.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Landing within one step prevents overshooting and also covers a distance of 0, which the
        // division below could not take. Dividing by the distance keeps the speed equal in all
        // directions: a gap of (30, 40) moves by (0.6, 0.8) times kPanStep.
        if (distance <= kPanStep) {
            mapOffset_ = panTarget_;
            panning_ = false;
        } else {
            mapOffset_.x += dx / distance * kPanStep;
            mapOffset_.y += dy / distance * kPanStep;
        }
    }

    // The counter advances only while a message shows, and the message ends before the counter can
    // leave the range that ItemMessageSlideAt covers.
    if (messageShown_ && ++messageFrame_ >= kMessageFrames) {
        messageFrame_ = 0;
        messageShown_ = false;
    }
}

void ItemDialog::UpdateDocument() {
    if (document_ < 0) {
        documentFade_ = std::max(0.0f, documentFade_ - kFadeStep);
        return;
    }
    documentFade_ = std::min(1.0f, documentFade_ + kFadeStep);
    MessageLayout* layout = links_.documentLayout;
    // Read before the layout's update below. Read after it, a press that completes the text could
    // count as typed out and close the document in the same pass. Without a layout there is no
    // text to wait for. A press made before the fade is full does not close either, and is not
    // kept.
    const bool typedOut = layout == nullptr || layout->IsComplete();
    if (typedOut && documentCloseRequest_ && documentFade_ >= 1.0f) {
        const int32_t d = document_;
        document_ = -1;
        // A document just picked up leads on to its row in the list, with the message GetItem held
        // back; one opened from the list simply closes.
        if (documentFromPickUp_) {
            SetPage(kDocumentsPage);
            documentList_.SetFocus(d);
            ShowMessage(kDocumentNameText + d, kObtainedText);
            PlayMenuSe(kSeObtained);
        }
    }
    if (layout != nullptr) {
        layout->Update(documentCloseRequest_);
    }
    // A press is used once: the press that fills in the text does not also close it.
    documentCloseRequest_ = false;
}

void ItemDialog::UpdateList(bool blockDocuments) {
    SelectList& list = *PageList();
    // A row taken by the pen while the tab column had the focus brings the focus back in.
    if (SelectListItem* row = list.FocusedItem();
        tabFocus_ && row != nullptr && (row->IsFocused() || row->IsDecided())) {
        SetFocus(false);
    }
    if (!list.Update()) {
        return;
    }
    if (page_ == kDocumentsPage && !blockDocuments) {
        const int32_t d = list.Focus();
        // The row of a document not yet found can be decided on, but opens nothing.
        if (DocumentFlag(d)) {
            ShowDocument(d, kDocumentBodyText + d, false);
        }
    }
    // Cleared even when nothing was opened, so a decision made while documents are blocked is
    // dropped and does not open one later.
    list.ResetDecision();
}

// ---- The game save ----

ItemDialogContents ItemDialog::Contents() const {
    // Copies the contents only; the selection, page and map position are not part of them.
    ItemDialogContents contents;
    contents.slots = slots_;
    contents.keyItemFlags = keyItemFlags_;
    contents.documentFlags = documentFlags_;
    return contents;
}

int32_t ItemDialog::RestoreContents(const ItemDialogContents& contents) {
    // Counts the slots whose id is neither empty nor usable; these are emptied, and the rest are
    // restored. The flags are taken over unchecked. The selection is not touched, so it may point
    // at an empty slot afterwards.
    int32_t refused = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const int32_t id = contents.slots[i];
        if (id == item_ids::kEmpty || item_ids::IsUsable(id)) {
            slots_[i] = id;
        } else {
            slots_[i] = item_ids::kEmpty;
            ++refused;
        }
    }
    keyItemFlags_ = contents.keyItemFlags;
    documentFlags_ = contents.documentFlags;
    return refused;
}

// ---- State ----

int32_t ItemDialog::SlotItem(int32_t slot) const {
    // Out-of-range slots read as empty, so a selection of -1 may be passed in as it is.
    return slot >= 0 && slot < slotCount_ ? slots_[slot] : item_ids::kEmpty;
}

bool ItemDialog::KeyItemFlag(int32_t keyItem) const {
    return keyItem >= 0 && keyItem < item_ids::kKeyItemCount && keyItemFlags_[keyItem] != 0;
}

bool ItemDialog::DocumentFlag(int32_t document) const {
    return document >= 0 && document < item_ids::kDocumentCount && documentFlags_[document] != 0;
}

void ItemDialog::ShowMessage(int32_t nameText, int32_t suffixText) {
    // Joins both texts into the fixed buffer, keeping one unit for the terminator. Text that does
    // not fit is cut off, so a name that fills the buffer leaves no room for the suffix. A message
    // still showing is replaced and its slide starts over.
    int32_t n = 0;
    for (const char16_t* part : {Text(nameText), Text(suffixText)}) {
        for (; *part != u'\0' && n < kMessageUnits - 1; ++part) {
            message_[n++] = *part;
        }
    }
    message_[n] = u'\0';
    messageShown_ = true;
    messageFrame_ = 0;
}

SelectList* ItemDialog::PageList() {
    // Every page but the key items gives the document list, so callers check first that a list
    // page is showing.
    return page_ == kKeyItemsPage ? &keyList_ : &documentList_;
}

int32_t ItemDialog::CurrentMapIndex() const {
    return links_.areaMap != nullptr ? links_.areaMap->CurrentMapIndex() : -1;
}

const char16_t* ItemDialog::Text(int32_t id) const {
    // The result must be usable even without a text table, as ShowMessage reads through it with no
    // null test.
    return links_.texts != nullptr ? links_.texts->Get(id) : u"";
}
