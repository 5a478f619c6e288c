/*
 * Runs one SDL window behind the WindowSystem interface: its events, geometry, display modes,
 * message boxes and the X11 handles for EGL. Events flow from SDL's queue through PollEvent into
 * Translate, which turns each into a host event or drops it. SDL places and sizes the client area,
 * so calls that speak of the outer frame convert with FrameBorders. The window pointer is null
 * before CreateWindow succeeds and after DestroyWindow, and the methods that need a window check
 * it first. Tab state and the mark left by the program's own boxes carry over from one event to
 * later ones.
 */
#include "platform/sdl/sdl_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cmath>

#include "platform/sdl/sdl_key_codes.h"
#include "platform/utf8.h"

namespace platform::sdl {

SdlWindow::SdlWindow() {
    // SDL_RegisterEvents returns (Uint32)-1 when no user event numbers are left; the wake event
    // then shares the general SDL_USEREVENT number.
    const Uint32 type = SDL_RegisterEvents(1);
    wake_event_type_ =
        type == static_cast<Uint32>(-1) ? static_cast<uint32_t>(SDL_USEREVENT) : type;
}

SdlWindow::~SdlWindow() {
    DestroyWindow();
}

Size SdlWindow::DesktopSize() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(DisplayIndex(), &mode) != 0) {
        return Size{};
    }
    return Size{mode.w, mode.h};
}

// Falls back to display 0 when there is no window yet or SDL cannot place it, so desktop size and
// mode queries work before CreateWindow.
int SdlWindow::DisplayIndex() {
    if (window_ == nullptr) {
        return 0;
    }
    const int index = SDL_GetWindowDisplayIndex(window_);
    return index < 0 ? 0 : index;
}

// An existing window is destroyed first, so a failed call leaves no window at all. The size is
// that of the client area, and the window stays hidden until Show(true).
bool SdlWindow::CreateWindow(std::u16string_view title, int32_t width, int32_t height) {
    DestroyWindow();
    const std::string utf8 = Utf16ToUtf8(title);
    window_ = SDL_CreateWindow(utf8.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                               width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    return window_ != nullptr;
}

void SdlWindow::DestroyWindow() {
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
        // Clearing the pointer makes a repeated call harmless, such as the destructor's after an
        // explicit DestroyWindow.
        window_ = nullptr;
    }
}

bool SdlWindow::PollEvent(Event& event) {
    SDL_Event sdl_event;
    // Events the game has no use for are dropped here, so each call hands out one that counts.
    while (SDL_PollEvent(&sdl_event)) {
        if (Translate(sdl_event, event)) {
            return true;
        }
    }
    return false;
}

namespace {

// The flags a key event had when it happened. SDL's keyboard state has moved on by the time a
// queued event is taken (a fast Alt+Return arrives as Alt down, Return down, Alt up, Return up
// at once), so the modifiers come from the event's own state, which includes the event's own
// key while it is down, and Tab from the key events seen before it.
KeyFlags KeyEventFlags(Uint16 mods, bool tab_down) {
    KeyFlags flags;
    flags.alt = (mods & KMOD_ALT) != 0;
    flags.ctrl = (mods & KMOD_CTRL) != 0;
    flags.shift = (mods & KMOD_SHIFT) != 0;
    flags.windows = (mods & KMOD_GUI) != 0;
    flags.tab = tab_down;
    return flags;
}

// SDL counts the middle button as 2 and the right as 3; here right is 2 and middle is 3. A result
// of 0 makes Translate drop the event.
int32_t ButtonNumber(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_RIGHT:
            return 2;
        case SDL_BUTTON_MIDDLE:
            return 3;
        case SDL_BUTTON_X1:
            return 4;
        case SDL_BUTTON_X2:
            return 5;
        default:
            return 0;
    }
}

}  // namespace

bool SdlWindow::Translate(const SDL_Event& sdl_event, Event& event) {
    // The output is reset even when the event is then dropped, so no field leaks over from an
    // earlier event and a case sets only what it needs.
    event = Event{};
    switch (sdl_event.type) {
        case SDL_QUIT:
            event.type = EventType::CloseRequest;
            return true;
        case SDL_WINDOWEVENT:
            switch (sdl_event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    event.type = EventType::CloseRequest;
                    return true;
                case SDL_WINDOWEVENT_MOVED:
                    event.type = EventType::Moved;
                    event.x = sdl_event.window.data1;
                    event.y = sdl_event.window.data2;
                    return true;
                // SDL sends SIZE_CHANGED for every size change, whether the user or the program
                // made it. The RESIZED event that may follow falls to the default branch, so one
                // change is reported once.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    event.type = EventType::Resized;
                    event.x = sdl_event.window.data1;
                    event.y = sdl_event.window.data2;
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    // A minimised window has no client area to draw into.
                    event.type = EventType::Resized;
                    return true;
                // The event carries no size, so it is read from the window; this replaces the
                // empty size reported on minimising.
                case SDL_WINDOWEVENT_RESTORED:
                    if (window_ == nullptr) {
                        return false;
                    }
                    event.type = EventType::Resized;
                    SDL_GetWindowSize(window_, &event.x, &event.y);
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    event.type = EventType::FocusLost;
                    // The user switched away only when the focus went to another program: not
                    // to one of our boxes, and not when it is back with the window already.
                    event.within_program = box_took_focus_ || (window_ != nullptr &&
                                                               SDL_GetKeyboardFocus() == window_);
                    // The mark covers a single focus loss; the next one is judged afresh.
                    box_took_focus_ = false;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    event.type = EventType::FocusGained;
                    // With the focus back, a mark still standing must not excuse a later switch to
                    // another program.
                    box_took_focus_ = false;
                    return true;
                default:
                    return false;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event.type = sdl_event.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            // Keys without a DirectInput code get 0 here, but the event is still delivered with
            // its flags.
            event.key = DikFromScancode(sdl_event.key.keysym.scancode);
            // SDL releases every held key with a key-up when the window loses the keyboard,
            // so a Tab held through Alt+Tab does not stay down here.
            if (sdl_event.key.keysym.scancode == SDL_SCANCODE_TAB) {
                tab_down_ = sdl_event.type == SDL_KEYDOWN;
            }
            // Built after the Tab update, so Tab's own key-down already has the tab flag set and
            // its key-up has it cleared.
            event.flags = KeyEventFlags(sdl_event.key.keysym.mod, tab_down_);
            event.repeat = sdl_event.key.repeat != 0;
            return true;
        case SDL_MOUSEWHEEL: {
            event.type = EventType::Wheel;
            float notches = sdl_event.wheel.preciseY;
            if (sdl_event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                // A flipped direction means the system has inverted the scroll; negating gives
                // back the physical wheel direction.
                notches = -notches;
            }
            // One notch is 120 units and fractions survive: 1.0 gives 120, 0.25 gives 30, -0.5
            // gives -60.
            event.wheel = static_cast<int32_t>(std::lround(notches * 120.0f));
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.button = ButtonNumber(sdl_event.button.button);
            if (event.button == 0) {
                return false;
            }
            event.type =
                sdl_event.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
            event.x = sdl_event.button.x;
            event.y = sdl_event.button.y;
            return true;
        case SDL_MOUSEMOTION:
            event.type = EventType::MouseMove;
            event.x = sdl_event.motion.x;
            event.y = sdl_event.motion.y;
            return true;
        // SDL raises the joystick events for game controllers too, so the separate controller
        // events can be dropped without missing a device.
        case SDL_JOYDEVICEADDED:
            event.type = EventType::DeviceAdded;
            return true;
        case SDL_JOYDEVICEREMOVED:
            event.type = EventType::DeviceRemoved;
            return true;
        default:
            // The wake number is assigned at run time, so it cannot be a case label.
            if (sdl_event.type == wake_event_type_) {
                event.type = EventType::Wake;
                return true;
            }
            return false;
    }
}

SdlWindow::Borders SdlWindow::FrameBorders() {
    Borders borders;
    if (window_ != nullptr && SDL_GetWindowBordersSize(window_, &borders.top, &borders.left,
                                                       &borders.bottom, &borders.right) != 0) {
        // If SDL cannot tell the borders they count as zero, and the outer frame then equals the
        // client area.
        borders = Borders{};
    }
    return borders;
}

Rect SdlWindow::ClientRect() {
    Rect rect;
    if (window_ != nullptr) {
        SDL_GetWindowPosition(window_, &rect.x, &rect.y);
        SDL_GetWindowSize(window_, &rect.width, &rect.height);
    }
    return rect;
}

// Grows the client area by the borders. A client at (100, 130) of 640x480 with borders of 30 on
// top and 4 on the other sides gives (96, 100) and 648x514.
Rect SdlWindow::WindowRect() {
    const Rect client = ClientRect();
    const Borders b = FrameBorders();
    return Rect{client.x - b.left, client.y - b.top, client.width + b.left + b.right,
                client.height + b.top + b.bottom};
}

// Takes the desktop position and subtracts the client origin, so it also works outside the window,
// where the result may be negative or exceed the client size. With the client at (100, 130), a
// cursor at (110, 150) gives (10, 20).
Point SdlWindow::CursorPosition() {
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    const Rect client = ClientRect();
    return Point{x - client.x, y - client.y};
}

void SdlWindow::SetCursorPosition(int32_t x, int32_t y) {
    if (window_ != nullptr) {
        SDL_WarpMouseInWindow(window_, x, y);
    }
}

// The position is that of the outer frame's corner; adding the left and top borders gives the
// client origin SDL expects.
void SdlWindow::SetPosition(int32_t x, int32_t y) {
    if (window_ != nullptr) {
        const Borders b = FrameBorders();
        SDL_SetWindowPosition(window_, x + b.left, y + b.top);
    }
}

void SdlWindow::SetClientSize(int32_t width, int32_t height) {
    if (window_ != nullptr) {
        SDL_SetWindowSize(window_, width, height);
    }
}

void SdlWindow::Show(bool visible) {
    if (window_ == nullptr) {
        return;
    }
    if (visible) {
        SDL_ShowWindow(window_);
    } else {
        SDL_HideWindow(window_);
    }
}

// SDL_PushEvent may be called from any thread, so another thread can use this; the event comes out
// of PollEvent as Wake.
void SdlWindow::PostWake() {
    SDL_Event wake{};
    wake.type = wake_event_type_;
    SDL_PushEvent(&wake);
}

// Only width and height must match; refresh rate and pixel format are ignored. If SDL reports an
// error the count is negative, the loop does not run and the answer is false.
bool SdlWindow::TestDisplayMode(int32_t width, int32_t height) {
    const int display = DisplayIndex();
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == width && mode.h == height) {
            return true;
        }
    }
    return false;
}

bool SdlWindow::ApplyDisplayMode(int32_t width, int32_t height) {
    // The exact test comes first because SDL's closest-mode search may settle on a larger mode:
    // asked for an unlisted 800x600, it could return 1024x768.
    if (window_ == nullptr || !TestDisplayMode(width, height)) {
        return false;
    }
    SDL_DisplayMode wanted{};
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest;
    if (SDL_GetClosestDisplayMode(DisplayIndex(), &wanted, &closest) == nullptr) {
        return false;
    }
    // This sets the mode used while the window is full screen; a windowed window does not change
    // the display.
    return SDL_SetWindowDisplayMode(window_, &closest) == 0;
}

void SdlWindow::RestoreDesktopMode() {
    if (window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(window_, 0);
    }
}

WindowStyle SdlWindow::GetWindowStyle() {
    // SDL's desktop full-screen flag contains this bit as well, so either kind of full screen
    // counts.
    if (window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
        return WindowStyle::FullScreen;
    }
    return WindowStyle::Windowed;
}

void SdlWindow::SetWindowStyle(WindowStyle style) {
    if (window_ == nullptr) {
        return;
    }
    if (style == WindowStyle::FullScreen) {
        // Uses the mode last set by ApplyDisplayMode, so that call belongs before this one.
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN);
        return;
    }
    // Full screen has to end first: SDL ignores border and resize changes on a full-screen window.
    SDL_SetWindowFullscreen(window_, 0);
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowResizable(window_, SDL_TRUE);
}

void SdlWindow::PlaceWindow(const Rect& outer, bool topmost) {
    if (window_ == nullptr) {
        return;
    }
    // Done before the full-screen check, so the topmost setting is applied in either style.
    SDL_SetWindowAlwaysOnTop(window_, topmost ? SDL_TRUE : SDL_FALSE);
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0) {
        // A full-screen window covers its display whatever it is told.
        return;
    }
    const Borders b = FrameBorders();
    SDL_SetWindowPosition(window_, outer.x + b.left, outer.y + b.top);
    const int width = outer.width - b.left - b.right;
    const int height = outer.height - b.top - b.bottom;
    // An outer size no larger than the borders leaves no client area; the window then moves but
    // keeps its size.
    if (width > 0 && height > 0) {
        SDL_SetWindowSize(window_, width, height);
    }
}

void SdlWindow::ShowCursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void SdlWindow::Minimize() {
    if (window_ != nullptr) {
        SDL_MinimizeWindow(window_);
    }
}

// The mark is set only if the window has the focus now. Otherwise the box takes none from it, and
// a leftover mark would make a later real switch look like one within the program.
void SdlWindow::NoteOwnBox() {
    if (window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0) {
        box_took_focus_ = true;
    }
}

WindowSystem::Answer SdlWindow::AskYesNo(std::u16string_view caption, std::u16string_view text) {
    const std::string title = Utf16ToUtf8(caption);
    const std::string message = Utf16ToUtf8(text);
    // No is the default for both Return and Escape.
    const SDL_MessageBoxButtonData buttons[] = {
        {0, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0,
         "No"},
    };
    SDL_MessageBoxData data{};
    // SDL's boxes know an information, a warning and an error icon but no question icon: a
    // question carries none rather than one that says something else.
    data.flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.window = window_;
    data.title = title.c_str();
    data.message = message.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    // Must precede the box, because the call below blocks until the box is gone.
    NoteOwnBox();
    int answer = -1;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
        // No box appeared, so no focus loss is due from it and the mark is withdrawn.
        box_took_focus_ = false;
        return Answer::Unavailable;
    }
    // A box closed without a button (by the window manager) counts as No.
    return answer == 1 ? Answer::Yes : Answer::No;
}

void SdlWindow::ShowMessage(std::u16string_view caption, std::u16string_view text) {
    const std::string title = Utf16ToUtf8(caption);
    const std::string message = Utf16ToUtf8(text);
    NoteOwnBox();
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(),
                                 window_) != 0) {
        box_took_focus_ = false;
    }
}

void SdlWindow::SetKeepAwake(bool awake) {
    if (awake) {
        SDL_DisableScreenSaver();
    } else {
        SDL_EnableScreenSaver();
    }
}

void SdlWindow::PokeDisplay() {
    // Re-asserting the request resets the display's idle timer as well.
    SDL_DisableScreenSaver();
}

// The lock object holds one lock at a time: acquiring another name first gives up the current one,
// even if the new attempt then fails.
bool SdlWindow::AcquireInstanceLock(std::string_view name) {
    return instance_lock_.Acquire(name);
}

void SdlWindow::ReleaseInstanceLock() {
    instance_lock_.Release();
}

// The display and window stay at their defaults when there is no window or it is not an X11 one,
// so callers must check them. The handles belong to SDL, and the window handle is void after
// DestroyWindow.
NativeHandles SdlWindow::GetNativeHandles() {
    NativeHandles handles;
    handles.platform = EglPlatform::X11;
    if (window_ == nullptr) {
        return handles;
    }
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of the structure, so it must be filled in before
    // the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return handles;
    }
    handles.display = info.info.x11.display;
    handles.window = static_cast<uintptr_t>(info.info.x11.window);
    return handles;
}

}  // namespace platform::sdl
