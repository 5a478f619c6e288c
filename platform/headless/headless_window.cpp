/*
 * Simulates a window, its message boxes and its display modes as plain state, with a queue of
 * events that PollEvent hands out in order. Calls that move or size the client area, wake the loop
 * or show a box append to the same queue as scripted events, so the reader sees them all in call
 * order. Focus is the exception to immediate state changes: it follows the events as they are
 * polled, not as they are queued. Instance locks live in a set shared by the whole process, under
 * a mutex of its own.
 */
#include "platform/headless/headless_window.h"

#include <set>

namespace platform::headless {

namespace {

// Instance locks held by headless windows of this process, so a second window of the same
// name is refused as a second copy of the program would be.
std::mutex g_lock_mutex;
// Callers hold g_lock_mutex for as long as they use the returned set. The set is built on first
// use, so it does not depend on the order in which globals are initialised.
std::set<std::string>& HeldLocks() {
    static std::set<std::string> held;
    return held;
}

Event HostEvent(EventType type, int32_t x = 0, int32_t y = 0) {
    Event event;
    event.type = type;
    event.x = x;
    event.y = y;
    return event;
}

// Moves and sizes the client area as the host would, reporting a move and then a resize
// for each part that changed.
template <typename Queue>
void ChangeClient(Rect& client, const Rect& to, Queue queue) {
    // Both comparisons come before the assignment, since client is overwritten by it. A call that
    // changes nothing queues nothing, and one that changes only the width from 640 to 800 queues a
    // single Resized carrying the full new size.
    const bool moved = client.x != to.x || client.y != to.y;
    const bool resized = client.width != to.width || client.height != to.height;
    client = to;
    if (moved) {
        queue(HostEvent(EventType::Moved, to.x, to.y));
    }
    if (resized) {
        queue(HostEvent(EventType::Resized, to.width, to.height));
    }
}

}  // namespace

HeadlessWindow::HeadlessWindow() = default;

// Gives the name back to the process-wide set; otherwise no later window in this process could
// take it.
HeadlessWindow::~HeadlessWindow() {
    ReleaseInstanceLock();
}

Size HeadlessWindow::DesktopSize() {
    std::lock_guard lock(mutex_);
    return desktop_;
}

bool HeadlessWindow::CreateWindow(std::u16string_view title, int32_t width, int32_t height) {
    std::lock_guard lock(mutex_);
    if (create_fails_ || width <= 0 || height <= 0) {
        return false;
    }
    // Creation puts the client area at 0, 0 directly, without a Moved or Resized event. Focus,
    // cursor, counters and queued events keep whatever they held before.
    state_.created = true;
    state_.visible = false;
    state_.style = WindowStyle::Windowed;
    state_.title = std::u16string(title);
    state_.client = Rect{0, 0, width, height};
    return true;
}

void HeadlessWindow::DestroyWindow() {
    std::lock_guard lock(mutex_);
    state_.created = false;
    state_.visible = false;
    // Unread events go with the window, including focus changes, so the focus stays as the last
    // polled event left it. Title, client area and instance lock also remain.
    events_.clear();
}

bool HeadlessWindow::PollEvent(Event& event) {
    // The listener is copied under the lock and called after it is released. It may therefore call
    // back into this window, which would otherwise lock the non-recursive mutex_ a second time.
    std::function<void(bool)> listener;
    {
        std::lock_guard lock(mutex_);
        if (events_.empty()) {
            return false;
        }
        event = events_.front();
        events_.pop_front();
        if (event.type != EventType::FocusLost && event.type != EventType::FocusGained) {
            return true;
        }
        // The host's focus has moved by the time its event is read.
        state_.focused = event.type == EventType::FocusGained;
        listener = focus_listener_;
    }
    if (listener) {
        listener(event.type == EventType::FocusGained);
    }
    return true;
}

Rect HeadlessWindow::ClientRect() {
    std::lock_guard lock(mutex_);
    return state_.client;
}

Rect HeadlessWindow::WindowRect() {
    // No frame: the outer rectangle is the client area.
    return ClientRect();
}

Point HeadlessWindow::CursorPosition() {
    std::lock_guard lock(mutex_);
    return state_.cursor;
}

void HeadlessWindow::SetCursorPosition(int32_t x, int32_t y) {
    std::lock_guard lock(mutex_);
    state_.cursor = Point{x, y};
}

void HeadlessWindow::SetPosition(int32_t x, int32_t y) {
    std::lock_guard lock(mutex_);
    // Width and height are passed through unchanged, so this can report a move but not a resize.
    ChangeClient(state_.client, Rect{x, y, state_.client.width, state_.client.height},
                 [this](const Event& event) { QueueLocked(event); });
}

void HeadlessWindow::SetClientSize(int32_t width, int32_t height) {
    std::lock_guard lock(mutex_);
    ChangeClient(state_.client, Rect{state_.client.x, state_.client.y, width, height},
                 [this](const Event& event) { QueueLocked(event); });
}

void HeadlessWindow::Show(bool visible) {
    std::lock_guard lock(mutex_);
    state_.visible = visible;
    if (visible) {
        ++state_.show_count;
    }
}

void HeadlessWindow::PostWake() {
    std::lock_guard lock(mutex_);
    QueueLocked(HostEvent(EventType::Wake));
}

bool HeadlessWindow::Accepts(int32_t width, int32_t height) const {
    // Until a list is set, only the current desktop size passes, and it follows later changes of
    // that size. Once a list is set it alone counts: an empty one refuses every mode, the
    // desktop's included.
    if (!modes_set_) {
        return width == desktop_.width && height == desktop_.height;
    }
    for (const Size& mode : modes_) {
        if (mode.width == width && mode.height == height) {
            return true;
        }
    }
    return false;
}

bool HeadlessWindow::TestDisplayMode(int32_t width, int32_t height) {
    std::lock_guard lock(mutex_);
    return Accepts(width, height);
}

bool HeadlessWindow::ApplyDisplayMode(int32_t width, int32_t height) {
    std::lock_guard lock(mutex_);
    // A refused mode leaves the one in force untouched.
    if (!Accepts(width, height)) {
        return false;
    }
    state_.display_mode = Size{width, height};
    return true;
}

void HeadlessWindow::RestoreDesktopMode() {
    std::lock_guard lock(mutex_);
    state_.display_mode = Size{};
}

WindowStyle HeadlessWindow::GetWindowStyle() {
    std::lock_guard lock(mutex_);
    return state_.style;
}

void HeadlessWindow::SetWindowStyle(WindowStyle style) {
    std::lock_guard lock(mutex_);
    state_.style = style;
}

void HeadlessWindow::PlaceWindow(const Rect& outer, bool topmost) {
    std::lock_guard lock(mutex_);
    state_.topmost = topmost;
    // No frame: the outer rectangle is the client area.
    ChangeClient(state_.client, outer, [this](const Event& event) { QueueLocked(event); });
}

void HeadlessWindow::ShowCursor(bool visible) {
    std::lock_guard lock(mutex_);
    state_.cursor_visible = visible;
}

void HeadlessWindow::Minimize() {
    std::lock_guard lock(mutex_);
    // Only the call is counted: visibility and focus stay as they are and no event is queued.
    ++state_.minimize_count;
}

// A modal box takes the focus from the window while it is up and gives it back when it
// closes; the host reports both once the box is gone.
void HeadlessWindow::QueueBoxFocusLocked() {
    // A window that is missing or already without focus has none to lose, so the box leaves no
    // events. The test uses the polled focus, so two boxes shown before the next poll queue two
    // loss and gain pairs.
    if (!state_.created || !state_.focused) {
        return;
    }
    Event lost = HostEvent(EventType::FocusLost);
    // Marks the loss as caused by the program's own box, which tells it apart from a plain
    // FocusLost event.
    lost.within_program = true;
    QueueLocked(lost);
    QueueLocked(HostEvent(EventType::FocusGained));
}

WindowSystem::Answer HeadlessWindow::AskYesNo(std::u16string_view, std::u16string_view text) {
    std::lock_guard lock(mutex_);
    ++state_.questions_asked;
    state_.last_question = std::u16string(text);
    // With Unavailable no box appears, so the focus does not move, yet the question is still
    // counted and its text kept.
    if (answer_ != Answer::Unavailable) {
        QueueBoxFocusLocked();
    }
    return answer_;
}

void HeadlessWindow::ShowMessage(std::u16string_view caption, std::u16string_view text) {
    std::lock_guard lock(mutex_);
    state_.messages.emplace_back(std::u16string(caption), std::u16string(text));
    QueueBoxFocusLocked();
}

void HeadlessWindow::SetKeepAwake(bool awake) {
    std::lock_guard lock(mutex_);
    state_.keep_awake = awake;
}

void HeadlessWindow::PokeDisplay() {
    std::lock_guard lock(mutex_);
    ++state_.poke_count;
}

bool HeadlessWindow::AcquireInstanceLock(std::string_view name) {
    std::lock_guard lock(mutex_);
    // A window holds one name at a time. Asking again for the same name succeeds without touching
    // the shared set, and asking for another fails until the first is released.
    if (!state_.held_lock.empty()) {
        return state_.held_lock == name;
    }
    // The order is mutex_ first and g_lock_mutex second, here and in ReleaseInstanceLock;
    // reversing it in one place could deadlock two threads.
    std::lock_guard held(g_lock_mutex);
    // The insertion is both test and claim: second is false when another window of the process
    // already has the name.
    if (!HeldLocks().insert(std::string(name)).second) {
        return false;
    }
    state_.held_lock = std::string(name);
    return true;
}

void HeadlessWindow::ReleaseInstanceLock() {
    std::lock_guard lock(mutex_);
    // Makes a repeated release harmless, such as an explicit one followed by the destructor's.
    if (state_.held_lock.empty()) {
        return;
    }
    std::lock_guard held(g_lock_mutex);
    HeldLocks().erase(state_.held_lock);
    state_.held_lock.clear();
}

NativeHandles HeadlessWindow::GetNativeHandles() {
    return NativeHandles{EglPlatform::Surfaceless, nullptr, 0};
}

void HeadlessWindow::SetDesktopSize(Size size) {
    std::lock_guard lock(mutex_);
    desktop_ = size;
}

void HeadlessWindow::SetDisplayModes(std::vector<Size> modes) {
    std::lock_guard lock(mutex_);
    modes_ = std::move(modes);
    modes_set_ = true;
}

void HeadlessWindow::QueueEvent(const Event& event) {
    std::lock_guard lock(mutex_);
    QueueLocked(event);
}

size_t HeadlessWindow::pending_events() {
    std::lock_guard lock(mutex_);
    return events_.size();
}

void HeadlessWindow::SetYesNoAnswer(bool yes) {
    SetAnswer(yes ? Answer::Yes : Answer::No);
}

void HeadlessWindow::SetAnswer(Answer answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void HeadlessWindow::SetFocusListener(std::function<void(bool)> listener) {
    std::lock_guard lock(mutex_);
    focus_listener_ = std::move(listener);
}

HeadlessWindow::State HeadlessWindow::state() {
    std::lock_guard lock(mutex_);
    return state_;
}

// The caller already holds mutex_; locking it again here would hang or worse, as it is not
// recursive.
void HeadlessWindow::QueueLocked(const Event& event) {
    events_.push_back(event);
}

}  // namespace platform::headless
