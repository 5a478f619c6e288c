#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/headless/headless_options.h"

namespace platform::headless {
class HeadlessServices;
}

namespace headless {

// A part of a headless run that an option switches on (capture, input timeline, audio
// capture, state queries). Called on the game thread.
class RunExtension {
public:
    virtual ~RunExtension() = default;
    // Before the program starts; false (with `error`) ends the run before it begins.
    virtual bool Start(platform::headless::HeadlessServices& /*services*/, std::string& /*error*/) {
        return true;
    }
    // After every frame; `frame` counts from 0.
    virtual void FrameEnded(int64_t /*frame*/, bool /*drawn*/) {}
    // After the program has shut down; false (with `error`) fails the run.
    virtual bool Finish(std::string& /*error*/) { return true; }
};

struct RunSummary {
    int64_t frames_run = 0;
    int64_t frames_drawn = 0;
    int64_t pictures_written = 0;
    bool ok = false;
    std::string error;
};

// The extensions the options ask for.
std::vector<std::unique_ptr<RunExtension>> MakeExtensions(const HeadlessOptions& options);

// Runs the program on the headless back end for options.frames frames in the working folder,
// then closes it through its own close question (answered Yes), so the full shutdown runs.
RunSummary RunHeadless(const HeadlessOptions& options);
// The same with extensions of the caller's own after those of the options (in-process runs
// of tests and fuzz targets).
RunSummary RunHeadless(const HeadlessOptions& options,
                       std::vector<std::unique_ptr<RunExtension>> extra);

}  // namespace headless
