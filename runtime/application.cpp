/*
 * Runs the game: Run opens the window and the EGL context, loops until the player leaves, then
 * shuts down with the context going before the window. A turn of the loop samples TheFrameClock,
 * calls Step, drains the window events, and then either handles one host message or runs a frame.
 * The clock counts turns per second, and that rate feeds both the pause at the end of a frame and
 * TheFrameSkip's choice to leave out drawing. The platform services have to be in place before
 * CApplication is constructed, since the constructor picks up the clock and the window system.
 */
#include "runtime/application.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/services.h"
#include "platform/window_system.h"
#include "runtime/achievements.h"
#include "runtime/input_devices.h"

FrameClock TheFrameClock;
FrameSkipState TheFrameSkip;
bool WindowHasFocus = true;

namespace {

CApplication* g_application = nullptr;

constexpr float kClientAspect = 1.7647059f;  // 480:272
constexpr int32_t kFrameWidth = 16;
constexpr int32_t kFrameHeight = 39;
// Height of the caption the saved window rectangle is measured against.
constexpr int32_t kCaptionOffset = 23;
constexpr int32_t kSleepStepMs = 2;
constexpr uint32_t kTimerResolutionMs = 5;
constexpr int32_t kEnterKey = 0x1C;
constexpr char16_t kLeaveQuestion[] = u"Are you sure to leave the game?";

}  // namespace

WindowSettings MakeGameWindowSettings(int32_t desktop_width) {
    WindowSettings settings;
    settings.title = u"Morvessa";
    // Half the desktop width at 480:272, with fractions cut. A 1366 wide desktop gives 683, then
    // 683 / 1.7647059 = 387.03 becomes 387, and the frame makes the window 699 x 426.
    const float half = static_cast<float>(desktop_width) * 0.5f;
    settings.client_width = static_cast<int32_t>(half);
    settings.client_height = static_cast<int32_t>(half / kClientAspect);
    settings.window_width = settings.client_width + kFrameWidth;
    settings.window_height = settings.client_height + kFrameHeight;
    settings.gles_major_version = 2;
    settings.gles_minor_version = 0;
    return settings;
}

// ---- Frame clock ----

void FrameClock::Init(platform::Clock* clock) {
    clock_ = clock;
    timer_resolution_granted_ = false;
    frequency_read_ = false;
    // Stays 1 when no usable frequency is read, so the divisions that depend on it never meet
    // zero.
    frequency_ = 1;
    if (clock_ == nullptr) {
        return;
    }
    timer_resolution_granted_ = clock_->RequestTimerResolution(kTimerResolutionMs);
    int64_t frequency = 0;
    if (clock_->Frequency(frequency) && frequency > 0) {
        frequency_ = frequency;
        frequency_read_ = true;
    }
}

void FrameClock::Reset() {
    ticks_per_ms_ = static_cast<double>(frequency_) / 1000.0;
    counter_at_reset_ = clock_ != nullptr ? clock_->Counter() : 0;
    last_sample_ms_ = 0.0;
    turn_count_ = 0;
    turns_per_second_ = 0;
    // Wait can raise the margin but not lower it; this brings it back to its smallest value.
    margin_ms_ = 3;
    running_ = true;
}

double FrameClock::MillisecondsSinceReset() {
    const int64_t now = clock_ != nullptr ? clock_->Counter() : counter_at_reset_;
    return static_cast<double>(now - counter_at_reset_) / ticks_per_ms_;
}

double FrameClock::Tick() {
    const int64_t now = clock_ != nullptr ? clock_->Counter() : counter_at_reset_;
    const double elapsed = static_cast<double>(now - counter_at_reset_) / ticks_per_ms_;
    ++turn_count_;
    turn_top_ms_ = elapsed;
    // The rate is the number of turns counted over a window of at least one second, and stays 0
    // until the first one ends. Turns that handled a host message count as well as frames.
    if (elapsed - last_sample_ms_ >= 1000.0) {
        turns_per_second_ = turn_count_;
        last_sample_ms_ = elapsed;
        turn_count_ = 0;
        if (++keep_awake_counter_ >= kKeepAwakeSamples) {
            keep_awake_counter_ = 0;
            if (platform::WindowSystem* window = platform::Current().window) {
                window->PokeDisplay();
            }
        }
    }
    return static_cast<double>(now - counter_at_reset_) / static_cast<double>(frequency_);
}

bool FrameClock::Wait() {
    // Measured from the start of this turn, which Tick recorded, so time spent in Step, Update and
    // Render is part of the frame length.
    const double since = MillisecondsSinceReset() - turn_top_ms_;
    if (since >= kFrameLengthMs) {
        return false;
    }
    // The rate is taken as s32 and the difference kept wide, so no rate can overflow it.
    const int64_t rate = static_cast<int32_t>(turns_per_second_);
    // A slow loop gets a wider margin: rate 30 gives 3, rate 20 gives 13, and rate 10 gives 23,
    // held to 15.
    const int64_t wanted = std::clamp<int64_t>(33 - rate, 3, 15);
    margin_ms_ = std::max(margin_ms_, wanted);
    // Sleeps while more than the margin is left; nearer the end it returns at once and the
    // caller's loop spins, since a sleep can overrun the frame.
    if (kFrameLengthMs - since > static_cast<double>(margin_ms_) && clock_ != nullptr) {
        clock_->SleepMs(kSleepStepMs);
    }
    return true;
}

// ---- Frame skipping ----

bool FrameSkipState::ShouldDraw(int64_t turns_per_second) {
    bool draw = true;
    // A spell once started runs for kSpellFrames calls even if the rate recovers, so the pattern
    // doesn't change from frame to frame. Below 20 one frame in three is drawn, from 20 to 24 one
    // in two. The rate is 0 during the first second, so the game starts in the slow pattern.
    if (turns_per_second < 20 || slow_countdown > 0) {
        if (slow_countdown == 0) {
            slow_countdown = kSpellFrames;
        }
        draw = draw_counter % 3 == 0;
    } else if (turns_per_second < 25 || medium_countdown > 0) {
        if (medium_countdown == 0) {
            medium_countdown = kSpellFrames;
        }
        draw = draw_counter % 2 == 1;
    }
    ++draw_counter;
    if (slow_countdown > 0) {
        --slow_countdown;
    }
    if (medium_countdown > 0) {
        --medium_countdown;
    }
    return draw;
}

// ---- Application ----

CApplication::CApplication(const WindowSettings& settings)
    : title_(settings.title),
      client_width_(settings.client_width),
      client_height_(settings.client_height),
      window_width_(settings.window_width),
      window_height_(settings.window_height),
      saved_right_(settings.window_width),
      saved_bottom_(settings.window_height),
      egl_(settings.gles_major_version, settings.gles_minor_version) {
    TheFrameClock.Init(platform::Current().clock);
    window_ = std::make_unique<PlatformWindow>(platform::Current().window);
    egl_.red_size = 8;
    egl_.green_size = 8;
    egl_.blue_size = 8;
    egl_.alpha_size = 8;
    egl_.depth_size = 24;
    egl_.stencil_size = 0;
    // Buffer swaps don't wait for the display; the pace comes from FrameClock::Wait.
    egl_.swap_interval = 0;
}

CApplication::~CApplication() {
    // Also covers a Run that returned early or was never called. After a full Run these are second
    // calls, so both Destroy methods must accept that.
    egl_.Destroy();
    window_->Destroy();
    if (g_application == this) {
        g_application = nullptr;
    }
}

void CApplication::SetCurrent(CApplication* application) {
    g_application = application;
}

CApplication* CApplication::Current() {
    return g_application;
}

void CApplication::Present() {
    egl_.SwapBuffers();
}

void CApplication::OnResize(float width, float height) {
    if (g_application != nullptr) {
        g_application->ResizeScreen(width, height);
    }
}

int32_t CApplication::Run() {
    if (platform::WindowSystem* system = window_->system()) {
        ProbeDisplayModes(*system, client_width_, client_height_);
    }
    if (!window_->Initialize(title_, client_width_, client_height_, true)) {
        return -1;
    }
    window_->Show(true);
    if (!egl_.Initialize(*window_)) {
        return -1;
    }

    running_ = true;
    int32_t result = 0;
    if (!Initialize()) {
        // The loop is skipped, but the shutdown below still runs.
        running_ = false;
        result = -1;
    }
    SteamController()->Init();
    // Its result is not looked at: later polls simply find fewer devices.
    InputDevices::Initialize(platform::Current().input);

    if (platform::WindowSystem* system = window_->system()) {
        const platform::Rect client = system->ClientRect();
        ResizeScreen(static_cast<float>(client.width), static_cast<float>(client.height));
    }
    // Started after the loading above, so its time isn't part of the first step.
    TheFrameClock.Reset();
    double previous = 0.0;
    while (running_) {
        const double now = TheFrameClock.Tick();
        // Step runs on every turn with the seconds since the previous one, even on turns that run
        // no frame.
        Step(static_cast<float>(now - previous), now);
        WindowEvent event;
        // Once the close question was answered Yes the rest of the queue is left alone: a
        // further close request would only ask again with an answer nobody reads.
        while (running_ && window_->PopEvent(event)) {
            HandleWindowEvent(event);
        }
        // A turn handles one host message or runs one frame, never both.
        if (running_ && !window_->PumpMessage()) {
            RunFrame();
        }
        previous = now;
    }

    // Finalize comes first, while the GL context still exists for releasing resources.
    Finalize();
    SteamController()->Shutdown();
    InputDevices::Release();
    egl_.Destroy();
    window_->Destroy();
    return result;
}

void CApplication::HandleWindowEvent(const WindowEvent& event) {
    switch (event.type) {
        case kWindowEventClose:
            if (AskToLeave()) {
                running_ = false;
            }
            break;
        case kWindowEventFocusLost:
            WindowHasFocus = false;
            break;
        case kWindowEventFocusGained:
            WindowHasFocus = true;
            break;
        case kWindowEventKeyDown:
            // A held Alt+Enter repeats its key-down; only the first press switches.
            if (event.param[0] == kEnterKey && KeyEventFlagSet(event, kKeyFlagAlt) &&
                !KeyEventFlagSet(event, kKeyFlagRepeat)) {
                // Mode 0 becomes 1 and 1 becomes 0. A refused switch leaves window_mode_
                // unchanged, so the next press tries the same switch again.
                SetWindowMode((window_mode_ + 1) % 2);
            }
            break;
        default:
            break;
    }
}

// Only an explicit No keeps the game running: a question that cannot be shown at all must not
// leave the user with a window that never closes.
bool CApplication::AskToLeave() {
    platform::WindowSystem* system = window_->system();
    if (system == nullptr) {
        return true;
    }
    return system->AskYesNo(u"", kLeaveQuestion) != platform::WindowSystem::Answer::No;
}

void CApplication::RunFrame() {
    InputDevices::ClearPadPresent();
    InputDevices::PollPad();
    InputDevices::PollKeyboard();
    InputDevices::PollMouse();
    const int64_t turns_per_second = TheFrameClock.turns_per_second();
    Update();
    // ShouldDraw stands first so its counters advance on every frame; the observer is asked just
    // about frames that would be drawn.
    const bool draw = TheFrameSkip.ShouldDraw(turns_per_second) &&
                      (frame_observer_ == nullptr || frame_observer_->WantsDrawing(frame_index_));
    // Update has already run, so a skipped frame costs the picture but not game progress.
    if (draw) {
        Render();
        Present();
    }
    while (TheFrameClock.Wait()) {
    }
    if (frame_observer_ != nullptr) {
        frame_observer_->FrameEnded(frame_index_, draw);
    }
    ++frame_index_;
}

bool CApplication::SetWindowMode(int32_t mode) {
    platform::WindowSystem* system = window_->system();
    if (system == nullptr || !window_->created()) {
        return false;
    }
    if (mode == kWindowed) {
        if (system->GetWindowStyle() == platform::WindowStyle::Windowed) {
            return true;
        }
        system->RestoreDesktopMode();
        system->SetWindowStyle(platform::WindowStyle::Windowed);
        system->PlaceWindow(platform::Rect{saved_left_, saved_top_ + kCaptionOffset,
                                           saved_right_ - saved_left_, saved_bottom_ - saved_top_},
                            false);
        system->ShowCursor(true);
        window_mode_ = kWindowed;
    } else if (mode == kFullScreen) {
        // Zero means no mode was set, so the search starts at entry 1. It stops at the first mode
        // the display accepts in the test, even if applying it then fails.
        int chosen = 0;
        for (int i = 1; i < kDisplayModeCount; ++i) {
            const auto width = static_cast<int32_t>(DisplayModeTable[i].width);
            const auto height = static_cast<int32_t>(DisplayModeTable[i].height);
            if (system->TestDisplayMode(width, height)) {
                if (system->ApplyDisplayMode(width, height)) {
                    chosen = i;
                }
                break;
            }
        }
        // A display that takes none of the resolutions keeps the window as it is.
        if (chosen == 0) {
            return false;
        }
        const platform::Rect outer = system->WindowRect();
        saved_left_ = outer.x;
        // The saved top and bottom are both shifted up by the caption, which cancels out on
        // return. For y 100 and height 583 they become 77 and 660; going back gives 77 + 23 = 100
        // and 660 - 77 = 583.
        saved_top_ = outer.y - kCaptionOffset;
        saved_right_ = outer.x + outer.width;
        saved_bottom_ = outer.y + outer.height - kCaptionOffset;
        system->SetWindowStyle(platform::WindowStyle::FullScreen);
        system->PlaceWindow(
            platform::Rect{0, 0, static_cast<int32_t>(DisplayModeTable[chosen].width),
                           static_cast<int32_t>(DisplayModeTable[chosen].height)},
            true);
        system->ShowCursor(false);
        window_mode_ = kFullScreen;
    }
    window_->Show(true);
    return true;
}

// Minimizes the window when it is in full-screen mode; in windowed mode, or with no current
// application, it does nothing.
void SwitchEventHook() {
    CApplication* application = CApplication::Current();
    if (application == nullptr || application->window_mode() == CApplication::kWindowed) {
        return;
    }
    if (platform::WindowSystem* system = application->window().system()) {
        system->Minimize();
    }
}
