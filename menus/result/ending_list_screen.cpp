/*
 * Shows which endings have been reached, judged by one rule throughout: a best time of zero in the
 * save record means not reached. Load queues the picture sheet and picks the starting cursor, and
 * until the finish node has marked the screen ready, input and drawing do nothing. Moving the
 * cursor restarts the description, which Update advances and DrawLower places. The times are read
 * from the record on each draw, and nothing here changes them.
 */
#include "menus/result/ending_list_screen.h"

#include "menus/options/menu_support.h"
#include "menus/save_data/common_data.h"
#include "render/loader_nodes.h"
#include "render/render_context.h"
#include "render/shape.h"
#include "render/text_sprite_list.h"
#include "runtime/input_devices.h"
#include "runtime/input_state.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "runtime/text.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"
#include "ui/text/text_table.h"
#include "ui/widgets/menu_input.h"
#include "ui/widgets/select_list_item.h"

namespace {

constexpr uint32_t kTextFlags = 0x100;
constexpr uint32_t kPadCancelMask = 0x4;
constexpr int32_t kSeMove = 48;
constexpr int32_t kSeCancel = 50;
constexpr uint8_t kKeyLeft = 0xCB;
constexpr uint8_t kKeyRight = 0xCD;

constexpr int32_t kPicturePartBase = 3841;
constexpr int32_t kTimePartBase = 3850;
constexpr int32_t kDescriptionPart = 3854;
constexpr int32_t kReachedPartBases[3] = {3855, 3859, 3863};
constexpr int32_t kFramePartBase = 3867;

// The picture grid of "ui_ending.tga": three columns of 72 x 96 cells in 256 x 256.
constexpr float kCellWidth = 0.28125f;
constexpr float kCellHeight = 0.375f;
constexpr float kPictureWidth = 72.0f;
constexpr float kPictureHeight = 96.0f;

}  // namespace

// Seconds are cut off, not rounded: 5,430,000 ms gives 1 hour and 90 % 60 = 30 minutes, "01:30".
// The largest int32_t gives 596 hours, which still fits the buffer.
std::u16string EndingListScreen::BestTimeText(int32_t ms) {
    char16_t buffer[32] = {};
    FormatWideStringN(buffer, 32, u"%02d:%02d", ms / 3600000, ms / 60000 % 60);
    return buffer;
}

EndingListScreen::EndingListScreen(ScreenSystem* system) : ScreenBase(system) {}

// A missing record or an ending out of range reads as 0, the same as not reached, so callers need
// no checks of their own.
int32_t EndingListScreen::BestTime(int32_t ending) const {
    const CommonData* record = GetSystem()->GetSaveData();
    return record != nullptr && ending >= 0 && ending < kEndingCount ? record->bestTimes[ending]
                                                                     : 0;
}

void EndingListScreen::Load() {
    ScreenSystem* system = GetSystem();
    TlLoaderQueue* queue = system->GetLoaderQueue();
    if (queue == nullptr) {
        queue = &GetLoaderQueue();
    }
    // The nodes depend on their order: the package is opened, the picture is taken from it, the
    // package is closed, and the finish node comes last so that the screen is not ready before the
    // picture is in.
    queue->PushBatch({new TlTexturePackageLoader(&package_, u"ui.ctpk"),
                      new TlTextureLoader(&picture_, &package_, u"ui_ending.tga",
                                          GetMemoryPool(MemoryPool::Texture)),
                      new TlLoaderPacageCloseNode(), new ScreenLoadFinishLoader(this)});
    cursor_ = 0;
    // Starts on the first ending reached: times of {0, 0, 5430000, 0} give cursor 2. With none
    // reached it stays at 0.
    for (int32_t ending = 0; ending < kEndingCount; ++ending) {
        if (BestTime(ending) != 0) {
            cursor_ = ending;
            break;
        }
    }
    description_.SetDrawer(&system->GetTextDrawer());
    StartDescription();
}

void EndingListScreen::StartDescription() {
    const TextTable* texts = GetSystem()->GetTextTable();
    description_.SetText(texts != nullptr ? texts->Get(kFirstDescriptionText + cursor_) : u"");
}

void EndingListScreen::Unload() {
    ScreenBase::Unload();
    description_.Clear();
    // Before its batch has run the worker may still fill the picture; the destructor, which
    // waits for the batch, frees it then.
    if (ready != 0) {
        picture_.Release();
    }
}

void EndingListScreen::Input(CApplication* application) {
    (void)application;
    if (ready == 0) {
        return;
    }
    int32_t direction = 0;
    // One step at most per call. The stick and the keyboard are tried before kPadRight and
    // kPadLeft, and in each pair right wins over left.
    if (g_padState.IsPressed(kPadLeftStickRight) || g_keyboardState.IsPressed(kKeyRight)) {
        direction = 1;
    } else if (g_padState.IsPressed(kPadLeftStickLeft) || g_keyboardState.IsPressed(kKeyLeft)) {
        direction = -1;
    } else if (g_padState.IsPressed(kPadRight)) {
        direction = 1;
    } else if (g_padState.IsPressed(kPadLeft)) {
        direction = -1;
    }
    const int32_t before = cursor_;
    // Adding the count keeps the remainder from going negative: left from 0 gives (0 - 1 + 4) % 4
    // = 3, and right from 3 gives 0.
    cursor_ = (cursor_ + direction + kEndingCount) % kEndingCount;
    if (cursor_ != before) {
        PlayMenuSe(kSeMove);
        StartDescription();
    }
    if (g_padState.IsPressed(kPadCancelMask) ||
        ConfigKeyPressed(GetSystem()->GetSaveData(), InputConfig::kKeyCancel)) {
        PlayMenuSe(kSeCancel);
        alive = 0;
        result = 0;
    }
}

void EndingListScreen::Update() {
    description_.Update(false);
}

void EndingListScreen::DrawLower(RenderContext& context) {
    if (ready == 0) {
        return;
    }
    ScreenSystem* system = GetSystem();
    CommonUi& kit = system->GetCommonUi();
    TextSpriteList& drawer = system->GetTextDrawer();
    BeginFlatMenuDraw(context);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    kit.DrawDialogFrame(context, 1, 1.0f);
    for (int32_t i = 0; i < kEndingCount; ++i) {
        const bool reached = BestTime(i) != 0;
        if (const UiPart* anchor = kit.GetPart(kPicturePartBase + i)) {
            const int32_t cell = reached ? i : kLockedCell;
            context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
            context.SetUseTexture(1);
            context.BindTexture(&picture_);
            // The column is cell % 3 and the row is cell / 3: the locked cell, 4, is at column 1,
            // row 1, so its offsets are 0.28125 and -0.375, or 72 and 96 pixels into the sheet.
            SetPictureTextureMatrix(kCellWidth, -kCellHeight,
                                    static_cast<float>(cell % 3) * kCellWidth,
                                    -static_cast<float>(cell / 3) * kCellHeight);
            context.PushMatrix();
            context.Translate({anchor->x, -anchor->y, 0.0f});
            context.Scale({kPictureWidth, kPictureHeight, 1.0f});
            context.UploadModelMatrix();
            system->GetPlane().Draw();
            context.PopMatrix();
        }
        if (reached) {
            // Each base starts a run of four parts, one per ending: ending 2 uses 3857, 3861 and
            // 3865.
            for (const int32_t base : kReachedPartBases) {
                kit.DrawPartAtOrigin(context, base + i);
            }
        }
        if (i == cursor_) {
            // The cursor frame takes four parts in a row for each ending: with the cursor on 2,
            // parts 3875 to 3878.
            for (int32_t part = kFramePartBase + 4 * i; part <= kFramePartBase + 4 * i + 3;
                 ++part) {
                kit.DrawPartAtOrigin(context, part);
            }
        }
    }
    drawer.scale = 1.0f;
    drawer.Clear();
    SetDrawerColour(drawer, kUiTextColour);
    for (int32_t i = 0; i < kEndingCount; ++i) {
        const int32_t best = BestTime(i);
        // This skips the description too. StartDescription loads the text even for an ending not
        // reached, and this test is what keeps it off the screen.
        if (best == 0) {
            continue;
        }
        if (const UiPart* anchor = kit.GetPart(kTimePartBase + i)) {
            drawer.AddPlainText(static_cast<int32_t>(anchor->x), static_cast<int32_t>(-anchor->y),
                                kTextFlags, BestTimeText(best).c_str());
        }
        if (i == cursor_) {
            if (const UiPart* anchor = kit.GetPart(kDescriptionPart)) {
                description_.Draw(static_cast<int32_t>(anchor->x), static_cast<int32_t>(-anchor->y),
                                  0, false);
            }
        }
    }
}
