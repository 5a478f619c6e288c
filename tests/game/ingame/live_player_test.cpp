// The player live in the in-game screen as the game builds it, on the demo episode: an
// input timeline walks, runs, crouches, climbs, throws and works the lamp, and each test
// reads what the player did frame by frame as a trace of its modes, animations, positions
// and the sound effects that started (frames counted from the start of the trace).

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/objects/field_object.h"
#include "game/ingame/parts/effects_part.h"
#include "tests/game/ingame/live_game_fixture.h"

namespace {

// The traces name the sound effects by their rows: 36 the footstep on wood, 39 the ledge
// (and stepping over), 77 the climb-out, 40 the landing, 64 the lamp switch, 54 a pick-up,
// 82 the recharge, 5 the throw, 12 glass shattering.
constexpr int32_t kLampSound = 64;
constexpr int32_t kExhaustedSound = 84;

class LivePlayer : public livegame::LiveGame {
protected:
    // From here on every frame is noted: a line when the mode or the animation changes
    // (with the position), a line per sound effect started.
    void BeginTrace() {
        traceStart_ = frame;
        trace_.clear();
        mode_ = index_ = -100;
        soundsSeen_ = sounds.size();
    }
    void Traced(int frames, const std::string& held) {
        for (int i = 0; i < frames; ++i) {
            Hold(1, held);
            Note();
        }
    }
    // Runs with the keys held until the condition holds; the frames it took, or -1.
    template <typename Condition>
    int TracedUntil(const std::string& held, Condition condition, int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            Traced(1, held);
            if (condition()) {
                return i;
            }
        }
        return -1;
    }
    const std::string& Trace() const { return trace_; }
    int32_t TraceFrame() const { return frame - traceStart_; }

    // The field object the player has in reach, by name ("" for none).
    std::string InReach() {
        const FieldObject* object = P().ObjectInReach();
        return object != nullptr ? object->Name() : "";
    }
    EffectObjectManager& Effects() {
        return static_cast<EffectsPart*>(screen->Effects())->Manager();
    }

private:
    void Note() {
        char line[96];
        const PlayerObject& p = P();
        if (p.GetMode() != mode_ || p.AnimeIndex() != index_) {
            mode_ = p.GetMode();
            index_ = p.AnimeIndex();
            std::snprintf(line, sizeof line, "%4d mode %2d anim %3d at %.2f %.2f\n", TraceFrame(),
                          mode_, index_, p.Position().x, p.Position().y);
            trace_ += line;
        }
        for (; soundsSeen_ < sounds.size(); ++soundsSeen_) {
            std::snprintf(line, sizeof line, "%4d sound %d\n",
                          sounds[soundsSeen_].frame - traceStart_, sounds[soundsSeen_].index);
            trace_ += line;
        }
    }

    int32_t traceStart_ = 0;
    std::string trace_;
    int32_t mode_ = -100;
    int32_t index_ = -100;
    size_t soundsSeen_ = 0;
};

// A footstep on the boards at the first frame of every step; running takes a run-in from
// the walk, then 0.6 a frame and up to 1.0 as the run factor builds.
TEST_F(LivePlayer, WalksAndRunsDownTheHallWithAFootstepEveryStep) {
    StartGame("field4b", "from4a");
    Hold(20, "");
    BeginTrace();
    // By the parlour door the view is held at the hall's camera bound.
    EXPECT_EQ(P().LookAtPoint().x, 64.0f);
    EXPECT_EQ(P().LookAtPoint().y, 15.0f);
    EXPECT_NEAR(screen->Camera().target.x, 64.0f, 0.01f);
    Traced(30, "Right");
    Traced(40, "Right Run");
    Traced(30, "");
    EXPECT_EQ(Trace(), R"(   1 mode  0 anim   3 at 85.00 0.00
   6 mode  0 anim   1 at 84.10 0.00
   6 sound 36
  15 mode  0 anim   2 at 81.40 0.00
  15 sound 36
  24 mode  0 anim   1 at 78.70 0.00
  24 sound 36
  33 mode  0 anim   9 at 76.00 0.00
  38 mode  0 anim   7 at 74.20 0.00
  38 sound 36
  45 mode  0 anim   6 at 69.44 0.00
  45 sound 36
  52 mode  0 anim   7 at 63.70 0.00
  52 sound 36
  59 mode  0 anim   6 at 57.00 0.00
  59 sound 36
  66 mode  0 anim   7 at 50.00 0.00
  66 sound 36
  73 mode  0 anim  10 at 43.00 0.00
  80 mode  0 anim   4 at 37.00 0.00
  85 mode  0 anim   0 at 37.00 0.00
)");
    EXPECT_EQ(P().pathIndex, 0);
    EXPECT_EQ(P().Stamina(), PlayerObject::kFullStamina) << "running costs nothing while calm";
    // Inside the bounds the view looks at the player, the eye 66 in front and 6 above.
    EXPECT_EQ(P().LookAtPoint().x, P().Position().x);
    EXPECT_EQ(P().EyePoint().z, P().LookAtPoint().z - 66.0f);
    EXPECT_EQ(P().EyePoint().y, P().LookAtPoint().y + 6.0f);
    EXPECT_NEAR(screen->Camera().target.x, P().LookAtPoint().x, 1.0f);
}

// While hunted (the alert the enemies' hooks set) every running update costs 10 stamina: a
// full bar lasts 100 of them, then the player is exhausted, gasps every 20 frames, cannot
// run on and gets the breath back 5 a frame.
TEST_F(LivePlayer, RunningWhileHuntedExhaustsThePlayerUntilTheBreathIsBack) {
    StartGame("field4b", "from4a");
    Hold(20, "");
    screen->Player()->SetAlert(true);
    int running = 0;
    const auto countRunning = [&] {
        const int32_t i = P().AnimeIndex();
        running += i == 127 || i == 128 ? 1 : 0;
        return P().IsExhausted();
    };
    int32_t exhaustedAt = -1;
    for (int i = 0; i < 200 && exhaustedAt < 0; ++i) {
        Hold(1, "Right Run");
        if (countRunning()) {
            exhaustedAt = frame;
        }
    }
    ASSERT_GT(exhaustedAt, 0);
    EXPECT_EQ(running, 100);
    EXPECT_EQ(P().Stamina(), 0);
    EXPECT_EQ(P().ConditionKind(), PlayerObject::kConditionExhausted);
    // Held on, the running step under way ends in a run-out and the player walks on.
    bool stopped = false;
    bool ranAgain = false;
    for (int i = 0; i < 40; ++i) {
        Hold(1, "Right Run");
        const bool runningNow = P().AnimeIndex() == 127 || P().AnimeIndex() == 128;
        ranAgain = ranAgain || (stopped && runningNow);
        stopped = stopped || !runningNow;
    }
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(ranAgain);
    EXPECT_TRUE(P().AnimeIndex() == 122 || P().AnimeIndex() == 123) << "the alert walk";
    // Standing, the breath comes back 5 a frame; crouching, 10.
    Hold(15, "");
    int32_t before = P().Stamina();
    Hold(10, "");
    EXPECT_EQ(P().Stamina(), before + 50);
    Hold(15, "Down");
    ASSERT_EQ(P().AnimeIndex(), 41);
    before = P().Stamina();
    Hold(10, "Down");
    EXPECT_EQ(P().Stamina(), before + 100);
    ASSERT_GT(Until([&] { return !P().IsExhausted(); }), 0);
    EXPECT_EQ(P().Stamina(), PlayerObject::kFullStamina);
    EXPECT_EQ(P().ConditionKind(), PlayerObject::kConditionNone);
    // A gasp on the first frame of the exhaustion and every 20 frames until it ends.
    const std::vector<int32_t> gasps = SoundFrames(kExhaustedSound);
    ASSERT_GE(gasps.size(), 2u);
    EXPECT_EQ(gasps.front(), exhaustedAt);
    for (size_t k = 1; k < gasps.size(); ++k) {
        EXPECT_EQ(gasps[k] - gasps[k - 1], 20);
    }
    EXPECT_GT(gasps.back(), frame - 20);
}

// Down crouches (crouch-in, then the crouch), Down with a direction creeps at 0.2 a frame
// with a footstep each creeping step, the creep ends in its out-step, Up stands.
TEST_F(LivePlayer, CrouchesCreepsAndStandsUp) {
    StartGame("field4b", "from4a");
    Hold(20, "");
    BeginTrace();
    Traced(15, "Down");
    EXPECT_TRUE(P().IsCrouched());
    EXPECT_EQ(P().GetHeight(), 4.0f);
    Traced(40, "Down Right");
    Traced(15, "Down");
    Traced(20, "Up");
    EXPECT_EQ(Trace(), R"(   1 mode  0 anim  42 at 85.00 0.00
   8 mode  0 anim  41 at 85.00 0.00
  16 mode  0 anim  46 at 85.00 0.00
  21 mode  0 anim  44 at 84.00 0.00
  21 sound 36
  34 mode  0 anim  45 at 81.40 0.00
  34 sound 36
  47 mode  0 anim  44 at 78.80 0.00
  47 sound 36
  60 mode  0 anim  48 at 76.40 0.00
  65 mode  0 anim  41 at 76.40 0.00
  71 mode  0 anim  43 at 76.40 0.00
  78 mode  0 anim   0 at 76.40 0.00
)");
    EXPECT_FALSE(P().IsCrouched());
    EXPECT_EQ(P().GetHeight(), 15.0f);
}

// The fallen landing of the stairwell: walking into its foot from the hall side climbs it
// (the ledge sound, the hang 15 below the top, the climb-out), the player stands on the
// landing's path, takes the lamp cell lying there and uses it on the flat lamp; walking back
// over the edge drops off (a radius beyond it) and lands on the floor.
TEST_F(LivePlayer, ClimbsTheFallenLandingTakesTheLampCellAndDropsBack) {
    StartGame("field4c", "from4b");
    PlayerSaveBlock flat = screen->Player()->SaveBlock();
    flat.battery = 10;
    screen->Player()->RestoreSave(flat);
    Hold(20, "");
    // Towards the foot of the landing (path 0 ends there, at x = 20).
    for (int i = 0; i < 300 && P().Position().x > 30.0f; ++i) {
        Hold(1, "Right");
    }
    BeginTrace();
    TracedUntil("Right", [&] { return P().Position().y == 20.0f && P().GetMode() == 0; });
    Traced(55, "Right");
    Traced(15, "");
    EXPECT_EQ(P().pathIndex, 3) << "on the landing";
    EXPECT_EQ(InReach(), "lamp_cell");
    Traced(1, "Examine");
    Traced(10, "");
    ASSERT_EQ(Menu().SlotItem(Menu().SelectedSlot()), 3);
    Traced(1, "Use");
    Traced(45, "");
    EXPECT_EQ(P().Battery(), PlayerObject::kFullBattery);
    EXPECT_EQ(Menu().SelectedSlot() >= 0 ? Menu().SlotItem(Menu().SelectedSlot()) : -1, -1);
    Traced(80, "Left");
    Traced(40, "");
    EXPECT_EQ(Trace(), R"(   1 mode  0 anim   2 at 29.60 0.00
   2 mode  0 anim   1 at 29.30 0.00
   2 sound 36
  11 mode  0 anim   2 at 26.60 0.00
  11 sound 36
  20 mode  0 anim   1 at 23.90 0.00
  20 sound 36
  29 mode  0 anim   2 at 21.20 0.00
  29 sound 36
  34 mode  1 anim  13 at 20.00 0.00
  34 sound 39
  41 mode  1 anim  12 at 19.80 0.80
  47 mode  1 anim  15 at 15.00 5.00
  48 mode  1 anim  14 at 15.00 5.00
  48 sound 77
  63 mode  0 anim   0 at 15.00 20.00
  64 mode  0 anim   3 at 15.00 20.00
  69 mode  0 anim   1 at 14.10 20.00
  69 sound 36
  78 mode  0 anim   2 at 11.40 20.00
  78 sound 36
  87 mode  0 anim   1 at 8.70 20.00
  87 sound 36
  96 mode  0 anim   2 at 6.00 20.00
  96 sound 36
 105 mode  0 anim   1 at 3.30 20.00
 105 sound 36
 114 mode  0 anim   2 at 0.60 20.00
 114 sound 36
 123 mode  0 anim   4 at -1.80 20.00
 128 mode  0 anim   0 at -1.80 20.00
 134 sound 54
 145 mode  0 anim 112 at -1.80 20.00
 145 sound 82
 184 mode  0 anim   0 at -1.80 20.00
 191 mode  0 anim  52 at -1.80 20.00
 191 sound 36
 200 mode  0 anim   3 at -1.80 20.00
 205 mode  0 anim   1 at -0.90 20.00
 205 sound 36
 214 mode  0 anim   2 at 1.80 20.00
 214 sound 36
 223 mode  0 anim   1 at 4.50 20.00
 223 sound 36
 232 mode  0 anim   2 at 7.20 20.00
 232 sound 36
 241 mode  0 anim   1 at 9.90 20.00
 241 sound 36
 250 mode  0 anim   2 at 12.60 20.00
 250 sound 36
 259 mode  2 anim  17 at 15.25 20.00
 274 mode  5 anim  16 at 20.00 15.00
 291 mode  0 anim  18 at 20.00 0.00
 291 sound 40
 300 mode  0 anim   0 at 20.00 0.00
)");
    EXPECT_EQ(P().pathIndex, 0) << "back on the floor of the hall side";
}

// Hanging from the landing's edge, the opposite direction lets go: the player drops back
// off the hang and lands on the floor below (a low ledge: the hang is only 5 above it).
TEST_F(LivePlayer, LettingGoOfTheLandingFromTheHangLandsOnTheFloor) {
    StartGame("field4c", "from4b");
    Hold(20, "");
    for (int i = 0; i < 400 && P().GetMode() != PlayerObject::kModeClimb; ++i) {
        Hold(1, "Right");
    }
    ASSERT_GT(Until([&] { return P().AnimeIndex() == 15; }, 60), 0) << "hanging";
    EXPECT_EQ(P().Position().y, 5.0f);
    const int32_t letGo = frame + 1;
    Hold(1, "Left");
    EXPECT_EQ(P().GetMode(), PlayerObject::kModeFall);
    EXPECT_EQ(P().Position().y, 0.0f) << "not under the floor";
    ASSERT_GT(Until([&] { return P().GetMode() == PlayerObject::kModeFree; }, 30), 0);
    EXPECT_EQ(P().Position().y, 0.0f);
    EXPECT_NEAR(P().Position().x, 17.5f, 0.01f) << "2.5 back from the hang";
    EXPECT_EQ(P().pathIndex, 0);
    EXPECT_EQ(SoundFrames(40, letGo).size(), 1u) << "the landing";
    EXPECT_EQ(P().AnimeIndex(), 18);
}

// The fallen candlesticks on the chapel floor (check result 12): without the lamp the
// player stumbles over them walking and falls running; with the lamp on a walk passes them
// and a run strides over. Either way only once per approach.
TEST_F(LivePlayer, TheCandlesticksOnTheChapelFloorTripThePlayerInTheDark) {
    struct Case {
        bool lamp;
        const char* held;
        int32_t trip;   // the animation the obstacle starts, -1 none
        int32_t sound;  // its sound effect, -1 none
    };
    const Case cases[] = {
        {false, "Right", 85, 14},
        {false, "Right Run", 88, 14},
        {true, "Right", -1, -1},
        {true, "Right Run", 91, 39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.held) + (c.lamp ? ", lamp on" : ", lamp off"));
        StartGame("field2a", "from3a");
        ReadMessages();
        if (c.lamp) {
            Hold(1, "Light");
            Hold(20, "");
            ASSERT_TRUE(P().IsLampOn());
        }
        const int32_t start = frame;
        int32_t tripped = -1;
        int32_t where = 0;
        float trippedAt = 0.0f;
        for (int i = 0; i < 600 && P().Position().x > 5.0f; ++i) {
            Hold(1, c.held);
            const int32_t index = P().AnimeIndex();
            if (tripped < 0 && (index == 85 || index == 88 || index == 91)) {
                tripped = index;
                where = frame;
                trippedAt = P().Position().x;
            }
        }
        EXPECT_LE(P().Position().x, 5.0f) << "on past the candlesticks";
        EXPECT_EQ(tripped, c.trip);
        for (int32_t sound : {14, 39}) {
            EXPECT_EQ(SoundFrames(sound, start),
                      sound == c.sound ? std::vector<int32_t>{where} : std::vector<int32_t>{})
                << "sound " << sound;
        }
        if (tripped >= 0) {
            EXPECT_NEAR(trippedAt, 20.0f, 5.0f) << "within reach of the candlesticks";
        }
        system.CloseAllScreens();
        system.Update();
        GetLoaderQueue().Pump();
        system.Update();
    }
}

// The glass vial from the hall's floor, right after the opening: examined it goes into the item
// menu, used it is thrown: throw-in, the throw with the vial in the hand, the throw-out letting go
// (its sound on frame 8); it flies the way the player faces and shatters on the floor.
TEST_F(LivePlayer, PicksUpTheVialAndThrowsItDownTheHall) {
    StartGame("field4b", "opening");
    ReadMessages();
    // Left, to the vial: the turn takes its 10 frames on the spot, the walk-in 0.15 a
    // frame, the walk 0.3.
    BeginTrace();
    Traced(40, "Left");
    Traced(20, "");
    ASSERT_EQ(InReach(), "vial");
    EXPECT_TRUE(P().HudPlan().icon);
    EXPECT_EQ(P().HudPlan().iconCell, 2) << "the take icon";
    Traced(1, "Examine");
    Traced(20, "");
    ASSERT_EQ(Menu().SlotItem(0), 0);
    ASSERT_EQ(Menu().SelectedSlot(), 0);
    // Turn round to the open hall and throw.
    Traced(1, "Right");
    Traced(15, "");
    EffectObject* held = nullptr;
    Traced(1, "Use");
    for (int i = 0; i < 60 && P().GetMode() == PlayerObject::kModeThrow; ++i) {
        Traced(1, "");
        if (P().HeldThrownItem() != nullptr) {
            held = P().HeldThrownItem();
        }
    }
    ASSERT_NE(held, nullptr) << "the vial was in the hand";
    EXPECT_EQ(held->itemNumber, EffectObject::kItemShatters);
    EXPECT_TRUE(held->collides);
    EXPECT_TRUE(held->hitsEnemies);
    EXPECT_LT(held->velocity.x, 0.0f) << "thrown the way the player faces";
    EXPECT_EQ(Menu().SlotItem(0), -1) << "the vial has left the menu";
    ASSERT_GT(TracedUntil(
                  "", [&] { return !held->IsEnable(); }, 60),
              0)
        << "shattered";
    EXPECT_LT(held->position.x, P().Position().x - 10.0f);
    int fragments = 0;
    for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i) {
        const EffectObject& e = Effects().At(i);
        fragments += e.IsEnable() && e.fullLife == EffectObject::kFragmentLife ? 1 : 0;
    }
    EXPECT_EQ(fragments, EffectObject::kShatterFragments);
    Traced(10, "");
    EXPECT_EQ(Trace(), R"(   1 mode  0 anim  52 at 50.00 0.00
   1 sound 36
  10 mode  0 anim   3 at 50.00 0.00
  15 mode  0 anim   1 at 50.90 0.00
  15 sound 36
  24 mode  0 anim   2 at 53.60 0.00
  24 sound 36
  33 mode  0 anim   1 at 56.30 0.00
  33 sound 36
  42 mode  0 anim   5 at 58.70 0.00
  47 mode  0 anim   0 at 58.70 0.00
  61 sound 54
  82 mode  0 anim  52 at 58.70 0.00
  82 sound 36
  91 mode  0 anim   0 at 58.70 0.00
  98 mode 10 anim  60 at 58.70 0.00
 105 mode 10 anim  59 at 58.70 0.00
 124 mode 10 anim  61 at 58.70 0.00
 132 sound 5
 135 mode  0 anim   0 at 58.70 0.00
 160 sound 12
)");
}

// Thrown at the hall's end the vial breaks on the end wall: the walk path runs up to the
// wall, so the item is over the path, and meets the wall, until it gets there.
TEST_F(LivePlayer, AVialThrownAtTheEndWallShattersOnIt) {
    StartGame("field4b", "opening");
    ReadMessages();
    Hold(40, "Left");
    Hold(20, "");
    ASSERT_EQ(InReach(), "vial");
    Hold(1, "Examine");
    Hold(20, "");
    ASSERT_EQ(Menu().SlotItem(0), 0);
    EffectObject* held = nullptr;
    Hold(1, "Use");
    for (int i = 0; i < 60 && P().GetMode() == PlayerObject::kModeThrow; ++i) {
        Hold(1, "");
        if (P().HeldThrownItem() != nullptr) {
            held = P().HeldThrownItem();
        }
    }
    ASSERT_NE(held, nullptr);
    ASSERT_GT(held->velocity.x, 0.0f) << "thrown towards the parlour door";
    const int32_t thrown = frame;
    ASSERT_GT(Until([&] { return !held->IsEnable(); }, 120), 0) << "never shattered";
    EXPECT_LE(held->position.x, 97.0f) << "flew through the wall";
    EXPECT_EQ(SoundFrames(12, thrown).size(), 1u) << "the glass breaks once";
}

// The lamp comes on when the lamp part shows in the switching animation (its sound then),
// grows to full strength in 10 frames and drains the battery one a frame while on; off, it
// fades. On a flat battery it stays on but gives no light, and switching it is silent.
TEST_F(LivePlayer, TheLampSwitchesWithItsAnimationAndRunsOnTheBattery) {
    StartGame("field4b", "from4a");
    Hold(20, "");
    BeginTrace();
    Traced(1, "Light");
    const int lit = TracedUntil("", [&] { return P().IsLampOn(); });
    EXPECT_EQ(P().AnimeIndex(), 55);
    const int32_t batteryAtOn = P().Battery();
    Traced(30, "");
    EXPECT_FLOAT_EQ(P().LampIntensity(), 1.0f);
    EXPECT_EQ(P().Battery(), batteryAtOn - 30);
    Traced(1, "Light");
    TracedUntil("", [&] { return !P().IsLampOn(); });
    const int32_t batteryAtOff = P().Battery();
    Traced(30, "");
    EXPECT_EQ(P().LampIntensity(), 0.0f);
    EXPECT_EQ(P().Battery(), batteryAtOff);
    EXPECT_EQ(Trace(), R"(   1 mode  0 anim  55 at 85.00 0.00
   9 sound 64
  16 mode  0 anim   0 at 85.00 0.00
  40 mode  0 anim  56 at 85.00 0.00
  48 sound 64
  55 mode  0 anim   0 at 85.00 0.00
)");
    EXPECT_EQ(lit, 8);
    // A battery with 5 left.
    PlayerSaveBlock save = screen->Player()->SaveBlock();
    save.battery = 5;
    screen->Player()->RestoreSave(save);
    const size_t switches = SoundFrames(kLampSound).size();
    Hold(1, "Light");
    Until([&] { return P().IsLampOn(); });
    EXPECT_EQ(SoundFrames(kLampSound).size(), switches + 1) << "still some charge";
    Hold(30, "");
    EXPECT_EQ(P().Battery(), 0);
    EXPECT_TRUE(P().IsLampOn());
    EXPECT_EQ(P().LampIntensity(), 0.0f);
    Hold(1, "Light");
    Until([&] { return !P().IsLampOn(); });
    EXPECT_EQ(SoundFrames(kLampSound).size(), switches + 1) << "a flat lamp switches silently";
}

}  // namespace
