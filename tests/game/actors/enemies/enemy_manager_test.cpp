/*
 * Checks the manager that owns the enemies and the behaviour the enemy kinds share: names,
 * scripted moves, hooks, sort key and sizes. Enemies sit in eight slots and are also listed in the
 * object manager, so ending one takes two stages: it is disabled, and its slot is freed once the
 * object manager has let go of it. A world step carries out both stages, while DeleteRemoved
 * called by itself does just the second. Several tests therefore look at the count before and
 * after a step.
 */
#include "game/actors/enemies/enemy_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/enemies/enemy_kinds.h"
#include "runtime/loader_queue.h"
#include "tests/game/support/enemy_world.h"

namespace {

using actortest::EnemyWorld;

TEST(EnemyManagerTest, EightSlotsAndOnlyTheFiveTypes) {
    EnemyWorld world;
    // Valid types run from 0 to 4, so -1 and 5 are the nearest values outside on each side. A
    // refused type must not use up a slot.
    EXPECT_EQ(world.enemies.CreateEnemy(-1, "x"), nullptr);
    EXPECT_EQ(world.enemies.CreateEnemy(5, "x"), nullptr);
    EXPECT_EQ(world.enemies.Count(), 0);
    std::vector<EnemyObject*> made;
    for (int i = 0; i < 8; ++i) {
        // Eight enemies over five types: the types wrap round, so e5 to e7 repeat types 0 to 2.
        made.push_back(world.Add(i % 5, ("e" + std::to_string(i)).c_str(), {float(i), 0, 0}));
        ASSERT_NE(made.back(), nullptr) << i;
        EXPECT_EQ(made.back()->GetType(), i % 5);
    }
    EXPECT_EQ(world.Add(0, "ninth", {0, 0, 0}), nullptr);
    // A disabled enemy keeps its slot until the object manager has dropped it.
    world.enemies.DisableByName("e3");
    // The object manager still lists e3 here, so freeing it now would leave a dangling pointer
    // there; the count stays at 8 until the step.
    world.enemies.DeleteRemoved();
    EXPECT_EQ(world.enemies.Count(), 8);
    world.Step();
    EXPECT_EQ(world.enemies.Count(), 7);
    EXPECT_EQ(world.enemies.Slot(3), nullptr);
    // The new enemy takes the freed slot 3 and is not added at the end.
    EnemyObject* ninth = world.Add(2, "ninth", {0, 0, 0});
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(world.enemies.Slot(3), ninth);
}

// Twenty rounds are more than the eight slots, so if a round kept its slot, Add would return null
// from round 8 on.
TEST(EnemyManagerTest, AnEnemyAddedAndDeletedInOneFrameFreesItsSlot) {
    EnemyWorld world;
    for (int round = 0; round < 20; ++round) {
        ASSERT_NE(world.Add(EnemyObject::kDog, "brief", {0, 0, 0}), nullptr) << round;
        world.enemies.DisableByName("brief");
        world.Step();
        EXPECT_EQ(world.enemies.Count(), 0) << round;
    }
}

TEST(EnemyManagerTest, AnEnemyTheObjectManagerRefusesIsFreedAtTheNextStep) {
    EnemyWorld world;
    // Reports itself enabled whatever it is told, so the object manager keeps it and its place
    // stays taken.
    struct Stayer : ActionObjectBase {
        void Update(DrawList&, CameraManager&) override {}
        bool IsEnable() const override { return true; }
        void SetEnable(bool) override {}
    };
    // Enough objects to fill the object manager, so that it has no room for the crow.
    std::vector<Stayer> stayers(256);
    for (Stayer& s : stayers)
        world.objects.Add(&s);
    world.Step();
    EXPECT_EQ(world.Add(EnemyObject::kCrow, "late", {0, 0, 0}), nullptr);
    EXPECT_EQ(world.enemies.FindEnemy("late"), nullptr);
    // The refused enemy was never listed in the object manager, so its slot can be freed without
    // waiting for a step.
    world.enemies.DeleteRemoved();
    EXPECT_EQ(world.enemies.Count(), 0);
    // The stayers are destroyed before the world, being declared after it. The list has to be
    // emptied first, or the world would be left with pointers to dead objects.
    world.objects.Clear();
}

TEST(EnemyManagerTest, AnEnemyDeletedWhileHoldingThePlayerLetsItGo) {
    EnemyWorld world;
    for (const bool all : {false, true}) {
        EnemyObject* giant = world.Add(EnemyObject::kGiant, "giant", {0, 0, 0});
        giant->SetState(1);
        world.player.position = {5, 0, 0};
        // The world is shared by both rounds and the first seizure changes the player's mode, so
        // it is put back to let the giant seize again.
        world.player.mode = 0;
        world.Step();
        ASSERT_EQ(world.player.holder, giant);
        if (all) {
            // The object list is emptied before the enemies are deleted, so it holds no pointer to
            // a freed enemy.
            world.objects.Clear();
            world.enemies.DeleteAll();
        } else {
            world.enemies.DisableByName("giant");  // the script's DeleteEnemy mid-seizure
            world.Step();
        }
        EXPECT_EQ(world.enemies.Count(), 0);
        // The player keeps a pointer to its holder, so an enemy that goes must clear it or the
        // player would stay held by freed memory.
        EXPECT_EQ(world.player.holder, nullptr);
    }
}

TEST(EnemyManagerTest, NamesReachTheLowerSlotFirstAndAreCutAt31Bytes) {
    EnemyWorld world;
    EnemyObject* first = world.Add(EnemyObject::kDog, "twin", {0, 0, 0});
    EnemyObject* second = world.Add(EnemyObject::kDog, "twin", {5, 0, 0});
    EXPECT_EQ(world.enemies.FindEnemy("twin"), first);
    // Disables the first match alone. The search then passes over the disabled enemy and finds its
    // twin in the higher slot.
    world.enemies.DisableByName("twin");
    EXPECT_EQ(world.enemies.FindEnemy("twin"), second);
    // Names are compared whole, so a leading part does not match.
    EXPECT_EQ(world.enemies.FindEnemy("twi"), nullptr);
    const std::string longName(40, 'q');
    EnemyObject* cut = world.Add(EnemyObject::kBat, longName.c_str(), {0, 0, 0});
    EXPECT_EQ(std::string(cut->Name()), std::string(31, 'q'));
    EXPECT_EQ(world.enemies.FindEnemy(std::string(31, 'q').c_str()), cut);
    // The stored name is cut but the name searched for is not, so the 40 letters that created the
    // enemy no longer find it.
    EXPECT_EQ(world.enemies.FindEnemy(longName.c_str()), nullptr);
}

TEST(EnemyManagerTest, AddEnemyPlacesTheEnemyAtItsHomeWithoutAPath) {
    EnemyWorld world;
    EnemyObject* dog = world.Add(EnemyObject::kDog, "dog", {3, 4, 5});
    EXPECT_EQ(dog->Position().x, 3.0f);
    EXPECT_EQ(dog->Home().z, 5.0f);
    EXPECT_EQ(dog->pathIndex, -1);
    EXPECT_EQ(dog->GetManager(), &world.objects);
}

TEST(EnemyManagerTest, ScriptMovesTurnsAndFadesStepToTheirEnds) {
    EnemyWorld world;
    EnemyObject* e = world.Add(EnemyObject::kBat, "bats", {0, 0, 0});
    // Steps of 0.5 towards 1.2 give 0.5 and 1.0, and the third would overshoot to 1.5. It lands
    // exactly on the target instead, hence the exact comparison.
    e->StartMove(0.5f, {1.2f, 0, 0});
    EXPECT_FALSE(e->IsStopped());
    world.Step();
    EXPECT_FLOAT_EQ(e->Position().x, 0.5f);
    world.Step();
    EXPECT_FLOAT_EQ(e->Position().x, 1.0f);
    world.Step();
    EXPECT_EQ(e->Position().x, 1.2f);
    EXPECT_TRUE(e->IsStopped());
    // The distance is zero here, so working out a direction by dividing by it would give NaN.
    e->StartMove(1.0f, e->Position());  // already there
    world.Step();
    EXPECT_EQ(e->Position().x, 1.2f);

    // The angle is an amount to turn by, not a target, and zero frames apply it at once.
    e->StartRotate({0, 0, 3}, 0);
    EXPECT_FLOAT_EQ(e->Rotation().z, 3.0f);
    // Another 3 over 30 frames is 0.1 a frame: about 5.9 after 29 steps and 6 after 30. The step
    // after that shows that the turn has stopped.
    e->StartRotate({0, 0, 3}, 30);
    world.Step(29);
    EXPECT_LT(e->Rotation().z, 5.99f);
    world.Step();
    EXPECT_NEAR(e->Rotation().z, 6.0f, 1e-4f);
    world.Step();
    EXPECT_NEAR(e->Rotation().z, 6.0f, 1e-4f);

    const float dark[4] = {0, 0, 0, 0.5f};
    // As with turning, zero frames set the colour immediately; the next fade reaches white in four
    // steps.
    e->StartColor(dark, 0);
    EXPECT_EQ(e->Colour()[3], 0.5f);
    const float white[4] = {1, 1, 1, 1};
    e->StartColor(white, 4);
    world.Step(4);
    EXPECT_NEAR(e->Colour()[0], 1.0f, 1e-6f);
    EXPECT_NEAR(e->Colour()[3], 1.0f, 1e-6f);
}

TEST(EnemyManagerTest, HooksZeroAndOneEndTheEnemyAndHookThreeDoesNot) {
    EnemyWorld world;
    EnemyObject* e = world.Add(EnemyObject::kDog, "rex", {0, 0, 0});
    e->RunHook0();  // no hook set: nothing called, but the enemy ends
    EXPECT_TRUE(world.hooks.calls.empty());
    EXPECT_FALSE(e->IsEnable());
    for (int hook = 0; hook < 4; ++hook) {
        // The enemy was ended by the call above, so it is enabled again before the hooks are
        // tried.
        e->SetEnable(true);
        e->SetHookName(hook, ("Hook" + std::to_string(hook)).c_str());
    }
    // An index beyond the four hooks is ignored when set and reads back as an empty string, not as
    // null.
    e->SetHookName(7, "Ignored");
    EXPECT_STREQ(e->HookName(7), "");
    e->RunHook3();
    EXPECT_TRUE(e->IsEnable());
    e->RunHook1();
    EXPECT_FALSE(e->IsEnable());
    e->SetEnable(true);
    e->RunHook0();
    EXPECT_FALSE(e->IsEnable());
    // Four hooks were run but three calls are recorded, because the first run had no name set.
    ASSERT_EQ(world.hooks.calls.size(), 3u);
    EXPECT_EQ(world.hooks.calls[0].function, "Hook3");
    EXPECT_EQ(world.hooks.calls[1].function, "Hook1");
    EXPECT_EQ(world.hooks.calls[2].function, "Hook0");
    for (const actortest::HookCall& call : world.hooks.calls) {
        EXPECT_FALSE(call.started);
        EXPECT_EQ(call.arguments, std::vector<std::string>{"rex"});
    }
}

TEST(EnemyManagerTest, TheSortKeyIsTheDepthLessTheDrawPriority) {
    EnemyWorld world;
    EnemyObject* e = world.Add(EnemyObject::kDog, "rex", {0, 0, 7});
    EXPECT_FLOAT_EQ(e->Node().GetSortKey(), 7.0f);
    // The player draws 0.1 nearer at the same depth, so the enemy sorts behind it.
    EXPECT_NEAR(e->Node().GetSortKey() - (7.0f - 0.1f), 0.1f, 1e-5f);
    // A higher priority lowers the key: 7 - 2 = 5, as if the enemy stood 2 nearer.
    e->SetDrawPriority(2);
    EXPECT_FLOAT_EQ(e->Node().GetSortKey(), 5.0f);
}

TEST(EnemyManagerTest, EachKindHasItsSizeShadowAndProject) {
    EnemyWorld world;
    struct Case {
        int32_t type;
        float radius, height, shadow;
        const char* project;  // null: the swarm draws its own bats
    };
    const Case cases[] = {{EnemyObject::kBat, 2.5f, 30, 0, nullptr},
                          {EnemyObject::kGiant, 5, 30, 15, "ene_000"},
                          {EnemyObject::kDog, 2.5f, 30, 10, "ene_030"},
                          {EnemyObject::kCrow, 2.5f, 30, 0, "ene_050"},
                          {EnemyObject::kHood, 5, 30, 10, "ene_010"}};
    for (const Case& c : cases) {
        EnemyObject* e = world.enemies.CreateEnemy(c.type, "k");
        ASSERT_NE(e, nullptr) << c.type;
        EXPECT_EQ(e->GetRadius(), c.radius) << c.type;
        EXPECT_EQ(e->GetHeight(), c.height) << c.type;
        EXPECT_EQ(e->ShadowSize(), c.shadow) << c.type;
        EXPECT_EQ(e->GetGrabRange(), 12.0f);
        if (c.project) {
            ASSERT_NE(e->Sprite(), nullptr) << c.type;
            EXPECT_STREQ(e->GetPackName(), c.project);
        } else {
            EXPECT_EQ(e->Sprite(), nullptr);
        }
        // The slot is given back after each kind, so the table can grow past eight rows without
        // running out.
        e->SetEnable(false);
        world.enemies.DeleteRemoved();
    }
    // A grounded enemy steps up 4; one in the air does not.
    EnemyObject* e = world.enemies.CreateEnemy(EnemyObject::kDog, "d");
    // The last argument says whether the enemy stands on the ground, and the step height follows
    // it: 4 when true, 0 when false.
    e->SetPosition({0, 0, 0}, 0, true);
    EXPECT_EQ(e->GetStepHeight(), 4.0f);
    e->SetPosition({0, 5, 0}, 0, false);
    EXPECT_EQ(e->GetStepHeight(), 0.0f);
}

TEST(EnemyManagerTest, TheSharedResourcesQueueTheFiveProjects) {
    EnemyWorld world;
    std::vector<TlLoaderNode*> batch;
    // The sprite projects go to the sprite system's own queue, while the batch receives four
    // loader nodes. The nodes belong to the caller, which is why they are deleted below.
    world.enemies.QueueResources(batch, world.enemies.GetLinks());
    EXPECT_EQ(batch.size(), 4u);
    EXPECT_EQ(
        world.sprites.queued,
        (std::vector<std::string>{"enemy/ene_000.ssbp", "enemy/ene_010.ssbp", "enemy/ene_020.ssbp",
                                  "enemy/ene_030.ssbp", "enemy/ene_050.ssbp"}));
    for (TlLoaderNode* node : batch)
        delete node;
}

}  // namespace
