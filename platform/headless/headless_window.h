#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/window_system.h"

namespace platform::headless {

// A window that exists only as state: events are scripted by the caller, the message box
// gives a preset answer, and the display accepts a chosen list of modes. EGL draws into a
// pbuffer of the client size on the surfaceless platform. The window has the focus until it
// hands out a focus loss, and again from the next focus gain; a box shown while it has the
// focus takes it and gives it back, as on a real host.
class HeadlessWindow final : public WindowSystem {
public:
    HeadlessWindow();
    ~HeadlessWindow() override;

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

    // Script and inspection.
    void SetDesktopSize(Size size);
    // The display modes TestDisplayMode accepts; the desktop size alone by default.
    void SetDisplayModes(std::vector<Size> modes);
    // Appended behind whatever is pending.
    void QueueEvent(const Event& event);
    size_t pending_events();
    void SetYesNoAnswer(bool yes);
    // What the next questions answer; Unavailable plays a host that cannot show a box.
    void SetAnswer(Answer answer);
    // Called with the new focus whenever PollEvent hands out a focus loss or gain; the
    // headless input follows the window's focus through it.
    void SetFocusListener(std::function<void(bool)> listener);
    // Makes CreateWindow fail, as a host without a display would.
    void SetCreateFails(bool fails) { create_fails_ = fails; }

    struct State {
        bool created = false;
        bool visible = false;
        bool topmost = false;
        bool cursor_visible = true;
        bool keep_awake = false;
        bool focused = true;
        WindowStyle style = WindowStyle::Windowed;
        std::u16string title;
        Rect client;         // screen coordinates
        Size display_mode;   // 0 x 0 while the desktop mode is in force
        Point cursor;        // client coordinates
        int show_count = 0;  // Show(true) calls
        int minimize_count = 0;
        int poke_count = 0;
        int questions_asked = 0;
        std::u16string last_question;
        std::vector<std::pair<std::u16string, std::u16string>> messages;  // caption, text
        std::string held_lock;
    };
    State state();

private:
    void QueueLocked(const Event& event);
    void QueueBoxFocusLocked();
    bool Accepts(int32_t width, int32_t height) const;

    std::mutex mutex_;
    std::deque<Event> events_;
    Size desktop_{1920, 1080};
    std::vector<Size> modes_;
    bool modes_set_ = false;
    Answer answer_ = Answer::No;
    std::function<void(bool)> focus_listener_;
    bool create_fails_ = false;
    State state_;
};

}  // namespace platform::headless
