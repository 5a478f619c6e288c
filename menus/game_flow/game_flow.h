#pragma once

// Where the in-game screen hands over to the menus: the title after a game over or a failed
// continue, the pause menu, the result at the end of the game and the staff roll over the
// running game. The pause menu and the staff roll hold the game through the two adapters
// kept here (they read and change only the game's paused flag, its kept save and its event
// skip), so the flow must live as long as the game it serves.
//
// The staff roll and the game each point at the other and either may go first: the game
// detaches its roll when it unloads (DetachStaffRoll) and the roll, when it unloads first,
// has the flow forget it.

#include <cstdint>

#include "game/ingame/ingame_links.h"
#include "menus/pause/pause_screen.h"
#include "menus/result/staff_roll_screen.h"

class ScreenSystem;

class GameFlow final : public ActionScreenFlow {
public:
    explicit GameFlow(ScreenSystem* system);
    // A roll still on the screen stack points into the flow: it is detached first.
    ~GameFlow() override { DetachStaffRoll(); }
    GameFlow(const GameFlow&) = delete;
    GameFlow& operator=(const GameFlow&) = delete;

    ScreenBase* NewTitleScreen() override;
    ScreenBase* NewPauseScreen(ActionScreen& game, bool saveAllowed) override;
    ScreenBase* NewResultScreen(int32_t ending, uint32_t playMs,
                                int32_t completionPercent) override;
    // A roll asked for while another still runs replaces it.
    ScreenBase* NewStaffRollScreen(ActionScreen& game) override;

    // The game is unloading: its roll closes and never reads the game again.
    void DetachStaffRoll();
    // The roll over the game, or null.
    StaffRollScreen* StaffRoll() const { return rolling_.roll; }

private:
    // The pause menu's view of the game.
    class PausedGame final : public PauseOwner {
    public:
        void Resume() override;
        std::span<const uint8_t> KeptSaveImage() const override;
        SaveSlotSummary KeptSaveSummary() const override;

        ActionScreen* game = nullptr;
    };

    // The staff roll's view of the game: the event skip's fade, permission and request.
    class RollingGame final : public StaffRollOwner {
    public:
        float StaffRollFade() const override;
        bool IsSkipAllowed() const override;
        bool IsSkipRequested() const override;
        void RequestSkip() override;
        void ForgetStaffRoll(StaffRollScreen* roll) override;

        ActionScreen* game = nullptr;
        StaffRollScreen* roll = nullptr;
    };

    ScreenSystem* system_;
    PausedGame paused_;
    RollingGame rolling_;
};
