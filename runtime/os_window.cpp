/*
 * Turns host window-system events into a queue of small fixed-size window events, and picks a
 * full-screen resolution for a client size. PumpMessage takes one host event and HandleHostEvent
 * translates it, either queueing window events or calling the application, the input devices or
 * the switch hook directly. The main loop then drains the queue with PopEvent. The client
 * rectangle is cached from the host's own reports, so size and position requests reach the cache
 * only after later pumping. Initialize must succeed before the window calls do anything; until
 * then they return false, empty handles or nothing.
 */
#include "runtime/os_window.h"

#include <cmath>

#include "runtime/application.h"
#include "runtime/input_devices.h"

// Packs each flag as 0 or 1 into a byte of its own. Ctrl and Shift together give param[1] =
// 0x00010100; a held Tab gives param[2] = 0x00000101. The layout must stay in step with
// KeyEventFlagSet.
WindowEvent MakeKeyEvent(int32_t type, int32_t key, const platform::KeyFlags& flags, bool repeat) {
    WindowEvent event;
    event.type = type;
    event.param[0] = key;
    const uint32_t modifiers = (flags.alt ? 1u : 0u) | (flags.ctrl ? 1u : 0u) << 8 |
                               (flags.shift ? 1u : 0u) << 16 | (flags.windows ? 1u : 0u) << 24;
    event.param[1] = static_cast<int32_t>(modifiers);
    event.param[2] = static_cast<int32_t>((flags.tab ? 1u : 0u) | (repeat ? 1u : 0u) << 8);
    return event;
}

// Finds the byte from the enumerator's value: Shift (2) is byte 2 of param[1], Repeat (5) is 5 - 4
// = byte 1 of param[2]. Reordering KeyEventFlag would therefore read the wrong bytes.
bool KeyEventFlagSet(const WindowEvent& event, KeyEventFlag flag) {
    const int word = flag < kKeyFlagTab ? 1 : 2;
    const int byte = flag < kKeyFlagTab ? flag : flag - kKeyFlagTab;
    return ((static_cast<uint32_t>(event.param[word]) >> (8 * byte)) & 0xFFu) != 0;
}

namespace {

// The keys key events report; every other key reads as 0.
constexpr uint8_t kEventKeys[] = {
    0x0E, 0x0F, 0x1C, 0xC5, 0x01, 0x39, 0xC9, 0xD1, 0xCF, 0xC7,  // Backspace .. Home
    0xCB, 0xC8, 0xCD, 0xD0, 0xD2, 0xD3,                          // arrows, Insert, Delete
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,  // 0 .. 9
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A .. M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N .. Z
    0xDB, 0xDC, 0xDD,                                            // Windows keys, Applications
    0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49,  // keypad 0 .. 9
    0x37, 0x4E, 0x4A, 0xB5,                                      // keypad * + - /
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,  // F1 .. F12
    0x27, 0x0D, 0x33, 0x0C, 0x34, 0x35, 0x1A, 0x2B, 0x1B,                    // ; = , - . / [ \ ]
    0x2A, 0x36, 0x1D, 0x9D, 0x38, 0xB8,  // Shift, Ctrl, Alt: left, right
};

constexpr uint32_t kKeypadEnter = 0x9C;
constexpr uint32_t kEnter = 0x1C;

// Lookup table built at compile time, so testing a key is one array read instead of a search
// through kEventKeys.
struct EventKeyFilter {
    bool known[256] = {};
    constexpr EventKeyFilter() {
        for (uint8_t key : kEventKeys) {
            known[key] = true;
        }
    }
};
constexpr EventKeyFilter kEventKeyFilter;

// One hook shared by all windows; null means none is installed.
PlatformWindow::SwitchHook g_switch_hook = nullptr;
// Goes up with each Initialize that has a window system, even one that fails later. Two copies of
// the program both start at 0 and so compete for the same name, while a second window in one
// process gets a new one.
int g_window_counter = 0;

// Class names double as instance-lock names, so they keep to portable characters.
std::string ClassNameFor(const std::u16string& title, int counter) {
    // Each UTF-16 unit outside the portable set becomes one underscore: "My Game!" with counter 0
    // gives "My_Game_0". Different titles can end up with the same name.
    std::string name;
    for (char16_t c : title) {
        const bool portable = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                              (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        name += portable ? static_cast<char>(c) : '_';
    }
    return name + std::to_string(counter);
}

// One term of a display mode's score: the truncated distance, capped where no mode can win
// any more, so an absurd client size cannot overflow the conversion.
int32_t ScoreTerm(float difference) {
    // A single capped term already equals the starting best score in ProbeDisplayModes, which a
    // mode must beat. Three capped terms add up to 196608, well inside int32_t.
    constexpr float kCap = 65536.0f;
    const float distance = std::fabs(difference);
    return distance < kCap ? static_cast<int32_t>(distance) : static_cast<int32_t>(kCap);
}

WindowEvent MakeEvent(int32_t type, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    WindowEvent event;
    event.type = type;
    event.param[0] = a;
    event.param[1] = b;
    event.param[2] = c;
    return event;
}

}  // namespace

uint32_t VirtualKeyToScanCode(uint32_t key_code) {
    // This key is not in kEventKeys, so it has to be mapped before the filter, which would turn it
    // into 0.
    if (key_code == kKeypadEnter) {
        return kEnter;
    }
    // The range test must come first, as it guards the index into the 256-entry table.
    if (key_code >= 256 || !kEventKeyFilter.known[key_code]) {
        return 0;
    }
    return key_code;
}

void OSWindow::PushEvent(const WindowEvent& event) {
    events_.push_back(event);
    // The cache changes when the event is queued, not when it is popped, so x() or width() can be
    // ahead of the events the main loop has read. A resize to 0 by 0 is cached as well.
    if (event.type == kWindowEventMoved) {
        x_ = event.param[0];
        y_ = event.param[1];
    } else if (event.type == kWindowEventResized) {
        width_ = event.param[0];
        height_ = event.param[1];
    }
}

bool OSWindow::PopEvent(WindowEvent& event) {
    if (events_.empty()) {
        return false;
    }
    event = events_.front();
    events_.pop_front();
    return true;
}

// Overwrites the cache without queueing a moved or resized event.
void OSWindow::SetCachedRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
}

void PlatformWindow::InstallSwitchHook(SwitchHook hook) {
    g_switch_hook = hook;
}

void PlatformWindow::RemoveSwitchHook() {
    g_switch_hook = nullptr;
}

PlatformWindow::PlatformWindow(platform::WindowSystem* system) : system_(system) {}

// The window system is used here if a window still exists, so it must outlive this object.
PlatformWindow::~PlatformWindow() {
    Destroy();
}

bool PlatformWindow::Initialize(const std::u16string& title, int32_t width, int32_t height,
                                bool windowed) {
    // Drops an earlier window first, so its instance lock is released before a new one is
    // requested.
    Destroy();
    if (system_ == nullptr) {
        return false;
    }
    // Each failing exit below has to undo what was done up to that point: keep-awake alone when
    // the lock is refused, the lock as well when the window cannot be created.
    system_->SetKeepAwake(true);
    class_name_ = ClassNameFor(title, g_window_counter++);
    // A second copy of the program finds the first one holding the name and ends.
    if (!system_->AcquireInstanceLock(class_name_)) {
        system_->SetKeepAwake(false);
        return false;
    }
    if (windowed) {
        system_->RestoreDesktopMode();
        system_->ShowCursor(true);
    }
    if (!system_->CreateWindow(title, width, height)) {
        system_->ReleaseInstanceLock();
        system_->SetKeepAwake(false);
        return false;
    }
    created_ = true;
    mouse_inside_ = false;
    // Caches what the host reports rather than the requested size, since SetPosition and SetSize
    // compare against this rectangle.
    const platform::Rect client = system_->ClientRect();
    SetCachedRect(client.x, client.y, client.width, client.height);
    return true;
}

void PlatformWindow::Destroy() {
    // Makes a repeated call harmless, including the one from the destructor. As created_ is set
    // only after system_ was checked, the calls below need no null test.
    if (!created_) {
        return;
    }
    system_->DestroyWindow();
    system_->ReleaseInstanceLock();
    system_->SetKeepAwake(false);
    created_ = false;
}

platform::NativeHandles PlatformWindow::GetNativeHandles() {
    if (!created_) {
        return {};
    }
    return system_->GetNativeHandles();
}

// True means a host event was taken, even if it queued nothing, as with a device change. A caller
// can loop until false to empty the host's queue.
bool PlatformWindow::PumpMessage() {
    if (!created_) {
        return false;
    }
    platform::Event event;
    if (!system_->PollEvent(event)) {
        return false;
    }
    HandleHostEvent(event);
    return true;
}

void PlatformWindow::HandleHostEvent(const platform::Event& event) {
    using platform::EventType;
    switch (event.type) {
        case EventType::CloseRequest:
            // The window never closes by itself; the main loop asks and decides.
            PushEvent(MakeEvent(kWindowEventClose));
            break;
        case EventType::Moved:
            PushEvent(MakeEvent(kWindowEventMoved, event.x, event.y));
            break;
        case EventType::Resized:
            PushEvent(MakeEvent(kWindowEventResized, event.x, event.y));
            // A minimised window reports a zero size; the picture keeps its last one.
            if (event.x != 0 && event.y != 0) {
                CApplication::OnResize(static_cast<float>(event.x), static_cast<float>(event.y));
            }
            break;
        case EventType::FocusLost:
            // Queued before the hook runs, so the hook already finds the event in the queue.
            PushEvent(MakeEvent(kWindowEventFocusLost));
            // Losing the focus to another program is where the user's switch away ends for this
            // window; one of the program's own boxes taking it is no switch.
            if (g_switch_hook != nullptr && !event.within_program) {
                g_switch_hook();
            }
            break;
        case EventType::FocusGained:
            PushEvent(MakeEvent(kWindowEventFocusGained));
            break;
        case EventType::KeyDown:
        case EventType::KeyUp: {
            const int32_t type =
                event.type == EventType::KeyDown ? kWindowEventKeyDown : kWindowEventKeyUp;
            const auto key = static_cast<int32_t>(VirtualKeyToScanCode(event.key));
            PushEvent(MakeKeyEvent(type, key, event.flags, event.repeat));
            break;
        }
        case EventType::Wheel:
            // Integer division truncates toward zero: 240 gives 2, -120 gives -1 and 60 gives 0,
            // which is still queued.
            PushEvent(MakeEvent(kWindowEventWheel, event.wheel / 120));
            break;
        case EventType::ButtonDown:
        case EventType::ButtonUp:
            // The casts keep the low 16 bits as a signed number, so a coordinate of 65535 arrives
            // as -1.
            PushEvent(MakeEvent(
                event.type == EventType::ButtonDown ? kWindowEventButtonDown : kWindowEventButtonUp,
                event.button, static_cast<int16_t>(event.x), static_cast<int16_t>(event.y)));
            break;
        case EventType::MouseMove:
            // Initialize clears this flag, so the first move in a new window queues an entered
            // event ahead of its own move event.
            if (!mouse_inside_) {
                PushEvent(MakeEvent(kWindowEventMouseEntered));
                mouse_inside_ = true;
            }
            PushEvent(MakeEvent(kWindowEventMouseMove, static_cast<int16_t>(event.x),
                                static_cast<int16_t>(event.y)));
            break;
        case EventType::DeviceAdded:
            InputDevices::Rescan();
            break;
        case EventType::DeviceRemoved:
            // Some other device went when the open joystick still answers.
            if (!InputDevices::JoystickStillReadable()) {
                InputDevices::ReleasePad();
            }
            break;
        case EventType::Wake:
            PushEvent(MakeEvent(kWindowEventWake));
            break;
    }
}

void PlatformWindow::SetCursorPos(int32_t x, int32_t y) {
    if (created_) {
        system_->SetCursorPosition(x, y);
    }
}

bool PlatformWindow::SetPosition(int32_t x, int32_t y) {
    if (!created_) {
        return false;
    }
    // Asks the host only when the position differs from the cached one. The cache is left alone
    // here and follows once the host's Moved event is pumped; true therefore doesn't mean the
    // window has already moved.
    if (x != this->x() || y != this->y()) {
        system_->SetPosition(x, y);
    }
    return true;
}

bool PlatformWindow::SetSize(int32_t width, int32_t height) {
    if (!created_) {
        return false;
    }
    // Works like SetPosition: the cached size changes with the Resized event, not here.
    if (width != this->width() || height != this->height()) {
        system_->SetClientSize(width, height);
    }
    return true;
}

void PlatformWindow::Show(bool visible) {
    if (created_) {
        system_->Show(visible);
    }
}

void PlatformWindow::PostWake() {
    if (created_) {
        system_->PostWake();
    }
}

// Writable because ProbeDisplayModes stores its results in the records. Index 0 doubles as the
// "none" answer, so real modes start at 1, and their order decides ties.
DisplayMode DisplayModeTable[kDisplayModeCount] = {
    {},          {1920, 1080}, {1600, 900},  {1366, 768},  {1280, 720}, {1024, 576}, {960, 540},
    {640, 360},  {480, 272},   {1680, 1050}, {1600, 1024}, {1440, 900}, {1280, 800}, {1280, 768},
    {1136, 640}, {960, 544},   {1024, 768},  {800, 600},   {640, 480},  {640, 400},
};

int ProbeDisplayModes(platform::WindowSystem& system, int32_t client_width, int32_t client_height,
                      int* usable_count) {
    int usable = 0;
    int best = 0;
    int32_t best_score = 65536;
    // A zero height would divide by zero; with 0 instead, the aspect term becomes the mode's own
    // aspect times 1000.
    const float client_aspect =
        client_height != 0 ? static_cast<float>(client_width) / static_cast<float>(client_height)
                           : 0.0f;
    for (int i = 1; i < kDisplayModeCount; ++i) {
        DisplayMode& mode = DisplayModeTable[i];
        mode.usable = system.TestDisplayMode(static_cast<int32_t>(mode.width),
                                             static_cast<int32_t>(mode.height))
                          ? 1
                          : 0;
        // Unusable modes keep score 0, lower than a real mismatch would give, so check usable
        // before comparing scores.
        mode.score = 0;
        if (!mode.usable) {
            continue;
        }
        ++usable;
        const float aspect = mode.width / mode.height;
        // The factor 1000 brings the difference in shape to a scale comparable with pixels. For a
        // 1300 by 740 client, 1280x720 scores 21 + 20 + 20 = 61 and 1366x768 scores 21 + 66 + 28 =
        // 115, so the former is preferred.
        mode.score = ScoreTerm(1000.0f * aspect - 1000.0f * client_aspect) +
                     ScoreTerm(mode.width - static_cast<float>(client_width)) +
                     ScoreTerm(mode.height - static_cast<float>(client_height));
        if (mode.score < best_score) {
            best_score = mode.score;
            best = i;
        }
    }
    if (usable_count != nullptr) {
        *usable_count = usable;
    }
    return best;
}
