#pragma once

// The credits, scrolled up the upper screen over the running game: 120 frames in from black,
// 2000 frames of scrolling, 120 frames out, 2240 in all. The pause button asks the game to
// skip (when the game allows it); the roll then closes once the game has faded to black.
//
// The roll and the game it runs over each hold a pointer to the other, and either may go
// first (the game's script can end the game on the roll's last frame). So the game detaches
// the roll when it unloads (the roll then closes and no longer reads the game), and the roll
// tells the game when it unloads, so the game forgets it. A roll without a game reads the
// game's fade as 1.

#include <cstdint>

#include "ui/screen_base.h"

class StaffRollScreen;

// What the roll reads and asks of the game beneath it.
class StaffRollOwner {
public:
    virtual ~StaffRollOwner() = default;
    // The game's own fade to black, 0 to 1.
    virtual float StaffRollFade() const = 0;
    virtual bool IsSkipAllowed() const = 0;
    virtual bool IsSkipRequested() const = 0;
    virtual void RequestSkip() = 0;
    // The roll is unloading: the owner drops its pointer to it.
    virtual void ForgetStaffRoll(StaffRollScreen* roll) = 0;
};

class StaffRollScreen : public ScreenBase {
public:
    static constexpr int32_t kLengthFrames = 2240;
    static constexpr int32_t kScrollLength = 3192;
    static constexpr int32_t kFadeInEnd = 120;
    static constexpr int32_t kScrollEnd = 2120;
    static constexpr int32_t kFadeOutStart = 2150;
    static constexpr int32_t kFirstText = 1340;
    static constexpr int32_t kLastText = 1474;
    static constexpr int32_t kLineSpacing = 24;
    static constexpr int32_t kBandTop = 49;
    static constexpr int32_t kBandBottom = 191;

    StaffRollScreen(ScreenSystem* system, StaffRollOwner* owner);

    void Load() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawUpper(RenderContext& context, int32_t pass) override;

    // The owner is going: the roll closes and never reads it again.
    void DetachOwner();

    int32_t Frame() const { return frame_; }
    int32_t Scroll() const { return scroll_; }
    float Fade() const { return fade_; }
    StaffRollOwner* Owner() const { return owner_; }
    // The darkness of the text this frame: the roll's fade and the game's together.
    float TextDarkness() const;
    // The screen line of credit text `id` at the current scroll.
    int32_t LineY(int32_t id) const { return 120 + kLineSpacing * (id - kFirstText) - scroll_; }

private:
    StaffRollOwner* owner_;
    int32_t frame_ = 0;
    int32_t scroll_ = 0;
    int32_t scrollLength_ = kScrollLength;
    float fade_ = 1.0f;
};
