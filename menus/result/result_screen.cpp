/*
 * Records a finished game and leads back to the title through four states: fade in, wait for the
 * decide key, save, fade out. Load puts a new best time in the record and unlocks achievements at
 * once, but the files are written after the decide key, by a second loader batch. Both batches end
 * in a finish node for this screen, and state_ tells OnLoaded which of them is done. Input does no
 * more than raise goOn_; Update acts on it and drives the fades, the save and its boxes.
 */
#include "menus/result/result_screen.h"

#include <algorithm>

#include "menus/options/menu_support.h"
#include "menus/options/reported_save_node.h"
#include "menus/save_data/common_data.h"
#include "render/loader_nodes.h"
#include "render/render_context.h"
#include "render/shape.h"
#include "render/text_sprite_list.h"
#include "runtime/achievements.h"
#include "runtime/file_result.h"
#include "runtime/input_state.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "runtime/text.h"
#include "ui/message_box_screen.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"
#include "ui/text/text_table.h"
#include "ui/widgets/select_list_item.h"

namespace {

constexpr uint32_t kLabelFlags = 0x100;
constexpr uint32_t kValueFlags = 0x122;
constexpr uint32_t kPadDecideMask = 0x2;
constexpr int32_t kNewBestPart = 4354;
constexpr int32_t kClearTimeLabelPart = 4355;
constexpr int32_t kClearTimePart = 4356;
constexpr int32_t kRateLabelPart = 4357;
constexpr int32_t kRatePart = 4358;

// Achievements of a result.
constexpr int32_t kAchievementResult = 0;
constexpr int32_t kAchievementComplete = 1;
// The first of one number per ending, so 2 to 5 are the endings and ending 3 unlocks 5.
constexpr int32_t kAchievementFirstEnding = 2;
constexpr int32_t kAchievementAllEndings = 6;

bool ValidEnding(int32_t ending) {
    return ending >= 0 && ending < kEndingCount;
}

const char16_t* Text(const ScreenSystem* system, int32_t id) {
    const TextTable* texts = system->GetTextTable();
    return texts != nullptr ? texts->Get(id) : u"";
}

// A part missing from the kit drops its text without an error. Coordinates are cut to whole
// numbers and y changes sign: an anchor at (20.5, -36) puts the text at (20, 36).
void AddAtPart(TextSpriteList& drawer, const CommonUi& kit, int32_t part, uint32_t flags,
               const char16_t* text) {
    if (const UiPart* anchor = kit.GetPart(part)) {
        drawer.AddPlainText(static_cast<int32_t>(anchor->x), static_cast<int32_t>(-anchor->y),
                            flags, text);
    }
}

void UnlockThroughAchievements(int32_t number) {
    if (g_Achievements != nullptr) {
        UnlockAchievement(number);
    }
}

}  // namespace

// An ending out of range gets the first picture, so the loader has a valid name in every case.
const char16_t* ResultScreen::BackgroundName(int32_t ending) {
    static constexpr const char16_t* kNames[kEndingCount] = {
        u"ui_u_resultbg_a.tga", u"ui_u_resultbg_b.tga", u"ui_u_resultbg_c.tga",
        u"ui_u_resultbg_d.tga"};
    return kNames[ValidEnding(ending) ? ending : 0];
}

// Hours are padded with a space and minutes with a zero, and seconds are dropped: 5,430,000 ms
// gives " 1:30".
std::u16string ResultScreen::ClearTimeText(uint32_t ms) {
    char16_t buffer[32] = {};
    FormatWideStringN(buffer, 32, u"%2u:%02u", ms / 3600000u, ms / 60000u % 60u);
    return buffer;
}

ResultScreen::ResultScreen(ScreenSystem* system, int32_t ending, uint32_t clearTimeMs,
                           int32_t completionPercent, ScreenMaker newTitle,
                           AchievementUnlock unlock)
    : ScreenBase(system),
      ending_(ending),
      clearTimeMs_(clearTimeMs),
      completionPercent_(completionPercent),
      newTitle_(std::move(newTitle)),
      unlock_(unlock != nullptr ? unlock : UnlockThroughAchievements) {}

void ResultScreen::Load() {
    ScreenSystem* system = GetSystem();
    // The flag stays down for as long as this screen is loaded; Unload sets it to 1, whatever it
    // was before.
    if (RenderContext* context = system->GetRenderContext()) {
        context->twoScreen = 0;
    }
    TlLoaderQueue* queue = system->GetLoaderQueue();
    if (queue == nullptr) {
        queue = &GetLoaderQueue();
    }
    queue->PushBatch({new TlTexturePackageLoader(&package_, u"ui.ctpk"),
                      new TlTextureLoader(&background_, &package_, BackgroundName(ending_),
                                          GetMemoryPool(MemoryPool::Texture)),
                      new TlLoaderPacageCloseNode(), new ScreenLoadFinishLoader(this)});
    state_ = kFadeIn;
    // Starts fully black. Update does nothing until ready is set, so the fade begins once the
    // picture is loaded.
    fade_ = 1.0f;
    saveFinished_ = 0;

    // The ending comes from the game's script: one outside the four keeps no time.
    CommonData* record = system->GetSaveData();
    const bool valid = ValidEnding(ending_);
    if (record != nullptr && valid) {
        const int32_t best = record->bestTimes[ending_];
        // Zero means no time yet, so a first clear is a new best; an equal time is not. The 64-bit
        // cast makes the unsigned clear time and the signed best compare by value: 5,000,000
        // against 5,400,000 is a new best.
        newBest_ = (best == 0 || static_cast<int64_t>(clearTimeMs_) < best) ? 1 : 0;
        if (newBest_ != 0) {
            record->bestTimes[ending_] = static_cast<int32_t>(clearTimeMs_);
        }
    }
    unlock_(kAchievementResult);
    if (valid) {
        unlock_(kAchievementFirstEnding + ending_);
    }
    if (completionPercent_ >= 100) {
        unlock_(kAchievementComplete);
    }
    // Runs after the new time is stored, so the ending just reached counts towards all four.
    if (record != nullptr && std::all_of(record->bestTimes.begin(), record->bestTimes.end(),
                                         [](int32_t t) { return t != 0; })) {
        unlock_(kAchievementAllEndings);
    }
}

void ResultScreen::OnLoaded() {
    ScreenBase::OnLoaded();
    // The first batch finishes while the state is still the fade-in, so it leaves saveFinished_
    // alone.
    if (state_ == kSaving) {
        saveFinished_ = 1;
    }
}

void ResultScreen::Unload() {
    ScreenBase::Unload();
    // Before its batch has run the worker may still fill the texture; the destructor, which
    // waits for the batch, frees it then.
    if (ready != 0) {
        background_.Release();
    }
    if (RenderContext* context = GetSystem()->GetRenderContext()) {
        context->twoScreen = 1;
    }
}

void ResultScreen::Input(CApplication* application) {
    (void)application;
    // Cleared on each call, so a press made during the fade-in is not kept for the waiting state.
    goOn_ = 0;
    if (state_ == kWaiting &&
        (ConfigKeyPressed(GetSystem()->GetSaveData(), InputConfig::kKeyDecide) ||
         g_padState.IsPressed(kPadDecideMask))) {
        goOn_ = 1;
    }
}

void ResultScreen::BeginSave() {
    ScreenSystem* system = GetSystem();
    CommonData* record = system->GetSaveData();
    if (record != nullptr) {
        // The game is over: the continue save is given up.
        record->summaries[kContinueSlot].stamp = 0;
    }
    // The reports are reset before the batch is queued, so that a result set by the loader is not
    // overwritten. The nodes keep pointers to these members, so the screen has to outlive the
    // batch.
    slotListReport_.Set(SlotSaveReport::kPending);
    systemReport_.Set(SlotSaveReport::kPending);
    TlLoaderQueue* queue = system->GetLoaderQueue();
    if (queue == nullptr) {
        queue = &GetLoaderQueue();
    }
    // Neither write can end the pass, so the system settings (with the new best time) are
    // written even when the slot list is not, and the finish node always runs.
    queue->PushBatch({new ReportedSlotListSave(record, &slotListReport_),
                      new ReportedSystemSave(record, &systemReport_),
                      new ScreenLoadFinishLoader(this)});
    box_ = new MessageBoxScreen(system, Text(system, kTextSaving), MessageBoxScreen::kWait);
    system->PushScreen(box_);
    state_ = kSaving;
}

void ResultScreen::Update() {
    if (alive == 0 || ready == 0) {
        return;
    }
    ScreenSystem* system = GetSystem();
    switch (state_) {
        case kFadeIn:
            fade_ = std::max(fade_ - kFadeStep, 0.0f);
            if (fade_ <= 0.0f) {
                state_ = kWaiting;
            }
            break;
        case kWaiting:
            if (goOn_ != 0) {
                goOn_ = 0;
                BeginSave();
            }
            break;
        case kSaving:
            // Tested first because saveFinished_ stays set: without this branch a new notice would
            // be pushed in every update. Once the notice is closed the screen goes on to the fade
            // without trying the write again.
            if (noticeOpen_ != 0) {
                if (system->GetTop() == this) {
                    noticeOpen_ = 0;
                    state_ = kFadeOut;
                }
                break;
            }
            // A dropped batch does not reach its finish node, so the wait is ended here. Reports
            // still pending become failures, while a write that did run keeps its own result.
            if (saveFinished_ == 0 && LoadBatchDropped(*this)) {
                if (!slotListReport_.IsDone()) {
                    slotListReport_.Set(kFileResultOther);
                }
                if (!systemReport_.IsDone()) {
                    systemReport_.Set(kFileResultOther);
                }
                saveFinished_ = 1;
            }
            if (saveFinished_ != 0) {
                // After a success the wait box stays up through the fade-out and is closed at its
                // end.
                if (slotListReport_.Get() == kFileResultSuccess &&
                    systemReport_.Get() == kFileResultSuccess) {
                    state_ = kFadeOut;
                } else {
                    // The wait box has to go as well as the notice, or it would still lie over
                    // this screen and GetTop would not return it when the notice closes.
                    if (box_ != nullptr) {
                        box_->alive = 0;
                        box_ = nullptr;
                    }
                    system->PushScreen(new MessageBoxScreen(
                        system, Text(system, kTextSaveWriteFailed), MessageBoxScreen::kNotice));
                    noticeOpen_ = 1;
                }
            }
            break;
        case kFadeOut:
            fade_ = std::min(fade_ + kFadeStep, 1.0f);
            if (fade_ >= 1.0f) {
                if (box_ != nullptr) {
                    box_->alive = 0;
                    box_->result = 0;
                    box_ = nullptr;
                }
                // An empty newTitle is allowed; this screen then closes without starting another.
                if (newTitle_) {
                    system->PushScreen(newTitle_());
                }
                alive = 0;
                result = 0;
            }
            break;
        default:
            break;
    }
}

void ResultScreen::DrawUpper(RenderContext& context, int32_t pass) {
    (void)pass;
    if (ready == 0) {
        return;
    }
    ScreenSystem* system = GetSystem();
    CommonUi& kit = system->GetCommonUi();
    TextSpriteList& drawer = system->GetTextDrawer();
    BeginFlatMenuDraw(context);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    context.SetUseTexture(1);
    context.BindTexture(&background_);
    // The picture is the top-left 400 x 240 of a 512 x 256 texture.
    SetPictureTextureMatrix(0.78125f, -0.9375f, 0.0f, 0.0f);
    context.PushMatrix();
    context.Translate({200.0f, 120.0f, 0.0f});
    context.Scale({400.0f, 240.0f, 1.0f});
    context.UploadModelMatrix();
    system->GetPlane().Draw();
    context.PopMatrix();
    if (newBest_ != 0) {
        kit.DrawPartAtOrigin(context, kNewBestPart);
    }
    drawer.scale = 1.0f;
    drawer.Clear();
    SetDrawerColour(drawer, kUiTextColour);
    AddAtPart(drawer, kit, kClearTimeLabelPart, kLabelFlags, Text(system, kClearTimeText));
    AddAtPart(drawer, kit, kRateLabelPart, kLabelFlags, Text(system, kRateText));
    AddAtPart(drawer, kit, kClearTimePart, kValueFlags, ClearTimeText(clearTimeMs_).c_str());
    char16_t rate[32] = {};
    // At least three digits: 7 gives "007%" and 100 gives "100%".
    FormatWideStringN(rate, 32, u"%03d%%", completionPercent_);
    AddAtPart(drawer, kit, kRatePart, kValueFlags, rate);
    // Comes last so as to lie over the picture and the texts; fade_ is 1 on entry, 0 while waiting
    // and 1 again on leaving.
    DrawBlackCover(context, system->GetPlane(), 200.0f, 120.0f, 400.0f, 240.0f, fade_);
}
