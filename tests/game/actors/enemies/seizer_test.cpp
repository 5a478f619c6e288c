/*
 * Checks the giant and the hood, two enemies that share one seizing behaviour and differ in reach,
 * speed, animations and sounds. The path runs from the hunt to an attack, a grasp and a struggle;
 * the player either gets free, which knocks the enemy back and pauses it, or loses and is
 * finished. The tests play the player's part by writing its mode, animation and presses between
 * steps, and the enemy reacts on its next update. Later tests cover waking, hits, the giant's eye
 * light and its timed sounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/actors/enemies/giant.h"
#include "game/actors/enemies/hood.h"
#include "tests/game/support/enemy_world.h"

namespace {

using actortest::EnemyWorld;

// Both kinds are handled through their common base, so one test body can run for either. The enemy
// starts in the hunt, with no waiting and no wake-up hook.
EnemySeizerObject* Awake(EnemyWorld& world, int32_t type, const Vector3& at) {
    auto* e =
        world.Add<EnemySeizerObject>(type, type == EnemyObject::kGiant ? "giant" : "hood", at);
    e->SetState(EnemySeizerObject::kHunt);
    return e;
}

// Hunts a player standing 5 away until the grasp takes hold.
EnemySeizerObject* Grasping(EnemyWorld& world, int32_t type) {
    // The length has to be set before the attack starts. Ten frames let the grasp come well within
    // the 50 steps allowed below.
    world.sprites.frames[std::string(type == EnemyObject::kGiant ? "ene_000" : "ene_010") +
                         "/2000_attack_in"] = 10;
    EnemySeizerObject* e = Awake(world, type, {0, 0, 0});
    // The hood stands closer because 5 is already outside its reach, so the same distance would
    // not start its attack.
    world.player.position = {type == EnemyObject::kGiant ? 5.0f : 3.0f, 0, 0};
    world.Step();
    EXPECT_EQ(e->State(), EnemySeizerObject::kAttack);
    // The result is not checked here, so callers that depend on the grasp have to test the state
    // themselves.
    world.StepUntil([&] { return e->State() == EnemySeizerObject::kGrasp; }, 50);
    return e;
}

TEST(SeizerTest, TheGiantReachesTenInXAndTheHoodFive) {
    struct Case {
        int32_t type;
        float dx;
        bool attacks;
    };
    // The limits are exclusive and apply on both sides: the giant attacks at 9.9 but not at 10.0,
    // the hood at 4.9 but not at 5.0.
    const Case cases[] = {{EnemyObject::kGiant, 9.9f, true},  {EnemyObject::kGiant, 10.0f, false},
                          {EnemyObject::kGiant, -9.9f, true}, {EnemyObject::kHood, 4.9f, true},
                          {EnemyObject::kHood, 5.0f, false},  {EnemyObject::kHood, -4.9f, true}};
    for (const Case& c : cases) {
        EnemyWorld world;
        EnemySeizerObject* e = Awake(world, c.type, {0, 0, 0});
        world.player.position = {c.dx, 0, 0};
        world.Step();
        EXPECT_EQ(e->State() == EnemySeizerObject::kAttack, c.attacks) << c.type << " " << c.dx;
        if (c.attacks) {
            EXPECT_EQ(world.player.holder, e);
            EXPECT_EQ(world.player.holdKind, c.type);
            EXPECT_EQ(e->GetDir(), c.dx < 0);
            EXPECT_EQ(world.SpriteOf(e)->Name(), "2000_attack_in");
        }
    }
}

TEST(SeizerTest, TheGraspHurtsFirstAndSetsTheStruggleFromWhatIsLeft) {
    struct Case {
        int32_t type;
        int32_t hitPoints;
        int32_t target;
        int32_t guard, grasped;
    };
    // The fewer hit points, the harder the struggle: 1000, 600 and 200 at the start give targets
    // of 10, 30 and 50, so 400 fewer cost 20 more presses. The last two columns are the player's
    // animations, which differ by kind and not by hit points.
    const Case cases[] = {{EnemyObject::kGiant, 1000, 10, 64, 63},
                          {EnemyObject::kGiant, 200, 50, 64, 63},
                          {EnemyObject::kHood, 600, 30, 73, 72}};
    for (const Case& c : cases) {
        EnemyWorld world;
        // Set before the grasp, because the target is worked out once, when the grasp takes hold.
        world.player.hitPoints = c.hitPoints;
        EnemySeizerObject* e = Grasping(world, c.type);
        ASSERT_EQ(e->State(), EnemySeizerObject::kGrasp) << c.hitPoints;
        EXPECT_EQ(e->GraspTimer(), 60);
        // The first 100 comes with the grasp itself, before the player has had a chance to
        // struggle.
        EXPECT_EQ(world.player.damage, std::vector<int32_t>{100});
        EXPECT_EQ(world.player.mode, EnemyTarget::kModeStruggle);
        EXPECT_EQ(world.player.struggleTarget, c.target) << c.hitPoints;
        EXPECT_EQ(world.player.promptState, 1);
        EXPECT_EQ(world.player.animations, (std::vector<int32_t>{c.guard, c.grasped}));
        EXPECT_GE(world.player.stops, 1);
        // While grasping it stood off to its grab range.
        EXPECT_GE(std::fabs(e->Position().x - world.player.position.x), 12.0f - 1e-4f);
    }
}

TEST(SeizerTest, APlayerWhoStruggledFreeSeesTheEnemyKnockedBackThenPaused) {
    EnemyWorld world;
    EnemySeizerObject* e = Grasping(world, EnemyObject::kGiant);
    // Half of the 60 updates the grasp lasts, so the escape below is not mistaken for the time
    // running out.
    world.Step(30);
    world.player.mode = 0;  // the presses reached the target
    // The enemy learns of the escape by finding the player no longer in the struggle mode while
    // the grasp still runs.
    world.Step();
    EXPECT_EQ(e->State(), EnemySeizerObject::kHunt);
    EXPECT_EQ(e->Knockback(), 20);
    EXPECT_EQ(e->Timer(), 120);
    EXPECT_EQ(world.SpriteOf(e)->Name(), "2050_grasp_lose_in");
    const float before = e->Position().x;
    world.Step(20);
    // Twenty knockback updates of 0.2 make 4 units. The absolute value leaves the direction open.
    EXPECT_NEAR(std::fabs(e->Position().x - before), 4.0f, 1e-3f);
    const float rested = e->Position().x;
    // The pause of 120 does not run during the knockback: after those 20 steps, another 119 leave
    // the timer at 1. The enemy must stand still all that time.
    world.Step(119);
    EXPECT_EQ(e->Position().x, rested);
    EXPECT_EQ(e->State(), EnemySeizerObject::kHunt);
    EXPECT_EQ(e->Timer(), 1);
    EXPECT_EQ(world.SpriteOf(e)->Name(), "2040_grasp_lose");
    // The last update of the pause switches from the losing loop to the way out of it.
    world.Step();
    EXPECT_EQ(world.SpriteOf(e)->Name(), "2060_grasp_lose_out");
    const int resumed = world.StepUntil([&] { return e->Timer() == 0; }, 30);
    EXPECT_GT(resumed, 0);
}

TEST(SeizerTest, APlayerWhoDidNotStruggleFreeIsHurtAgainAndFinished) {
    for (const bool gotUp : {false, true}) {
        EnemyWorld world;
        EnemySeizerObject* e = Grasping(world, EnemyObject::kGiant);
        // The grasp lasts 60 updates: after 59 it still holds, and the next one decides against a
        // player still in the struggle mode.
        world.Step(59);
        EXPECT_EQ(e->State(), EnemySeizerObject::kGrasp);
        world.Step();
        ASSERT_EQ(e->State(), EnemySeizerObject::kFinish);
        EXPECT_EQ(world.player.mode, EnemyTarget::kModeLost);
        EXPECT_EQ(world.player.animations.back(), 66);
        EXPECT_EQ(world.player.promptState, 3);
        // The second damage is put off until the player's own animation reaches the fall, and this
        // flag remembers that it is still owed.
        EXPECT_TRUE(e->IsFinishPending());
        EXPECT_EQ(world.SpriteOf(e)->Name(), "2030_grasp_win");
        // The lose-down animation brings the second 100.
        world.player.animation = 67;
        world.Step();
        EXPECT_EQ(world.player.damage, (std::vector<int32_t>{100, 100}));
        // Cleared with the damage, so that the same fall cannot hurt the player twice.
        EXPECT_FALSE(e->IsFinishPending());
        // The player lies down in mode 14 with presses to make; the giant closes in.
        world.player.mode = 14;
        world.player.struggleTarget = 4;
        // Four presses meet the target of 4 and the player gets up; none leaves it lying.
        world.player.presses = gotUp ? 4 : 0;
        // The giant first has to walk up to the player, which explains the generous limit. It
        // strikes from no more than 8 away.
        const int finished = world.StepUntil([&] { return world.player.finishes > 0; }, 400);
        ASSERT_GT(finished, 0);
        EXPECT_LE(std::fabs(e->Position().x - world.player.position.x), 8.0f);
        EXPECT_EQ(world.player.finishes, 1);
        // A miss sends the giant back to the hunt with the same pause of 120 as a lost struggle,
        // while a hit leaves it in the finishing state.
        if (gotUp) {
            EXPECT_EQ(world.SpriteOf(e)->Name(), "2150_finish_miss_in");
            EXPECT_EQ(e->State(), EnemySeizerObject::kHunt);
            EXPECT_EQ(e->Timer(), 120);
        } else {
            EXPECT_EQ(world.SpriteOf(e)->Name(), "2120_finish_death_in");
            EXPECT_EQ(e->State(), EnemySeizerObject::kFinish);
        }
    }
}

TEST(SeizerTest, ALockedPlayerEndsTheAttackWithTheKindsRefusal) {
    struct Case {
        int32_t type;
        const char* refusal;
    };
    const Case cases[] = {{EnemyObject::kGiant, "4000_taunt"}, {EnemyObject::kHood, "0000_idle"}};
    for (const Case& c : cases) {
        EnemyWorld world;
        EnemySeizerObject* e = Awake(world, c.type, {0, 0, 0});
        world.player.position = {2, 0, 0};
        world.Step();
        ASSERT_EQ(e->State(), EnemySeizerObject::kAttack);
        // The lock comes after the attack has begun, so this covers an attack broken off midway
        // and not one that was refused at the start.
        world.player.lock = true;
        world.Step();
        EXPECT_EQ(e->State(), EnemySeizerObject::kHunt);
        EXPECT_EQ(world.SpriteOf(e)->Name(), c.refusal);
    }
}

TEST(SeizerTest, APlayerThatCannotBeAttackedIsTauntedOrLaughedAt) {
    for (const int32_t type : {EnemyObject::kGiant, EnemyObject::kHood}) {
        EnemyWorld world;
        EnemySeizerObject* e = Awake(world, type, {0, 0, 0});
        world.player.position = {2, 0, 0};
        // The player is within reach of both kinds, so the mode alone prevents the attack.
        world.player.mode = EnemyTarget::kModeSwarm;
        // Three updates give the reaction time to repeat. A sound count of 1 afterwards shows that
        // the laugh is started once and left to play.
        world.Step(3);
        EXPECT_EQ(e->State(), EnemySeizerObject::kHunt);
        if (type == EnemyObject::kGiant) {
            EXPECT_EQ(world.SpriteOf(e)->Name(), "4000_taunt");
            EXPECT_EQ(world.camera.Count(92), 0);
        } else {
            EXPECT_EQ(world.SpriteOf(e)->Name(), "6230_laugh1");
            EXPECT_EQ(world.camera.Count(92), 1);  // not replayed while it laughs
        }
    }
}

TEST(SeizerTest, TheHoodClosesInMoreSlowlyThanTheGiantWalks) {
    float speeds[2] = {};
    const int32_t types[2] = {EnemyObject::kGiant, EnemyObject::kHood};
    for (int k = 0; k < 2; ++k) {
        EnemyWorld world;
        // Short animations get the enemy through its start and into a steady walk within the 30
        // steps before the measurement.
        world.sprites.defaultFrames = 3;
        EnemySeizerObject* e = Awake(world, types[k], {0, 0, 0});
        // Even at 0.7 an update, 40 steps cover at most 28 units, so the enemy is still far from
        // attacking when the speed is taken.
        world.player.position = {100, 0, 0};
        world.Step(30);
        const float x = e->Position().x;
        world.Step(10);
        // An average over ten steps, with the distance covered before them left out.
        speeds[k] = (e->Position().x - x) / 10.0f;
    }
    EXPECT_NEAR(speeds[0], 0.7f, 1e-4f);
    EXPECT_NEAR(speeds[1], 0.5f, 1e-4f);
}

TEST(SeizerTest, AWaitingEnemyWakesThroughHookThreeAndAHitPausesIt) {
    EnemyWorld world;
    auto* e = world.Add<EnemySeizerObject>(EnemyObject::kHood, "hood", {0, 0, 0});
    e->SetHookName(3, "HoodWakes");
    e->SetState(EnemySeizerObject::kWait);
    // Waking includes the limit itself: at 40 the hood goes on waiting, at exactly 35 it wakes and
    // calls hook 3.
    world.player.position = {40, 0, 0};
    world.Step();
    EXPECT_EQ(e->State(), EnemySeizerObject::kWait);
    world.player.position = {35, 0, 0};
    world.Step();
    EXPECT_EQ(e->State(), EnemySeizerObject::kHunt);
    ASSERT_EQ(world.hooks.calls.size(), 1u);
    EXPECT_EQ(world.hooks.calls[0].function, "HoodWakes");
    // A hit gives the same knockback of 20 as a lost struggle but half the pause, 60 instead of
    // 120.
    e->Damage();
    EXPECT_EQ(e->Knockback(), 20);
    EXPECT_EQ(e->Timer(), 60);
    EXPECT_EQ(world.SpriteOf(e)->Name(), "3210_damage_in");
    EffectObject stone;
    stone.Reset(&world.effects);
    EXPECT_TRUE(e->CanBeDamaged(stone));
    // A scripted move shields the enemy: the same object that could hurt it a moment ago no longer
    // can.
    e->StartMove(1, {5, 0, 0});
    EXPECT_FALSE(e->CanBeDamaged(stone));
}

TEST(SeizerTest, TheEyeLightFlickersFromTheUpdateAlone) {
    // Both worlds get the same seed and the same steps, so the random flicker has to agree
    // exactly. A value drawn from anywhere but the world's own generator would break the match.
    EnemyWorld world(99);
    EnemyWorld twin(99);
    auto* giant = world.Add<EnemyGiantObject>(EnemyObject::kGiant, "giant", {0, 0, 0});
    auto* other = twin.Add<EnemyGiantObject>(EnemyObject::kGiant, "giant", {0, 0, 0});
    world.player.position = twin.player.position = {300, 0, 0};
    std::vector<float> alphas;
    for (int i = 0; i < 20; ++i) {
        world.Step();
        twin.Step();
        // The alpha stays in 0.9 up to but not including 1.0, and the size in 18 up to but not
        // including 19.
        EXPECT_GE(giant->EyeAlpha(), 0.9f);
        EXPECT_LT(giant->EyeAlpha(), 1.0f);
        EXPECT_GE(giant->EyeSize(), 18.0f);
        EXPECT_LT(giant->EyeSize(), 19.0f);
        EXPECT_EQ(giant->EyeAlpha(), other->EyeAlpha());
        EXPECT_EQ(giant->EyeSize(), other->EyeSize());
        alphas.push_back(giant->EyeAlpha());
    }
    // Guards against a constant light, which would pass all the checks in the loop.
    EXPECT_NE(alphas.front(), alphas.back());
}

// Sounds are placed at fractions of an animation's length, so lengths of 1 and 0 are the edge
// cases for that arithmetic. Getting through the steps with a finite position is the whole check.
TEST(SeizerTest, ShortAnimationsKeepTheSoundTableSafe) {
    for (const int32_t frames : {1, 0}) {
        EnemyWorld world;
        world.sprites.defaultFrames = 1;
        world.sprites.frames["ene_000/2100_finish"] = frames;
        EnemySeizerObject* e = Awake(world, EnemyObject::kGiant, {0, 0, 0});
        // Started after the hunt is set, so that the short animation is the one playing when the
        // updates begin.
        e->PlayAnime("2100_finish", 1);
        world.player.position = {200, 0, 0};
        world.Step(5);
        EXPECT_TRUE(std::isfinite(e->Position().x));
    }
}

TEST(SeizerTest, TheGiantsFootstepsFallOnAThirdOfTheWalk) {
    EnemyWorld world;
    // Nine frames divide evenly by three, so the footstep has an exact frame to fall on.
    world.sprites.defaultFrames = 9;
    EnemySeizerObject* e = Awake(world, EnemyObject::kGiant, {0, 0, 0});
    world.player.position = {100, 0, 0};
    world.StepUntil([&] { return e->AnimationIndex() == 1; }, 100);
    // Steps heard on the way into the walk are dropped, leaving the count to the single pass that
    // follows.
    world.camera.sounds.clear();
    world.Step(9);  // one pass of "0100_walk"
    EXPECT_EQ(world.camera.Count(22), 1);
}

}  // namespace
