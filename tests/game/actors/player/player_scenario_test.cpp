#include <gtest/gtest.h>

#include "tests/game/support/scenario_trace.h"

// Whole movements of the player in small rooms under an input table, checked frame by frame
// as a trace of its modes, animations, positions and sounds (see scenario_trace.h). The
// rooms, the sprite timing (ten frames an animation) and the generator are fixed, so every
// run gives the same trace.

namespace {

using scenario::PlayerTrace;
using scenario::Scenario;
using scenario::ScenarioOptions;

// A lower floor to x = 0, a platform 30 above it from x = -5 on to x = -60, and a lower
// floor again from x = -60 on.
ScenarioOptions LedgeRoom() {
    ScenarioOptions options;
    options.paths = {
        {{60, 0, 0}, {0, 0, 0}},
        {{-5, 30, 0}, {-60, 30, 0}},
        {{-60, 0, 0}, {-150, 0, 0}},
    };
    return options;
}

ScenarioOptions WithALog() {
    ScenarioOptions options;
    options.objects = {{"log", {40, 0, 0}, 12, "", ""}};
    return options;
}

std::string WalkIntoALog() {
    Scenario s(WithALog());
    s.Place({60, 0, 0}, true);
    PlayerTrace t(s);
    t.Hold(120, "Right");
    t.Hold(60, "");
    return t.Text();
}

TEST(PlayerScenario, WalkingIntoAFloorObstacleStumblesOnce) {
    // Walk in, walk; the stumble (sound 14) in reach of the log, slowing to a stop; up and
    // on over the log without a second stumble; the walk-out when the input ends.
    EXPECT_EQ(WalkIntoALog(),
              R"(   0 mode  0 anim   3 at 60.00 0.00
   9 mode  0 anim   1 at 58.50 0.00
   9 sound 36
  18 mode  0 anim   2 at 55.80 0.00
  18 sound 36
  27 mode  0 anim   1 at 53.10 0.00
  27 sound 36
  36 mode  0 anim   2 at 50.40 0.00
  36 sound 36
  45 mode  0 anim   1 at 47.70 0.00
  45 sound 36
  54 mode  0 anim   2 at 45.00 0.00
  54 sound 36
  56 mode  0 anim  85 at 44.10 0.00
  56 sound 14
  65 mode  0 anim  84 at 41.46 0.00
  74 mode  0 anim  86 at 41.46 0.00
  83 mode  0 anim   3 at 41.46 0.00
  92 mode  0 anim   1 at 39.96 0.00
  92 sound 36
 101 mode  0 anim   2 at 37.26 0.00
 101 sound 36
 110 mode  0 anim   1 at 34.56 0.00
 110 sound 36
 119 mode  0 anim   2 at 31.86 0.00
 119 sound 36
 128 mode  0 anim   4 at 29.46 0.00
 137 mode  0 anim   0 at 29.46 0.00
)");
}

TEST(PlayerScenario, RunningIntoItFallsAndWithTheLampOnStridesOver) {
    for (bool lamp : {false, true}) {
        Scenario s(WithALog());
        s.Place({100, 0, 0}, true);
        if (lamp)
            s.player.SetLight(true);
        bool fell = false;
        bool strode = false;
        s.Hold(20, "Right");
        for (int i = 0; i < 100; ++i) {
            s.Hold(1, "Right Run");
            fell = fell || s.player.AnimeIndex() == 88;
            strode = strode || s.player.AnimeIndex() == 91;
        }
        EXPECT_EQ(fell, !lamp);
        EXPECT_EQ(strode, lamp);
        EXPECT_EQ(s.sounds.Count(14), lamp ? 0 : 1);
        EXPECT_EQ(s.sounds.Count(39), lamp ? 1 : 0);
        EXPECT_LT(s.player.Position().x, 40.0f);
    }
}

TEST(PlayerScenario, ClimbingOntoAPlatformAndDroppingOffItsFarEdge) {
    // Walk to the foot of the platform; the climb (sound 39) rises 0.8 a frame to the hang
    // 15 below the ledge, climbs out (sound 77) and stands on the ledge point; run along
    // the platform, over its far edge, fall and land (sound 40) a radius beyond it.
    Scenario s(LedgeRoom());
    s.Place({20, 0, 0}, true);
    PlayerTrace t(s);
    t.Hold(110, "Right");
    t.Hold(80, "Right Run");
    t.Hold(40, "Right");
    t.Hold(40, "");
    EXPECT_EQ(t.Text(),
              R"(   0 mode  0 anim   3 at 20.00 0.00
   9 mode  0 anim   1 at 18.50 0.00
   9 sound 36
  18 mode  0 anim   2 at 15.80 0.00
  18 sound 36
  27 mode  0 anim   1 at 13.10 0.00
  27 sound 36
  36 mode  0 anim   2 at 10.40 0.00
  36 sound 36
  45 mode  0 anim   1 at 7.70 0.00
  45 sound 36
  54 mode  0 anim   2 at 5.00 0.00
  54 sound 36
  63 mode  0 anim   1 at 2.30 0.00
  63 sound 36
  72 mode  1 anim  13 at 0.00 0.00
  72 sound 39
  81 mode  1 anim  12 at -0.20 0.80
  99 mode  1 anim  15 at -5.00 15.00
 100 mode  1 anim  14 at -5.00 15.00
 100 sound 77
 109 mode  0 anim   0 at -5.00 30.00
 110 mode  0 anim   3 at -5.00 30.00
 119 mode  0 anim   8 at -6.50 30.00
 128 mode  0 anim   6 at -9.50 30.00
 128 sound 36
 137 mode  0 anim   7 at -15.80 30.00
 137 sound 36
 146 mode  0 anim   6 at -23.72 30.00
 146 sound 36
 155 mode  0 anim   7 at -32.70 30.00
 155 sound 36
 164 mode  0 anim   6 at -41.70 30.00
 164 sound 36
 173 mode  0 anim   7 at -50.70 30.00
 173 sound 36
 182 mode  0 anim   6 at -59.70 30.00
 182 sound 36
 184 mode  2 anim  17 at -60.25 30.00
 193 mode  5 anim  16 at -65.00 25.00
 215 mode  0 anim  18 at -65.00 0.00
 215 sound 40
 224 mode  0 anim   3 at -65.00 0.00
 233 mode  0 anim   4 at -66.20 0.00
 242 mode  0 anim   0 at -66.20 0.00
)");
    EXPECT_EQ(s.player.pathIndex, 2);
}

TEST(PlayerScenario, ThrowingABottle) {
    // Throw-in, throw (the bottle in the hand), throw-out: let go half-way (the hand part
    // hides), sound 5 on its frame 8, back to idle.
    Scenario s;
    s.Place({0, 0, 0}, true);
    s.itemMenu.slots[0] = 1;
    s.itemMenu.selected = 0;
    PlayerTrace t(s);
    t.Hold(2, "Use");
    t.Hold(40, "");
    EXPECT_EQ(t.Text(),
              R"(   0 mode 10 anim  60 at 0.00 0.00
   9 mode 10 anim  59 at 0.00 0.00
  18 mode 10 anim  61 at 0.00 0.00
  26 sound 5
  27 mode  0 anim   0 at 0.00 0.00
)");
    const EffectObject& bottle = s.effects.At(0);
    EXPECT_TRUE(bottle.collides) << "let fly";
    EXPECT_EQ(bottle.itemNumber, EffectObject::kItemVanishes);
    EXPECT_LT(bottle.velocity.x, 0.0f) << "thrown the way the player faces";
    EXPECT_EQ(s.itemMenu.taken, std::vector<int32_t>{0});
    EXPECT_EQ(s.itemMenu.slots[0], -1);
}

TEST(PlayerScenario, CrouchingCreepingAndStandingUp) {
    Scenario s;
    s.Place({0, 0, 0}, true);
    PlayerTrace t(s);
    t.Hold(15, "Down");
    t.Hold(40, "Down Right");
    t.Hold(20, "");
    t.Hold(20, "Up");
    EXPECT_EQ(t.Text(),
              R"(   0 mode  0 anim  42 at 0.00 0.00
   9 mode  0 anim  41 at 0.00 0.00
  15 mode  0 anim  46 at 0.00 0.00
  24 mode  0 anim  44 at -1.80 0.00
  24 sound 36
  33 mode  0 anim  45 at -3.60 0.00
  33 sound 36
  42 mode  0 anim  44 at -5.40 0.00
  42 sound 36
  51 mode  0 anim  45 at -7.20 0.00
  51 sound 36
  60 mode  0 anim  47 at -8.80 0.00
  69 mode  0 anim  41 at -8.80 0.00
  75 mode  0 anim  43 at -8.80 0.00
  84 mode  0 anim   0 at -8.80 0.00
)");
}

TEST(PlayerScenario, RunsAreDeterministic) {
    EXPECT_EQ(WalkIntoALog(), WalkIntoALog());
}

}  // namespace
