/*
 * Runs the slot list as a state machine that Update steps once per call, with input taken only
 * while a slot is being chosen. File work goes to the loader queue as a batch of a work node and a
 * finish node; the work node leaves its result in a report, and OnLoaded reads that report when
 * the batch is done. Saving returns to the list afterwards, while a load check leads to a
 * fade-out. The leaving flag then decides whether the fade ends by closing this screen or by
 * starting the game.
 */
#include "menus/save_slots/save_slot_screen.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "game/save/game_save_image.h"
#include "menus/options/menu_music.h"
#include "menus/options/menu_support.h"
#include "menus/save_data/common_data.h"
#include "menus/save_slots/save_slot_game.h"
#include "menus/save_slots/select_list_save_slot.h"
#include "render/render_context.h"
#include "runtime/file_result.h"
#include "runtime/loader_queue.h"
#include "ui/message_box_screen.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"
#include "ui/text/text_table.h"
#include "ui/widgets/select_list_item.h"

namespace {

constexpr uint32_t kTextFlags = 0x100;
// Only the position of this part is used, as the anchor of the title text.
constexpr int32_t kTitlePart = 258;
constexpr int32_t kUpMarkPart = 275;
constexpr int32_t kDownMarkPart = 276;
constexpr int32_t kAnswerYes = 1;

// Reads the game file of the slot to load, on the worker, before anything is given up for
// it: a file that is missing, shorter than a game save or not a game save this program can
// read is reported instead of starting a game that cannot be restored.
class SlotFileCheckNode final : public TlLoaderNode {
public:
    // The pointers are borrowed: the record and the report must outlive the queued node. The
    // screen owns the report and stays in kChecking until the node is done or its batch was
    // dropped.
    SlotFileCheckNode(CommonData* record, int32_t slot, SlotSaveReport* report)
        : record_(record), slot_(slot), report_(report) {}
    // The outcome travels through the report, so a bad file doesn't show up as a result of the
    // node itself.
    int32_t GetResult() const override { return 0; }
    void Execute() override {
        // Stands as the answer when there is no save record to read from.
        int32_t result = kFileResultOther;
        if (record_ != nullptr) {
            std::vector<uint8_t> image(kGameImageBytes);
            result =
                record_->GetFolder().Read(GameSaveFileName(slot_), image.data(), kGameImageBytes);
            if (result == kFileResultSuccess) {
                // The parsed data are dropped at once; only the parser's result code counts here.
                // The new game gets just the slot number later.
                const auto data = std::make_unique<GameSaveData>();
                result = ParseGameSaveImage(image, data.get());
            }
        }
        report_->Set(result);
    }

private:
    CommonData* record_;
    int32_t slot_;
    SlotSaveReport* report_;
};

// Gives an empty string rather than null when no text table is set.
const char16_t* Text(const ScreenSystem* system, int32_t id) {
    const TextTable* texts = system->GetTextTable();
    return texts != nullptr ? texts->Get(id) : u"";
}

}  // namespace

// Any mode other than kSaveMode becomes kLoadMode, so the later tests need to know only two
// values.
SaveSlotScreen::SaveSlotScreen(ScreenSystem* system, int32_t mode, SaveSlotGame* game,
                               GameMaker newGame, MenuMusic* music, platform::Clock* clock)
    : ScreenBase(system),
      mode_(mode == kSaveMode ? kSaveMode : kLoadMode),
      game_(game),
      newGame_(std::move(newGame)),
      music_(music != nullptr ? music : &TableMusic()),
      clock_(clock) {}

// Puts every piece of run state back to its start before the rows are built, so a screen loaded
// again begins with a fade-in and no chosen slot.
void SaveSlotScreen::Load() {
    ScreenSystem* system = GetSystem();
    CommonUi* kit = &system->GetCommonUi();
    CommonData* record = system->GetSaveData();
    rowCount_ = kRowCount;
    chosen_ = -1;
    state_ = kFadeIn;
    fade_ = 0.0f;
    leaving_ = 0;
    list_.Init(system->GetSharedState(), 0);
    for (int32_t slot = 0; slot < kRowCount; ++slot) {
        // Each row points at its summary inside the record instead of copying it, so a finished
        // save shows up without rebuilding the list. The record must therefore outlive the rows.
        // Without a record the rows get null and show as empty.
        list_.AddItem(
            new SelectListSaveSlot(kit, system->GetTextTable(), slot,
                                   record != nullptr ? &record->summaries[slot] : nullptr));
    }
    list_.visibleRows = kVisibleRows;
    list_.rowHeight = SelectListSaveSlot::kRowHeight;
    list_.firstRow = 0;
    list_.clipX = 8;
    list_.clipY = 28;
    list_.clipWidth = 296;
    list_.clipHeight = 168;
    list_.cancelAllowed = 1;
    list_.SetFocus(0);
}

// The finish node of a save or check batch ends up here, and the state tells which of the two it
// was. In other states only the base class's part runs.
void SaveSlotScreen::OnLoaded() {
    ScreenBase::OnLoaded();
    if (state_ == kSaving) {
        FinishSave();
    } else if (state_ == kChecking) {
        FinishCheck();
    }
}

void SaveSlotScreen::Unload() {
    ScreenBase::Unload();
    list_.DeleteAllItems();
}

void SaveSlotScreen::Input(CApplication* application) {
    (void)application;
    // Ignoring input outside kChoose keeps chosen_ fixed while a question, save, check or fade
    // that depends on it is going on.
    if (state_ != kChoose) {
        return;
    }
    list_.Input(true, true, true);
    list_.TouchInput(true);
}

void SaveSlotScreen::Update() {
    if (alive == 0) {
        return;
    }
    ScreenSystem* system = GetSystem();
    switch (state_) {
        case kFadeIn:
            // At 0.1 a step, a full fade takes about ten updates.
            fade_ += kFadeStep;
            if (fade_ >= 1.0f) {
                fade_ = 1.0f;
                state_ = kChoose;
            }
            break;
        case kChoose:
            if (list_.Update()) {
                if (list_.IsCancelled()) {
                    leaving_ = 1;
                    state_ = kFadeOut;
                } else {
                    chosen_ = list_.GetResult();
                    Choose();
                    // Clears the decision just handled, so it isn't taken a second time when the
                    // state comes back to kChoose.
                    list_.ResetDecision();
                }
            }
            break;
        case kFadeOut:
            fade_ = std::max(fade_ - kFadeStep, 0.0f);
            if (fade_ <= 0.0f) {
                // A cancel or a failed check closes only this screen. Otherwise the slot was
                // checked in load mode, and the game screen is pushed after the others were told
                // to close, so it isn't among them.
                if (leaving_ != 0 || mode_ == kSaveMode) {
                    alive = 0;
                    result = 0;
                } else {
                    system->CloseAllScreens();
                    if (newGame_) {
                        system->PushScreen(newGame_(chosen_));
                    }
                }
            }
            break;
        case kConfirm:
            // The question box lies on top until it is answered; only once this screen is on top
            // again is the last result the box's answer.
            if (system->GetTop() == this) {
                if (system->GetLastResult() == kAnswerYes) {
                    SaveToSlot();
                } else {
                    state_ = kChoose;
                }
            }
            break;
        case kSaving:
        case kChecking:
            // Renewed on every update, so the spinner lasts as long as the work does.
            system->SetSpinnerCountdown(CommonUi::kSpinnerFrames);
            // A dropped batch brings no finish node, and the screen would wait forever. The report
            // is set to a failure and the usual finish step is run from here.
            if (LoadBatchDropped(*this)) {
                SlotSaveReport& report = state_ == kSaving ? saveReport_ : checkReport_;
                report.Set(kFileResultOther);
                if (state_ == kSaving) {
                    FinishSave();
                } else {
                    FinishCheck();
                }
            }
            break;
        case kSaved:
            // The list takes input again only after the result message is closed.
            if (system->GetTop() == this) {
                state_ = kChoose;
            }
            break;
        default:
            break;
    }
}

// Without a record, or with a row outside 0 to 9, nothing happens and the state stays kChoose. The
// same goes for an empty slot in load mode.
void SaveSlotScreen::Choose() {
    const CommonData* record = GetSystem()->GetSaveData();
    if (record == nullptr || chosen_ < 0 || chosen_ >= kRowCount) {
        return;
    }
    // A slot saved without a date has stamp 1 and counts as filled: it can be loaded, and
    // overwriting it asks first.
    const bool filled = record->summaries[chosen_].stamp != 0;
    if (mode_ == kLoadMode) {
        if (filled) {
            CheckSlotFile();
        }
        return;
    }
    if (filled) {
        GetSystem()->PushScreen(new MessageBoxScreen(GetSystem(), Text(GetSystem(), kOverwriteText),
                                                     MessageBoxScreen::kYesNo));
        state_ = kConfirm;
    } else {
        SaveToSlot();
    }
}

// The finish node comes second in the batch, so the work has set its report by the time OnLoaded
// reads it. The global queue steps in when the screen system has none.
void SaveSlotScreen::QueueBatch(TlLoaderNode* work) {
    TlLoaderQueue* queue = GetSystem()->GetLoaderQueue();
    if (queue == nullptr) {
        queue = &GetLoaderQueue();
    }
    queue->PushBatch({work, new ScreenLoadFinishLoader(this)});
}

void SaveSlotScreen::SaveToSlot() {
    ScreenSystem* system = GetSystem();
    CommonData* record = system->GetSaveData();
    // Must come before the batch is queued: the worker may finish at any time, and a later reset
    // would wipe out its result.
    saveReport_.Set(SlotSaveReport::kPending);
    TlLoaderNode* save = nullptr;
    if (record != nullptr && game_ != nullptr) {
        // The image is copied into the node now: the worker never reads the game.
        save = new GameContinueSaveLoader(record, chosen_, game_->KeptSaveSummary(),
                                          game_->KeptSaveImage(), &saveReport_, clock_);
    } else {
        saveReport_.Set(kFileResultOther);
    }
    QueueBatch(save);
    waitBox_ = new MessageBoxScreen(system, Text(system, kTextSaving), MessageBoxScreen::kWait);
    system->PushScreen(waitBox_);
    state_ = kSaving;
}

void SaveSlotScreen::FinishSave() {
    ScreenSystem* system = GetSystem();
    // The wait box belongs to the screen system once pushed. It is ended through its own fields,
    // and the pointer is cleared because the box may be gone afterwards.
    if (waitBox_ != nullptr) {
        waitBox_->alive = 0;
        waitBox_->result = 0;
        waitBox_ = nullptr;
    }
    // Every code but success, including one still pending, shows the failure text.
    const bool saved = saveReport_.Get() == kFileResultSuccess;
    system->PushScreen(new MessageBoxScreen(
        system, Text(system, saved ? kSavedText : kTextGameSaveFailed), MessageBoxScreen::kNotice));
    state_ = kSaved;
}

void SaveSlotScreen::CheckSlotFile() {
    // Reset before queueing, for the same reason as in SaveToSlot.
    checkReport_.Set(SlotSaveReport::kPending);
    QueueBatch(new SlotFileCheckNode(GetSystem()->GetSaveData(), chosen_, &checkReport_));
    state_ = kChecking;
}

void SaveSlotScreen::FinishCheck() {
    ScreenSystem* system = GetSystem();
    if (checkReport_.Get() == kFileResultSuccess) {
        // The title music is stopped only now that the file has proved readable; after a failed
        // check it plays on.
        if (SharedState* shared = system->GetSharedState()) {
            music_->Stop(shared->sound, kLoadMusicFadeFrames);
        }
        state_ = kFadeOut;
        return;
    }
    // Back to the screen beneath (the title), with the reason on top of it.
    system->PushScreen(
        new MessageBoxScreen(system, Text(system, kTextSaveReadFailed), MessageBoxScreen::kNotice));
    // Makes the fade end by closing this screen, and keeps the black cover from being drawn.
    leaving_ = 1;
    state_ = kFadeOut;
}

void SaveSlotScreen::DrawUpper(RenderContext& context, int32_t pass) {
    (void)pass;
    // Black covers the upper screen only on the way into a game. Its opacity is the reverse of the
    // fade: at fade 0.3 the cover is 0.7 opaque.
    if (state_ == kFadeOut && leaving_ == 0 && mode_ == kLoadMode) {
        BeginFlatMenuDraw(context);
        DrawBlackCover(context, GetSystem()->GetPlane(), 200.0f, 120.0f, 400.0f, 240.0f,
                       1.0f - fade_);
    }
}

void SaveSlotScreen::DrawLower(RenderContext& context) {
    ScreenSystem* system = GetSystem();
    CommonUi& kit = system->GetCommonUi();
    TextSpriteList& drawer = system->GetTextDrawer();
    BeginFlatMenuDraw(context);
    kit.DrawDialogFrame(context, 1, fade_);
    context.SetColor(1.0f, 1.0f, 1.0f, fade_);
    list_.Draw(context);
    // Set again so the scroll marks don't depend on the colour the rows leave behind.
    context.SetColor(1.0f, 1.0f, 1.0f, fade_);
    if (ShowsUpMark()) {
        kit.DrawPartAtOrigin(context, kUpMarkPart);
    }
    if (ShowsDownMark()) {
        kit.DrawPartAtOrigin(context, kDownMarkPart);
    }
    drawer.scale = 1.0f;
    // The drawer is shared through the screen system, so old text is removed before this screen
    // adds its own.
    drawer.Clear();
    SetDrawerColour(drawer, kMenuTextColour, fade_);
    if (const UiPart* anchor = kit.GetPart(kTitlePart)) {
        drawer.AddPlainText(static_cast<int32_t>(anchor->x), static_cast<int32_t>(-anchor->y),
                            kTextFlags,
                            Text(system, mode_ == kSaveMode ? kSaveTitleText : kLoadTitleText));
    }
    SetDrawerColour(drawer, kUiTextColour, fade_);
    list_.DrawText(context, drawer);
    // Drawn last, so that it also covers the list. A cancelled list just fades and lets the screen
    // beneath show.
    if (state_ == kFadeOut && leaving_ == 0 && mode_ == kLoadMode) {
        DrawBlackCover(context, system->GetPlane(), 160.0f, 120.0f, 320.0f, 240.0f, 1.0f - fade_);
    }
}
