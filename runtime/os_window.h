#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "platform/window_system.h"

// A window event as the main loop reads it: a type and three payload words.
struct WindowEvent {
    int32_t type = 0;
    int32_t param[3] = {0, 0, 0};
};
static_assert(sizeof(WindowEvent) == 16);

enum WindowEventType : int32_t {
    kWindowEventClose = 1,
    kWindowEventMoved = 2,    // x, y of the client area in screen coordinates
    kWindowEventResized = 3,  // client width, height
    kWindowEventFocusLost = 4,
    kWindowEventFocusGained = 5,
    kWindowEventKeyDown = 7,  // key code, then the flag bytes (see below)
    kWindowEventKeyUp = 8,
    kWindowEventWheel = 9,        // notches
    kWindowEventButtonDown = 10,  // button, x, y
    kWindowEventButtonUp = 11,
    kWindowEventMouseMove = 12,  // x, y
    kWindowEventMouseEntered = 13,
    kWindowEventWake = 15,
};

// Key events: param[0] is the key code; param[1] holds the Alt, Ctrl, Shift and Windows flag
// bytes from its low byte up; the low byte of param[2] is the Tab flag and the next byte is set
// when the key-down came from the key being held (auto-repeat).
enum KeyEventFlag : int32_t {
    kKeyFlagAlt = 0,
    kKeyFlagCtrl = 1,
    kKeyFlagShift = 2,
    kKeyFlagWindows = 3,
    kKeyFlagTab = 4,
    kKeyFlagRepeat = 5,
};
WindowEvent MakeKeyEvent(int32_t type, int32_t key, const platform::KeyFlags& flags, bool repeat);
bool KeyEventFlagSet(const WindowEvent& event, KeyEventFlag flag);

// DirectInput key code the window events carry for a key, given the key's code in the full
// table: the keys the game's key events know keep theirs (the keypad's Enter gives the main
// Enter), every other key gives 0.
uint32_t VirtualKeyToScanCode(uint32_t key_code);

// The abstract window: a cached client rectangle and a first-in, first-out event queue.
class OSWindow {
public:
    OSWindow() = default;
    virtual ~OSWindow() = default;
    OSWindow(const OSWindow&) = delete;
    OSWindow& operator=(const OSWindow&) = delete;

    virtual bool Initialize(const std::u16string& title, int32_t width, int32_t height,
                            bool windowed) = 0;
    virtual void Destroy() = 0;
    virtual bool QueryCapability(int32_t) { return false; }
    // The window that carries the drawing surface, the top-level window and the display they
    // live on, with the EGL platform they belong to.
    virtual platform::NativeHandles GetNativeHandles() = 0;
    uintptr_t GetNativeWindow() { return GetNativeHandles().window; }
    uintptr_t GetParentWindow() { return GetNativeHandles().window; }
    void* GetNativeDisplay() { return GetNativeHandles().display; }
    // Takes one pending message of the host and turns it into events; false when none waited.
    virtual bool PumpMessage() = 0;
    virtual void PushEvent(const WindowEvent& event);
    virtual void SetCursorPos(int32_t x, int32_t y) = 0;
    virtual bool SetPosition(int32_t x, int32_t y) = 0;
    virtual bool SetSize(int32_t width, int32_t height) = 0;
    virtual void Show(bool visible) = 0;
    virtual void PostWake() = 0;

    // Removes the oldest queued event; false when the queue is empty.
    bool PopEvent(WindowEvent& event);
    size_t queued_events() const { return events_.size(); }

    int32_t x() const { return x_; }
    int32_t y() const { return y_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

protected:
    void ClearEvents() { events_.clear(); }
    void SetCachedRect(int32_t x, int32_t y, int32_t width, int32_t height);

private:
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::deque<WindowEvent> events_;
};

// The window on the host's window system: one top-level window whose client area carries the
// drawing surface.
class PlatformWindow final : public OSWindow {
public:
    // Called when the user switches away from the program (the end of an application switch).
    using SwitchHook = void (*)();
    static void InstallSwitchHook(SwitchHook hook);
    static void RemoveSwitchHook();

    explicit PlatformWindow(platform::WindowSystem* system);
    ~PlatformWindow() override;

    bool Initialize(const std::u16string& title, int32_t width, int32_t height,
                    bool windowed) override;
    void Destroy() override;
    platform::NativeHandles GetNativeHandles() override;
    bool PumpMessage() override;
    void SetCursorPos(int32_t x, int32_t y) override;
    bool SetPosition(int32_t x, int32_t y) override;
    bool SetSize(int32_t width, int32_t height) override;
    void Show(bool visible) override;
    void PostWake() override;

    platform::WindowSystem* system() const { return system_; }
    const std::string& class_name() const { return class_name_; }
    bool created() const { return created_; }

private:
    // Turns one host event into window events, as a window procedure would.
    void HandleHostEvent(const platform::Event& event);

    platform::WindowSystem* system_;
    std::string class_name_;
    bool created_ = false;
    bool mouse_inside_ = false;
};

// Full-screen resolutions, tried in table order. Record 0 stays empty.
struct DisplayMode {
    float width = 0.0f;
    float height = 0.0f;
    int32_t score = 0;
    uint8_t usable = 0;
};
constexpr int kDisplayModeCount = 20;
extern DisplayMode DisplayModeTable[kDisplayModeCount];

// Tests every resolution of the table on the display, marks and counts the usable ones and
// scores them against the client size. Returns the index of the best usable record (lowest
// score below 65536, ties to the earlier record), 0 when none qualifies.
int ProbeDisplayModes(platform::WindowSystem& system, int32_t client_width, int32_t client_height,
                      int* usable_count = nullptr);
