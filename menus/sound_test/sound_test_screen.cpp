/*
 * Plays music tracks from a scrolling list. Load fills the list with one row per entry of kTracks
 * and silences the music, Input feeds the list and handles the stop keys, and Update acts once the
 * list reports a decision. A row's result is its track index, so the decision goes straight to the
 * music player. Unload deletes the rows and starts the title track again. Without a SharedState
 * the sound calls are skipped.
 */
#include "menus/sound_test/sound_test_screen.h"

#include "menus/options/menu_music.h"
#include "render/render_context.h"
#include "render/text_sprite_list.h"
#include "runtime/input_state.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"
#include "ui/text/text_table.h"

namespace {

constexpr uint32_t kTitleFlags = 0x100;
constexpr uint32_t kHelpFlags = 0x122;
constexpr uint8_t kKeyX = 0x2D;
constexpr uint8_t kKeySpace = 0x39;
constexpr uint32_t kPadStopMask = 0x1;

constexpr int32_t kRowParts[3] = {5121, 5122, 5123};
constexpr int32_t kTitlePart = 5124;
constexpr int32_t kTrackTitlePart = 5125;
constexpr int32_t kHelpPart = 5131;
constexpr int32_t kFocusPart = 5132;
constexpr int32_t kUpMarkPart = 5133;
constexpr int32_t kDownMarkPart = 5134;

}  // namespace

// The base class gets the track as the row's result, while y_ comes from the place in the list:
// row 3 sits at 24 * 3 = 72.
SelectListSoundItem::SelectListSoundItem(CommonUi* kit, const TextTable* texts, int32_t track,
                                         int32_t row)
    : SelectListItem(track),
      kit_(kit),
      texts_(texts),
      track_(track),
      y_(kRowHeight * static_cast<float>(row)) {}

void SelectListSoundItem::Draw(RenderContext& context, UiPoint origin) {
    if (kit_ == nullptr) {
        return;
    }
    const UiPoint at{origin.x + x_, origin.y + y_};
    for (const int32_t part : kRowParts) {
        kit_->DrawPartAt(context, part, at);
    }
    if (focused != 0) {
        kit_->DrawPartAt(context, kFocusPart, at);
    }
}

void SelectListSoundItem::DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) {
    (void)context;
    const UiPart* anchor = kit_ != nullptr ? kit_->GetPart(kTrackTitlePart) : nullptr;
    if (anchor == nullptr || texts_ == nullptr) {
        return;
    }
    // Part y has the opposite sign to text y, hence the subtraction. The title follows the track,
    // not the row: row 0 holds track 13 and shows text 1189 + 13 = 1202.
    drawer.AddPlainText(static_cast<int32_t>(origin.x + x_ + anchor->x),
                        static_cast<int32_t>(origin.y + y_ - anchor->y), kTitleFlags,
                        texts_->Get(kFirstTitleText + track_));
}

// The point is moved into the row's own coordinates, so the focus part's rectangle is the touch
// area whether or not the row has focus.
bool SelectListSoundItem::HitTest(UiPoint point, UiPoint origin) const {
    return kit_ != nullptr && HitTestPartRect(kit_->GetPart(kFocusPart),
                                              {point.x - origin.x - x_, point.y - origin.y - y_});
}

SoundTestScreen::SoundTestScreen(ScreenSystem* system, MenuMusic* music, PadPresence padPresent)
    : ScreenBase(system),
      music_(music != nullptr ? music : &TableMusic()),
      padPresent_(padPresent != nullptr ? padPresent : InputDevicesHavePad) {}

void SoundTestScreen::Load() {
    ScreenSystem* system = GetSystem();
    CommonUi* kit = &system->GetCommonUi();
    list_.Init(system->GetSharedState(), 0);
    for (int32_t row = 0; row < kTrackCount; ++row) {
        list_.AddItem(new SelectListSoundItem(kit, system->GetTextTable(), kTracks[row], row));
    }
    // Six rows of 24 fill the clip height of 144 exactly, so these values change together.
    list_.visibleRows = kVisibleRows;
    list_.rowHeight = SelectListSoundItem::kRowHeight;
    list_.firstRow = 0;
    list_.clipX = 52;
    list_.clipY = 40;
    list_.clipWidth = 208;
    list_.clipHeight = 144;
    list_.cancelAllowed = 1;
    // One past the highest track index, 15, so a cancel cannot be taken for a track.
    list_.cancelResult = kCancelResult;
    list_.SetFocus(0);
    if (SharedState* shared = system->GetSharedState()) {
        music_->Stop(shared->sound, 0);
    }
}

void SoundTestScreen::Unload() {
    ScreenBase::Unload();
    list_.DeleteAllItems();
    if (SharedState* shared = GetSystem()->GetSharedState()) {
        music_->Play(shared->sound, kTitleMusic);
    }
}

void SoundTestScreen::Input(CApplication* application) {
    (void)application;
    list_.Input(true, true, true);
    list_.TouchInput(true);
    // Stopping goes past the list, so it works whichever row has focus and decides nothing.
    if (g_keyboardState.IsPressed(kKeyX) || g_keyboardState.IsPressed(kKeySpace) ||
        g_padState.IsPressed(kPadStopMask)) {
        if (SharedState* shared = GetSystem()->GetSharedState()) {
            music_->Stop(shared->sound, 0);
        }
    }
}

void SoundTestScreen::Update() {
    if (alive == 0 || !list_.Update()) {
        return;
    }
    // Cancel is tested first, since its result 16 must not reach Play as a track.
    if (list_.IsCancelled()) {
        alive = 0;
        result = 0;
        return;
    }
    if (SharedState* shared = GetSystem()->GetSharedState()) {
        music_->Play(shared->sound, list_.GetResult());
    }
    // Cleared so the list can take the next decision; the screen stays open after a track starts.
    list_.ResetDecision();
}

const char16_t* SoundTestScreen::HelpLine() const {
    if (!padPresent_()) {
        return kKeyboardHelp;
    }
    const TextTable* texts = GetSystem()->GetTextTable();
    return texts != nullptr ? texts->Get(kPadHelpText) : u"";
}

void SoundTestScreen::DrawLower(RenderContext& context) {
    ScreenSystem* system = GetSystem();
    CommonUi& kit = system->GetCommonUi();
    TextSpriteList& drawer = system->GetTextDrawer();
    const TextTable* texts = system->GetTextTable();
    const bool top = system->GetTop() == this;
    BeginFlatMenuDraw(context);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    kit.DrawDialogFrame(context, 1, 1.0f);
    drawer.scale = 1.0f;
    drawer.Clear();
    // Under another screen only the frame, the heading and the help line are drawn.
    if (top) {
        list_.Draw(context);
        // At firstRow 0 just the down mark shows; at 10 just the up mark, as 10 + 6 reaches 16.
        if (ShowsUpMark()) {
            kit.DrawPartAtOrigin(context, kUpMarkPart);
        }
        if (ShowsDownMark()) {
            kit.DrawPartAtOrigin(context, kDownMarkPart);
        }
        SetDrawerColour(drawer, kUiTextColour);
        list_.DrawText(context, drawer);
    }
    SetDrawerColour(drawer, kMenuTextColour);
    if (const UiPart* anchor = kit.GetPart(kTitlePart)) {
        drawer.AddPlainText(static_cast<int32_t>(anchor->x), static_cast<int32_t>(-anchor->y),
                            kTitleFlags, texts != nullptr ? texts->Get(kTitleText) : u"");
    }
    if (const UiPart* anchor = kit.GetPart(kHelpPart)) {
        drawer.AddPlainText(static_cast<int32_t>(anchor->x), static_cast<int32_t>(-anchor->y),
                            kHelpFlags, HelpLine());
    }
}
