/*
 * Measures the wall time from the end of one frame to the end of the next and writes the list when
 * the run finishes. Start opens the file and sets the first time mark, FrameEnded adds a sample
 * and moves the mark, and Finish prints the samples and closes the file.
 */
#include "tools/headless/frame_times.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace headless {

namespace {

class FrameTimesRun final : public RunExtension {
public:
    explicit FrameTimesRun(std::filesystem::path path) : path_(std::move(path)) {}

    bool Start(platform::headless::HeadlessServices&, std::string& error) override {
        // Opened before the game enters its working folder: the path is the caller's.
        file_ = std::fopen(path_.c_str(), "w");
        if (file_ == nullptr) {
            error = "cannot write " + path_.string();
            return false;
        }
        last_ = Clock::now();
        return true;
    }

    void FrameEnded(int64_t frame, bool drawn) override {
        const Clock::time_point now = Clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        // Samples stay in memory until Finish, so writing them to the file adds nothing to the
        // times measured.
        frames_.push_back({frame, ms, drawn});
        last_ = now;
    }

    bool Finish(std::string& error) override {
        bool ok = true;
        for (const Sample& sample : frames_) {
            // After the first failed print, ok short-circuits the rest; a good line looks like "12
            // 16.667 1".
            ok = ok && std::fprintf(file_, "%lld %.3f %d\n", static_cast<long long>(sample.frame),
                                    sample.ms, sample.drawn ? 1 : 0) > 0;
        }
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
        if (!ok) {
            error = "cannot finish " + path_.string();
        }
        return ok;
    }

    ~FrameTimesRun() override {
        // Finish sets file_ to null after closing it, so this closes only a file that Finish did
        // not reach.
        if (file_ != nullptr) {
            std::fclose(file_);
        }
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Sample {
        int64_t frame = 0;
        double ms = 0.0;
        bool drawn = false;
    };

    std::filesystem::path path_;
    FILE* file_ = nullptr;
    Clock::time_point last_;
    std::vector<Sample> frames_;
};

}  // namespace

std::unique_ptr<RunExtension> MakeFrameTimesRun(const HeadlessOptions& options) {
    if (options.frame_times.empty()) {
        return nullptr;
    }
    // Made absolute here, while a relative path still refers to the folder the tool was started
    // in.
    return std::make_unique<FrameTimesRun>(std::filesystem::absolute(options.frame_times));
}

}  // namespace headless
