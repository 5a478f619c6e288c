#pragma once

#include <chrono>
#include <cstdint>
#include <span>

// The game system's start-up, frame tick and shutdown, each an ordered list of named steps.
struct GameSystemStep {
    const char* name;
    void (*run)();
};

std::span<const GameSystemStep> InitializeGameSystemSteps();
std::span<const GameSystemStep> UpdateGameSystemSteps();
std::span<const GameSystemStep> FinalizeGameSystemSteps();
std::span<const GameSystemStep> StartGameSteps();
std::span<const GameSystemStep> FinishGameSteps();

// Builds every engine service by running `steps` (the program's own list unless told), once
// the window and the EGL context exist. `native_window` is the window that carries the drawing
// surface. A service that cannot be built is left empty and the start-up goes on, except for
// the task worker, which every load goes through: without it the start-up fails, says so on
// the standard error and returns false (FinalizeGameSystem still takes down what was built).
bool InitializeGameSystem(uintptr_t native_window, float client_width, float client_height,
                          std::span<const GameSystemStep> steps = InitializeGameSystemSteps());
// Once per frame.
void UpdateGameSystem();
// Takes everything down again; also safe after a start-up that failed or never ran. A task
// that keeps the worker busy for more than kShutdownTaskLimit ends the process there, with a
// message: nothing may be released under a task that still runs.
void FinalizeGameSystem();
inline constexpr std::chrono::milliseconds kShutdownTaskLimit{5000};
// The game-level halves: screen system, message text, first screen.
bool StartGame();
void FinishGame();

// What InitializeGameSystem was called with.
struct GameSystemStartup {
    uintptr_t native_window = 0;
    float client_width = 0.0f;
    float client_height = 0.0f;
};
const GameSystemStartup& GetGameSystemStartup();
