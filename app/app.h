#pragma once

#include "app/command_line.h"
#include "game/debug/debug_page_launcher.h"
#include "runtime/application.h"

// The game's application: the game system behind the main loop.
class App : public CApplication {
public:
    explicit App(const WindowSettings& settings, const GameOptions& options = {});

    bool Initialize() override;
    void Finalize() override;
    void Update() override;
    void Render() override;
    void ResizeScreen(float width, float height) override;

private:
    DebugPageLauncher debugPage_;
};

// The program from start to end on the services in force: service start-up, the App and its
// loop, shutdown. `observer`, when given, watches every frame. Returns the program's exit code.
int RunGame(FrameObserver* observer = nullptr, const GameOptions& options = {});
