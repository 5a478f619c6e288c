#include "app/app.h"

#include "app/game_system.h"
#include "platform/services.h"
#include "platform/window_system.h"
#include "render/graphic.h"
#include "runtime/achievements.h"
#include "runtime/input_state.h"
#include "ui/screen_system.h"

App::App(const WindowSettings& settings, const GameOptions& options)
    : CApplication(settings), debugPage_(options.debug) {}

bool App::Initialize() {
    // The process locale is left as it is: text in the game's own code page is converted
    // explicitly wherever it is read.
    return InitializeGameSystem(window().GetNativeWindow(), static_cast<float>(client_width()),
                                static_cast<float>(client_height()));
}

void App::Finalize() {
    FinalizeGameSystem();
}

void App::Update() {
    UpdateGameSystem();
    // After the screens' update, which has just read this frame's keys.
    debugPage_.Update(GetScreenSystem(),
                      WindowHasFocus && g_keyboardState.IsPressed(kDebugPageKey));
    SteamAPI_RunCallbacks();
}

void App::Render() {
    CGraphic& graphic = CGraphic::GetInstance();
    if (!graphic.IsReady()) {
        return;
    }
    graphic.Clear();
    GetScreenSystem().Draw();
    graphic.Flush();
}

void App::ResizeScreen(float width, float height) {
    CGraphic& graphic = CGraphic::GetInstance();
    if (graphic.IsReady()) {
        // The logical picture is the two stacked screens, 400 x 480.
        graphic.SetScreenSize(width, height, 400.0f, 480.0f, 1.0f, 0.5f);
    }
}

int RunGame(FrameObserver* observer, const GameOptions& options) {
    if (SteamStartup() != 0) {
        return 0;
    }
    PlatformWindow::InstallSwitchHook(SwitchEventHook);
    platform::WindowSystem* system = platform::Current().window;
    const int32_t desktop_width = system != nullptr ? system->DesktopSize().width : 0;
    {
        App app(MakeGameWindowSettings(desktop_width), options);
        CApplication::SetCurrent(&app);
        app.SetFrameObserver(observer);
        app.Run();
        CApplication::SetCurrent(nullptr);
    }
    PlatformWindow::RemoveSwitchHook();
    SteamAPI_Shutdown();
    return 0;
}
