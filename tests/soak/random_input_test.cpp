// The seeded random input of the soak runs: the same text for the same seed, and it reaches
// every control of the episode.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "tools/headless/input_timeline.h"
#include "tools/headless/random_input.h"

namespace {

TEST(RandomInput, IsTheSameForASeedAndReachesEveryControl) {
    constexpr int64_t kFrames = 20000;
    const std::string text = headless::RandomInputTimeline(7, kFrames);
    EXPECT_EQ(text, headless::RandomInputTimeline(7, kFrames));
    EXPECT_NE(text, headless::RandomInputTimeline(8, kFrames));

    headless::InputTimeline timeline;
    std::string error;
    ASSERT_TRUE(headless::InputTimeline::Parse(text, timeline, error)) << error;
    ASSERT_FALSE(timeline.changes().empty());
    EXPECT_LT(timeline.changes().back().frame, kFrames + 2000);

    using Kind = headless::InputTimeline::Kind;
    std::map<Kind, int> kinds;
    std::map<int32_t, int> keyPresses;
    std::map<int32_t, bool> keyDown;
    int64_t longestHold = 0;
    std::map<int32_t, int64_t> downSince;
    for (const headless::InputTimeline::Change& change : timeline.changes()) {
        ++kinds[change.kind];
        if (change.kind != Kind::Key) {
            continue;
        }
        if (change.x != 0) {
            ++keyPresses[change.target];
            downSince[change.target] = change.frame;
        } else {
            longestHold = std::max(longestHold, change.frame - downSince[change.target]);
        }
        keyDown[change.target] = change.x != 0;
    }
    for (Kind kind : {Kind::Key, Kind::Pad, Kind::Trigger, Kind::Stick, Kind::Mouse, Kind::Button,
                      Kind::Focus}) {
        EXPECT_GT(kinds[kind], 0) << "kind " << static_cast<int>(kind);
    }
    // The episode's controls: walk, run, examine, decide, cancel and pause, item menu, use and
    // the lamp; each again and again.
    for (const char* key :
         {"LEFT", "RIGHT", "UP", "DOWN", "SPACE", "Z", "RETURN", "ESCAPE", "C", "A", "X"}) {
        EXPECT_GE(keyPresses[headless::KeyCodeFromName(key)], 5) << key;
    }
    EXPECT_GE(longestHold, 300) << "no long hold";
    for (const auto& [key, down] : keyDown) {
        EXPECT_FALSE(down) << "key " << key << " is never let go";
    }
}

}  // namespace
