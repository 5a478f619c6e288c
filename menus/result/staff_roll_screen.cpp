/*
 * Runs the credits from one frame counter: each update advances it and derives a scroll offset or
 * a fade, and the draw turns these into line positions, text brightness and two black bars. The
 * owner adds its own fade and decides about skipping, and its pointer may be null. Input only asks
 * for the skip; closing is left to the update.
 */
#include "menus/result/staff_roll_screen.h"

#include <algorithm>

#include "menus/options/menu_support.h"
#include "render/render_context.h"
#include "render/text_sprite_list.h"
#include "ui/screen_system.h"
#include "ui/text/text_table.h"

namespace {

constexpr uint32_t kTextFlags = 0x111;
constexpr float kFadeFrames = 90.0f;
constexpr float kLetterboxHeight = 60.0f;

}  // namespace

StaffRollScreen::StaffRollScreen(ScreenSystem* system, StaffRollOwner* owner)
    : ScreenBase(system), owner_(owner) {}

void StaffRollScreen::Load() {
    frame_ = 0;
    scroll_ = 0;
    scrollLength_ = kScrollLength;
    fade_ = 1.0f;
}

void StaffRollScreen::Unload() {
    ScreenBase::Unload();
    // The pointer is cleared before the call, so anything the owner does to the roll in return
    // finds it already detached.
    if (owner_ != nullptr) {
        StaffRollOwner* owner = owner_;
        owner_ = nullptr;
        owner->ForgetStaffRoll(this);
    }
}

void StaffRollScreen::DetachOwner() {
    owner_ = nullptr;
    alive = 0;
}

void StaffRollScreen::Input(CApplication* application) {
    (void)application;
    if (owner_ != nullptr && owner_->IsSkipAllowed() &&
        PauseButtonPressed(GetSystem()->GetSaveData())) {
        owner_->RequestSkip();
    }
}

void StaffRollScreen::Update() {
    // Counted before use: the first update is frame 1, frame 2240 still shows, and the update
    // after it closes the roll.
    const int32_t t = ++frame_;
    const bool skipped =
        owner_ != nullptr && owner_->IsSkipRequested() && owner_->StaffRollFade() >= 1.0f;
    if (skipped || t > kLengthFrames) {
        alive = 0;
        result = 0;
        return;
    }
    if (t <= kFadeInEnd) {
        fade_ = std::clamp(1.0f - static_cast<float>(t) / kFadeFrames, 0.0f, 1.0f);
    } else if (t <= kScrollEnd) {
        // Multiplying first keeps the integer precision: frame 1120 gives 1000 * 3192 / 2000 =
        // 1596. At frame 2120 the scroll is 3192, which leaves the last line at 120 + 24 * 134 -
        // 3192 = 144, inside the band.
        scroll_ = (t - kFadeInEnd) * scrollLength_ / 2000;
    } else {
        // Frames 2121 to 2150 clamp to 0, so the last lines stand still before the 90-frame fade.
        fade_ = std::clamp(static_cast<float>(t - kFadeOutStart) / kFadeFrames, 0.0f, 1.0f);
    }
}

float StaffRollScreen::TextDarkness() const {
    const float ownerFade = owner_ != nullptr ? owner_->StaffRollFade() : 1.0f;
    return std::min(fade_ + ownerFade, 1.0f);
}

void StaffRollScreen::DrawUpper(RenderContext& context, int32_t pass) {
    (void)pass;
    ScreenSystem* system = GetSystem();
    TextSpriteList& drawer = system->GetTextDrawer();
    const TextTable* texts = system->GetTextTable();
    BeginFlatMenuDraw(context);

    const float channel =
        static_cast<float>(static_cast<int32_t>((1.0f - TextDarkness()) * 255.0f)) / 255.0f;
    drawer.scale = 1.0f;
    drawer.Clear();
    for (float& c : drawer.colour) {
        c = channel;
    }
    for (int32_t id = kFirstText; id <= kLastText && texts != nullptr; ++id) {
        const int32_t y = LineY(id);
        const char16_t* line = texts->Get(id);
        if (y >= kBandTop && y <= kBandBottom && line[0] != u'\0') {
            drawer.AddPlainText(200, y, kTextFlags, line);
        }
    }

    const float h = (1.0f - fade_) * kLetterboxHeight;
    if (h > 0.0f) {
        TlPlane& plane = system->GetPlane();
        DrawBlackCover(context, plane, 200.0f, h / 2.0f, 400.0f, h, 1.0f);
        DrawBlackCover(context, plane, 200.0f, 240.0f - h / 2.0f, 400.0f, h, 1.0f);
    }
}
