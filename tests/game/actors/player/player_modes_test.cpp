/*
 * Steps a simulated player frame by frame and checks where it stands, which animation it plays and
 * which mode it is in, from free walking through ledges, scripted walks, ladders and enemy holds
 * to death. Most tests build a Scenario, place the player, set a mode or animation directly, feed
 * held keys and then read the player back. Facing true points along -x, so moving forward lowers
 * x. State set by hand has to be in place before the step that should see it. Expected frame
 * counts rest on an animation's first update showing its frame 0, so frame n shows on update n +
 * 1.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/actors/enemies/enemy.h"
#include "tests/game/support/scenario.h"

namespace {

using scenario::PathSpec;
using scenario::Scenario;
using scenario::ScenarioOptions;

// An enemy of the kind standing at the point, enabled, as a holder of the player.
void Stand(EnemyObject& enemy, const Vector3& at, int32_t type) {
    enemy.SetType(type);
    enemy.Warp(at);
    // A holder that is not enabled counts as gone: the player drops it on the next step and
    // returns to the free mode, so a hold set up with this enemy would end before it could be
    // tested.
    enemy.SetEnable(true);
}

// Leaves all options but the camera's at their defaults. Callers may go on to replace the paths or
// clips in the returned copy.
ScenarioOptions StillCamera() {
    ScenarioOptions options;
    options.followCamera = false;
    return options;
}

// One free-mode update at the given animation with Right held (along the facing), from the
// floor at x = 0; the distance moved along the facing.
float FreeStep(int32_t index, const std::string& held = "Right", float previousVx = 0.0f) {
    // A fresh scenario for each call keeps run factor, queued animations and velocity of one case
    // out of the next.
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    s.player.PlayAnimeIndex(index);
    s.player.SetVelocity({previousVx, 0, 0});
    s.input.Append(1, held);
    s.Step();
    // The player faces -x, so the sign is turned to make forward motion positive: a previous
    // velocity of -0.75 that is kept comes back as 0.75.
    return -s.player.Position().x;
}

// The speed follows the animation being played rather than the key: Right is held in every table
// row, yet indexes 0, 41, 52 and 111 do not move the player at all, while 3 creeps at 0.15 and 6
// covers 0.6 in the same single update.
TEST(PlayerFreeMode, SpeedsByAnimation) {
    struct Case {
        int32_t index;
        float speed;
    };
    const Case cases[] = {
        {0, 0.0f},   {3, 0.15f}, {124, 0.15f}, {1, 0.3f},  {123, 0.3f}, {8, 0.3f},
        {130, 0.3f}, {6, 0.6f},  {127, 0.6f},  {41, 0.0f}, {46, 0.2f},  {44, 0.2f},
        {85, 0.6f},  {88, 0.6f}, {90, 0.6f},   {92, 0.6f}, {52, 0.0f},  {111, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(FreeStep(c.index), c.speed, 1e-6f) << c.index;
    // The run-outs keep the horizontal velocity they came with.
    EXPECT_NEAR(FreeStep(10, "Right", -0.75f), 0.75f, 1e-6f);
    // No key is held here, so the distance can only come from the velocity set before the step.
    EXPECT_NEAR(FreeStep(132, "", -0.5f), 0.5f, 1e-6f);
}

// A frame's speed uses the run factor as it stood before that frame added its 0.05. The steps are
// therefore 0.6, 0.62, 0.64, 0.66 and 0.68; a factor raised before the move would make the first
// one 0.62.
TEST(PlayerFreeMode, RunSpeedGrowsWithTheRunFactorAndTheStumbleSlows) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    s.player.PlayAnimeIndex(6);
    s.input.Append(5, "Right Run");
    float x = 0.0f;
    for (int i = 0; i < 5; ++i) {
        s.Step();
        // Old x minus new x, since running forward lowers x.
        const float step = x - s.player.Position().x;
        x = s.player.Position().x;
        EXPECT_NEAR(step, 0.6f + 0.4f * 0.05f * float(i), 1e-5f) << i;
    }
    // The stumble slows to nothing over its frames.
    Scenario t(StillCamera());
    t.Place({0, 0, 0}, true);
    t.player.PlayAnimeIndex(85);
    // At frame 5 half of the stumble's 0.6 is left, so this one step covers 0.3.
    t.Sprite().SetFrame(5.0f);
    t.Step();
    EXPECT_NEAR(-t.player.Position().x, 0.6f * 0.5f, 1e-5f);
}

// Both sources of motion are present, a running animation and a velocity of -1. The lock has to
// clear the velocity as well as hold the position, or the motion would resume when the lock is
// lifted.
TEST(PlayerFreeMode, TheControlLockStopsHorizontalMotion) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    s.player.SetControlLock(true);
    s.player.PlayAnimeIndex(6);
    s.player.SetVelocity({-1, 0, 0});
    s.Step();
    EXPECT_EQ(s.player.Position().x, 0.0f);
    EXPECT_EQ(s.player.Velocity().x, 0.0f);
}

// Starting from idle takes effect at once, but changes between walking and running wait for the
// current clip to end. Those checks read the queued index right after the key changes and the
// playing index only after enough frames have passed.
TEST(PlayerFreeMode, WalkRunAndStopChain) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    s.Hold(1, "Right");
    EXPECT_EQ(s.player.AnimeIndex(), 3);  // walk in
    s.Hold(10, "Right");
    EXPECT_EQ(s.player.AnimeIndex(), 1);  // walking
    s.Hold(1, "Right Run");
    EXPECT_EQ(s.player.QueuedIndex(), 9);  // into the run from 1
    s.Hold(20, "Right Run");
    // Either of the two run animations may be playing after 20 frames, and each has its own
    // run-out, which is why the check two lines further on accepts a pair as well.
    EXPECT_TRUE(s.player.AnimeIndex() == 6 || s.player.AnimeIndex() == 7);
    s.Hold(1, "Right");
    EXPECT_TRUE(s.player.QueuedIndex() == 10 || s.player.QueuedIndex() == 11);
    s.Hold(40, "");
    EXPECT_EQ(s.player.AnimeIndex(), 0);
    // Turning from idle plays the turn, which flips the facing when it ends.
    s.Hold(1, "Left");
    // The facing still has its old value while 52 plays; code that needs the new direction must
    // wait for the clip's end, which the next ten frames cover.
    EXPECT_EQ(s.player.AnimeIndex(), 52);
    s.Hold(10, "Left");
    EXPECT_FALSE(s.player.GetDir());
}

TEST(PlayerFreeMode, CrouchNeedsHeadroomToStandUp) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    // One frame is enough to count as crouched and to bring the height down to 4, although the
    // crouch-down clip 42 is still playing. The resting pose 41 comes only when that clip has
    // ended.
    s.Hold(1, "Down");
    EXPECT_TRUE(s.player.IsCrouched());
    EXPECT_EQ(s.player.AnimeIndex(), 42);
    EXPECT_EQ(s.player.GetHeight(), 4.0f);
    s.Hold(12, "Down");
    EXPECT_EQ(s.player.AnimeIndex(), 41);
    // A flat ledge 10 above the feet: no standing up under it.
    s.field.Collision().AddWall({-20, 10, -5}, {20, 10, 5});
    // One more crouched frame runs with the ledge present before Up is tried, so the refusal is
    // tested with the ceiling already over the player.
    s.Hold(1, "Down");
    s.Hold(5, "Up");
    EXPECT_TRUE(s.player.IsCrouched());
    EXPECT_EQ(s.player.Ceiling(), 10.0f);
    Scenario t(StillCamera());
    t.Place({0, 0, 0}, true);
    t.Hold(14, "Down");
    // The same keys without a ledge do stand the player up. The crouch ends as soon as the
    // stand-up clip 43 starts, not when it finishes.
    t.Hold(2, "Up");
    EXPECT_FALSE(t.player.IsCrouched());
    EXPECT_EQ(t.player.AnimeIndex(), 43);
}

TEST(PlayerFreeMode, TheLampSwitchesHalfWayThroughItsAnimation) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    s.Hold(1, "Light");
    EXPECT_EQ(s.player.AnimeIndex(), 55);
    EXPECT_FALSE(s.player.IsLampOn());
    // Together with the frame that started the clip this makes five updates, showing frames 0 to
    // 4. The lamp is still dark on the last of them and lights on the sixth.
    s.Hold(4, "");
    EXPECT_FALSE(s.player.IsLampOn());
    s.Hold(1, "");  // frame 5 shows the lit part
    EXPECT_TRUE(s.player.IsLampOn());
    EXPECT_EQ(s.sounds.Count(64), 1);
    s.Hold(10, "");
    EXPECT_EQ(s.player.AnimeIndex(), 0);
    // Disabled, the light input does nothing.
    s.player.SetLampDisabled(true);
    s.Hold(1, "Light");
    EXPECT_EQ(s.player.AnimeIndex(), 0);
    // While walking the lamp switches at once.
    s.player.SetLampDisabled(false);
    // Twelve frames take the player through the walk-in 3 to one of the two walking animations,
    // where no separate lamp clip is played.
    s.Hold(12, "Right");
    ASSERT_TRUE(s.player.AnimeIndex() == 1 || s.player.AnimeIndex() == 2);
    s.Hold(1, "Right Light");
    EXPECT_FALSE(s.player.IsLampOn());
    // One sound for switching on and one for switching off. The press made while the lamp was
    // disabled added none.
    EXPECT_EQ(s.sounds.Count(64), 2);
}

// --- Ledges ---

CollisionRecord Segment(const Vector3& a, const Vector3& b) {
    // Only the end points are filled in; the other fields of the record keep their defaults.
    CollisionRecord r;
    r.a = a;
    r.b = b;
    return r;
}

// Walks both sides of each limit. A climb takes ledges from 5 to 45 above the feet whose near end
// lies at the reach point, with 0.09 of slack accepted and 0.2 refused. A drop takes edges from 5
// to 40 below, starting at the feet. In both cases the segment must run on ahead of the player.
TEST(PlayerLedges, ClimbAndDropBounds) {
    struct Case {
        // The near end, which is compared with the reach point or the feet. The other end only
        // tells which way the ledge runs.
        Vector3 end;
        Vector3 other;
        int32_t mode;  // 0: no ledge
    };
    // Feet at (0, 0, 0) facing (-1, 0, 0): the reach point is (-5, 0, 0).
    const Case cases[] = {
        {{-5, 45, 0}, {-20, 45, 0}, 1},     {{-5, 45.5f, 0}, {-20, 45.5f, 0}, 0},
        {{-5, 5, 0}, {-20, 5, 0}, 1},       {{-5, 4.9f, 0}, {-20, 4.9f, 0}, 0},
        {{-5.09f, 30, 0}, {-20, 30, 0}, 1}, {{-5.2f, 30, 0}, {-20, 30, 0}, 0},
        {{-5, 30, 0}, {20, 30, 0}, 0},  // runs back under the player: not ahead
        {{0, -40, 0}, {-20, -40, 0}, 2},    {{0, -40.5f, 0}, {-20, -40.5f, 0}, 0},
        {{0, -5, 0}, {-20, -5, 0}, 2},      {{0, -4.9f, 0}, {-20, -4.9f, 0}, 0},
        {{0, -20, 0}, {20, -20, 0}, 0},
    };
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        s.Place({0, 0, 0}, true);
        // The contact is handed over directly, without a step, so no later move can clear or
        // replace the record before it is read. The 7 is an arbitrary record number that must come
        // back unchanged.
        s.player.OnWallContact(Segment(c.end, c.other), 7, {0, 0, 0});
        if (c.mode == 0) {
            EXPECT_EQ(s.player.LedgeRecord(), -1) << c.end.x << " " << c.end.y;
            continue;
        }
        EXPECT_EQ(s.player.LedgeRecord(), 7) << c.end.y;
        EXPECT_EQ(s.player.LedgeMode(), c.mode) << c.end.y;
        if (c.mode == 1) {
            EXPECT_EQ(s.player.LedgePoint().y, c.end.y);
        } else {
            // A drop lands a radius ahead of the edge.
            EXPECT_EQ(s.player.LedgePoint().x, -5.0f);
            // The height is that of the lower floor, so a case with its edge at -20 gives the
            // landing point (-5, -20).
            EXPECT_EQ(s.player.LedgePoint().y, c.end.y);
        }
    }
}

// Three states refuse a ledge: a mode other than free, the control lock and, for climbs alone,
// crouching. The last block offers both kinds to the same crouched player to show that the drop is
// still taken.
TEST(PlayerLedges, OnlyFreeUnlockedAndAClimbNotWhileCrouched) {
    const CollisionRecord climb = Segment({-5, 30, 0}, {-20, 30, 0});
    const CollisionRecord drop = Segment({0, -20, 0}, {-20, -20, 0});
    {
        Scenario s(StillCamera());
        s.player.WriteMode(PlayerObject::kModeLadder);
        s.player.OnWallContact(climb, 1, {0, 0, 0});
        EXPECT_EQ(s.player.LedgeRecord(), -1);
    }
    {
        Scenario s(StillCamera());
        s.player.SetControlLock(true);
        s.player.OnWallContact(climb, 1, {0, 0, 0});
        EXPECT_EQ(s.player.LedgeRecord(), -1);
    }
    {
        Scenario s(StillCamera());
        s.Place({0, 0, 0});
        s.Hold(1, "Down");
        ASSERT_TRUE(s.player.IsCrouched());
        s.player.OnWallContact(climb, 1, {0, 0, 0});
        EXPECT_EQ(s.player.LedgeRecord(), -1);
        s.player.OnWallContact(drop, 2, {0, 0, 0});
        EXPECT_EQ(s.player.LedgeRecord(), 2);
    }
}

// A lower floor to x = 0, a platform `height` above it from x = -5 on to x = -60, and a
// lower floor again from x = -60 on.
ScenarioOptions LedgeRoom(float height) {
    ScenarioOptions options;
    // The 5 units between the lower floor's end at 0 and the platform's start at -5 equal the
    // player's reach, so a player stopped at x = 0 has the platform's near end exactly at the
    // reach point. The order of the entries gives the path indexes 0, 1 and 2 that the tests
    // expect.
    options.paths = {
        {{60, 0, 0}, {0, 0, 0}},
        {{-5, height, 0}, {-60, height, 0}},
        {{-60, 0, 0}, {-150, 0, 0}},
    };
    return options;
}

TEST(PlayerLedges, ClimbEndsStandingOnTheUpperPathAndTheDropLandsBelow) {
    Scenario s(LedgeRoom(30.0f));
    s.Place({30, 0, 0}, true);
    int32_t climbFrame = -1;
    for (int i = 0; i < 400 && s.player.GetMode() != PlayerObject::kModeClimb; ++i) {
        s.Hold(1, "Right");
        // Read after the step has run, which is why the sound check below goes back by one frame.
        climbFrame = s.frame;
    }
    ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeClimb);
    EXPECT_NEAR(s.player.Position().x, 0.0f, 1e-4f);
    EXPECT_EQ(s.player.AnimeIndex(), 13);
    EXPECT_EQ(s.sounds.Indexes(climbFrame - 1).back(), 39);
    // Up to the hang, 15 below the ledge.
    for (int i = 0; i < 200 && s.player.AnimeIndex() != 15; ++i)
        s.Hold(1, "");
    // With no key held the climb rises by itself and then waits in the hang; it takes a push
    // towards the ledge to go further.
    ASSERT_EQ(s.player.AnimeIndex(), 15);
    EXPECT_EQ(s.player.Position().y, 15.0f);
    EXPECT_FALSE(s.player.IsShadowShown());
    // Pushing on climbs out; the feet end on the ledge point.
    s.Hold(1, "Right");
    EXPECT_EQ(s.player.AnimeIndex(), 14);
    for (int i = 0; i < 40 && s.player.GetMode() != PlayerObject::kModeFree; ++i)
        s.Hold(1, "");
    ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(s.player.Position().y, 30.0f);
    EXPECT_EQ(s.player.Position().x, -5.0f);
    EXPECT_TRUE(s.player.IsShadowShown());
    EXPECT_TRUE(s.player.IsStopped());
    // Five idle frames after the climb show that the platform's path now carries the player.
    // Without that path the feet would not stay at 30.
    s.Hold(5, "");
    EXPECT_EQ(s.player.Position().y, 30.0f) << "stands on the platform";
    EXPECT_EQ(s.player.pathIndex, 1);
    // Along the platform to its far edge, then over it.
    for (int i = 0; i < 600 && s.player.GetMode() != PlayerObject::kModeDrop; ++i)
        s.Hold(1, "Right");
    ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeDrop);
    EXPECT_EQ(s.player.AnimeIndex(), 17);
    for (int i = 0; i < 200 && s.player.GetMode() != PlayerObject::kModeFree; ++i)
        s.Hold(1, "");
    ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(s.player.Position().y, 0.0f);
    // A radius beyond the edge along the facing.
    EXPECT_NEAR(s.player.Position().x, -60.0f + 5.0f * s.player.FacingVector().x, 1e-4f);
    // The landing at x = -65 lies on the third path, which starts at -60, so the player has to be
    // moved from path 1 to path 2 by the drop.
    EXPECT_EQ(s.player.pathIndex, 2);
    EXPECT_EQ(s.player.AnimeIndex(), 18);
    EXPECT_GE(s.sounds.Count(40), 1);
}

TEST(PlayerLedges, LettingGoFromALowLedgeLands) {
    // Fifteen below a ledge at 8 would be -7, under the lower floor, so the lowest height checks
    // that the landing still comes out at 0. The heights 20 and 44 leave 5 and 29 to fall.
    for (float height : {8.0f, 20.0f, 44.0f}) {
        Scenario s(LedgeRoom(height));
        s.Place({10, 0, 0}, true);
        for (int i = 0; i < 400 && s.player.AnimeIndex() != 15; ++i)
            s.Hold(1, "Right");
        ASSERT_EQ(s.player.AnimeIndex(), 15) << height;
        s.Hold(1, "Left");  // turning away lets go
        EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFall) << height;
        EXPECT_EQ(s.player.AnimeIndex(), 16);
        for (int i = 0; i < 200 && s.player.GetMode() == PlayerObject::kModeFall; ++i)
            s.Hold(1, "");
        EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree) << height;
        EXPECT_EQ(s.player.Position().y, 0.0f) << height;
        EXPECT_TRUE(s.player.IsGrounded());
    }
}

// A ledge is recorded merely by standing within reach of it, without a key. If the record outlived
// a move away, the next push forward would start a climb from the wrong place.
TEST(PlayerLedges, AStaleLedgeIsNeverTakenFromElsewhere) {
    Scenario s(LedgeRoom(30.0f));
    s.Place({0, 0, 0}, true);
    s.Run(2);
    // The platform is the second path of the room, so its record is 1.
    ASSERT_EQ(s.player.LedgeRecord(), 1);
    // A script walk away from it: the record goes with the next move.
    s.player.StartWalkTo({40, 0, 0}, 1.0f);
    s.Run(60);
    // The walk of 40 units at 1 a frame ends well within the 60 frames, so the next keys act on a
    // player in the free mode at x = 40.
    ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
    s.Hold(3, "Right");
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
    EXPECT_GT(s.player.Position().x, 30.0f);
}

// --- Scripted walk and ladder ---

TEST(PlayerWalkTo, ArrivesAndANonPositiveSpeedPlacesAtOnce) {
    struct Case {
        float speed;
        int32_t updates;
    };
    const Case cases[] = {{0.5f, 20}, {0.3f, 34}, {0.0f, 1}, {-1.0f, 1}, {100.0f, 1}};
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        s.Place({0, 0, 0});
        s.player.StartWalkTo({-10, 0, 0}, c.speed);
        for (int i = 0; i < c.updates - 1; ++i) {
            s.Step();
            ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeWalkTo) << c.speed << " " << i;
        }
        s.Step();
        EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree) << c.speed;
        EXPECT_EQ(s.player.Position().x, -10.0f) << c.speed;
        // Arriving also clears the walk's own state, so that a later walk or ladder does not start
        // with leftovers.
        EXPECT_EQ(s.player.WalkSpeed(), 0.0f);
        EXPECT_EQ(s.player.LadderCounter(), 0);
        EXPECT_EQ(s.player.pathIndex, 0);
    }
}

TEST(PlayerLadder, CounterAndRungSounds) {
    ScenarioOptions options = StillCamera();
    options.paths = {{{0, 0, 0}, {0, 100, 0}}};
    Scenario s(options);
    s.Place({0, 10, 0});
    s.player.ApplyScriptState(1);
    ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeLadder);
    // Down from 0 wraps to 62 (not -2) and rings once; further down stays within 0..63.
    s.Hold(1, "Down");
    EXPECT_EQ(s.player.LadderCounter(), 62);
    EXPECT_EQ(s.sounds.Count(35), 1);
    EXPECT_NEAR(s.player.Position().y, 9.7f, 1e-4f);
    // Forty steps of 2 could take up to 80 off the counter, more than one full turn of 64, so the
    // wrap has to hold repeatedly.
    s.Hold(40, "Down");
    EXPECT_GE(s.player.LadderCounter(), 0);
    EXPECT_LT(s.player.LadderCounter(), 64);
    s.player.SetLadderCounter(1);
    s.Hold(1, "Down");
    // An odd start shows that the counter wraps by 64 rather than jumping to a fixed value: 1 - 2
    // = -1 becomes 63, where 0 became 62.
    EXPECT_EQ(s.player.LadderCounter(), 63);
    // Up: +2 a rung step, a sound every 32.
    s.player.SetLadderCounter(28);
    // The downward steps have rung too, so only the difference from here on counts.
    const int32_t before = s.sounds.Count(35);
    s.Hold(1, "Up");
    EXPECT_EQ(s.player.LadderCounter(), 30);
    s.Hold(1, "Up");
    EXPECT_EQ(s.player.LadderCounter(), 32);
    EXPECT_EQ(s.sounds.Count(35), before + 1);
}

// --- Seizure ---

TEST(PlayerSeizure, StruggleTargetsFromHitPoints) {
    struct Case {
        int32_t hitPoints;
        int32_t grasp;
        int32_t down;
    };
    const Case cases[] = {{1000, 5, 10}, {500, 30, 15}, {100, 50, 19}, {900, 10, 11}, {0, 55, 20}};
    for (const Case& c : cases) {
        PlayerObject player;
        player.SetHitPoints(c.hitPoints);
        EXPECT_EQ(player.GraspStruggleTarget(), c.grasp) << c.hitPoints;
        EXPECT_EQ(player.DownStruggleTarget(), c.down) << c.hitPoints;
    }
}

// The giant's grasp as it seizes: holder, damage, mode 12 and the running prompt.
void Grasp(Scenario& s, EnemyObject* giant) {
    s.player.SetGrabber(giant);
    // The damage comes before the target is worked out, since the target depends on the remaining
    // health: 900 points give 10 presses, where 1000 would give only 5.
    s.player.Damage(100);
    s.player.WriteMode(PlayerObject::kModeStruggle);
    s.player.StartStruggle(s.player.GraspStruggleTarget(), PlayerObject::kPromptRunning);
    s.player.PlayAnimeIndex(63);
}

TEST(PlayerSeizure, PressesFreeThePlayerAtTheTarget) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, false);
    EnemyObject giant;
    Stand(giant, {-10, 0, 0}, EnemyObject::kGiant);
    Grasp(s, &giant);
    ASSERT_EQ(s.player.StruggleTarget(), 10);
    s.Step();
    EXPECT_TRUE(s.player.GetDir()) << "turned to the giant on its -x side";
    for (int press = 0; press < 9; ++press) {
        s.Hold(1, "PadA");
        // The empty frame releases the key so that the next round counts as a new press.
        s.Hold(1, "");
    }
    EXPECT_EQ(s.player.StrugglePresses(), 9);
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeStruggle);
    EXPECT_EQ(s.player.PressFlash(), 3);
    EXPECT_EQ(s.sounds.Count(85), 9);
    // A different key from the nine before it, and it still counts as the tenth press, which frees
    // the player within the same frame.
    s.Hold(1, "Decide");
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(s.player.AnimeIndex(), 65);
    EXPECT_EQ(s.player.PromptStateValue(), PlayerObject::kPromptWon);
    EXPECT_EQ(s.player.StruggleTarget(), 0);
    // The won caption goes after 20 frames, the winning one included.
    s.Run(18);
    EXPECT_EQ(s.player.PromptStateValue(), PlayerObject::kPromptWon);
    // The winning frame and the 18 after it make 19 with the caption still up; this one is the
    // twentieth.
    s.Run(1);
    EXPECT_EQ(s.player.PromptStateValue(), PlayerObject::kPromptNone);
}

// Plays the same lost grasp twice. Without presses the finish kills the player; with enough
// presses in the down mode the player gets up instead.
TEST(PlayerSeizure, LostThenDownThenTheFinish) {
    for (bool struggles : {false, true}) {
        Scenario s(StillCamera());
        s.Place({0, 0, 0}, true);
        EnemyObject hood;
        Stand(hood, {-10, 0, 0}, EnemyObject::kHood);
        Grasp(s, &hood);
        // The hood's grip wins: mode 13, the lost prompt, the lose animation.
        s.player.WriteMode(PlayerObject::kModeLost);
        s.player.StartStruggle(0, PlayerObject::kPromptLost);
        s.player.PlayAnimeIndex(75);
        for (int i = 0; i < 60 && s.player.GetMode() == PlayerObject::kModeLost; ++i)
            s.Run(1);
        ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeDown);
        // The grasp has already cost 100 points, so this is 20 - 9 = 11, the number of presses
        // made below.
        EXPECT_EQ(s.player.StruggleTarget(), 20 - 10 * 900 / 1000);
        EXPECT_GT(s.player.Position().x, 0.0f) << "pushed back while losing";
        if (struggles) {
            for (int press = 0; press < 11; ++press) {
                s.Hold(1, "PadA");
                s.Hold(1, "");
            }
            EXPECT_EQ(s.player.PromptStateValue(), PlayerObject::kPromptWon);
        }
        // The outcome is decided by whether the down struggle was won before this call, so the
        // presses must come first.
        const bool dies = s.player.ResolveFinish();
        EXPECT_EQ(dies, !struggles);
        if (dies) {
            EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeDying);
            EXPECT_EQ(s.player.AnimeIndex(), 80);
            EXPECT_EQ(s.player.PromptStateValue(), PlayerObject::kPromptLost);
            s.Run(5);
            EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeDying);
            s.Run(1);  // frame 5 of 10 reached
            EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeDead);
        } else {
            EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeGetUp);
            EXPECT_EQ(s.player.AnimeIndex(), 79);  // backwards: no input
            s.Run(20);
            // Getting up ends in the free mode by itself, and the facing has turned from true to
            // false by then.
            EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
            EXPECT_FALSE(s.player.GetDir()) << "the backward get-up turns the player";
        }
    }
}

// The player starts with its back to the giant, so the turn 52 has to play before the guard pose
// 64. The push ends at -5 + 12 = 7, and the second run of ten frames shows that it does not go on
// beyond that.
TEST(PlayerSeizure, GuardTurnsToTheHolderAndIsPushedOutOfItsGrip) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, false);
    EnemyObject giant;
    Stand(giant, {-5, 0, 0}, EnemyObject::kGiant);
    s.player.SetGrabber(&giant);
    s.player.WriteMode(PlayerObject::kModeGuard);
    s.Step();
    EXPECT_EQ(s.player.AnimeIndex(), 52);
    s.Run(10);
    EXPECT_TRUE(s.player.GetDir());
    EXPECT_EQ(s.player.AnimeIndex(), 64);
    // One unit a frame away until 12 from the giant.
    EXPECT_NEAR(s.player.Position().x, 7.0f, 1e-4f);
    s.Run(10);
    EXPECT_NEAR(s.player.Position().x, 7.0f, 1e-4f);
}

TEST(PlayerSeizure, TheDogPlaysItsOwnAnimationsAndIndex68EndsTheHold) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    EnemyObject dog;
    Stand(dog, {-3, 0, 0}, EnemyObject::kDog);
    s.player.SetGrabber(&dog);
    s.player.WriteMode(PlayerObject::kModeGuard);
    s.player.PlayAnimeIndex(119);
    s.Step();
    EXPECT_EQ(s.player.AnimeIndex(), 119);
    // The dog stands only 3 away, well inside the 12 at which a giant pushes the player out.
    EXPECT_EQ(s.player.Position().x, 0.0f) << "no push from a dog";
    s.player.PlayAnimeIndex(68);
    s.Step();
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(s.player.AnimeIndex(), 70);
}

TEST(PlayerSeizure, HaulPullsTowardsTheHolderWithoutDividingByZero) {
    // The pull's speed is the distance divided by the clip's frames. The second round has no
    // clips, so a frame count of zero must not turn the position or velocity into infinity or NaN.
    for (bool withFrames : {true, false}) {
        ScenarioOptions options = StillCamera();
        options.paths = {{{0, 0, -50}, {0, 0, 50}}};
        if (!withFrames)
            options.clips = {};
        Scenario s(options);
        s.Place({0, 0, 10}, true);
        EnemyObject dog;
        Stand(dog, {0, 0, 0}, EnemyObject::kDog);
        s.player.SetGrabber(&dog);
        s.player.WriteMode(PlayerObject::kModeHauled);
        s.player.PlayAnimeIndex(114);
        s.Step();
        s.Sprite().SetFrame(1.0f);
        s.Step();
        EXPECT_TRUE(std::isfinite(s.player.Position().z)) << withFrames;
        EXPECT_TRUE(std::isfinite(s.player.Velocity().z)) << withFrames;
        if (withFrames) {
            EXPECT_EQ(s.sounds.Count(101), 1);
            // 10 frames to cover the 10 to the dog.
            EXPECT_NEAR(s.player.Velocity().z, -1.0f, 1e-5f);
            EXPECT_NEAR(s.player.Position().z, 9.0f, 1e-5f);
            // Seven more frames at -1 bring z from 9 to 2. The haul animation then puts the player
            // straight onto the dog at 0, without waiting for the remaining distance to be walked
            // off.
            s.Run(7);
            EXPECT_NEAR(s.player.Position().z, 2.0f, 1e-4f);
            // The haul itself then holds the player at the dog.
            s.Run(1);
            EXPECT_EQ(s.player.AnimeIndex(), 113);
            EXPECT_EQ(s.player.Position().z, 0.0f);
        } else {
            // Without frames the chain runs straight through to the holder and back to idle.
            s.Run(3);
            EXPECT_EQ(s.player.Position().z, 0.0f);
            EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
        }
    }
}

TEST(PlayerSeizure, AGoneHolderFreesThePlayer) {
    enum Way { kDeleted, kDisabled, kFieldReset, kNeverGiven };
    for (Way way : {kDeleted, kDisabled, kFieldReset, kNeverGiven}) {
        Scenario s(StillCamera());
        s.Place({0, 0, 0}, true);
        EnemyObject giant;
        Stand(giant, {-10, 0, 0}, EnemyObject::kGiant);
        Grasp(s, &giant);
        s.Step();
        ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeStruggle);
        // Forgetting the holder and resetting the field free the player at once, without a step. A
        // disabled or null holder is noticed only during the player's next update, so those two
        // ways need one.
        switch (way) {
            case kDeleted:
                s.player.ForgetHolder(&giant);
                break;
            case kDisabled:
                giant.SetEnable(false);
                s.Step();
                break;
            case kFieldReset:
                s.player.OnFieldReset();
                break;
            case kNeverGiven:
                s.player.SetGrabber(nullptr);
                s.Step();
                break;
        }
        EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree) << way;
        EXPECT_EQ(s.player.GetGrabber(), nullptr) << way;
        EXPECT_EQ(s.player.PromptStateValue(), PlayerObject::kPromptNone) << way;
        // Back in control: the idle animation, and input walks again.
        s.Run(12);
        // The mode alone does not prove that control is back: a leftover lock or prompt state
        // could still hold the player, so real movement is checked.
        s.Hold(12, "Right");
        EXPECT_LT(s.player.Position().x, 0.0f) << way;
    }
}

// Forgetting an enemy frees the player only if it is the current holder and the hold is still on.
// Otherwise the death of a bystander, or of an earlier holder, would throw the player out of an
// unrelated mode.
TEST(PlayerSeizure, ForgettingAnotherEnemyOrAFinishedHoldLeavesTheModeAlone) {
    Scenario s(StillCamera());
    EnemyObject giant;
    Stand(giant, {-10, 0, 0}, EnemyObject::kGiant);
    EnemyObject other;
    Stand(other, {10, 0, 0}, EnemyObject::kHood);
    Grasp(s, &giant);
    s.player.ForgetHolder(&other);
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeStruggle);
    // Null must not be taken for a match; the giant stays the holder.
    s.player.ForgetHolder(nullptr);
    EXPECT_EQ(s.player.GetGrabber(), &giant);
    // A holder kept after the hold ended: forgetting it only drops the pointer.
    s.player.ApplyScriptState(1);
    s.player.ForgetHolder(&giant);
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeLadder);
    EXPECT_EQ(s.player.GetGrabber(), nullptr);
}

// --- Swarm, wait, dying ---

TEST(PlayerSwarm, OnlyFromTheFreeModeAndEndsAfterTheCountdown) {
    for (int32_t mode : {PlayerObject::kModeDying, PlayerObject::kModeStruggle,
                         PlayerObject::kModeThrow, PlayerObject::kModeLadder}) {
        Scenario s(StillCamera());
        s.player.WriteMode(mode);
        EXPECT_FALSE(s.player.StartSwarm(false)) << mode;
        EXPECT_EQ(s.player.GetMode(), mode);
        // A refused swarm must leave nothing behind, so the facing and the countdown are checked
        // along with the mode.
        EXPECT_TRUE(s.player.GetDir());
        EXPECT_EQ(s.player.SwarmCountdown(), 0);
    }
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    EXPECT_TRUE(s.player.StartSwarm(false));
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeSwarm);
    // The argument gives the new facing, here turned from true to false, and it applies at once
    // even though the struggle clip is only queued.
    EXPECT_FALSE(s.player.GetDir());
    EXPECT_EQ(s.player.QueuedIndex(), 82);
    // Caught standing idle: the struggle follows the idle animation.
    s.Run(10);
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeSwarm);
    EXPECT_EQ(s.player.AnimeIndex(), 82);
    EXPECT_NEAR(s.player.Position().x, -2.0f, 1e-4f) << "driven back at 0.2 a frame";
    s.Run(50);
    // The countdown has run out within the 60 frames so far, but the mode goes on until the
    // closing clip 83 has played, hence the loop that follows.
    EXPECT_EQ(s.player.SwarmCountdown(), 0);
    EXPECT_EQ(s.player.QueuedIndex(), 83);
    for (int i = 0; i < 40 && s.player.GetMode() == PlayerObject::kModeSwarm; ++i)
        s.Run(1);
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
}

TEST(PlayerWait, ExamineCallsTheTriggerFunction) {
    Scenario s(StillCamera());
    std::string error;
    ASSERT_TRUE(s.LoadScript("function Leave { Note \"left\" }", &error)) << error;
    EXPECT_TRUE(s.player.SetTriggerEvent(0, "Leave"));
    // Slot 0 is the only one of those tried that is accepted. A refused call must leave the name
    // already stored untouched, as the next check but one shows.
    EXPECT_FALSE(s.player.SetTriggerEvent(1, "Other"));
    EXPECT_FALSE(s.player.SetTriggerEvent(-1, "Other"));
    EXPECT_STREQ(s.player.TriggerName(), "Leave");
    // Lit on purpose, so that the check after entering the wait proves that the wait puts the lamp
    // out.
    s.player.SetLight(true);
    s.player.ApplyScriptState(2);
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeWait);
    EXPECT_FALSE(s.player.IsLampOn());
    s.Hold(3, "");
    EXPECT_TRUE(s.commands.notes.empty());
    // The key is held for two frames, yet a single note is expected: the function is called on the
    // press and not again while the key stays down.
    s.Hold(2, "Examine");
    ASSERT_EQ(s.commands.notes.size(), 1u);
    EXPECT_EQ(s.commands.notes[0], "left");
}

TEST(PlayerWait, TriggerNamesAreCutTo31Bytes) {
    PlayerObject player;
    const std::string longName(40, 'a');
    EXPECT_TRUE(player.SetTriggerEvent(0, longName.c_str()));
    EXPECT_EQ(std::string(player.TriggerName()), std::string(31, 'a'));
    // Null is accepted and clears the name, so the call still returns true.
    EXPECT_TRUE(player.SetTriggerEvent(0, nullptr));
    EXPECT_STREQ(player.TriggerName(), "");
}

// Death comes when a given frame is reached, not at the clip's end: frame 10 of 30 for index 71
// and frame 15 of 30 for index 80, so after 11 and 16 updates. A clip without frames must not
// leave the player dying forever; it ends on the first update.
TEST(PlayerDying, EndsInDeathPartWayThroughTheDeathAnimation) {
    struct Case {
        int32_t index;
        int32_t frames;
        int32_t deadAfter;
    };
    const Case cases[] = {{71, 30, 11}, {80, 30, 16}, {71, 0, 1}};
    for (const Case& c : cases) {
        ScenarioOptions options = StillCamera();
        options.clips = scenario::PlayerClips(c.frames);
        Scenario s(options);
        s.player.WriteMode(PlayerObject::kModeDying);
        s.player.PlayAnimeIndex(c.index);
        for (int i = 1; i < c.deadAfter; ++i) {
            s.Step();
            ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeDying) << c.index << " " << i;
        }
        s.Step();
        EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeDead) << c.index;
    }
}

}  // namespace
