#pragma once

#include <cstdint>
#include <string>

#include "platform/sdl/sdl_instance_lock.h"
#include "platform/window_system.h"

struct SDL_Window;
union SDL_Event;

namespace platform::sdl {

// The window on SDL's X11 video driver; EGL draws on its X11 window directly.
class SdlWindow final : public WindowSystem {
public:
    SdlWindow();
    ~SdlWindow() override;

    Size DesktopSize() override;
    bool CreateWindow(std::u16string_view title, int32_t width, int32_t height) override;
    void DestroyWindow() override;
    bool PollEvent(Event& event) override;
    Rect ClientRect() override;
    Rect WindowRect() override;
    Point CursorPosition() override;
    void SetCursorPosition(int32_t x, int32_t y) override;
    void SetPosition(int32_t x, int32_t y) override;
    void SetClientSize(int32_t width, int32_t height) override;
    void Show(bool visible) override;
    void PostWake() override;
    bool TestDisplayMode(int32_t width, int32_t height) override;
    bool ApplyDisplayMode(int32_t width, int32_t height) override;
    void RestoreDesktopMode() override;
    WindowStyle GetWindowStyle() override;
    void SetWindowStyle(WindowStyle style) override;
    void PlaceWindow(const Rect& outer, bool topmost) override;
    void ShowCursor(bool visible) override;
    void Minimize() override;
    Answer AskYesNo(std::u16string_view caption, std::u16string_view text) override;
    void ShowMessage(std::u16string_view caption, std::u16string_view text) override;
    void SetKeepAwake(bool awake) override;
    void PokeDisplay() override;
    bool AcquireInstanceLock(std::string_view name) override;
    void ReleaseInstanceLock() override;
    NativeHandles GetNativeHandles() override;

    SDL_Window* sdl_window() const { return window_; }

    // The host event of an SDL event; false for events the game has no use for. Key events
    // are taken in the order they happened: each carries the flags it had then.
    bool Translate(const SDL_Event& sdl_event, Event& event);

private:
    struct Borders {
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
    };
    Borders FrameBorders();
    int DisplayIndex();
    // Called before one of the program's own boxes is shown.
    void NoteOwnBox();

    SDL_Window* window_ = nullptr;
    uint32_t wake_event_type_ = 0;
    bool tab_down_ = false;  // Tab as the key events translated so far leave it
    // A box of ours took the focus from the window; the focus loss it causes is still to be
    // reported (events of the window are read only once the box is gone).
    bool box_took_focus_ = false;
    InstanceLock instance_lock_;
};

}  // namespace platform::sdl
