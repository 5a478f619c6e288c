#pragma once

#include <memory>

#include "tools/headless/headless_options.h"
#include "tools/headless/headless_runner.h"

namespace headless {

// The --frame-times option, for measuring: the wall time each frame took (its update, its
// drawing when drawn, and the work the frame queued), one line "FRAME MS DRAWN" per frame
// (DRAWN 1 or 0), written after the run. What the game does never depends on it.
std::unique_ptr<RunExtension> MakeFrameTimesRun(const HeadlessOptions& options);

}  // namespace headless
