/*
 * Turns rows of words into the keyboard and pad state of each frame. Rows are parsed once, when
 * added, so a misspelt name fails there and not in mid-run. Next then finds the row for its own
 * frame counter, feeds both trackers and hands out pointers to them, so it has to be called once
 * for each simulated frame.
 */
#include "tests/game/support/scenario_input.h"

#include <sstream>
#include <stdexcept>

namespace scenario {

namespace {

// A key of 0 means the name has no keyboard key, and padBits of 0 that it has no pad button.
struct Name {
    const char* name;
    int32_t key;
    uint32_t padBits;
};

constexpr Name kNames[] = {
    {"Left", 203, 0},       {"Right", 205, 0},        {"Up", 200, 0},
    {"Down", 208, 0},       {"Examine", 44, 0},       {"Light", 45, 0},
    {"Menu", 46, 0},        {"Use", 30, 0},           {"Run", 57, 0},
    {"Decide", 28, 0},      {"PadLeft", 0, 1u << 21}, {"PadRight", 0, 1u << 20},
    {"PadUp", 0, 1u << 22}, {"PadDown", 0, 1u << 23}, {"PadA", 0, 0x2},
    {"PadX", 0, 0x1},       {"PadB", 0, 0x4},         {"PadLB", 0, 0x10},
    {"PadRB", 0, 0x20},     {"Tab", 15, 0},
};

}  // namespace

PlayerKeyConfig DefaultKeyConfig() {
    PlayerKeyConfig config{};
    // Entries 9 and 11 to 15 are the key numbers that kNames gives Decide, Examine, Light, Menu,
    // Use and Run; change both together or the names stop reaching their actions.
    const int32_t defaults[17] = {2, 4, 1, 8, 32, 0, 0, 0, 128, 28, 1, 44, 45, 46, 30, 57, 1};
    for (int i = 0; i < 17; ++i)
        config[size_t(i)] = defaults[i];
    return config;
}

InputTimeline::InputTimeline() : config(DefaultKeyConfig()) {
    keys.Reset();
    pad.Reset();
    // The first update after a reset reports nothing as pressed: spend it here.
    keys.Update(KeyboardState::Table{});
    pad.UpdateButtons(0);
}

// Delegates first, so the trackers are already past their reset when the rows are added.
InputTimeline::InputTimeline(std::vector<InputRow> rows) : InputTimeline() {
    for (const InputRow& row : rows)
        rows_.push_back(Parse(row));
}

void InputTimeline::Append(int32_t frames, const std::string& held) {
    rows_.push_back(Parse({frames, held}));
}

int32_t InputTimeline::Length() const {
    int32_t total = 0;
    for (const ParsedRow& row : rows_)
        total += row.frames;
    return total;
}

InputTimeline::ParsedRow InputTimeline::Parse(const InputRow& row) {
    ParsedRow parsed;
    parsed.frames = row.frames;
    std::istringstream words(row.held);
    std::string word;
    while (words >> word) {
        // A match at position 0 means the word starts with the prefix: "Left sx=0.3" gives key 203
        // and stickX 0.3. A value that is no number makes stof throw.
        if (word.rfind("sx=", 0) == 0) {
            parsed.stickX = std::stof(word.substr(3));
            continue;
        }
        if (word.rfind("sy=", 0) == 0) {
            parsed.stickY = std::stof(word.substr(3));
            continue;
        }
        bool known = false;
        for (const Name& name : kNames) {
            if (word != name.name)
                continue;
            known = true;
            if (name.key != 0)
                parsed.keys.push_back(uint8_t(name.key));
            parsed.padBits |= name.padBits;
        }
        // Throwing keeps a typing error from passing as a row with nothing held.
        if (!known)
            throw std::invalid_argument("unknown input name: " + word);
    }
    return parsed;
}

// With rows of 3 and 2 frames, frame 3 finds the second row and frame 5 gives null. The cursor
// then rests at the end with cursorStart_ 5, so a row appended later begins at frame 5. The
// pointer is only good until rows are added.
const InputTimeline::ParsedRow* InputTimeline::RowAt(int32_t frame) {
    // An earlier frame than the cached row restarts the search from the first row.
    if (frame < cursorStart_) {
        cursor_ = 0;
        cursorStart_ = 0;
    }
    while (cursor_ < rows_.size() && frame >= cursorStart_ + rows_[cursor_].frames) {
        cursorStart_ += rows_[cursor_].frames;
        ++cursor_;
    }
    return cursor_ < rows_.size() ? &rows_[cursor_] : nullptr;
}

PlayerInputFrame InputTimeline::Next() {
    // Starts blank on every call, so a key missing from the row counts as released.
    KeyboardState::Table raw{};
    uint32_t bits = 0;
    float stickX = 0.0f;
    float stickY = 0.0f;
    if (const ParsedRow* row = RowAt(frame_)) {
        for (uint8_t key : row->keys)
            raw[key] = 0x80;
        bits = row->padBits;
        stickX = row->stickX;
        stickY = row->stickY;
    }
    keys.Update(raw);
    pad.UpdateButtons(bits);
    pad.publishedLeftX = stickX;
    pad.publishedLeftY = stickY;
    ++frame_;
    // The frame points at this object's own trackers and configuration: the timeline must outlive
    // it, and the next call changes what it shows.
    PlayerInputFrame frame;
    frame.keys = &keys;
    frame.pad = &pad;
    frame.config = &config;
    frame.option = option;
    return frame;
}

}  // namespace scenario
