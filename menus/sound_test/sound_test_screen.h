#pragma once

// The music player of the title menu, opened once every ending has been reached: sixteen
// tracks by title, six rows visible. Deciding a row plays its track from the beginning; the
// X key, Space or pad button 1 stops it; cancelling leaves and brings the title music back.
// While the screen is open the music channel plays only what the player chose.

#include <cstdint>

#include "menus/options/menu_support.h"
#include "ui/screen_base.h"
#include "ui/widgets/select_list.h"
#include "ui/widgets/select_list_item.h"

class MenuMusic;

// One track row: its title, the row frame and the focus mark. Its result is the track's BGM
// index.
class SelectListSoundItem : public SelectListItem {
public:
    static constexpr float kRowHeight = 24.0f;
    static constexpr int32_t kFirstTitleText = 1189;

    SelectListSoundItem(CommonUi* kit, const TextTable* texts, int32_t track, int32_t row);

    void Update() override {}
    void Draw(RenderContext& context, UiPoint origin) override;
    void DrawText(RenderContext& context, TextSpriteList& drawer, UiPoint origin) override;
    bool HitTest(UiPoint point, UiPoint origin) const override;

    int32_t Track() const { return track_; }

private:
    CommonUi* kit_;
    const TextTable* texts_;
    int32_t track_;
    float x_ = 0.0f;
    float y_;
};

class SoundTestScreen : public ScreenBase {
public:
    static constexpr int32_t kTrackCount = 16;
    static constexpr int32_t kVisibleRows = 6;
    static constexpr int32_t kCancelResult = 16;
    static constexpr int32_t kTitleMusic = 13;
    static constexpr int32_t kTitleText = 1187;
    static constexpr int32_t kPadHelpText = 1188;
    static constexpr const char16_t* kKeyboardHelp = u"Enter: Play Space: Pause Esc: Back";

    // The BGM index of each row, in list order.
    static constexpr int32_t kTracks[kTrackCount] = {13, 0, 1,  2,  3, 4,  5,  8,
                                                     6,  7, 15, 12, 9, 10, 11, 14};

    // A null music player is the sound-table helpers', a null pad presence the input
    // devices' answer.
    explicit SoundTestScreen(ScreenSystem* system, MenuMusic* music = nullptr,
                             PadPresence padPresent = nullptr);

    void Load() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawLower(RenderContext& context) override;

    SelectList& List() { return list_; }
    bool ShowsUpMark() const { return list_.firstRow > 0; }
    bool ShowsDownMark() const { return list_.firstRow + kVisibleRows < kTrackCount; }
    // The help line: the pad's text with a pad present, else the keyboard's.
    const char16_t* HelpLine() const;

private:
    SelectList list_;
    MenuMusic* music_;
    PadPresence padPresent_;
};
