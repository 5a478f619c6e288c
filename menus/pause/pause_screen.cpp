/*
 * Lets the player resume, save, set options or quit from a paused game. Input feeds the list
 * widget and Update acts on the row it decides, so a row takes effect in the update pass. The save
 * and options screens and the quit question are stacked on top while the menu waits beneath them.
 * Two members steer the rest: a set question_ means an answer is awaited, and a set quitting_
 * means the fade runs and the list is no longer served.
 */
#include "menus/pause/pause_screen.h"

#include <algorithm>

#include "menus/options/menu_music.h"
#include "menus/options/menu_support.h"
#include "menus/options/option_screen.h"
#include "menus/save_slots/save_slot_screen.h"
#include "render/render_context.h"
#include "ui/message_box_screen.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"
#include "ui/text/text_table.h"
#include "ui/widgets/menu_input.h"
#include "ui/widgets/select_list_item.h"

namespace {

constexpr uint32_t kTextFlags = 0x111;
constexpr int32_t kSeMove = 48;
constexpr int32_t kQuestionYes = 1;

struct RowParts {
    int32_t normal;
    int32_t selected;
    int32_t caption;
};
// Indexed by the Row values, so the order must match that enum: the save row, 1, takes parts 2306
// and 2310 and text 1206.
constexpr RowParts kRows[4] = {
    {2305, 2309, 1205}, {2306, 2310, 1206}, {2307, 2311, 1207}, {2308, 2312, 1208}};

const char16_t* Text(const ScreenSystem* system, int32_t id) {
    const TextTable* texts = system->GetTextTable();
    return texts != nullptr ? texts->Get(id) : u"";
}

}  // namespace

PauseScreen::PauseScreen(ScreenSystem* system, PauseOwner* owner, bool saveAllowed,
                         ScreenMaker newTitle, MenuMusic* music)
    : ScreenBase(system),
      saveAllowed_(saveAllowed ? 1 : 0),
      owner_(owner),
      newTitle_(std::move(newTitle)),
      music_(music != nullptr ? music : &TableMusic()) {}

void PauseScreen::Load() {
    ScreenSystem* system = GetSystem();
    CommonUi* kit = &system->GetCommonUi();
    list_.Init(system->GetSharedState(), 0);
    for (int32_t row = 0; row < 4; ++row) {
        auto* item = new SelectListItemPaneA(row, kit, kRows[row].normal, kRows[row].selected, {},
                                             Text(system, kRows[row].caption), kTextFlags);
        if (row == kSaveRow && saveAllowed_ == 0) {
            item->SetEnabled(false);
            std::copy(std::begin(kDisabledCaption), std::end(kDisabledCaption),
                      item->captionColour);
        }
        list_.AddItem(item);
    }
    list_.SetFocus(0);
    list_.cancelAllowed = 1;
    list_.cancelResult = kResumeRow;
    inputDelay_ = 0;
}

void PauseScreen::Unload() {
    ScreenBase::Unload();
    list_.DeleteAllItems();
}

void PauseScreen::Input(CApplication* application) {
    (void)application;
    // Counts 0 to 4 are swallowed, so the sixth call is the first to reach the list.
    if (inputDelay_ < kInputDelayFrames) {
        ++inputDelay_;
        return;
    }
    // Once the player has chosen to quit nothing may take the game back.
    if (quitting_ != 0) {
        return;
    }
    list_.Input(true, true, true);
    list_.TouchInput(true);
    // The pause button closes the menu at once, not through the list. With alive cleared the next
    // Update returns early, so a row decided in the same frame is dropped and the game is not
    // resumed twice.
    if (PauseButtonPressed(GetSystem()->GetSaveData())) {
        Resume();
        PlayMenuSe(kSeMove);
        alive = 0;
        result = 0;
    }
}

void PauseScreen::Resume() {
    if (owner_ != nullptr) {
        owner_->Resume();
    }
}

void PauseScreen::Update() {
    // Closed screens still get this pass; the game beneath may already be gone.
    if (alive == 0) {
        return;
    }
    ScreenSystem* system = GetSystem();
    // The question counts as answered once this screen is on top again; question_ serves as a mark
    // and is not dereferenced.
    if (question_ != nullptr) {
        if (system->GetTop() != this) {
            return;
        }
        question_ = nullptr;
        if (system->GetLastResult() == kQuestionYes) {
            quitting_ = 1;
            if (SharedState* shared = system->GetSharedState()) {
                music_->Stop(shared->sound, kQuitMusicFadeFrames);
            }
        }
    }
    if (quitting_ != 0) {
        // Testing before adding leaves one pass with the cover fully black: the fade reaches 1 in
        // one update and the screens close in the next.
        if (quitFade_ >= 1.0f) {
            // Has to come before the push, or the new title screen would be closed with the rest.
            system->CloseAllScreens();
            if (newTitle_) {
                system->PushScreen(newTitle_());
            }
            quitting_ = 0;
        } else {
            quitFade_ = std::min(quitFade_ + kQuitFadeStep, 1.0f);
        }
        return;
    }
    if (!list_.Update()) {
        return;
    }
    switch (list_.GetResult()) {
        case kResumeRow:
            Resume();
            alive = 0;
            result = 0;
            return;
        case kSaveRow:
            if (saveAllowed_ != 0) {
                system->PushScreen(
                    new SaveSlotScreen(system, SaveSlotScreen::kSaveMode, owner_, {}, music_));
            }
            break;
        case kOptionsRow:
            system->PushScreen(new OptionScreen(system, music_));
            break;
        case kQuitRow:
            question_ = new MessageBoxScreen(system, Text(system, kQuitQuestionText),
                                             MessageBoxScreen::kYesNo);
            system->PushScreen(question_);
            break;
        default:
            break;
    }
    // Reached by the choices that leave the menu open, so that the decision just handled is not
    // taken again when the player comes back.
    list_.ResetDecision();
}

void PauseScreen::DrawUpper(RenderContext& context, int32_t pass) {
    (void)pass;
    if (quitFade_ > 0.0f) {
        BeginFlatMenuDraw(context);
        DrawBlackCover(context, GetSystem()->GetPlane(), 200.0f, 120.0f, 400.0f, 240.0f, quitFade_);
    }
}

void PauseScreen::DrawLower(RenderContext& context) {
    ScreenSystem* system = GetSystem();
    BeginFlatMenuDraw(context);
    // question_ stays set until Update has read the answer, so the menu does not flash up between
    // the box closing and the fade starting.
    if (system->GetTop() == this && quitting_ == 0 && question_ == nullptr) {
        CommonUi& kit = system->GetCommonUi();
        TextSpriteList& drawer = system->GetTextDrawer();
        context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        kit.DrawDialogFrame(context, 0, 1.0f);
        list_.Draw(context);
        drawer.scale = 1.0f;
        drawer.Clear();
        list_.DrawText(context, drawer);
    }
    if (quitFade_ > 0.0f) {
        DrawBlackCover(context, system->GetPlane(), 160.0f, 120.0f, 320.0f, 240.0f, quitFade_);
    }
}
