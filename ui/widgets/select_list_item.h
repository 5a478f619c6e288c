#pragma once

// The rows of a selection list. The base keeps what the list drives (index, result,
// focused, decided, enabled); subclasses draw themselves, hit-test touch points and may
// hold a decision back for an animation.

#include <cstdint>

#include "ui/kit/common_ui.h"

class RenderContext;
class TextSpriteList;
class TextTable;

// The colour of UI captions, as floats and as bytes.
inline constexpr float kUiTextColour[4] = {194.0f / 255.0f, 181.0f / 255.0f, 159.0f / 255.0f, 1.0f};
inline constexpr uint8_t kUiTextColourBytes[4] = {194, 181, 159, 255};

class SelectListItem {
public:
    SelectListItem() = default;
    explicit SelectListItem(int32_t resultValue) : result(resultValue) {}
    virtual ~SelectListItem() = default;
    SelectListItem(const SelectListItem&) = delete;
    SelectListItem& operator=(const SelectListItem&) = delete;

    virtual void Update() = 0;
    // origin is the list's scroll origin (0, scroll offset) in lower-screen units.
    virtual void Draw(RenderContext& context, UiPoint origin) = 0;
    virtual void DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) {
        (void)context;
        (void)drawer;
        (void)origin;
    }
    virtual bool IsFocused() const { return focused != 0; }
    virtual void SetFocused(bool flag) { focused = flag ? 1 : 0; }
    virtual void Decide() { decided = 1; }
    virtual bool IsDecided() const { return decided != 0; }
    virtual void SetEnabled(bool flag) { enabled = flag ? 1 : 0; }
    virtual bool IsEnabled() const { return enabled != 0; }
    virtual void ResetDecided() { decided = 0; }
    virtual bool HitTest(UiPoint point, UiPoint origin) const {
        (void)point;
        (void)origin;
        return false;
    }
    virtual int32_t DecideSoundId() const { return 49; }

    int32_t index = -1;
    int32_t result = 0;
    uint8_t focused = 0;
    uint8_t decided = 0;
    uint8_t enabled = 1;
    SelectListItem* next = nullptr;
};

// A button pane: a body part, a highlight part (also the touch area) and an optional
// caption. Focus fades the highlight in and makes it breathe; a decision flashes it for the
// decide delay (10 frames, 30 for the special pane, which also has its own decide sound).
class SelectListItemPaneA : public SelectListItem {
public:
    static constexpr int kCaptionUnits = 256;

    // With a caption (cut at 255 units).
    SelectListItemPaneA(int32_t result, CommonUi* kit, int32_t normalPart, int32_t selectedPart,
                        UiPoint offset, const char16_t* caption, uint32_t textFlags);
    // Without a caption.
    SelectListItemPaneA(int32_t result, CommonUi* kit, int32_t normalPart, int32_t selectedPart,
                        UiPoint offset, bool special);

    void Update() override;
    void Draw(RenderContext& context, UiPoint origin) override;
    void DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) override;
    bool IsDecided() const override;
    void ResetDecided() override;
    bool HitTest(UiPoint point, UiPoint origin) const override;
    int32_t DecideSoundId() const override { return special_ ? 47 : 49; }

    uint8_t captionColour[4] = {kUiTextColourBytes[0], kUiTextColourBytes[1], kUiTextColourBytes[2],
                                kUiTextColourBytes[3]};

    float PulsePhase() const { return phase_; }
    float FocusFade() const { return fade_; }
    int32_t DecidedFrames() const { return decidedFrames_; }
    int32_t DecideDelay() const { return decideDelay_; }
    const char16_t* Caption() const { return caption_; }
    // The highlight's alpha this frame (0 while the fade is 0).
    float HighlightAlpha() const;

private:
    void DrawPart(RenderContext& context, int32_t part, UiPoint at);

    CommonUi* kit_;
    int32_t normalPart_;
    int32_t selectedPart_;
    char16_t caption_[kCaptionUnits] = {};
    uint32_t textFlags_ = 0;
    UiPoint offset_;
    float phase_ = 0.0f;
    float fade_ = 0.0f;
    int32_t decidedFrames_ = 0;
    int32_t decideDelay_ = 10;
    uint8_t special_ = 0;
    uint8_t hasCaption_ = 0;
};

// The rows of the item menu's key-item and document pages. flags[number] tells whether the
// row's key item is owned (or its document found); numbers outside the array count as not.
class SelectListKeyItem : public SelectListItem {
public:
    SelectListKeyItem(CommonUi* kit, const TextTable* texts, const uint8_t* flags,
                      int32_t flagCount, int32_t number, UiPoint row);
    void Update() override;
    void Draw(RenderContext& context, UiPoint origin) override;
    void DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) override;
    bool HitTest(UiPoint point, UiPoint origin) const override;

protected:
    bool Flag() const;

    CommonUi* kit_;
    const TextTable* texts_;
    const uint8_t* flags_;
    int32_t flagCount_;
    int32_t number_;
    UiPoint row_;
};

class SelectListTextItem : public SelectListKeyItem {
public:
    using SelectListKeyItem::SelectListKeyItem;
    void Draw(RenderContext& context, UiPoint origin) override;
    void DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) override;
    bool HitTest(UiPoint point, UiPoint origin) const override;
};

// The pane rule: inside the part's rectangle around (x, -y), with d = point - origin.
bool HitTestPartRect(const UiPart* part, UiPoint d);
