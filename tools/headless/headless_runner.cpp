#include "tools/headless/headless_runner.h"

#include <EGL/egl.h>

#include <algorithm>
#include <iostream>
#include <optional>
#include <set>
#include <system_error>

#include "app/app.h"
#include "platform/headless/headless_services.h"
#include "tools/headless/audio_capture.h"
#include "tools/headless/frame_capture.h"
#include "tools/headless/frame_schedule.h"
#include "tools/headless/frame_times.h"
#include "tools/headless/input_timeline.h"
#include "tools/headless/message_box_cue.h"
#include "tools/headless/pool_report.h"
#include "tools/headless/random_input.h"
#include "tools/headless/sound_cues.h"
#include "tools/headless/state_report.h"

namespace headless {

namespace {

// Writes the chosen frames of the back buffer as PNG files.
class FrameCapture final : public RunExtension {
public:
    FrameCapture(std::set<int64_t> frames, std::filesystem::path folder, RunSummary& summary)
        : frames_(std::move(frames)), folder_(std::move(folder)), summary_(summary) {}

    bool Start(platform::headless::HeadlessServices&, std::string& error) override {
        std::error_code code;
        std::filesystem::create_directories(folder_, code);
        if (code) {
            error = "cannot make " + folder_.string() + ": " + code.message();
            return false;
        }
        return true;
    }

    void FrameEnded(int64_t frame, bool) override {
        if (!frames_.contains(frame) || !error_.empty()) {
            return;
        }
        CApplication* app = CApplication::Current();
        EGLint width = 0;
        EGLint height = 0;
        if (app == nullptr || app->egl().surface() == EGL_NO_SURFACE ||
            !eglQuerySurface(app->egl().display(), app->egl().surface(), EGL_WIDTH, &width) ||
            !eglQuerySurface(app->egl().display(), app->egl().surface(), EGL_HEIGHT, &height)) {
            error_ = "no surface to read frame " + std::to_string(frame) + " from";
            return;
        }
        // A pbuffer keeps its picture after the swap, so a frame that was not drawn shows
        // the last one that was, as a screen would.
        const Picture picture = ReadBackBuffer(width, height);
        if (WritePng(folder_ / CaptureFileName(frame), picture, error_)) {
            ++summary_.pictures_written;
        }
    }

    bool Finish(std::string& error) override {
        if (!error_.empty()) {
            error = error_;
            return false;
        }
        for (int64_t frame : frames_) {
            if (frame >= summary_.frames_run) {
                error = "frame " + std::to_string(frame) + " was never reached";
                return false;
            }
        }
        return true;
    }

private:
    std::set<int64_t> frames_;
    std::filesystem::path folder_;
    RunSummary& summary_;
    std::string error_;
};

// Counts the frames, lets the worker run what each frame queued, hands the frames to the
// extensions and closes the program after the last.
class RunObserver final : public FrameObserver {
public:
    RunObserver(const HeadlessOptions& options, platform::headless::HeadlessWindow& window,
                std::vector<std::unique_ptr<RunExtension>>& extensions, RunSummary& summary)
        : frames_(options.frames),
          window_(window),
          extensions_(extensions),
          summary_(summary),
          drawnFrames_(DrawnFrames(options)) {}

    bool WantsDrawing(int64_t frame) override {
        return !drawnFrames_ || drawnFrames_->contains(frame);
    }

    void FrameEnded(int64_t frame, bool drawn) override {
        ++summary_.frames_run;
        if (drawn) {
            ++summary_.frames_drawn;
        }
        // First, so that every extension sees the frame with its loads done.
        if (!closing_ && !schedule_.RunQueuedWork(frame, frame + 1 >= frames_, work_error_)) {
            // Past this point the run would no longer repeat: it ends here.
            schedule_.RunQueuedWork(frame, true, work_error_);
            Close();
            return;
        }
        for (auto& extension : extensions_) {
            extension->FrameEnded(frame, drawn);
        }
        if (frame + 1 >= frames_) {
            Close();
        }
    }

    // Why the run ended early; empty when it did not.
    const std::string& work_error() const { return work_error_; }

private:
    // With --draw-captures-only, the frames to draw: each capture and the two before it, so
    // that whatever a screen keeps from its last drawing is there as in a drawn run.
    static std::optional<std::set<int64_t>> DrawnFrames(const HeadlessOptions& options) {
        if (!options.draw_captures_only) {
            return std::nullopt;
        }
        std::set<int64_t> frames;
        for (const int64_t capture : options.capture_frames) {
            for (int64_t frame = std::max<int64_t>(0, capture - 2); frame <= capture; ++frame) {
                frames.insert(frame);
            }
        }
        return frames;
    }

    void Close() {
        if (closing_) {
            return;
        }
        closing_ = true;
        window_.SetYesNoAnswer(true);
        platform::Event close;
        close.type = platform::EventType::CloseRequest;
        window_.QueueEvent(close);
    }

    int64_t frames_;
    platform::headless::HeadlessWindow& window_;
    std::vector<std::unique_ptr<RunExtension>>& extensions_;
    RunSummary& summary_;
    FrameSchedule schedule_;
    std::string work_error_;
    bool closing_ = false;
    std::optional<std::set<int64_t>> drawnFrames_;
};

// Runs in a working folder and goes back to the one it came from.
class WorkingFolder {
public:
    bool Enter(const std::filesystem::path& folder, std::string& error) {
        std::error_code code;
        previous_ = std::filesystem::current_path(code);
        if (!code) {
            std::filesystem::current_path(folder, code);
        }
        if (code) {
            error = "cannot enter " + folder.string() + ": " + code.message();
            return false;
        }
        entered_ = true;
        return true;
    }
    ~WorkingFolder() {
        if (entered_) {
            std::error_code code;
            std::filesystem::current_path(previous_, code);
        }
    }

private:
    std::filesystem::path previous_;
    bool entered_ = false;
};

}  // namespace

std::vector<std::unique_ptr<RunExtension>> MakeExtensions(const HeadlessOptions& options) {
    std::vector<std::unique_ptr<RunExtension>> extensions;
    if (auto timeline = MakeInputTimelineRun(options)) {
        extensions.push_back(std::move(timeline));
    }
    if (auto audio = MakeAudioCaptureRun(options)) {
        extensions.push_back(std::move(audio));
    }
    if (auto state = MakeStateReportRun(options, std::cout)) {
        extensions.push_back(std::move(state));
    }
    if (auto trace = MakeStateTraceRun(options)) {
        extensions.push_back(std::move(trace));
    }
    if (auto cues = MakeSoundCueRun(options)) {
        extensions.push_back(std::move(cues));
    }
    if (auto box = MakeMessageBoxCueRun(options)) {
        extensions.push_back(std::move(box));
    }
    if (auto times = MakeFrameTimesRun(options)) {
        extensions.push_back(std::move(times));
    }
    if (auto random = MakeRandomInputRun(options)) {
        extensions.push_back(std::move(random));
    }
    if (auto pools = MakePoolReportRun(options, std::cout)) {
        extensions.push_back(std::move(pools));
    }
    // ---- Modules of further options: one line each, here. ----
    return extensions;
}

RunSummary RunHeadless(const HeadlessOptions& options) {
    return RunHeadless(options, {});
}

RunSummary RunHeadless(const HeadlessOptions& options,
                       std::vector<std::unique_ptr<RunExtension>> extra) {
    RunSummary summary;
    std::vector<std::unique_ptr<RunExtension>> extensions = MakeExtensions(options);
    for (auto& extension : extra) {
        extensions.push_back(std::move(extension));
    }
    if (!options.capture_frames.empty()) {
        // Relative to where the tool was started, not to the game's working folder.
        extensions.push_back(std::make_unique<FrameCapture>(
            options.capture_frames, std::filesystem::absolute(options.capture_folder), summary));
    }

    platform::headless::HeadlessServices services;
    services.window().SetDesktopSize({options.desktop_width, options.desktop_height});
    if (options.seed_seconds) {
        services.clock().SetSeedSeconds(*options.seed_seconds);
    }
    if (options.local_time) {
        services.clock().SetLocalTime(*options.local_time);
    }
    for (auto& extension : extensions) {
        if (!extension->Start(services, summary.error)) {
            return summary;
        }
    }
    WorkingFolder folder;
    if (!folder.Enter(options.working_folder, summary.error)) {
        return summary;
    }
    services.Install();
    // The frames are timed on this thread alone: the worker's sleeps must not move them.
    services.clock().BindToCurrentThread();

    RunObserver observer(options, services.window(), extensions, summary);
    RunGame(&observer, GameOptions{.debug = options.debug});
    if (!observer.work_error().empty()) {
        summary.error = observer.work_error();
        return summary;
    }

    for (auto& extension : extensions) {
        if (!extension->Finish(summary.error)) {
            return summary;
        }
    }
    if (summary.frames_run < options.frames) {
        summary.error = "the program ended after " + std::to_string(summary.frames_run) + " of " +
                        std::to_string(options.frames) + " frames";
        return summary;
    }
    summary.ok = true;
    return summary;
}

}  // namespace headless
