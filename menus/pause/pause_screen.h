#pragma once

// The pause menu over the running game: resume, save (refused while the game's alert flag is
// set), options and quit to the title. For its first five frames it ignores input, so the
// press that opened it does not close it again. Quitting asks first; after yes the music and
// both screens fade to black over 25 frames, then every screen closes and a new title screen
// starts. The menu is only drawn and only answers while it is the top screen.

#include <cstdint>
#include <functional>

#include "menus/save_slots/save_slot_game.h"
#include "ui/screen_base.h"
#include "ui/widgets/select_list.h"

class MenuMusic;
class MessageBoxScreen;

// What the pause menu needs of the game it pauses.
class PauseOwner : public SaveSlotGame {
public:
    // The game goes on: its paused flag is cleared.
    virtual void Resume() = 0;
};

class PauseScreen : public ScreenBase {
public:
    using ScreenMaker = std::function<ScreenBase*()>;
    enum Row : int32_t { kResumeRow = 0, kSaveRow = 1, kOptionsRow = 2, kQuitRow = 3 };
    static constexpr int32_t kInputDelayFrames = 5;
    static constexpr float kQuitFadeStep = 0.04f;
    static constexpr int32_t kQuitMusicFadeFrames = 25;
    static constexpr int32_t kQuitQuestionText = 1225;
    static constexpr uint8_t kDisabledCaption[4] = {0x44, 0x44, 0x44, 0xFF};

    // `newTitle` makes the title screen started after quitting. A null music player is the
    // sound-table helpers'.
    PauseScreen(ScreenSystem* system, PauseOwner* owner, bool saveAllowed, ScreenMaker newTitle,
                MenuMusic* music = nullptr);

    void Load() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawUpper(RenderContext& context, int32_t pass) override;
    void DrawLower(RenderContext& context) override;

    SelectList& List() { return list_; }
    float QuitFade() const { return quitFade_; }
    bool IsQuitting() const { return quitting_ != 0; }
    bool IsSaveAllowed() const { return saveAllowed_ != 0; }
    bool IsQuestionOpen() const { return question_ != nullptr; }
    int32_t InputDelay() const { return inputDelay_; }

private:
    void Resume();

    SelectList list_;
    float quitFade_ = 0.0f;
    uint8_t quitting_ = 0;
    uint8_t saveAllowed_;
    int32_t inputDelay_ = 0;
    PauseOwner* owner_;
    MessageBoxScreen* question_ = nullptr;
    ScreenMaker newTitle_;
    MenuMusic* music_;
};
