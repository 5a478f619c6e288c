#pragma once

#include <cstdint>
#include <span>

// The game system's start-up, frame tick and shutdown, each an ordered list of named steps.
struct GameSystemStep {
    const char* name;
    void (*run)();
};

// Builds every engine service, once the window and the EGL context exist. `native_window` is
// the window that carries the drawing surface.
void InitializeGameSystem(uintptr_t native_window, float client_width, float client_height);
// Once per frame.
void UpdateGameSystem();
// Takes everything down again; also safe after a start-up that failed or never ran.
void FinalizeGameSystem();
// The game-level halves: screen system, message text, first screen.
bool StartGame();
void FinishGame();

std::span<const GameSystemStep> InitializeGameSystemSteps();
std::span<const GameSystemStep> UpdateGameSystemSteps();
std::span<const GameSystemStep> FinalizeGameSystemSteps();
std::span<const GameSystemStep> StartGameSteps();
std::span<const GameSystemStep> FinishGameSteps();

// What InitializeGameSystem was called with.
struct GameSystemStartup {
    uintptr_t native_window = 0;
    float client_width = 0.0f;
    float client_height = 0.0f;
};
const GameSystemStartup& GetGameSystemStartup();
