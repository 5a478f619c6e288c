#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/egl_display_context.h"
#include "runtime/os_window.h"

namespace platform {
class Clock;
}

// What the application is built with.
struct WindowSettings {
    std::u16string title;
    int32_t client_width = 1920;
    int32_t client_height = 1080;
    int32_t window_width = 1920;
    int32_t window_height = 1080;
    int32_t gles_major_version = 3;
    int32_t gles_minor_version = 0;
};

// The settings the program starts with on a desktop `desktop_width` pixels wide: a client
// area of half that width at the 480:272 ratio.
WindowSettings MakeGameWindowSettings(int32_t desktop_width);

// The 30-turns-per-second pacing of the main loop: rate measurement, frame wait, keep-awake.
class FrameClock {
public:
    static constexpr double kFrameLengthMs = 1000.0 / 30.0;
    static constexpr int32_t kKeepAwakeSamples = 29;

    // Asks for the 5 ms timer resolution and reads the counter frequency of `clock`.
    void Init(platform::Clock* clock);
    void Reset();
    // Top of each turn; seconds since the reset.
    double Tick();
    // End of each frame: true while the frame is not over yet (after sleeping a little when
    // enough time is left).
    bool Wait();

    int64_t turns_per_second() const { return turns_per_second_; }
    int64_t margin_ms() const { return margin_ms_; }
    int64_t frequency() const { return frequency_; }
    bool timer_resolution_granted() const { return timer_resolution_granted_; }
    bool frequency_read() const { return frequency_read_; }
    bool running() const { return running_; }

private:
    double MillisecondsSinceReset();

    platform::Clock* clock_ = nullptr;
    bool timer_resolution_granted_ = false;
    bool frequency_read_ = false;
    bool running_ = false;
    int64_t frequency_ = 1;
    double ticks_per_ms_ = 0.001;
    int64_t counter_at_reset_ = 0;
    int64_t turn_count_ = 0;
    int64_t turns_per_second_ = 0;
    double last_sample_ms_ = 0.0;
    double turn_top_ms_ = 0.0;
    int64_t margin_ms_ = 3;
    int32_t keep_awake_counter_ = 0;
};
extern FrameClock TheFrameClock;

// Which frames are drawn when the machine cannot keep up: below 20 turns per second one frame
// in three, below 25 one in two, each spell lasting at least 30 frames.
struct FrameSkipState {
    static constexpr int32_t kSpellFrames = 30;

    int32_t draw_counter = 0;
    int32_t slow_countdown = 0;
    int32_t medium_countdown = 0;

    // Decides the current frame and advances the state.
    bool ShouldDraw(int64_t turns_per_second);
};
extern FrameSkipState TheFrameSkip;

// False while the window does not have the keyboard focus; input then reads as released.
extern bool WindowHasFocus;

// Watches the frames of the loop; used by the headless runner to capture and script frames.
class FrameObserver {
public:
    virtual ~FrameObserver() = default;
    // Every frame, after its wait. `frame` counts frames from 0; `drawn` tells whether it
    // was rendered and presented.
    virtual void FrameEnded(int64_t frame, bool drawn) = 0;
    // Before a frame the frame skip would draw: false leaves it undrawn (a headless run that
    // only needs some pictures).
    virtual bool WantsDrawing(int64_t /*frame*/) { return true; }
};

class CApplication {
public:
    static constexpr int32_t kWindowed = 0;
    static constexpr int32_t kFullScreen = 1;

    explicit CApplication(const WindowSettings& settings);
    virtual ~CApplication();
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    virtual bool Initialize() { return true; }
    virtual void Finalize() {}
    virtual void Step(float /*seconds_since_last*/, double /*seconds_since_reset*/) {}
    virtual void Update() {}
    virtual void Render() {}
    virtual void Present();
    // Fits the picture to a new client size; the game's application passes it to the
    // graphics device.
    virtual void ResizeScreen(float /*width*/, float /*height*/) {}

    // 0 after a normal end; -1 when the window or the EGL context could not be made or
    // Initialize failed.
    int32_t Run();
    // 0 windowed, 1 full screen. False when full screen was asked for and the display accepts
    // none of the resolutions; the window then stays as it was.
    bool SetWindowMode(int32_t mode);
    // Called by the window with the new client size when it was resized to a non-zero size.
    static void OnResize(float width, float height);

    // The one application of the process, as the window and the switch hook reach it.
    static void SetCurrent(CApplication* application);
    static CApplication* Current();

    void SetFrameObserver(FrameObserver* observer) { frame_observer_ = observer; }

    int32_t window_mode() const { return window_mode_; }
    bool running() const { return running_; }
    PlatformWindow& window() { return *window_; }
    EglDisplayContext& egl() { return egl_; }
    const std::u16string& title() const { return title_; }
    int32_t client_width() const { return client_width_; }
    int32_t client_height() const { return client_height_; }
    int32_t window_width() const { return window_width_; }
    int32_t window_height() const { return window_height_; }

protected:
    void RunFrame();

private:
    void HandleWindowEvent(const WindowEvent& event);
    bool AskToLeave();

    std::u16string title_;
    int32_t client_width_;
    int32_t client_height_;
    int32_t window_width_;
    int32_t window_height_;
    bool running_ = false;
    int32_t window_mode_ = kWindowed;
    int32_t saved_left_ = 0;
    int32_t saved_top_ = 0;
    int32_t saved_right_;
    int32_t saved_bottom_;
    EglDisplayContext egl_;
    std::unique_ptr<PlatformWindow> window_;
    FrameObserver* frame_observer_ = nullptr;
    int64_t frame_index_ = 0;
};

// Minimises a full-screen window when the user switches to another program.
void SwitchEventHook();
