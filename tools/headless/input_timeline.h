#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/headless/headless_options.h"
#include "tools/headless/headless_runner.h"

namespace platform::headless {
class HeadlessInput;
class HeadlessWindow;
}  // namespace platform::headless

namespace headless {

// A scripted input session for the headless runner: the frames on which keys, game-controller
// buttons, triggers and sticks, and mouse buttons and cursor position change, and focus. Text,
// one change per line:
//
//   # comment
//   <frame> key <name|code> down|up       key by DirectInput name (Z, RETURN, LEFT) or code (0x2C)
//   <frame> pad <button> down|up          a b x y lb rb back start lthumb rthumb up down left right
//   <frame> trigger left|right <0..255>
//   <frame> stick left|right <x> <y>      -32768..32767, y positive upwards
//   <frame> mouse <x> <y>                 cursor in client coordinates
//   <frame> button left|right|middle|x1|x2 down|up
//   <frame> focus on|off
//
// Frames count from 0 and never go back; what a line sets holds until another line changes it.
// The first pad, trigger or stick line plugs in a game controller.
class InputTimeline {
public:
    enum class Kind : uint8_t { Key, Pad, Trigger, Stick, Mouse, Button, Focus };

    struct Change {
        int64_t frame = 0;
        Kind kind = Kind::Key;
        int32_t target = 0;  // key code, controller button bit, side (0 left, 1 right), button
        int32_t x = 0;       // down (1) / up (0), trigger value, stick or cursor x
        int32_t y = 0;       // stick or cursor y
    };

    // False with `error` naming the line on text that is not a timeline.
    static bool Parse(std::string_view text, InputTimeline& out, std::string& error);
    static bool Load(const std::filesystem::path& file, InputTimeline& out, std::string& error);

    // Sets what the devices report from `frame` on: every change up to that frame not yet made.
    // Focus changes also queue the window's focus event; the mouse follows the window's client
    // size.
    void Apply(int64_t frame, platform::headless::HeadlessInput& input,
               platform::headless::HeadlessWindow* window);

    const std::vector<Change>& changes() const { return changes_; }

private:
    std::vector<Change> changes_;
    size_t next_ = 0;
    int controller_ = -1;
};

// DirectInput code of a key name ("RETURN", "Z", "NUMPAD0"), or -1.
int KeyCodeFromName(std::string_view name);

// One line of the state trackers as the frame left them, for the input trace:
// "frame=N padHeld=HEX padPressed=HEX padReleased=HEX lx=F ly=F keysHeld=LIST keysPressed=LIST
// keysReleased=LIST t0=... t1=... t2=..." with each tN = touching,began,released,tap,
// doubleTap,longPress,x,y and each LIST a comma-separated list of hex key codes.
std::string DescribeInputState(int64_t frame);

// The run's part for --input-timeline and --input-trace: plays the timeline into the headless
// input (frame 0 before the program starts, frame n + 1 after frame n) and writes one
// DescribeInputState line per frame to the trace file.
std::unique_ptr<RunExtension> MakeInputTimelineRun(const HeadlessOptions& options);

}  // namespace headless
