#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/headless/headless_options.h"
#include "tools/headless/headless_runner.h"

namespace headless {

// The input of a long unattended run: an input timeline (see input_timeline.h) of `frames`
// frames made from the seed alone, the same text for the same seed on every machine. It plays
// like an impatient player of the default key and pad assignment: walks and runs, examines,
// decides and cancels, opens the item menu, pauses, switches the lamp, mashes through a
// struggle, steps through menus, holds a key for a long time, and now and then uses the
// stick, the triggers, the pointer, the focus or any key at all. Every key and button it
// presses it lets go again before the next thing it does.
std::string RandomInputTimeline(uint32_t seed, int64_t frames);

// The run's part for --random-input: plays RandomInputTimeline(seed, options.frames) into
// the headless input, as --input-timeline plays a file (the two do not go together).
std::unique_ptr<RunExtension> MakeRandomInputRun(const HeadlessOptions& options);

}  // namespace headless
