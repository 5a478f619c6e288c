/*
 * Runs a scenario step by step and, after each step, compares the player and the sound log with
 * what was last noted, so that only changes become lines of text.
 */
#include "tests/game/support/scenario_trace.h"

#include <cstdio>

namespace scenario {

void PlayerTrace::Note() {
    const PlayerObject& p = scenario_.player;
    const int32_t frame = scenario_.frame - 1;
    char line[160];
    if (p.GetMode() != mode_ || p.AnimeIndex() != index_) {
        mode_ = p.GetMode();
        index_ = p.AnimeIndex();
        std::snprintf(line, sizeof line, "%4d mode %2d anim %3d at %.2f %.2f", frame, mode_, index_,
                      p.Position().x, p.Position().y);
        lines_.emplace_back(line);
    }
    const std::vector<SoundEvent>& events = scenario_.sounds.events;
    // The index outlives the call, so a sound is written once; this relies on the log only
    // growing.
    for (; sounds_ < events.size(); ++sounds_) {
        const SoundEvent& e = events[sounds_];
        std::snprintf(line, sizeof line, "%4d sound %d%s", e.frame, e.index,
                      e.positional ? "" : " flat");
        lines_.emplace_back(line);
    }
}

void PlayerTrace::Step() {
    scenario_.Step();
    Note();
}

void PlayerTrace::Run(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
        Step();
}

void PlayerTrace::Hold(int32_t frames, const std::string& held) {
    // Pads with empty input up to the current frame: at frame 10 with 4 scripted, 6 are added
    // before the hold.
    const int32_t gap = scenario_.input.Frame() - scenario_.input.Length();
    if (gap > 0)
        scenario_.input.Append(gap, "");
    scenario_.input.Append(frames, held);
    Run(frames);
}

std::string PlayerTrace::Text() const {
    std::string text;
    for (const std::string& line : lines_)
        text += line + "\n";
    return text;
}

}  // namespace scenario
