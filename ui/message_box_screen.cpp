/*
 * Runs a modal message that is either a notice or a yes/no question, from fade-in to result.
 * state_ is -1 while the box is open and holds the answer once one is given. Input, or the list in
 * Update, produces answer_; Update copies it to state_, fades out and only then clears alive and
 * publishes result. DrawLower shows the text and buttons only at full opacity, so both fades show
 * the bare frame.
 */
#include "ui/message_box_screen.h"

#include <algorithm>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "runtime/text.h"
#include "ui/screen_system.h"
#include "ui/text/text_table.h"
#include "ui/widgets/menu_input.h"
#include "ui/widgets/select_list_item.h"

namespace {

constexpr float kFadeStep = 0.2f;
constexpr uint32_t kCentred = 0x111;

}  // namespace

MessageBoxScreen::MessageBoxScreen(ScreenSystem* system, const char16_t* message, int32_t mode)
    : ScreenBase(system), mode_(mode) {
    SetMessage(message);
}

MessageBoxScreen::MessageBoxScreen(const char16_t* message, int32_t mode) : mode_(mode) {
    SetMessage(message);
}

void MessageBoxScreen::SetMessage(const char16_t* message) {
    CopyWide(message_, kMessageUnits, message);
}

void MessageBoxScreen::Load() {
    // A notice has no buttons, so its list is never initialised; Unload, Input, Update and
    // DrawLower test the mode before touching it for the same reason.
    if (mode_ != kYesNo) {
        return;
    }
    ScreenSystem* system = GetSystem();
    CommonUi* kit = &system->GetCommonUi();
    const TextTable* texts = system->GetTextTable();
    const auto caption = [texts](int32_t id) { return texts != nullptr ? texts->Get(id) : u""; };
    list_.Init(system->GetSharedState(), 1);
    list_.AddItem(new SelectListItemPaneA(1, kit, 0x803, 0x805, {}, caption(kYesText), kCentred));
    list_.AddItem(new SelectListItemPaneA(2, kit, 0x804, 0x806, {}, caption(kNoText), kCentred));
    list_.SetFocus(1);
    // Cancelling yields 2, the number of the "no" item, so it closes the box like that choice.
    list_.cancelAllowed = 1;
    list_.cancelResult = 2;
}

void MessageBoxScreen::Unload() {
    ScreenBase::Unload();
    if (mode_ == kYesNo) {
        list_.DeleteAllItems();
    }
}

void MessageBoxScreen::Input(CApplication* application) {
    (void)application;
    if (ready == 0) {
        return;
    }
    // Cleared on each call, so a press does not carry over to a later frame. Once state_ is set,
    // further input is ignored during the fade-out.
    answer_ = 0;
    if (state_ != -1) {
        return;
    }
    if (mode_ == kNotice) {
        if (IsMenuDecidePressed()) {
            answer_ = 1;
        }
    } else if (mode_ == kYesNo) {
        list_.Input(true, true, true);
        list_.TouchInput(true);
    }
}

void MessageBoxScreen::Update() {
    if (ready == 0) {
        return;
    }
    if (state_ == -1) {
        // The clamp makes fade_ reach exactly 1.0f, which DrawLower compares for equality.
        fade_ = std::min(1.0f, fade_ + kFadeStep);
    } else {
        fade_ = std::max(0.0f, fade_ - kFadeStep);
        // result is set together with alive, so the answer appears only when the fade has ended.
        // An answer given at fade_ 0.2 closes the box on the next update.
        if (fade_ <= 0.0f) {
            alive = 0;
            result = state_;
        }
        return;
    }
    if (mode_ == kYesNo && list_.Update()) {
        answer_ = list_.GetResult();
        list_.ResetDecision();
    }
    if (answer_ == 1 || answer_ == 2) {
        state_ = answer_;
    }
}

void MessageBoxScreen::DrawLower(RenderContext& context) {
    ScreenSystem* system = GetSystem();
    CommonUi& kit = system->GetCommonUi();
    TextSpriteList& drawer = system->GetTextDrawer();

    UseSimpleShader();
    context.UploadCameraMatrices();
    glapi::Disable(GL_CULL_FACE);
    CGraphic::GetInstance().SetDepthState(GL_LESS, false, false);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    kit.DrawDialogFrame(context, 0, fade_);
    const bool shown = fade_ == 1.0f;
    if (mode_ == kYesNo && shown) {
        list_.Draw(context);
    }
    const UiPart* anchor = kit.GetPart(mode_ == kYesNo ? 0x802 : 0x801);
    for (int i = 0; i < 4; ++i) {
        drawer.colour[i] = kUiTextColour[i];
    }
    drawer.scale = 1.0f;
    // Cleared even when the text is hidden, so entries from an earlier draw do not remain during a
    // fade.
    drawer.Clear();
    if (shown) {
        if (anchor != nullptr) {
            // The part supplies only a position here; its y is stored negated.
            drawer.AddPlainText(static_cast<int32_t>(anchor->x), static_cast<int32_t>(-anchor->y),
                                kCentred, message_);
        }
        if (mode_ == kYesNo) {
            list_.DrawText(context, drawer);
        }
    }
}
