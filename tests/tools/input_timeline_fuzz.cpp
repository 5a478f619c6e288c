// Arbitrary text as an input timeline: it parses or names the bad line, and what it accepts
// plays into the headless devices without a fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/headless/headless_input.h"
#include "tools/headless/input_timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Timelines come from small files; the reader refuses large ones before parsing.
    if (size > 1 << 16) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    headless::InputTimeline timeline;
    std::string error;
    if (!headless::InputTimeline::Parse(text, timeline, error)) {
        if (error.rfind("line ", 0) != 0) {
            __builtin_trap();
        }
        return 0;
    }
    int64_t previous = 0;
    for (const headless::InputTimeline::Change& change : timeline.changes()) {
        if (change.frame < previous) {
            __builtin_trap();
        }
        previous = change.frame;
    }
    // Frames may lie far apart: play each change's frame rather than every frame between.
    platform::headless::HeadlessInput input;
    timeline.Apply(0, input, nullptr);
    for (const headless::InputTimeline::Change& change : timeline.changes()) {
        timeline.Apply(change.frame, input, nullptr);
    }
    return 0;
}
