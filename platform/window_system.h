#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What the host reports about the window and its devices, one event per poll.
enum class EventType : uint8_t {
    CloseRequest,
    Moved,    // x, y: the client area's top-left corner in screen coordinates
    Resized,  // x, y: the client area's new width and height
    FocusLost,
    FocusGained,
    KeyDown,  // key, flags, repeat
    KeyUp,
    Wheel,       // wheel
    ButtonDown,  // button, x, y (client coordinates)
    ButtonUp,
    MouseMove,  // x, y (client coordinates)
    DeviceAdded,
    DeviceRemoved,
    Wake,
};

// The modifier keys as they stood when the key event happened.
struct KeyFlags {
    bool alt = false;
    bool ctrl = false;
    bool shift = false;
    bool windows = false;
    bool tab = false;
};

struct Event {
    EventType type = EventType::Wake;
    int32_t x = 0;
    int32_t y = 0;
    int32_t button = 0;  // 1 left, 2 right, 3 middle, 4 first extra, 5 second extra
    int32_t wheel = 0;   // signed delta, 120 per notch
    uint32_t key = 0;    // DirectInput key code of the key, 0 when it has none
    KeyFlags flags;
    bool repeat = false;  // a key-down produced by the key being held
    // FocusLost: the focus went to another window of this program (one of its own boxes), not
    // to another program; the user has not switched away.
    bool within_program = false;
};

enum class WindowStyle : uint8_t {
    Windowed,    // caption, frame, resizable
    FullScreen,  // borderless, covering the display
};

// Which EGL platform the native handles belong to.
enum class EglPlatform : uint8_t {
    X11,          // display: the X11 Display*, window: the X11 Window
    Surfaceless,  // no native display or window; draw into a pbuffer
};

struct NativeHandles {
    EglPlatform platform = EglPlatform::Surfaceless;
    void* display = nullptr;
    uintptr_t window = 0;
};

// One top-level window of the host, its events, the display modes and the few desktop
// services the game asks for.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    virtual Size DesktopSize() = 0;

    // One resizable, windowed, hidden window whose client area is width x height.
    virtual bool CreateWindow(std::u16string_view title, int32_t width, int32_t height) = 0;
    virtual void DestroyWindow() = 0;

    // Takes the oldest pending event; false when none is waiting.
    virtual bool PollEvent(Event& event) = 0;

    // Client area in screen coordinates, and the outer frame around it.
    virtual Rect ClientRect() = 0;
    virtual Rect WindowRect() = 0;
    // Cursor position in client coordinates.
    virtual Point CursorPosition() = 0;
    virtual void SetCursorPosition(int32_t x, int32_t y) = 0;
    // Moves the outer frame's top-left corner.
    virtual void SetPosition(int32_t x, int32_t y) = 0;
    virtual void SetClientSize(int32_t width, int32_t height) = 0;
    virtual void Show(bool visible) = 0;
    // Queues a Wake event, so a poll in progress elsewhere returns.
    virtual void PostWake() = 0;

    // Display modes. TestDisplayMode: whether the display can take the resolution.
    // ApplyDisplayMode: the resolution the display takes while the window is full screen.
    // RestoreDesktopMode: back to the desktop's own resolution (and out of full screen).
    virtual bool TestDisplayMode(int32_t width, int32_t height) = 0;
    virtual bool ApplyDisplayMode(int32_t width, int32_t height) = 0;
    virtual void RestoreDesktopMode() = 0;
    virtual WindowStyle GetWindowStyle() = 0;
    virtual void SetWindowStyle(WindowStyle style) = 0;
    // Places the outer frame; `topmost` keeps it above other windows.
    virtual void PlaceWindow(const Rect& outer, bool topmost) = 0;
    virtual void ShowCursor(bool visible) = 0;
    virtual void Minimize() = 0;

    // Modal boxes owned by the window (or by nobody before it exists). A box takes the focus
    // while it is up; the focus loss it causes is reported as within the program.
    // A question with the question icon, Yes and No, No the default answer; Unavailable when
    // no box could be shown at all.
    enum class Answer : uint8_t { Yes, No, Unavailable };
    virtual Answer AskYesNo(std::u16string_view caption, std::u16string_view text) = 0;
    virtual void ShowMessage(std::u16string_view caption, std::u16string_view text) = 0;

    // Keeps the system from sleeping while `awake` is set.
    virtual void SetKeepAwake(bool awake) = 0;
    // Counts as user activity, so the display does not blank.
    virtual void PokeDisplay() = 0;

    // Held until released or the process ends; false when another process holds it.
    virtual bool AcquireInstanceLock(std::string_view name) = 0;
    virtual void ReleaseInstanceLock() = 0;

    // Handles the EGL display and surface are made from.
    virtual NativeHandles GetNativeHandles() = 0;
};

}  // namespace platform
