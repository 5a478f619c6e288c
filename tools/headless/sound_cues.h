#pragma once

#include <memory>

#include "tools/headless/headless_options.h"
#include "tools/headless/headless_runner.h"

namespace headless {

// The --play-bgm and --play-se options: each cue goes through the game's own play helpers
// (PlayBgm, PlaySe) at the start of its frame's update.
std::unique_ptr<RunExtension> MakeSoundCueRun(const HeadlessOptions& options);

}  // namespace headless
