#pragma once

// The ten save slots 0 to 9. In load mode (from the title) choosing a filled slot checks that
// its game file can be read, fades out, closes every screen and starts the game from that
// slot; a slot whose file is missing, cut short or of a newer version brings the player back
// to the title with a message. In save mode (from the pause menu) it writes the running
// game's kept image into the chosen slot, asking first before overwriting a filled one, and
// then tells the player whether the save reached the disk. Cancelling fades the list out and
// closes the screen.
//
// States: 0 fade in, 1 choose, 2 fade out, 3 overwrite question, 4 saving, 5 result shown,
// 6 checking the file of the slot to load. While a save or a check is queued the screen waits
// for the finish node of its batch and changes nothing in the save record.

#include <cstdint>
#include <functional>

#include "menus/save_data/save_data_loaders.h"
#include "ui/screen_base.h"
#include "ui/widgets/select_list.h"

namespace platform {
class Clock;
}
class MenuMusic;
class MessageBoxScreen;
class SaveSlotGame;

class SaveSlotScreen : public ScreenBase {
public:
    using GameMaker = std::function<ScreenBase*(int32_t slot)>;
    enum Mode : int32_t { kLoadMode = 0, kSaveMode = 1 };
    enum State : int32_t {
        kFadeIn = 0,
        kChoose = 1,
        kFadeOut = 2,
        kConfirm = 3,
        kSaving = 4,
        kSaved = 5,
        kChecking = 6,
    };
    static constexpr int32_t kRowCount = 10;
    static constexpr int32_t kVisibleRows = 4;
    static constexpr float kFadeStep = 0.1f;
    static constexpr int32_t kLoadMusicFadeFrames = 25;
    static constexpr int32_t kSaveTitleText = 1143;
    static constexpr int32_t kLoadTitleText = 1144;
    static constexpr int32_t kSavedText = 1214;
    static constexpr int32_t kOverwriteText = 1215;

    // `game` is the game to save (save mode); `newGame` makes the in-game screen that
    // continues from a slot (load mode). A null music player is the sound-table helpers', a
    // null clock the platform's.
    SaveSlotScreen(ScreenSystem* system, int32_t mode, SaveSlotGame* game, GameMaker newGame,
                   MenuMusic* music = nullptr, platform::Clock* clock = nullptr);

    void Load() override;
    void OnLoaded() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawUpper(RenderContext& context, int32_t pass) override;
    void DrawLower(RenderContext& context) override;

    int32_t Mode() const { return mode_; }
    int32_t State() const { return state_; }
    float Fade() const { return fade_; }
    int32_t ChosenSlot() const { return chosen_; }
    bool IsLeaving() const { return leaving_ != 0; }
    SelectList& List() { return list_; }
    // The scroll marks drawn this frame: rows hidden above, rows hidden below.
    bool ShowsUpMark() const { return list_.firstRow > 0; }
    bool ShowsDownMark() const { return list_.firstRow + kVisibleRows < rowCount_; }

private:
    void Choose();
    void SaveToSlot();
    void FinishSave();
    void CheckSlotFile();
    void FinishCheck();
    void QueueBatch(TlLoaderNode* work);

    int32_t mode_;
    int32_t rowCount_ = kRowCount;
    int32_t chosen_ = -1;
    int32_t state_ = kFadeIn;
    float fade_ = 0.0f;
    uint8_t leaving_ = 0;
    SaveSlotGame* game_;
    MessageBoxScreen* waitBox_ = nullptr;
    SelectList list_;
    GameMaker newGame_;
    MenuMusic* music_;
    platform::Clock* clock_;
    SlotSaveReport saveReport_;
    SlotSaveReport checkReport_;
};
