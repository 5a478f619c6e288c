/*
 * Runs a menu as a linked chain of owned items with one focus, one decision or cancellation, and
 * an optional scrolling window. Input and TouchInput change the focus or end the choice; Update
 * then eases the scroll, advances the items and reports when the list is over, after which
 * GetResult gives the value. A decision or cancellation blocks further input until ResetDecision
 * or Init. Key movement and dragging both steer the scroll through firstRow, while scrollOffset_
 * holds the position actually drawn and hit-tested, zero or negative as rows move up.
 */
#include "ui/widgets/select_list.h"

#include <algorithm>
#include <cmath>

#include "render/gl_api.h"
#include "render/render_context.h"
#include "runtime/input_state.h"
#include "ui/widgets/menu_input.h"
#include "ui/widgets/select_list_item.h"

namespace {

constexpr int32_t kSeMove = 48;
constexpr int32_t kSeRefuse = 50;
constexpr int32_t kTapFrames = 10;
constexpr float kTapTravel = 8.0f;

constexpr uint8_t kKeyUp = 0xC8;
constexpr uint8_t kKeyDown = 0xD0;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyRight = 0xCD;

bool PadHeld(uint32_t mask) {
    return g_padState.IsHeld(mask);
}
bool KeyHeld(uint8_t key) {
    return g_keyboardState.IsHeld(key);
}

}  // namespace

SelectList::~SelectList() {
    DeleteAllItems();
}

// Also clears the owner's settings (cancel, rows and clip), so they must be set after this call,
// not before.
void SelectList::Init(SharedState* sharedState, int32_t mode) {
    sharedState_ = sharedState;
    DeleteAllItems();
    head_ = tail_ = nullptr;
    count_ = 0;
    focus_ = -1;
    focusedItem_ = nullptr;
    cancelAllowed = cancelled_ = 0;
    cancelResult = 0;
    decided_ = 0;
    mode_ = mode;
    repeatCounter_ = 0;
    visibleRows = 0;
    firstRow = 0;
    rowHeight = 0.0f;
    scrollOffset_ = 0.0f;
    clipX = clipY = clipWidth = clipHeight = 0;
}

void SelectList::DeleteAllItems() {
    SelectListItem* item = head_;
    while (item != nullptr) {
        SelectListItem* next = item->next;
        delete item;
        item = next;
    }
    head_ = tail_ = nullptr;
    count_ = 0;
    focus_ = -1;
    focusedItem_ = nullptr;
    cancelled_ = 0;
}

// The index equals the item's position in the chain. SetFocus looks items up by it and TouchInput
// passes a counted position, so the two must stay in step. Adding an item does not focus it.
void SelectList::AddItem(SelectListItem* item) {
    if (item == nullptr) {
        return;
    }
    item->index = count_++;
    item->next = nullptr;
    if (tail_ != nullptr) {
        tail_->next = item;
    } else {
        head_ = item;
    }
    tail_ = item;
}

// Decide is tested before cancel, and either one ends the call, so the focus can't move in the
// frame of a decision.
void SelectList::Input(bool useDpad, bool useStickAndArrows, bool allowDecide) {
    if (decided_ != 0 || cancelled_ != 0) {
        return;
    }
    if (allowDecide && IsMenuDecidePressed()) {
        Decide();
        return;
    }
    if (cancelAllowed != 0 && IsMenuCancelPressed()) {
        PlayMenuSe(kSeRefuse);
        cancelled_ = 1;
        return;
    }
    int32_t d = 0;
    if (mode_ == 0) {
        if (useDpad) {
            d = PadHeld(kPadUp) ? -1 : PadHeld(kPadDown) ? 1 : 0;
        }
        // Read after the d-pad, so a held stick or arrow overrides it; with nothing held here the
        // d-pad's direction stands.
        if (useStickAndArrows) {
            const bool up = PadHeld(kPadLeftStickUp) || KeyHeld(kKeyUp);
            const bool down = PadHeld(kPadLeftStickDown) || KeyHeld(kKeyDown);
            if (up || down) {
                d = up ? -1 : 1;
            }
        }
    } else if (mode_ == 1) {
        if (useDpad) {
            d = PadHeld(kPadRight) ? 1 : PadHeld(kPadLeft) ? -1 : 0;
        }
        if (useStickAndArrows) {
            const bool left = PadHeld(kPadLeftStickLeft) || KeyHeld(kKeyLeft);
            const bool right = PadHeld(kPadLeftStickRight) || KeyHeld(kKeyRight);
            if (left || right) {
                d = right ? 1 : -1;
            }
        }
    } else {
        repeatCounter_ = 0;
        return;
    }
    // The sign of the counter is the direction and its size the frames held. Reversing from 7
    // gives -1, not 6, so the new direction moves at once instead of waiting out the old hold.
    if (d > 0) {
        repeatCounter_ = repeatCounter_ > 0 ? repeatCounter_ + 1 : 1;
    } else if (d < 0) {
        repeatCounter_ = repeatCounter_ < 0 ? repeatCounter_ - 1 : -1;
    } else {
        repeatCounter_ = 0;
    }
    const int32_t held = std::abs(repeatCounter_);
    // Moves on held frames 1, 16, 18, 20 and so on.
    if (d != 0 && count_ > 0 && (held == 1 || (held > 15 && held % 2 == 0))) {
        // Adding count_ keeps the dividend from going negative: with 5 items, up from 0 gives (0 +
        // 5 - 1) % 5 = 4. With no focus (-1), down gives 0.
        SetFocus((focus_ + count_ + d) % count_);
        PlayMenuSe(kSeMove);
    }
}

// Works in three phases: the first frame records the start point, touching frames count time and
// drag, and the first frame without a touch judges the tap and snaps the scroll. Coordinates are
// kept from the last touching frame for use at release.
void SelectList::TouchInput(bool allowDecide) {
    if (decided_ != 0 || cancelled_ != 0) {
        return;
    }
    const TouchSample& touch = g_touchInput.pointers[0].state;
    if (touch.began) {
        touchX_ = touchStartX_ = std::trunc(touch.x);
        touchY_ = touchStartY_ = std::trunc(touch.y);
        travel_ = 0.0f;
        return;
    }
    if (touch.touching) {
        ++touchFrames_;
        touchX_ = std::trunc(touch.x);
        touchY_ = std::trunc(touch.y);
        // Travel is summed only for scrolling lists; elsewhere it stays 0 and only the frame count
        // tells a tap from a hold.
        if (visibleRows > 0) {
            dragging_ = 1;
            const float m = std::trunc(touch.dy);
            scrollOffset_ += m;
            travel_ += std::fabs(m);
            // The offset that puts the last row at the bottom of the window: 10 rows of height 20
            // with 4 visible give -(10 - 4) * 20 = -120. A list that fits can't scroll.
            const float lowest =
                count_ > visibleRows ? -static_cast<float>(count_ - visibleRows) * rowHeight : 0.0f;
            scrollOffset_ = std::clamp(scrollOffset_, lowest, 0.0f);
        }
        return;
    }
    if (touchFrames_ > 0) {
        if (touchFrames_ < kTapFrames && travel_ <= kTapTravel) {
            const UiPoint point{touchX_, touchY_};
            const UiPoint origin{0.0f, scrollOffset_};
            // Only a tap on the item already focused decides, so choosing another row by touch
            // takes two taps.
            if (focusedItem_ != nullptr && allowDecide && focusedItem_->HitTest(point, origin) &&
                focusedItem_->IsEnabled()) {
                Decide();
            }
            // Reached without a decision when the tap hit another row, or when the focused item is
            // disabled or deciding isn't allowed. The last two only focus the row again, with the
            // move sound.
            if (decided_ == 0) {
                int32_t position = 0;
                for (SelectListItem* item = head_; item != nullptr; item = item->next, ++position) {
                    if (item->HitTest(point, origin)) {
                        SetFocus(position);
                        PlayMenuSe(kSeMove);
                        break;
                    }
                }
            }
        }
        touchFrames_ = 0;
    }
    // Rounds to the nearest row, with halves going on to the next: offset -50 at height 20 gives
    // rows 2 and rest 10, so firstRow is 3. Update then eases the offset towards -60.
    if (dragging_ != 0) {
        dragging_ = 0;
        if (rowHeight > 0.0f) {
            const float pulled = -scrollOffset_;
            const int32_t rows = static_cast<int32_t>(pulled / rowHeight);
            const float rest = pulled - static_cast<float>(rows) * rowHeight;
            firstRow = rows + (rest >= rowHeight / 2.0f ? 1 : 0);
        }
    }
}

bool SelectList::Update() {
    // Each frame covers a fifth of the remaining distance: from 0 towards -60 the offset goes to
    // -12, then -21.6. It is skipped during a drag, which would otherwise be pulled back to
    // firstRow.
    if (visibleRows > 0 && dragging_ == 0) {
        scrollOffset_ = 0.8f * scrollOffset_ + 0.2f * -(static_cast<float>(firstRow) * rowHeight);
    }
    // Items advance even after a decision, because the focused item's own frame count is what lets
    // the list end.
    for (SelectListItem* item = head_; item != nullptr; item = item->next) {
        item->Update();
    }
    if (cancelled_ != 0) {
        return true;
    }
    if (decided_ != 0) {
        return focusedItem_ != nullptr && focusedItem_->IsDecided();
    }
    return false;
}

// An index outside the list clears the focus.
void SelectList::SetFocus(int32_t index) {
    if (index < 0 || index >= count_) {
        focus_ = -1;
        focusedItem_ = nullptr;
        return;
    }
    focus_ = index;
    SelectListItem* previous = focusedItem_;
    focusedItem_ = nullptr;
    for (SelectListItem* item = head_; item != nullptr; item = item->next) {
        if (item->index == index) {
            focusedItem_ = item;
            break;
        }
    }
    if (focusedItem_ != nullptr) {
        focusedItem_->SetFocused(true);
    }
    // Focusing the same item again must not send it SetFocused(false), which would undo the call
    // just above.
    if (previous != nullptr && previous != focusedItem_) {
        previous->SetFocused(false);
    }
    // Moves the window just far enough to show the focus: with 4 visible rows starting at 2, focus
    // 7 makes firstRow 4, showing rows 4 to 7.
    if (visibleRows > 0) {
        if (focus_ < firstRow) {
            firstRow = focus_;
        } else if (focus_ >= firstRow + visibleRows) {
            firstRow = focus_ - visibleRows + 1;
        }
    }
}

void SelectList::ResetDecision() {
    decided_ = 0;
    cancelled_ = 0;
    for (SelectListItem* item = head_; item != nullptr; item = item->next) {
        item->ResetDecided();
    }
}

// A disabled item only plays the refusal sound; decided_ stays 0, so the player can go on
// choosing.
void SelectList::Decide() {
    if (focusedItem_ == nullptr) {
        return;
    }
    if (focusedItem_->IsEnabled()) {
        PlayMenuSe(focusedItem_->DecideSoundId());
        focusedItem_->Decide();
        decided_ = 1;
    } else {
        PlayMenuSe(kSeRefuse);
    }
}

// Cancellation wins over the focused item's value. Without a focus the result is 0, so it can't be
// told from an item whose result is 0.
int32_t SelectList::GetResult() const {
    if (cancelled_ != 0) {
        return cancelResult;
    }
    return focusedItem_ != nullptr ? focusedItem_->result : 0;
}

// Rows partly inside the window count as visible: 4 rows of height 20 accept a rowY between -20
// and 80, both excluded. Without visibleRows every row passes.
bool SelectList::RowVisible(float rowY) const {
    return visibleRows <= 0 ||
           (-rowHeight < rowY && rowY < static_cast<float>(visibleRows) * rowHeight);
}

void SelectList::ResetScissor(RenderContext& context) const {
    const RenderContext::Rect& vp = context.screenViewport;
    glapi::Scissor(static_cast<GLint>(vp.x), static_cast<GLint>(vp.y),
                   static_cast<GLsizei>(vp.width), static_cast<GLsizei>(vp.height));
}

void SelectList::Draw(RenderContext& context) {
    if (HasClip()) {
        context.clipRect = {static_cast<float>(clipX), static_cast<float>(clipY),
                            static_cast<float>(clipWidth), static_cast<float>(clipHeight)};
        // The clip box is in 320 by 240 units and is scaled to the viewport: in a viewport 640
        // wide at x 0, clipX 40 becomes pixel 80.
        const RenderContext::Rect& vp = context.screenViewport;
        // GL counts y from the bottom; the box is placed from the top of the list's own
        // numbers, as the menus were laid out against.
        glapi::Scissor(static_cast<GLint>(vp.x + clipX * vp.width / 320.0f),
                       static_cast<GLint>(vp.y + clipY * vp.height / 240.0f),
                       static_cast<GLsizei>(clipWidth * vp.width / 320.0f),
                       static_cast<GLsizei>(clipHeight * vp.height / 240.0f));
    }
    const UiPoint origin{0.0f, scrollOffset_};
    float rowY = scrollOffset_;
    for (SelectListItem* item = head_; item != nullptr; item = item->next, rowY += rowHeight) {
        if (RowVisible(rowY)) {
            item->Draw(context, origin);
        }
    }
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Gives the scissor back to the whole viewport, so what is drawn next isn't cut to this list's
    // box.
    if (HasClip()) {
        ResetScissor(context);
    }
}

void SelectList::DrawText(RenderContext& context, TextSpriteList& drawer) {
    const UiPoint origin{0.0f, scrollOffset_};
    float rowY = scrollOffset_;
    for (SelectListItem* item = head_; item != nullptr; item = item->next, rowY += rowHeight) {
        if (RowVisible(rowY)) {
            item->DrawText(context, drawer, origin);
        }
    }
    if (HasClip()) {
        ResetScissor(context);
    }
}
