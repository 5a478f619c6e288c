/*
 * Lets the player change two volumes and a third option, and saves the record on the way out.
 * Input notes a left or right step and feeds the list; Update applies the step to the focused row,
 * opens the key configuration or, on cancel, starts the save. From then on input is ignored and
 * Update only waits, until OnLoaded or a dropped batch ends the wait and FinishSave closes the
 * screen. Changes go straight into the record, so leaving does not undo them.
 */
#include "menus/options/option_screen.h"

#include <algorithm>

#include "menus/options/key_config_screen.h"
#include "menus/options/menu_music.h"
#include "menus/options/menu_support.h"
#include "menus/options/reported_save_node.h"
#include "menus/save_data/common_data.h"
#include "render/render_context.h"
#include "runtime/file_result.h"
#include "runtime/input_devices.h"
#include "runtime/input_state.h"
#include "runtime/loader_queue.h"
#include "ui/message_box_screen.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"
#include "ui/text/text_table.h"
#include "ui/widgets/menu_input.h"
#include "ui/widgets/select_list_item.h"

namespace {

constexpr uint32_t kTextFlags = 0x100;
constexpr float kVolumeStep = 0.1f;
// Distance of a knob at full volume from its place at 0: a volume of 0.5 moves it by 72.
constexpr float kSliderTravel = 144.0f;
constexpr int32_t kSeMove = 48;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyRight = 0xCD;

struct RowParts {
    int32_t normal;
    int32_t selected;
    bool decidable;
};
// The three value rows are changed with left and right; deciding them only gets the refusal.
constexpr RowParts kRows[4] = {
    {518, 513, false}, {519, 514, false}, {520, 515, false}, {523, 516, true}};

constexpr int32_t kTitlePart = 517;
constexpr int32_t kFirstLabelPart = 521;
constexpr int32_t kSecondLabelPart = 522;
constexpr int32_t kDescriptionPart = 524;
constexpr int32_t kBgmKnobPart = 527;
constexpr int32_t kSeKnobPart = 528;

// Without a text table the result is an empty text, so callers can pass it on unchecked.
const char16_t* Text(const ScreenSystem* system, int32_t id) {
    const TextTable* texts = system->GetTextTable();
    return texts != nullptr ? texts->Get(id) : u"";
}

// The part is used only for its position. Its y is negated for the drawer, so a part at y -40 puts
// the text at 40; fractions are cut off. If the kit has no such part, the text is left out.
void AddTextAtPart(TextSpriteList& drawer, const CommonUi& kit, int32_t part,
                   const char16_t* text) {
    if (const UiPart* anchor = kit.GetPart(part)) {
        drawer.AddPlainText(static_cast<int32_t>(anchor->x), static_cast<int32_t>(-anchor->y),
                            kTextFlags, text);
    }
}

}  // namespace

// The screen keeps the pointer without owning it, so a MenuMusic passed in has to outlive the
// screen.
OptionScreen::OptionScreen(ScreenSystem* system, MenuMusic* music)
    : ScreenBase(system), music_(music != nullptr ? music : &TableMusic()) {}

void OptionScreen::Load() {
    ScreenSystem* system = GetSystem();
    CommonUi* kit = &system->GetCommonUi();
    list_.Init(system->GetSharedState(), 0);
    for (int32_t row = 0; row < 4; ++row) {
        auto* item = new SelectListItemPaneA(row, kit, kRows[row].normal, kRows[row].selected, {},
                                             Text(system, kFirstCaptionText + row), kTextFlags);
        item->SetEnabled(kRows[row].decidable);
        list_.AddItem(item);
    }
    list_.SetFocus(0);
    // Cancel is the way out of this screen: no row's decision closes it.
    list_.cancelAllowed = 1;
    list_.cancelResult = kCancelResult;
    saving_ = saveFinished_ = 0;
    step_ = 0;
    box_ = nullptr;
}

void OptionScreen::OnLoaded() {
    ScreenBase::OnLoaded();
    // Only a finish that arrives during a save counts; at other times the save state stays as Load
    // set it.
    if (saving_ != 0) {
        saveFinished_ = 1;
    }
}

void OptionScreen::Unload() {
    ScreenBase::Unload();
    list_.DeleteAllItems();
}

void OptionScreen::Input(CApplication* application) {
    (void)application;
    // Returning here leaves both the list and the step untouched while the save is under way.
    if (saving_ != 0) {
        return;
    }
    // The last of these presses that applies wins.
    step_ = 0;
    if (g_padState.IsPressed(kPadLeft)) {
        step_ = -1;
    }
    if (g_padState.IsPressed(kPadRight)) {
        step_ = 1;
    }
    // The order of the tests settles opposite presses: pad right with the left arrow key ends at
    // -1, and adding the right arrow key makes it 1 again.
    if (g_padState.IsPressed(kPadLeftStickLeft) || g_keyboardState.IsPressed(kKeyLeft)) {
        step_ = -1;
    }
    if (g_padState.IsPressed(kPadLeftStickRight) || g_keyboardState.IsPressed(kKeyRight)) {
        step_ = 1;
    }
    list_.Input(true, true, true);
    list_.TouchInput(true);
}

void OptionScreen::Update() {
    if (alive == 0) {
        return;
    }
    if (saving_ != 0) {
        // Set again on each waiting frame, so the countdown starts over for as long as the save is
        // pending.
        GetSystem()->SetSpinnerCountdown(CommonUi::kSpinnerFrames);
        if (saveFinished_ == 0 && LoadBatchDropped(*this)) {
            // A dropped batch brings no OnLoaded, so the wait is ended here, with a result that
            // makes FinishSave show the failure notice.
            report_.Set(kFileResultOther);
            saveFinished_ = 1;
        }
        if (saveFinished_ != 0) {
            FinishSave();
        }
        return;
    }
    if (list_.Update()) {
        if (list_.IsCancelled()) {
            // Nothing may change the record any more: the worker writes it from now on, so
            // this frame's left or right is dropped.
            step_ = 0;
            BeginSave();
            return;
        }
        // This is the one row marked decidable in kRows; any other result is just reset below.
        if (list_.GetResult() == kKeyConfigRow) {
            GetSystem()->PushScreen(new KeyConfigScreen(GetSystem()));
        }
        // Reset after the push as well, so the row is not still decided when this screen is on top
        // again.
        list_.ResetDecision();
    }
    ApplyStep();
}

void OptionScreen::ApplyStep() {
    const int32_t step = step_;
    // The step is this frame's press: it must not act again on a frame without Input (while
    // another screen is on top).
    step_ = 0;
    CommonData* record = GetSystem()->GetSaveData();
    SharedState* shared = GetSystem()->GetSharedState();
    // The step has already been cleared, so a press that finds no record or shared state is lost
    // and not applied later.
    if (step == 0 || record == nullptr || shared == nullptr) {
        return;
    }
    const float delta = static_cast<float>(step) * kVolumeStep;
    switch (list_.Focus()) {
        case kBgmRow:
            // The clamp absorbs rounding from repeated steps of 0.1 and stops at the ends: 0.95
            // plus a step gives 1.0. A press at the end still plays the sound.
            record->bgmVolume = std::clamp(record->bgmVolume + delta, 0.0f, 1.0f);
            music_->SetMusicVolume(shared->sound, record->bgmVolume);
            PlayMenuSe(kSeMove);
            break;
        case kSeRow:
            record->seVolume = std::clamp(record->seVolume + delta, 0.0f, 1.0f);
            music_->SetEffectVolume(shared->sound, record->seVolume);
            // Played after the change, so it is heard at the new volume.
            PlayMenuSe(kSeMove);
            break;
        case kOptionRow:
            // The count is added because the remainder of a negative number is negative in C++:
            // from 0, a step of -1 gives -1, then count - 1, the last option. A step up from the
            // last option wraps to 0.
            record->option =
                ((record->option + step) % kDirectionOptionCount + kDirectionOptionCount) %
                kDirectionOptionCount;
            PlayMenuSe(kSeMove);
            break;
        default:
            break;
    }
}

void OptionScreen::BeginSave() {
    ScreenSystem* system = GetSystem();
    TlLoaderQueue* queue = system->GetLoaderQueue();
    if (queue == nullptr) {
        queue = &GetLoaderQueue();
    }
    // Set before the batch is queued, because the save node may report at any time afterwards and
    // its result must not be overwritten.
    report_.Set(SlotSaveReport::kPending);
    // The finish node follows a save node that never ends the pass, so it always runs.
    queue->PushBatch({new ReportedSystemSave(system->GetSaveData(), &report_),
                      new ScreenLoadFinishLoader(this)});
    // The box is told to wait, and box_ is kept so that FinishSave can close it.
    box_ = new MessageBoxScreen(system, Text(system, kTextSaving), MessageBoxScreen::kWait);
    system->PushScreen(box_);
    saving_ = 1;
    saveFinished_ = 0;
}

void OptionScreen::FinishSave() {
    if (box_ != nullptr) {
        // The box is only marked as closed, not deleted, and the pointer is dropped because it
        // must not be used after that.
        box_->alive = 0;
        box_->result = 0;
        box_ = nullptr;
    }
    if (report_.Get() != kFileResultSuccess) {
        // The screen still leaves; the player learns that the settings did not reach the disk.
        GetSystem()->PushScreen(new MessageBoxScreen(
            GetSystem(), Text(GetSystem(), kTextSaveWriteFailed), MessageBoxScreen::kNotice));
    }
    // Set on success and on failure alike, so a disk that refuses cannot hold the player on this
    // screen.
    alive = 0;
    result = 0;
}

void OptionScreen::DrawLower(RenderContext& context) {
    ScreenSystem* system = GetSystem();
    CommonUi& kit = system->GetCommonUi();
    TextSpriteList& drawer = system->GetTextDrawer();
    const CommonData* record = system->GetSaveData();
    // Without a record the sliders show full volume and the first option, though ApplyStep then
    // changes nothing.
    const float bgm = record != nullptr ? record->bgmVolume : 1.0f;
    const float se = record != nullptr ? record->seVolume : 1.0f;
    const int32_t option = record != nullptr ? record->option : 0;
    // With another screen on top, such as the saving box or the key configuration, only the frame
    // and the title are drawn.
    const bool top = system->GetTop() == this;

    BeginFlatMenuDraw(context);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    kit.DrawDialogFrame(context, 1, 1.0f);
    if (top) {
        list_.Draw(context);
        context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        kit.DrawPartAtOrigin(context, 525);
        kit.DrawPartAtOrigin(context, 526);
        kit.DrawPartAt(context, kBgmKnobPart, {bgm * kSliderTravel, 0.0f});
        kit.DrawPartAt(context, kSeKnobPart, {se * kSliderTravel, 0.0f});
        for (int32_t part = 529; part <= 532; ++part) {
            kit.DrawPartAtOrigin(context, part);
        }
    }

    drawer.scale = 1.0f;
    drawer.Clear();
    SetDrawerColour(drawer, kUiTextColour);
    if (top) {
        AddTextAtPart(drawer, kit, kFirstLabelPart, Text(system, FirstOptionLabel(option)));
        AddTextAtPart(drawer, kit, kSecondLabelPart, Text(system, SecondOptionLabel(option)));
    }
    SetDrawerColour(drawer, kMenuTextColour);
    AddTextAtPart(drawer, kit, kTitlePart, Text(system, kTitleText));
    if (top) {
        // A cancelled list has its own description, found at kCancelResult instead of at the
        // focused row.
        const int32_t row = list_.IsCancelled() ? kCancelResult : list_.Focus();
        AddTextAtPart(drawer, kit, kDescriptionPart, Text(system, kFirstDescriptionText + row));
        list_.DrawText(context, drawer);
    }
}
