/*
 * Turns a text script of input changes into calls on the headless keyboard, mouse, controller and
 * window, and can log the input state after each frame. Parsing checks every line up front and
 * yields a list sorted by frame. Playback walks that list with a cursor that moves forward and is
 * kept between calls, so frames must be applied in rising order. The run extension joins the two:
 * it loads the script and opens the log before the program starts, then after each frame writes
 * the log line and applies the changes of the next frame.
 */
#include "tools/headless/input_timeline.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/headless/headless_input.h"
#include "platform/headless/headless_services.h"
#include "platform/headless/headless_window.h"
#include "runtime/input_state.h"

namespace headless {
namespace {

// A timeline is a short hand-written script; anything larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;
// Cursor coordinates may run from -1048576 to 1048576, which fits the int32_t fields of a change
// with room to spare.
constexpr int32_t kMaxCursor = 1 << 20;

// One row of a lookup table. The names are views of string literals, so they stay valid for the
// whole run.
struct NamedCode {
    std::string_view name;
    int32_t code;
};

// Names match exactly, including case. The digit names are keys, not codes: "1" gives 0x02 and "0"
// gives 0x0B. A name is tried before a number, so code 1 has to be written as ESCAPE or 0x01.
constexpr NamedCode kKeyNames[] = {
    {"ESCAPE", 0x01},   {"1", 0x02},           {"2", 0x03},         {"3", 0x04},
    {"4", 0x05},        {"5", 0x06},           {"6", 0x07},         {"7", 0x08},
    {"8", 0x09},        {"9", 0x0A},           {"0", 0x0B},         {"MINUS", 0x0C},
    {"EQUALS", 0x0D},   {"BACK", 0x0E},        {"TAB", 0x0F},       {"Q", 0x10},
    {"W", 0x11},        {"E", 0x12},           {"R", 0x13},         {"T", 0x14},
    {"Y", 0x15},        {"U", 0x16},           {"I", 0x17},         {"O", 0x18},
    {"P", 0x19},        {"LBRACKET", 0x1A},    {"RBRACKET", 0x1B},  {"RETURN", 0x1C},
    {"LCONTROL", 0x1D}, {"A", 0x1E},           {"S", 0x1F},         {"D", 0x20},
    {"F", 0x21},        {"G", 0x22},           {"H", 0x23},         {"J", 0x24},
    {"K", 0x25},        {"L", 0x26},           {"SEMICOLON", 0x27}, {"APOSTROPHE", 0x28},
    {"GRAVE", 0x29},    {"LSHIFT", 0x2A},      {"BACKSLASH", 0x2B}, {"Z", 0x2C},
    {"X", 0x2D},        {"C", 0x2E},           {"V", 0x2F},         {"B", 0x30},
    {"N", 0x31},        {"M", 0x32},           {"COMMA", 0x33},     {"PERIOD", 0x34},
    {"SLASH", 0x35},    {"RSHIFT", 0x36},      {"MULTIPLY", 0x37},  {"LMENU", 0x38},
    {"SPACE", 0x39},    {"CAPITAL", 0x3A},     {"F1", 0x3B},        {"F2", 0x3C},
    {"F3", 0x3D},       {"F4", 0x3E},          {"F5", 0x3F},        {"F6", 0x40},
    {"F7", 0x41},       {"F8", 0x42},          {"F9", 0x43},        {"F10", 0x44},
    {"NUMLOCK", 0x45},  {"SCROLL", 0x46},      {"NUMPAD7", 0x47},   {"NUMPAD8", 0x48},
    {"NUMPAD9", 0x49},  {"SUBTRACT", 0x4A},    {"NUMPAD4", 0x4B},   {"NUMPAD5", 0x4C},
    {"NUMPAD6", 0x4D},  {"ADD", 0x4E},         {"NUMPAD1", 0x4F},   {"NUMPAD2", 0x50},
    {"NUMPAD3", 0x51},  {"NUMPAD0", 0x52},     {"DECIMAL", 0x53},   {"F11", 0x57},
    {"F12", 0x58},      {"NUMPADENTER", 0x9C}, {"RCONTROL", 0x9D},  {"DIVIDE", 0xB5},
    {"SYSRQ", 0xB7},    {"RMENU", 0xB8},       {"PAUSE", 0xC5},     {"HOME", 0xC7},
    {"UP", 0xC8},       {"PRIOR", 0xC9},       {"LEFT", 0xCB},      {"RIGHT", 0xCD},
    {"END", 0xCF},      {"DOWN", 0xD0},        {"NEXT", 0xD1},      {"INSERT", 0xD2},
    {"DELETE", 0xD3},   {"LWIN", 0xDB},        {"RWIN", 0xDC},      {"APPS", 0xDD},
};

// The codes are button bits, which playback sets in or clears from the controller's button mask.
constexpr NamedCode kPadNames[] = {
    {"a", platform::kControllerA},
    {"b", platform::kControllerB},
    {"x", platform::kControllerX},
    {"y", platform::kControllerY},
    {"lb", platform::kControllerLeftShoulder},
    {"rb", platform::kControllerRightShoulder},
    {"back", platform::kControllerBack},
    {"start", platform::kControllerStart},
    {"lthumb", platform::kControllerLeftThumb},
    {"rthumb", platform::kControllerRightThumb},
    {"up", platform::kControllerDpadUp},
    {"down", platform::kControllerDpadDown},
    {"left", platform::kControllerDpadLeft},
    {"right", platform::kControllerDpadRight},
};

constexpr NamedCode kMouseNames[] = {
    {"left", platform::kMouseLeft},     {"right", platform::kMouseRight},
    {"middle", platform::kMouseMiddle}, {"x1", platform::kMouseX1},
    {"x2", platform::kMouseX2},
};

// Playback tests the side against 0 for left, so these values must stay in step with it.
constexpr NamedCode kSides[] = {{"left", 0}, {"right", 1}};
// Playback takes any nonzero value as down, and kOnOff uses the same convention for focus.
constexpr NamedCode kUpDown[] = {{"up", 0}, {"down", 1}};
constexpr NamedCode kOnOff[] = {{"off", 0}, {"on", 1}};

// Linear search for an exact match. On a miss the output is left as it was, so callers go by the
// return value.
template <size_t N>
bool Lookup(const NamedCode (&table)[N], std::string_view name, int32_t& code) {
    for (const NamedCode& entry : table) {
        if (entry.name == name) {
            code = entry.code;
            return true;
        }
    }
    return false;
}

// Reads a whole word as a decimal or 0x number with an optional leading minus, and accepts it when
// it lies within min and max inclusive. For example "-0x10" drops the minus, then the 0x, reads 10
// in base 16 and gives -16. The output is written on success alone.
bool ParseNumber(std::string_view text, int64_t min, int64_t max, int32_t& out) {
    int base = 10;
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    // The prefix needs at least one character after it. A bare "0x" stays decimal, stops at the x
    // and is rejected below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // from_chars takes a sign of its own; only the one stripped above is allowed.
    if (text.empty() || text.front() == '-') {
        return false;
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // Both tests are needed: an error code covers no digits and overflow, while the end check
    // refuses trailing text such as "12a", where parsing stops happily at the a.
    if (ec != std::errc() || ptr != end) {
        return false;
    }
    if (negative) {
        value = -value;
    }
    if (value < min || value > max) {
        return false;
    }
    // Nothing is lost in the cast, because every caller passes limits that fit 32 bits.
    out = static_cast<int32_t>(value);
    return true;
}

// Splits at runs of spaces, tabs and carriage returns, the last so that files with Windows line
// ends parse the same. The words are views into the line and must not outlive its text.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        // Trailing blanks leave i at start with nothing collected, and no empty word is added.
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Why the words of one line are not a change, or empty when they are.
std::string ParseChange(const std::vector<std::string_view>& w, int64_t previousFrame,
                        InputTimeline::Change& change) {
    using Kind = InputTimeline::Kind;
    // The caller skips lines without words, so the first word exists. Frame numbers are plain
    // decimal: "0x10" stops at the x and is refused.
    const auto [ptr, ec] = std::from_chars(w[0].data(), w[0].data() + w[0].size(), change.frame);
    if (ec != std::errc() || ptr != w[0].data() + w[0].size() || change.frame < 0) {
        return "bad frame number";
    }
    // Equal frames are fine and keep their order in the file. The rising order is what lets
    // playback stop at the first change that is not yet due.
    if (change.frame < previousFrame) {
        return "frames go back";
    }
    if (w.size() < 2) {
        return "missing what changes";
    }
    const std::string_view what = w[1];
    // Counts every word of the line, with the frame and the kind, so "5 key Z down" has 4. The
    // count must match exactly, which also refuses surplus words and makes the indexing after it
    // valid.
    auto need = [&](size_t words) { return w.size() == words; };
    if (what == "key") {
        change.kind = Kind::Key;
        if (!need(4))
            return "key needs a key and down or up";
        change.target = KeyCodeFromName(w[2]);
        // The name lookup gives -1 on a miss, and then the word is tried as a number. "0x2C" is no
        // name and becomes 44, the same key as Z.
        if (change.target < 0 && !ParseNumber(w[2], 1, 255, change.target))
            return "unknown key";
        if (!Lookup(kUpDown, w[3], change.x))
            return "expected down or up";
    } else if (what == "pad") {
        change.kind = Kind::Pad;
        if (!need(4))
            return "pad needs a button and down or up";
        if (!Lookup(kPadNames, w[2], change.target))
            return "unknown pad button";
        if (!Lookup(kUpDown, w[3], change.x))
            return "expected down or up";
    } else if (what == "trigger") {
        change.kind = Kind::Trigger;
        if (!need(4))
            return "trigger needs a side and a value";
        if (!Lookup(kSides, w[2], change.target))
            return "expected left or right";
        if (!ParseNumber(w[3], 0, 255, change.x))
            return "trigger value outside 0..255";
    } else if (what == "stick") {
        change.kind = Kind::Stick;
        if (!need(5))
            return "stick needs a side, x and y";
        if (!Lookup(kSides, w[2], change.target))
            return "expected left or right";
        // The limits are those of int16_t, to which playback narrows both values.
        if (!ParseNumber(w[3], -32768, 32767, change.x) ||
            !ParseNumber(w[4], -32768, 32767, change.y)) {
            return "stick value outside -32768..32767";
        }
    } else if (what == "mouse") {
        change.kind = Kind::Mouse;
        if (!need(4))
            return "mouse needs x and y";
        // Negative positions are allowed, so a script can put the cursor left of or above the
        // client area.
        if (!ParseNumber(w[2], -kMaxCursor, kMaxCursor, change.x) ||
            !ParseNumber(w[3], -kMaxCursor, kMaxCursor, change.y)) {
            return "bad cursor position";
        }
    } else if (what == "button") {
        change.kind = Kind::Button;
        if (!need(4))
            return "button needs a button and down or up";
        if (!Lookup(kMouseNames, w[2], change.target))
            return "unknown mouse button";
        if (!Lookup(kUpDown, w[3], change.x))
            return "expected down or up";
    } else if (what == "focus") {
        change.kind = Kind::Focus;
        if (!need(3))
            return "focus needs on or off";
        if (!Lookup(kOnOff, w[2], change.x))
            return "expected on or off";
    } else {
        return "unknown change \"" + std::string(what) + "\"";
    }
    return {};
}

// Plays a timeline, writes a trace, or does both; an empty path switches off its half. Start must
// succeed before FrameEnded, since it sets the device pointers used there.
class InputTimelineRun final : public RunExtension {
public:
    InputTimelineRun(std::filesystem::path timeline, std::filesystem::path trace)
        : timelineFile_(std::move(timeline)), traceFile_(std::move(trace)) {}

    bool Start(platform::headless::HeadlessServices& services, std::string& error) override {
        // Without a script the timeline stays empty, and applying it still passes on the client
        // size.
        if (!timelineFile_.empty() && !InputTimeline::Load(timelineFile_, timeline_, error)) {
            return false;
        }
        if (!traceFile_.empty()) {
            // Opened before the program starts, so an unwritable path ends the run at once and not
            // after all its frames. An earlier trace is overwritten.
            trace_.open(traceFile_, std::ios::binary | std::ios::trunc);
            if (!trace_) {
                error = "cannot write " + traceFile_.string();
                return false;
            }
        }
        input_ = &services.input();
        window_ = &services.window();
        // Changes for frame 0 have to be in place before the program reads its first input.
        timeline_.Apply(0, *input_, window_);
        return true;
    }

    void FrameEnded(int64_t frame, bool) override {
        if (trace_.is_open()) {
            // Written before the next changes go in, so the line belongs to the frame that has
            // just ended.
            trace_ << DescribeInputState(frame) << '\n';
        }
        // Frame n has already been played, so its end is the moment to set up n + 1: a change
        // marked 10 goes in when frame 9 ends.
        timeline_.Apply(frame + 1, *input_, window_);
    }

    bool Finish(std::string& error) override {
        if (trace_.is_open()) {
            // Closing flushes the buffered text. Stream errors stick, so the test after it also
            // catches a write that failed in an earlier frame.
            trace_.close();
            if (!trace_) {
                error = "cannot write " + traceFile_.string();
                return false;
            }
        }
        return true;
    }

private:
    std::filesystem::path timelineFile_;
    std::filesystem::path traceFile_;
    InputTimeline timeline_;
    std::ofstream trace_;
    // Borrowed from the services passed to Start, which must outlive the last FrameEnded.
    platform::headless::HeadlessInput* input_ = nullptr;
    platform::headless::HeadlessWindow* window_ = nullptr;
};

// Lists the indices whose high bit 0x80 is set, in rising order as two-digit hex. Keys 0x1E and
// 0x2C give "1e,2c", and no key down gives an empty string.
std::string KeyList(const KeyboardState::Table& table) {
    std::string list;
    char buffer[8];
    for (size_t key = 0; key < table.size(); ++key) {
        if ((table[key] & 0x80) != 0) {
            std::snprintf(buffer, sizeof buffer, "%s%02x", list.empty() ? "" : ",",
                          static_cast<unsigned>(key));
            list += buffer;
        }
    }
    return list;
}

}  // namespace

int KeyCodeFromName(std::string_view name) {
    int32_t code = 0;
    return Lookup(kKeyNames, name, code) ? code : -1;
}

bool InputTimeline::Parse(std::string_view text, InputTimeline& out, std::string& error) {
    // Clears old changes and also the play position and controller. If a later line fails, the
    // changes read before it remain in the output.
    out = InputTimeline();
    int64_t previousFrame = 0;
    size_t lineNumber = 0;
    while (!text.empty()) {
        // Blank and comment lines count too, so the number in an error matches what an editor
        // shows.
        ++lineNumber;
        const size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // The last line may lack a newline; then the rest of the text is taken and the loop ends.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        // A comment may follow a change on the same line, and a line that is all comment is left
        // with no words.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        const std::vector<std::string_view> words = Words(line);
        if (words.empty()) {
            continue;
        }
        Change change;
        const std::string why = ParseChange(words, previousFrame, change);
        if (!why.empty()) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        previousFrame = change.frame;
        out.changes_.push_back(change);
    }
    return true;
}

bool InputTimeline::Load(const std::filesystem::path& file, InputTimeline& out,
                         std::string& error) {
    std::error_code ec;
    // The size is checked before reading, so a huge file named by mistake is not pulled into
    // memory.
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "cannot read " + file.string();
        return false;
    }
    if (size > kMaxFileBytes) {
        error = file.string() + " is too large for an input timeline";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that has a size but cannot be opened. An empty file passes and gives a
    // timeline without changes.
    if (!in && !in.eof()) {
        error = "cannot read " + file.string();
        return false;
    }
    if (!Parse(text.str(), out, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}

void InputTimeline::Apply(int64_t frame, platform::headless::HeadlessInput& input,
                          platform::headless::HeadlessWindow* window) {
    // Refreshed on every call, even with no change due, and ahead of the loop so that cursor moves
    // in it find the current size set.
    if (window != nullptr) {
        const platform::Rect client = window->ClientRect();
        input.SetClientSize(client.width, client.height);
    }
    // The position survives between calls, so each change is made once. With changes at 0, 5 and
    // 5, Apply(0) makes the first, Apply(4) none and Apply(5) both others; a skipped frame is
    // caught up by the next call.
    for (; next_ < changes_.size() && changes_[next_].frame <= frame; ++next_) {
        const Change& c = changes_[next_];
        // Has meaning for keys, buttons and focus. For a trigger, stick or mouse change x is a
        // value, and this flag goes unused.
        const bool down = c.x != 0;
        // The controller is attached when a change first needs one, so a script without such lines
        // runs with none plugged in. Later changes reuse the stored index.
        if ((c.kind == Kind::Pad || c.kind == Kind::Trigger || c.kind == Kind::Stick) &&
            controller_ < 0) {
            // The identity of a common controller, so nothing treats it as a plain joystick.
            controller_ = input.AttachPad({(0x028Eu << 16) | 0x045Eu, true});
        }
        // Stays null while no controller is attached, which is fine for key, mouse and focus
        // changes as they do not touch it.
        platform::ControllerSnapshot* pad =
            controller_ >= 0 ? input.Controller(controller_) : nullptr;
        switch (c.kind) {
            case Kind::Key:
                input.SetKey(static_cast<uint8_t>(c.target), down);
                break;
            case Kind::Pad:
                if (down) {
                    // Sets one bit and leaves the rest, so buttons pressed by earlier lines stay
                    // held. The cast undoes the promotion to int.
                    pad->buttons = static_cast<uint16_t>(pad->buttons | c.target);
                } else {
                    pad->buttons = static_cast<uint16_t>(pad->buttons & ~c.target);
                }
                break;
            case Kind::Trigger:
                (c.target == 0 ? pad->leftTrigger : pad->rightTrigger) = static_cast<uint8_t>(c.x);
                break;
            case Kind::Stick:
                (c.target == 0 ? pad->leftX : pad->rightX) = static_cast<int16_t>(c.x);
                (c.target == 0 ? pad->leftY : pad->rightY) = static_cast<int16_t>(c.y);
                break;
            case Kind::Mouse:
                input.MoveCursorTo(c.x, c.y);
                break;
            case Kind::Button:
                input.SetMouseButton(static_cast<platform::MouseButton>(c.target), down);
                break;
            case Kind::Focus:
                input.SetFocus(down);
                if (window != nullptr) {
                    platform::Event event;
                    event.type =
                        down ? platform::EventType::FocusGained : platform::EventType::FocusLost;
                    window->QueueEvent(event);
                }
                break;
        }
    }
}

// Reads the global trackers' published values, not the devices, so the trace shows what the
// program itself saw.
std::string DescribeInputState(int64_t frame) {
    std::ostringstream line;
    // Reused for each fixed-size piece. The longest first piece takes 84 characters: 6 for
    // "frame=", up to 20 for the number and 58 for the three masks.
    char words[96];
    std::snprintf(words, sizeof words, "frame=%lld padHeld=%08x padPressed=%08x padReleased=%08x",
                  static_cast<long long>(frame), g_padState.publishedHeld,
                  g_padState.publishedPressed, g_padState.publishedReleased);
    line << words;
    std::snprintf(words, sizeof words, " lx=%.3f ly=%.3f", g_padState.publishedLeftX,
                  g_padState.publishedLeftY);
    line << words;
    // The key lists go straight to the stream because their length grows with the number of keys
    // held.
    line << " keysHeld=" << KeyList(g_keyboardState.publishedHeld)
         << " keysPressed=" << KeyList(g_keyboardState.publishedPressed)
         << " keysReleased=" << KeyList(g_keyboardState.publishedReleased);
    for (size_t i = 0; i < g_touchInput.pointers.size(); ++i) {
        const TouchState& t = g_touchInput.pointers[i];
        std::snprintf(words, sizeof words, " t%zu=%d,%d,%d,%d,%d,%d,%.2f,%.2f", i, t.state.touching,
                      t.state.began, t.state.released, t.state.tap, t.IsDoubleTap(),
                      t.state.longPress, t.state.x, t.state.y);
        line << words;
    }
    return line.str();
}

std::unique_ptr<RunExtension> MakeInputTimelineRun(const HeadlessOptions& options) {
    // Either option alone is enough to need the extension. A null result tells MakeExtensions to
    // add nothing.
    if (options.input_timeline.empty() && options.input_trace.empty()) {
        return nullptr;
    }
    // Relative to where the tool was started, not to the game's working folder.
    auto absolute = [](const std::filesystem::path& path) {
        // An empty path must stay empty, because Start takes emptiness to mean the option was not
        // given.
        return path.empty() ? path : std::filesystem::absolute(path);
    };
    return std::make_unique<InputTimelineRun>(absolute(options.input_timeline),
                                              absolute(options.input_trace));
}

}  // namespace headless
