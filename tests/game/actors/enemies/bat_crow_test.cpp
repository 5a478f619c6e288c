/*
 * Checks when the bats and the crow attack, how long they recover, and how they leave once hit. A
 * test builds its own EnemyWorld, adds an enemy at the origin, places the scripted player and
 * steps the world, so distances are simply the player's coordinates. Results are read from the
 * enemy's state and from what the fakes recorded: damage and modes on the player, sounds on the
 * camera, and hook calls. Since a finished enemy leaves the manager, checks after that point use
 * the world and not the enemy pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/actors/enemies/bat.h"
#include "game/actors/enemies/crow.h"
#include "render/render_context.h"
#include "runtime/trig.h"
#include "tests/game/support/enemy_world.h"

namespace {

using actortest::EnemyWorld;

// A thrown item of the given number, not in flight.
struct ThrownItem {
    ThrownItem(EffectObjectManager& effects, int32_t item) {
        // Reset comes first because it restores the plain start values; the item number is set on
        // top. The effect keeps a pointer to the manager, so the world must outlive it.
        effect.Reset(&effects);
        effect.itemNumber = item;
    }
    // Lets the wrapper be passed straight to CanBeDamaged.
    operator const EffectObject&() const { return effect; }
    EffectObject effect;
};

TEST(BatTest, SwarmsAPlayerWithinTenHorizontallyAtAnyHeight) {
    struct Case {
        Vector3 player;
        bool attacked;
    };
    // Distance is measured over x and z only, and 10 itself is outside. (-7, 7) is about 9.9 away
    // and is attacked, (7.1, 7.1) is about 10.04 away and is not; a height of 500 changes nothing.
    const Case cases[] = {{{9.9f, 0, 0}, true},
                          {{10.0f, 0, 0}, false},
                          {{0, 500, 9.9f}, true},
                          {{-7, -80, 7}, true},
                          {{7.1f, 0, 7.1f}, false}};
    for (const Case& c : cases) {
        // A new world for each case keeps the recorded damage and hook calls from carrying over.
        EnemyWorld world;
        auto* bats = world.Add<EnemyBatObject>(EnemyObject::kBat, "bats", {0, 0, 0});
        bats->SetHookName(2, "OnSwarm");
        world.player.position = c.player;
        world.Step();
        EXPECT_EQ(world.player.mode == EnemyTarget::kModeSwarm, c.attacked) << c.player.x;
        if (!c.attacked)
            continue;
        EXPECT_EQ(world.player.swarm, 60);
        EXPECT_EQ(world.player.queued, 82);
        EXPECT_EQ(world.player.damage, std::vector<int32_t>{25});
        // True when the player stands on the positive x side of the bats; at x = 0 it is false.
        EXPECT_EQ(world.player.facing, c.player.x > 0);
        EXPECT_EQ(bats->Cooldown(), 60);
        ASSERT_EQ(world.hooks.calls.size(), 1u);
        EXPECT_EQ(world.hooks.calls[0].function, "OnSwarm");
        EXPECT_EQ(world.hooks.calls[0].arguments, std::vector<std::string>{"bats"});
    }
}

TEST(BatTest, AttacksAgainNoSoonerThanSixtyOneUpdatesLater) {
    EnemyWorld world;
    auto* bats = world.Add<EnemyBatObject>(EnemyObject::kBat, "bats", {0, 0, 0});
    world.player.position = {3, 0, 0};
    world.player.scriptAnimation = true;  // a script animation keeps its queue
    world.Step();
    ASSERT_EQ(world.player.damage.size(), 1u);
    // With a script animation running, the swarm still does its damage but queues no animation, so
    // the value stays -1.
    EXPECT_EQ(world.player.queued, -1);
    // The attack sets a cooldown of 60. These updates run it down without a new attack, and the
    // next one strikes: updates 1 and 62 of the test.
    world.Step(60);
    EXPECT_EQ(world.player.damage.size(), 1u);
    EXPECT_FLOAT_EQ(bats->Closeness(), 1.0f);  // closed in while recovering
    world.Step();
    EXPECT_EQ(world.player.damage.size(), 2u);
}

TEST(BatTest, AScatteredSwarmSpreadsNineFoldThenEndsThroughHookZero) {
    EnemyWorld world;
    auto* bats = world.Add<EnemyBatObject>(EnemyObject::kBat, "bats", {0, 0, 0});
    bats->SetHookName(0, "BatsGone");
    // Far enough away that the swarm hook and its damage stay out of the test.
    world.player.position = {100, 0, 0};
    world.Step();
    const ThrownItem item(world.effects, 2);
    ASSERT_TRUE(bats->CanBeDamaged(item));
    bats->Damage();
    EXPECT_FALSE(bats->CanBeDamaged(item));
    world.Step();
    EXPECT_EQ(world.camera.Count(EnemyBatObject::kScatterSound), 1);
    // With the step above this makes 30 scattered updates, the last ones in which the swarm still
    // exists.
    world.Step(29);
    EXPECT_EQ(bats->ScatterCounter(), 30);
    EXPECT_FLOAT_EQ(bats->Spread(), 9.0f);
    EXPECT_TRUE(world.hooks.calls.empty());
    EXPECT_TRUE(bats->IsEnable());
    world.Step();  // the 31st scattered update
    ASSERT_EQ(world.hooks.calls.size(), 1u);
    EXPECT_EQ(world.hooks.calls[0].function, "BatsGone");
    EXPECT_EQ(world.enemies.Count(), 0);
    EXPECT_EQ(world.camera.Count(EnemyBatObject::kScatterSound), 1);
}

TEST(BatTest, TheOrbitsComeFromTheSeededGenerator) {
    EnemyWorld world(1234);
    // Set before the swarm is added, because the start frames are drawn while it is being set up.
    world.sprites.frames["ene_020/0100_walk"] = 12;
    auto* bats = world.Add<EnemyBatObject>(EnemyObject::kBat, "bats", {0, 0, 0});
    CRandBase replay;
    replay.Seed(1234);
    // The replay must draw in the same order as the swarm does: for each bat three radii, three
    // phases, three speeds and a start frame. One draw more or less would shift every later value.
    auto r = [&] { return UniformRandom(replay); };
    for (int32_t i = 0; i < EnemyBatObject::kBatCount; ++i) {
        const EnemyBatObject::Bat& bat = bats->BatAt(i);
        // Declarators in one declaration are evaluated from left to right, so the order of the
        // draws is certain here, as it would not be among function arguments.
        const float rx = r(), ry = r(), rz = r();
        EXPECT_FLOAT_EQ(bat.radius.x, 2 + 6 * rx) << i;
        EXPECT_FLOAT_EQ(bat.radius.y, 8 + 6 * ry) << i;
        EXPECT_FLOAT_EQ(bat.radius.z, 8 + 8 * rz) << i;
        const float px = r(), py = r(), pz = r();
        EXPECT_EQ(bat.phase.x, px);
        EXPECT_EQ(bat.phase.y, py);
        EXPECT_EQ(bat.phase.z, pz);
        const float sx = r();
        // The speed is centred on zero, so bats circle either way: a draw of 0.75 gives 0.025, and
        // 0.25 gives -0.025.
        EXPECT_FLOAT_EQ(bat.speed.x, (sx - 0.5f) * 0.1f);
        // Two more speed draws, left unchecked but needed to reach the draw for the frame.
        r();
        r();
        EXPECT_EQ(bat.sprite->CurrentFrame(), float(replay.GenRand() % 12u)) << i;
    }
    // Two swarms from the same seed move alike.
    EnemyWorld twin(1234);
    twin.sprites.frames["ene_020/0100_walk"] = 12;
    auto* again = twin.Add<EnemyBatObject>(EnemyObject::kBat, "bats", {0, 0, 0});
    world.player.position = twin.player.position = {30, 0, 0};
    world.Step(40);
    twin.Step(40);
    for (int32_t i = 0; i < EnemyBatObject::kBatCount; ++i) {
        // Exact equality is fair: both worlds do the same arithmetic on the same numbers.
        EXPECT_EQ(bats->BatAt(i).offset.x, again->BatAt(i).offset.x);
        EXPECT_EQ(bats->BatAt(i).offset.z, again->BatAt(i).offset.z);
    }
}

TEST(BatTest, EachBatOrbitsTheCentreWithinItsRadii) {
    EnemyWorld world;
    auto* bats = world.Add<EnemyBatObject>(EnemyObject::kBat, "bats", {0, 0, 0});
    world.player.position = {300, 0, 0};
    for (int frame = 0; frame < 100; ++frame) {
        world.Step();
        for (int32_t i = 0; i < EnemyBatObject::kBatCount; ++i) {
            const EnemyBatObject::Bat& bat = bats->BatAt(i);
            EXPECT_LE(std::fabs(bat.offset.x), bat.radius.x + 1e-4f);
            // The orbits are centred 15 above the swarm's position. The small margin covers float
            // rounding.
            EXPECT_LE(std::fabs(bat.offset.y - 15), bat.radius.y + 1e-4f);
            EXPECT_LE(std::fabs(bat.offset.z), bat.radius.z + 1e-4f);
        }
    }
    // The flutter sounds every 50 updates while swarming.
    EXPECT_EQ(world.camera.Count(EnemyBatObject::kFlutterSound), 2);
}

TEST(CrowTest, StartlesAtAnXDistanceBelowFifteenWhateverTheDepth) {
    struct Case {
        Vector3 player;
        bool startled;
    };
    // Only the x distance counts, unlike the bats' circle: a player 300 deep still startles the
    // crow at x = -14.9. The limit of 15 is itself outside.
    const Case cases[] = {{{14.9f, 0, 0}, true},
                          {{15.0f, 0, 0}, false},
                          {{-14.9f, 0, 300}, true},
                          {{0, 0, -50}, true},
                          {{-15.1f, 0, 0}, false}};
    for (const Case& c : cases) {
        EnemyWorld world;
        auto* crow = world.Add<EnemyCrowObject>(EnemyObject::kCrow, "crow", {0, 0, 0});
        world.player.position = c.player;
        world.Step();
        EXPECT_EQ(!world.player.damage.empty(), c.startled) << c.player.x;
        if (!c.startled)
            continue;
        EXPECT_EQ(world.player.mode, EnemyTarget::kModeSwarm);
        EXPECT_EQ(world.player.damage, std::vector<int32_t>{25});
        EXPECT_EQ(world.player.facing, c.player.x > 0);
        EXPECT_EQ(crow->Cooldown(), 60);
        EXPECT_TRUE(crow->IsFlying());
        EXPECT_EQ(world.SpriteOf(crow)->Name(), "0100_fly");
        EXPECT_GE(world.camera.Count(EnemyCrowObject::kFlapSound), 1);
    }
}

TEST(CrowTest, SettlesAfterAStartleOnceItsAlarmHasFaded) {
    EnemyWorld world;
    auto* crow = world.Add<EnemyCrowObject>(EnemyObject::kCrow, "crow", {0, 0, 0});
    world.player.position = {5, 0, 0};
    world.Step();
    // Moved out of the startle range, so the crow is not alarmed afresh when its cooldown ends.
    world.player.position = {40, 0, 0};
    // The alarm does not fade during the cooldown: it is still 1 when the 60 updates are over.
    // From there 0.02 a step takes about 50 more.
    world.Step(60);
    EXPECT_EQ(crow->Cooldown(), 0);
    EXPECT_FLOAT_EQ(crow->Alarm(), 1.0f);
    EXPECT_EQ(crow->Mirrored(), !crow->GetDir());
    // The drawn point sits by the player's head while alarmed.
    const Vector3 p = crow->DrawPoint();
    EXPECT_NEAR(p.y, 10.0f, 3.01f);
    const int settled = world.StepUntil([&] { return !crow->IsFlying(); }, 100);
    EXPECT_NEAR(settled, 50, 1);  // 0.02 a step, as the float sums it
    EXPECT_EQ(crow->Alarm(), 0.0f);
    EXPECT_EQ(world.SpriteOf(crow)->Name(), "0000_idle");
    // With the alarm gone, the crow is drawn at its own position again.
    EXPECT_EQ(crow->DrawPoint().x, 0.0f);
}

TEST(CrowTest, AHitCrowFliesOffForSixtyUpdatesAndEndsThroughHookZero) {
    EnemyWorld world;
    auto* crow = world.Add<EnemyCrowObject>(EnemyObject::kCrow, "crow", {0, 0, 0});
    crow->SetHookName(0, "CrowGone");
    world.player.position = {100, 0, 0};
    world.Step();
    const bool facingBefore = crow->GetDir();
    const ThrownItem item(world.effects, 1);
    ASSERT_TRUE(crow->CanBeDamaged(item));
    crow->Damage();
    EXPECT_FALSE(crow->CanBeDamaged(item));
    // Being hit turns the crow round at once, before the next update.
    EXPECT_NE(crow->GetDir(), facingBefore);
    world.Step(59);
    EXPECT_EQ(world.camera.Count(EnemyCrowObject::kTakeOffSound), 1);
    EXPECT_TRUE(world.hooks.calls.empty());
    // It climbs 0.4 per update, so it is 23.6 up after 59. The tolerance allows for the rounding
    // of the repeated sums, and the 60th update removes it.
    EXPECT_NEAR(crow->Position().y, 59 * 0.4f, 1e-3f);
    world.Step();
    ASSERT_EQ(world.hooks.calls.size(), 1u);
    EXPECT_EQ(world.hooks.calls[0].function, "CrowGone");
    EXPECT_EQ(world.enemies.Count(), 0);
}

TEST(CrowTest, TheScriptedFlightFollowsItsArcAndCannotBeHit) {
    EnemyWorld world;
    auto* crow = world.Add<EnemyCrowObject>(EnemyObject::kCrow, "crow", {0, 0, 0});
    world.player.position = {3, 0, 0};  // near enough to startle, were it perched
    crow->SetState(EnemyCrowObject::kScriptedFlight);
    const ThrownItem item(world.effects, 2);
    EXPECT_FALSE(crow->CanBeDamaged(item));
    EXPECT_TRUE(crow->IsFlying());
    // Half of the 60 updates that the arc takes.
    world.Step(30);
    EXPECT_TRUE(world.player.damage.empty());
    const Vector3 half = crow->DrawPoint();  // half way round the arc: at the top
    EXPECT_NEAR(half.x, 0.0f, 0.05f);
    EXPECT_NEAR(half.y, 0.0f, 0.05f);
    EXPECT_EQ(half.z, -2.0f);
    world.Step(100);
    EXPECT_EQ(crow->FlapCounter(), 61);  // held at 60, then one more flap
    EXPECT_NEAR(crow->DrawPoint().y, 40.0f, 2.2f);
}

TEST(CrowTest, TheCrowIsLitLikeEveryOtherEnemy) {
    EnemyWorld world;
    auto* crow = world.Add<EnemyCrowObject>(EnemyObject::kCrow, "crow", {0, 0, 0});
    world.player.position = {100, 0, 0};
    world.Step();
    RenderContext context;
    context.Reset();
    // Drawn directly, without the draw list; the fake sprite keeps the colour it was given. Light
    // scales the red of 1 down to 0.2 but must leave alpha alone, or an unlit crow would turn
    // transparent.
    crow->DrawBody(context, world.camera);
    // No lights in the room: the ambient floor of 0.2, and the alpha stays the colour's.
    ASSERT_EQ(world.SpriteOf(crow)->drawnColour.size(), 4u);
    EXPECT_FLOAT_EQ(world.SpriteOf(crow)->drawnColour[0], 0.2f);
    EXPECT_FLOAT_EQ(world.SpriteOf(crow)->drawnColour[3], 1.0f);
}

}  // namespace
