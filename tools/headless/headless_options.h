#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace headless {

// A sound the run plays itself through the game's play helpers, at the start of a frame's
// update: a test of the sound path end to end before any screen plays one.
struct SoundCue {
    enum class Kind { Bgm, Se };
    Kind kind = Kind::Se;
    int32_t index = 0;  // row of the BGM or SE table
    int64_t frame = 1;  // 1 or later: frame 0's update follows start-up with no hook between
};

// A message box the run opens itself (test only): mode 0 notice, 1 yes/no, 2 wait; the
// text id of its message; the frame (1 or later) whose update opens it; 0: none.
struct MessageBoxCue {
    int32_t mode = 1;
    int32_t text = 0;
    int64_t frame = 0;
};

// Everything a headless run is told on its command line. A new option adds its field here
// and its row to the option table (headless_options.cpp).
struct HeadlessOptions {
    int64_t frames = 300;
    std::filesystem::path working_folder = ".";
    std::set<int64_t> capture_frames;
    std::filesystem::path capture_folder = ".";
    int32_t desktop_width = 1920;
    int32_t desktop_height = 1080;
    std::filesystem::path input_timeline;  // empty: no scripted input
    std::filesystem::path input_trace;     // empty: no trace of the input state
    std::filesystem::path audio_wav;       // empty: no audio capture
    std::vector<SoundCue> sound_cues;      // in the order given
    MessageBoxCue message_box;
    bool print_state = false;  // state lines after the last frame
    // Only the captured frames and the few before each are drawn.
    bool draw_captures_only = false;
    std::filesystem::path state_trace;          // empty: no trace of the game-flow state
    std::filesystem::path frame_times;          // empty: no record of the frames' wall times
    bool debug = false;                         // the game's debug switch: F12 opens the debug page
    std::optional<uint32_t> random_input_seed;  // unset: no random input
    std::set<int64_t> pool_report_frames;       // counts of frames after which pools are shown
    // What the clock service answers; unset: the headless clock's own fixed values.
    std::optional<uint32_t> seed_seconds;
    std::optional<platform::LocalDateTime> local_time;
    bool help = false;
};

struct OptionRow {
    std::string_view name;        // "--frames"
    std::string_view value_name;  // empty for a flag without a value
    std::string_view help;
    // False when the value is not acceptable.
    std::function<bool(std::string_view value, HeadlessOptions& options)> apply;
};

std::span<const OptionRow> OptionTable();

// Fills `options` from the arguments (without the program name); on a bad argument writes
// why to `error` and returns false.
bool ParseOptions(std::span<const std::string_view> args, HeadlessOptions& options,
                  std::string& error);
void PrintUsage(std::ostream& out);

}  // namespace headless
