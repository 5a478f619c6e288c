#pragma once

// The controller behind every menu: a chain of items with one focused, driven by keys, pad
// and touch. Holding a direction moves at once, again on the 16th frame held and then every
// second frame; the focus wraps at both ends. A tap (held under 10 frames, at most 8 units
// of travel) focuses the row under it or decides the focused one; a scrolling list drags
// with the pen and snaps to a row on release.

#include <cstdint>

#include "ui/kit/common_ui.h"

class RenderContext;
class SelectListItem;
class TextSpriteList;
struct SharedState;

class SelectList {
public:
    SelectList() = default;
    ~SelectList();
    SelectList(const SelectList&) = delete;
    SelectList& operator=(const SelectList&) = delete;

    // mode 0 vertical, 1 horizontal, anything else no key or pad navigation.
    void Init(SharedState* sharedState, int32_t mode);
    void DeleteAllItems();
    // The list owns the item from now on.
    void AddItem(SelectListItem* item);
    void Input(bool useDpad, bool useStickAndArrows, bool allowDecide);
    void TouchInput(bool allowDecide);
    // True when the list has ended: cancelled, or the focused item's decision is complete.
    bool Update();
    void Draw(RenderContext& context);
    void DrawText(RenderContext& context, TextSpriteList& drawer);
    void SetFocus(int32_t index);
    void ResetDecision();
    void Decide();
    int32_t GetResult() const;

    int32_t Count() const { return count_; }
    int32_t Focus() const { return focus_; }
    SelectListItem* FocusedItem() const { return focusedItem_; }
    SelectListItem* Head() const { return head_; }
    bool IsDecided() const { return decided_ != 0; }
    bool IsCancelled() const { return cancelled_ != 0; }
    bool IsDragging() const { return dragging_ != 0; }
    int32_t RepeatCounter() const { return repeatCounter_; }
    float ScrollOffset() const { return scrollOffset_; }
    float Travel() const { return travel_; }

    // Set by the owner after Init.
    uint8_t cancelAllowed = 0;
    int32_t cancelResult = 0;
    int32_t visibleRows = 0;
    int32_t firstRow = 0;
    float rowHeight = 0.0f;
    float scrollOffset_ = 0.0f;
    int32_t clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;

private:
    bool HasClip() const { return clipWidth > 0 && clipHeight > 0; }
    bool RowVisible(float rowY) const;
    void ResetScissor(RenderContext& context) const;

    SharedState* sharedState_ = nullptr;
    SelectListItem* head_ = nullptr;
    SelectListItem* tail_ = nullptr;
    int32_t count_ = 0;
    int32_t focus_ = -1;
    SelectListItem* focusedItem_ = nullptr;
    uint8_t cancelled_ = 0;
    uint8_t decided_ = 0;
    float touchX_ = 0.0f, touchY_ = 0.0f;
    float touchStartX_ = 0.0f, touchStartY_ = 0.0f;
    int32_t touchFrames_ = 0;
    uint8_t dragging_ = 0;
    float travel_ = 0.0f;
    int32_t mode_ = 0;
    int32_t repeatCounter_ = 0;
};
