/*
 * Turns the command line into a HeadlessOptions through one table that serves both parsing and the
 * usage text. ParseOptions splits each argument into name and value, finds its row and calls the
 * row's apply function, which checks the value and stores it. The small parsers above the table do
 * the checking and answer only true or false; ParseOptions words the error. Parsing ends at the
 * first bad argument, and what earlier arguments stored stays in the options.
 */
#include "tools/headless/headless_options.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace headless {

namespace {

// The whole text must be a number: from_chars skips no spaces and takes no plus sign, and the end
// check refuses "12x". A minus sign is accepted, so callers check the range themselves. Empty text
// and values beyond 64 bits fail. With "12x", value has already become 12 when false is returned.
bool ParseInt(std::string_view text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end;
}

// Adds to the set without clearing it, so an option given twice joins its lists, and duplicates
// count once. Numbers read before a bad entry stay in the set.
bool ParseFrameList(std::string_view text, std::set<int64_t>& frames) {
    while (!text.empty()) {
        const size_t comma = text.find(',');
        int64_t frame = 0;
        // For the last entry comma is npos, and substr then takes all the text that is left. An
        // empty entry, as in "5,,7", fails in ParseInt.
        if (!ParseInt(text.substr(0, comma), frame) || frame < 0) {
            return false;
        }
        frames.insert(frame);
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
        // The text ended in a comma, as in "5,". Without this check the loop would end and accept
        // it.
        if (text.empty()) {
            return false;
        }
    }
    return !frames.empty();
}

bool ParseSize(std::string_view text, int32_t& width, int32_t& height) {
    const size_t x = text.find('x');
    int64_t w = 0;
    int64_t h = 0;
    // The limits are tested on the 64-bit values, so the casts below cannot cut anything off.
    // "1920x1080" splits at the first x into 1920 and 1080; "1920x1080x2" fails because the second
    // part is not a plain number.
    if (x == std::string_view::npos || !ParseInt(text.substr(0, x), w) ||
        !ParseInt(text.substr(x + 1), h) || w < 2 || h < 1 || w > 16384 || h > 16384) {
        return false;
    }
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return true;
}

// "INDEX@FRAME": a table row and the frame (1 or later) whose update plays it.
bool ParseSoundCue(std::string_view text, SoundCue::Kind kind, std::vector<SoundCue>& cues) {
    // The limit covers BGM and SE cues together, as both options add to the same vector.
    constexpr int64_t kMaxCues = 4096;
    const size_t at = text.find('@');
    int64_t index = 0;
    int64_t frame = 0;
    // "12@60" gives index 12 and frame 60. The index must fit the cue's 32-bit field, and the test
    // for a missing @ comes first because at + 1 would otherwise wrap to 0.
    if (at == std::string_view::npos || !ParseInt(text.substr(0, at), index) ||
        !ParseInt(text.substr(at + 1), frame) || index < 0 || index > INT32_MAX || frame < 1 ||
        static_cast<int64_t>(cues.size()) >= kMaxCues) {
        return false;
    }
    cues.push_back(SoundCue{kind, static_cast<int32_t>(index), frame});
    return true;
}

bool ParseSeed(std::string_view text, std::optional<uint32_t>& seed) {
    int64_t value = 0;
    // Read as 64 bits so that the upper half of the unsigned range fits: 4294967295 is accepted
    // and 4294967296 is refused. The optional keeps a given seed of 0 apart from no seed.
    if (!ParseInt(text, value) || value < 0 || value > UINT32_MAX) {
        return false;
    }
    seed = static_cast<uint32_t>(value);
    return true;
}

// Exactly `digits` decimal digits, no sign.
bool ParseDigits(std::string_view text, size_t digits, int32_t& value) {
    int64_t wide = 0;
    // ParseInt alone would take "-5" as two characters, so the first one must be a digit; ParseInt
    // refuses a sign anywhere later. The length is tested before front(), which needs text that is
    // not empty.
    if (text.size() != digits || text.front() < '0' || text.front() > '9' ||
        !ParseInt(text, wide)) {
        return false;
    }
    value = static_cast<int32_t>(wide);
    return true;
}

bool IsLeapYear(int32_t year) {
    // 2024 and 2000 are leap years, 1900 is not: a century counts only when 400 divides it.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// "YYYY-MM-DDThh:mm", a real calendar date; the seconds are 0.
bool ParseLocalTime(std::string_view text, std::optional<platform::LocalDateTime>& time) {
    platform::LocalDateTime t;
    // The length comes first, as the fixed positions after it are read without further checks. In
    // "2026-01-01T12:00" the separators are at 4, 7, 10 and 13.
    if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || !ParseDigits(text.substr(0, 4), 4, t.year) ||
        !ParseDigits(text.substr(5, 2), 2, t.month) || !ParseDigits(text.substr(8, 2), 2, t.day) ||
        !ParseDigits(text.substr(11, 2), 2, t.hour) ||
        !ParseDigits(text.substr(14, 2), 2, t.minute)) {
        return false;
    }
    constexpr int32_t kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be known to be 1 to 12 before it indexes the table of days below.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.hour > 23 || t.minute > 59) {
        return false;
    }
    // February 2024 gives 28 + 1 = 29 days, February 2026 gives 28.
    const int32_t days = kDaysInMonth[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
    if (t.day < 1 || t.day > days) {
        return false;
    }
    t.second = 0;
    // Stored only after every check has passed, so a refused date leaves the option as it was.
    time = t;
    return true;
}

// "MODE:TEXT@FRAME": a message box of mode 0 to 2 showing text id TEXT from frame FRAME.
bool ParseMessageBoxCue(std::string_view text, MessageBoxCue& cue) {
    const size_t colon = text.find(':');
    const size_t at = text.find('@');
    int64_t mode = 0, id = 0, frame = 0;
    // "1:250@60" has its colon at 1 and its @ at 5, so the text id is the 5 - 1 - 1 = 3 characters
    // between them. Refusing an @ before the colon keeps that length from wrapping around.
    if (colon == std::string_view::npos || at == std::string_view::npos || at < colon ||
        !ParseInt(text.substr(0, colon), mode) ||
        !ParseInt(text.substr(colon + 1, at - colon - 1), id) ||
        !ParseInt(text.substr(at + 1), frame) || mode < 0 || mode > 2 || id < 0 || id > INT32_MAX ||
        frame < 1) {
        return false;
    }
    // There is one cue, so a later message box option replaces an earlier one.
    cue = MessageBoxCue{static_cast<int32_t>(mode), static_cast<int32_t>(id), frame};
    return true;
}

// Built on the first call and kept for the whole program, so pointers to rows and spans over them
// stay valid. The order here is the order of the usage text. An empty value name marks a flag, and
// ParseOptions relies on that to decide whether an argument is consumed.
const std::vector<OptionRow>& Rows() {
    static const std::vector<OptionRow> rows = {
        {"--frames", "N", "frames to run (default 300)",
         [](std::string_view v, HeadlessOptions& o) {
             return ParseInt(v, o.frames) && o.frames > 0;
         }},
        {"--workdir", "DIR", "working folder of the game (default: the current folder)",
         [](std::string_view v, HeadlessOptions& o) {
             o.working_folder = std::filesystem::path(v);
             // An empty value is refused here and in the other path options, as in "--workdir=".
             return !v.empty();
         }},
        {"--capture", "LIST", "frames whose picture is written as PNG, e.g. 0,150,299",
         [](std::string_view v, HeadlessOptions& o) {
             return ParseFrameList(v, o.capture_frames);
         }},
        {"--capture-dir", "DIR", "folder the PNG files go to (default: the current folder)",
         [](std::string_view v, HeadlessOptions& o) {
             o.capture_folder = std::filesystem::path(v);
             return !v.empty();
         }},
        {"--desktop", "WxH", "desktop size the window is measured against (default 1920x1080)",
         [](std::string_view v, HeadlessOptions& o) {
             return ParseSize(v, o.desktop_width, o.desktop_height);
         }},
        {"--input-timeline", "FILE", "input to play, frame by frame (see README, Testing)",
         [](std::string_view v, HeadlessOptions& o) {
             o.input_timeline = std::filesystem::path(v);
             return !v.empty();
         }},
        {"--input-trace", "FILE", "writes the key, pad and touch state of every frame",
         [](std::string_view v, HeadlessOptions& o) {
             o.input_trace = std::filesystem::path(v);
             return !v.empty();
         }},
        {"--audio-wav", "FILE", "writes everything the game plays to a WAV file",
         [](std::string_view v, HeadlessOptions& o) {
             // MakeAudioCaptureRun takes an empty path to mean no capture, so a given path must
             // not be empty.
             o.audio_wav = std::filesystem::path(v);
             return !v.empty();
         }},
        {"--play-bgm", "INDEX@FRAME",
         "test only: plays BGM table row INDEX from frame FRAME (>= 1)",
         [](std::string_view v, HeadlessOptions& o) {
             // Cues are appended, so the option can be repeated and the order given is kept.
             return ParseSoundCue(v, SoundCue::Kind::Bgm, o.sound_cues);
         }},
        {"--play-se", "INDEX@FRAME", "test only: plays SE table row INDEX at frame FRAME (>= 1)",
         [](std::string_view v, HeadlessOptions& o) {
             return ParseSoundCue(v, SoundCue::Kind::Se, o.sound_cues);
         }},
        {"--seed", "N", "seed seconds the clock gives the random generator (0 to 4294967295)",
         [](std::string_view v, HeadlessOptions& o) { return ParseSeed(v, o.seed_seconds); }},
        {"--date", "YYYY-MM-DDThh:mm", "local date and time the clock shows, e.g. 2026-01-01T12:00",
         [](std::string_view v, HeadlessOptions& o) { return ParseLocalTime(v, o.local_time); }},
        {"--message-box", "MODE:TEXT@FRAME",
         "test only: opens a message box (mode 0 notice, 1 yes/no, 2 wait) with text id TEXT",
         [](std::string_view v, HeadlessOptions& o) {
             return ParseMessageBoxCue(v, o.message_box);
         }},
        {"--draw-captures-only", "",
         "draws only the captured frames and the two before each (the game runs the same)",
         [](std::string_view, HeadlessOptions& o) {
             // A flag gets an empty value, which it has no need to look at.
             o.draw_captures_only = true;
             return true;
         }},
        {"--print-state", "", "after the last frame, prints \"state NAME=VALUE\" lines",
         [](std::string_view, HeadlessOptions& o) {
             o.print_state = true;
             return true;
         }},
        {"--state-trace", "FILE", "writes the game-flow state rows at the end of every frame",
         [](std::string_view v, HeadlessOptions& o) {
             o.state_trace = std::filesystem::path(v);
             return !v.empty();
         }},
        {"--frame-times", "FILE", "writes the wall time of every frame (FRAME MS DRAWN lines)",
         [](std::string_view v, HeadlessOptions& o) {
             o.frame_times = std::filesystem::path(v);
             return !v.empty();
         }},
        {"--debug", "", "the game's debug switch: F12 opens the debug page (see README)",
         [](std::string_view, HeadlessOptions& o) {
             o.debug = true;
             return true;
         }},
        {"--random-input", "SEED", "plays seeded random input (keys, pad, stick, pointer)",
         [](std::string_view v, HeadlessOptions& o) { return ParseSeed(v, o.random_input_seed); }},
        {"--pool-report", "LIST",
         "pool peaks after these counts of frames, e.g. 10000,100000; live resources at the end",
         [](std::string_view v, HeadlessOptions& o) {
             return ParseFrameList(v, o.pool_report_frames);
         }},
        {"--help", "", "this text",
         [](std::string_view, HeadlessOptions& o) {
             o.help = true;
             return true;
         }},
    };
    return rows;
}

}  // namespace

std::span<const OptionRow> OptionTable() {
    return Rows();
}

bool ParseOptions(std::span<const std::string_view> args, HeadlessOptions& options,
                  std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool has_inline_value = false;
        // Only the first = splits, so a value may contain more of them: "--audio-wav=a=b.wav"
        // names the file "a=b.wav".
        if (const size_t eq = arg.find('='); eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            has_inline_value = true;
        }
        const OptionRow* row = nullptr;
        for (const OptionRow& candidate : Rows()) {
            // The name must match in full; a shortened one such as "--frame" is unknown.
            if (candidate.name == arg) {
                row = &candidate;
            }
        }
        if (row == nullptr) {
            error = "unknown option " + std::string(arg);
            return false;
        }
        // Both "--frames 60" and "--frames=60" work. An inline value counts as given even when it
        // is empty, so "--frames=" does not take the next argument but fails in the row's own
        // check.
        if (!row->value_name.empty() && !has_inline_value) {
            if (i + 1 >= args.size()) {
                error = std::string(arg) + " needs " + std::string(row->value_name);
                return false;
            }
            // Moving i on keeps the loop from reading the value as an option. The argument is
            // taken as it stands, even if it begins with dashes.
            value = args[++i];
        } else if (row->value_name.empty() && has_inline_value) {
            // A flag refuses any inline value, "--debug=1" as well as "--debug=".
            error = std::string(arg) + " takes no value";
            return false;
        }
        if (!row->apply(value, options)) {
            error = "bad value for " + std::string(arg) + ": " + std::string(value);
            return false;
        }
    }
    return true;
}

void PrintUsage(std::ostream& out) {
    out << "usage: morvessa-headless [options]\n"
           "Runs the game's main loop without a display, as fast as the machine allows.\n";
    for (const OptionRow& row : Rows()) {
        std::string left = std::string(row.name);
        if (!row.value_name.empty()) {
            left += " " + std::string(row.value_name);
        }
        // Pads the left part to 22 characters so the help texts line up: "--frames N" has 10 and
        // gets 12 spaces. A part of 22 or more gets one space, and the test before the subtraction
        // keeps the unsigned difference from wrapping.
        out << "  " << left << std::string(left.size() < 22 ? 22 - left.size() : 1, ' ') << row.help
            << "\n";
    }
}

}  // namespace headless
