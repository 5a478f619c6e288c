#pragma once

// A per-frame input table for actor tests. Each row holds for a number of frames and names
// what is held: the arrow keys "Left" "Right" "Up" "Down", the action keys "Examine"
// "Light" "Menu" "Use" "Run" and "Decide" of the default key configuration, the pad bits
// "PadLeft" "PadRight" "PadUp" "PadDown" "PadA" (the pad's decide button), "PadB" (cancel),
// "PadX" (the menu button), "PadLB" "PadRB" (the shoulders), the "Tab" key, and the left
// stick as "sx=0.3" and "sy=-0.6". The real keyboard and pad trackers turn the rows into
// held and newly pressed state, so a key held over several rows is pressed only once.

#include <string>
#include <vector>

#include "game/actors/player/player_links.h"
#include "runtime/input_state.h"

namespace scenario {

struct InputRow {
    int32_t frames = 1;
    std::string held;
};

// The default key and pad assignment (examine Z / pad 2, light X / pad 4, menu C / pad 1,
// use A / pad 8, run Space / pad 32; decide Enter).
PlayerKeyConfig DefaultKeyConfig();

class InputTimeline {
public:
    InputTimeline();
    explicit InputTimeline(std::vector<InputRow> rows);

    void Append(int32_t frames, const std::string& held);
    // Frames of all rows.
    int32_t Length() const;
    // Feeds the trackers with the row of this frame (nothing held past the end) and gives
    // the frame as the player reads it.
    PlayerInputFrame Next();
    int32_t Frame() const { return frame_; }

    KeyboardState keys;
    PadState pad;
    PlayerKeyConfig config;
    int32_t option = 0;

private:
    // A row as the trackers take it, parsed once.
    struct ParsedRow {
        int32_t frames = 0;
        std::vector<uint8_t> keys;
        uint32_t padBits = 0;
        float stickX = 0.0f;
        float stickY = 0.0f;
    };
    static ParsedRow Parse(const InputRow& row);
    const ParsedRow* RowAt(int32_t frame);

    std::vector<ParsedRow> rows_;
    // The row the last look-up found and its first frame (frames are read in order).
    size_t cursor_ = 0;
    int32_t cursorStart_ = 0;
    int32_t frame_ = 0;
};

}  // namespace scenario
