/*
 * Builds the menu screens that the running game hands over to, and carries the questions of two of
 * them back to the game. Before a pause menu or staff roll is made, the game's address goes into
 * the adapter that screen is given. The adapter forwards each call to the game and has a fixed
 * answer while its game pointer is null.
 */
#include "menus/game_flow/game_flow.h"

#include "game/ingame/action_screen.h"
#include "menus/game_flow/save_record.h"
#include "menus/result/result_screen.h"
#include "menus/title/title_screen.h"

GameFlow::GameFlow(ScreenSystem* system) : system_(system) {}

ScreenBase* GameFlow::NewTitleScreen() {
    return new TitleScreen(system_);
}

ScreenBase* GameFlow::NewPauseScreen(ActionScreen& game, bool saveAllowed) {
    paused_.game = &game;
    // The callback holds a copy of the system pointer, not this flow, so it can still run once the
    // flow is gone.
    ScreenSystem* system = system_;
    return new PauseScreen(system_, &paused_, saveAllowed,
                           [system] { return new TitleScreen(system); });
}

ScreenBase* GameFlow::NewResultScreen(int32_t ending, uint32_t playMs, int32_t completionPercent) {
    ScreenSystem* system = system_;
    return new ResultScreen(system_, ending, playMs, completionPercent,
                            [system] { return new TitleScreen(system); });
}

GameFlow::~GameFlow() {
    DetachStaffRoll();
}

ScreenBase* GameFlow::NewStaffRollScreen(ActionScreen& game) {
    // rolling_ has room for one roll, so the previous one is let go before its pointer is
    // overwritten.
    DetachStaffRoll();
    rolling_.game = &game;
    rolling_.roll = new StaffRollScreen(system_, &rolling_);
    return rolling_.roll;
}

void GameFlow::DetachStaffRoll() {
    if (StaffRollScreen* roll = rolling_.roll) {
        // Cleared before the call, so a ForgetStaffRoll made from within DetachOwner finds nothing
        // to match.
        rolling_.roll = nullptr;
        roll->DetachOwner();
    }
}

void GameFlow::PausedGame::Resume() {
    if (game != nullptr) {
        game->SetPaused(false);
    }
}

std::span<const uint8_t> GameFlow::PausedGame::KeptSaveImage() const {
    if (game == nullptr) {
        return {};
    }
    return game->SaveCopy();
}

SaveSlotSummary GameFlow::PausedGame::KeptSaveSummary() const {
    return game != nullptr ? CommonDataSaveRecord::SlotSummaryOf(game->OwnSummary())
                           : SaveSlotSummary();
}

float GameFlow::RollingGame::StaffRollFade() const {
    return game != nullptr ? game->Skip().Fade() : 1.0f;
}

bool GameFlow::RollingGame::IsSkipAllowed() const {
    return game != nullptr && game->Skip().IsAllowed();
}

bool GameFlow::RollingGame::IsSkipRequested() const {
    return game != nullptr && game->Skip().IsSkipping();
}

void GameFlow::RollingGame::RequestSkip() {
    if (game != nullptr) {
        game->RequestEventSkip();
    }
}

void GameFlow::RollingGame::ForgetStaffRoll(StaffRollScreen* forgotten) {
    // A replaced roll may report late; the comparison keeps it from clearing the pointer to its
    // successor.
    if (roll == forgotten) {
        roll = nullptr;
    }
}
