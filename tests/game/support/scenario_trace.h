#pragma once

// A readable trace of a scenario run: one line whenever the player's mode or animation
// changes, with the position, and one line per sound played. Tests compare it as text, so
// a failure reads as a diff of what the player did frame by frame.

#include <string>
#include <vector>

#include "tests/game/support/scenario.h"

namespace scenario {

class PlayerTrace {
public:
    explicit PlayerTrace(Scenario& scenario) : scenario_(scenario) {}

    // Steps one frame and notes what changed.
    void Step();
    void Run(int32_t frames);
    void Hold(int32_t frames, const std::string& held);

    const std::vector<std::string>& Lines() const { return lines_; }
    std::string Text() const;

private:
    void Note();

    Scenario& scenario_;
    std::vector<std::string> lines_;
    int32_t mode_ = -100;
    int32_t index_ = -100;
    size_t sounds_ = 0;
};

}  // namespace scenario
