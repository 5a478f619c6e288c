/*
 * Drives a dog enemy through a small simulated world and checks what it does to the player, to
 * thrown items and to the script hooks. A test places the dog and the player, picks a starting
 * state, advances the world with Step or StepUntil, then reads the dog's state and what the world
 * recorded: player mode, animations, damage, holder, camera sounds and hook calls. Starting the
 * hunt samples the player's mode, so that mode must be set before SetState(kHunt) where it
 * matters. Positions can be changed between steps, because the dog looks at them again during its
 * updates.
 */
#include "game/actors/enemies/dog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/game/support/enemy_world.h"

namespace {

using actortest::EnemyWorld;

// Puts the dog straight into the hunt, past the waiting state and its wake-up hook. The place
// given to Add also becomes its home, which matters to tests that send it back there.
EnemyDogObject* AwakeDog(EnemyWorld& world, const Vector3& at) {
    auto* dog = world.Add<EnemyDogObject>(EnemyObject::kDog, "dog", at);
    dog->SetState(EnemyDogObject::kHunt);
    return dog;
}

TEST(DogTest, PouncesOnAFreePlayerWithinReachAndOnlyRoarsAtABusyOne) {
    enum Outcome { kPounce, kRoar, kChase, kReturn };
    struct Case {
        float dx, dy;
        int32_t mode;
        bool lock;
        Outcome outcome;
    };
    // Both limits are exclusive: 11.9 across and 39.9 up or down still allow a pounce, while 12.0
    // across makes the dog chase and 40.0 up makes it return. The last three rows stand well
    // within reach, so the mode or the lock alone turns the pounce into a roar.
    const Case cases[] = {
        {11.9f, 39.9f, 0, false, kPounce}, {-11.9f, -39.9f, 0, false, kPounce},
        {12.0f, 0, 0, false, kChase},      {11.9f, 40.0f, 0, false, kReturn},
        {5, 0, 10, false, kRoar},          {5, 0, 0, true, kRoar},
        {5, 0, 16, false, kRoar},
    };
    for (const Case& c : cases) {
        EnemyWorld world;
        EnemyDogObject* dog = AwakeDog(world, {0, 0, 0});
        world.player.position = {c.dx, c.dy, 0};
        world.player.mode = c.mode;
        world.player.lock = c.lock;
        // A single step is enough, since the hunting dog decides in its first update.
        world.Step();
        const std::string what = std::to_string(c.dx) + "," + std::to_string(c.dy);
        EXPECT_EQ(dog->State() == EnemyDogObject::kAttack, c.outcome == kPounce) << what;
        EXPECT_EQ(dog->State() == EnemyDogObject::kReturn, c.outcome == kReturn) << what;
        // A chase has no check of its own; it shows as neither attacking, nor returning, nor
        // roaring.
        EXPECT_EQ(world.camera.Count(EnemyDogObject::kRoarSound), c.outcome == kRoar ? 1 : 0)
            << what;
        if (c.outcome == kPounce) {
            EXPECT_EQ(world.player.mode, EnemyTarget::kModeGuard) << what;
            EXPECT_FALSE(world.player.menuPending);
            EXPECT_EQ(world.player.animations, std::vector<int32_t>{119}) << what;
            EXPECT_EQ(world.player.holder, dog);
            EXPECT_EQ(world.player.holdKind, 2);
            // Dog and player get opposite direction flags. With dx = 11.9 the dog's flag is false
            // and the player's is true, and with dx = -11.9 they swap.
            EXPECT_EQ(dog->GetDir(), c.dx < 0) << what;
            EXPECT_EQ(world.player.facing, c.dx > 0) << what;
            EXPECT_EQ(world.SpriteOf(dog)->Name(), "2000_roar_in");
        }
    }
}

// The frame counts fix the arithmetic: 10 units over 30 frames, times 1.5, is 0.5 per update, so
// 30 updates carry the dog 15 units and past the player.
TEST(DogTest, ThePounceCoversHalfAgainTheDistanceAndBitesAtAThird) {
    EnemyWorld world;
    world.sprites.frames["ene_030/2000_roar_in"] = 5;
    world.sprites.frames["ene_030/2010_attack"] = 30;
    world.sprites.frames["ene_030/2010_attack_out"] = 6;
    world.sprites.frames["ene_030/0900_turn"] = 4;
    EnemyDogObject* dog = AwakeDog(world, {0, 0, 0});
    world.player.position = {10, 0, 0};
    world.Step();
    ASSERT_EQ(dog->State(), EnemyDogObject::kAttack);
    // Index 25 is the attack proper. The 5-frame roar before it ends well inside the limit of 20
    // steps.
    const int toAttack = world.StepUntil([&] { return dog->AnimationIndex() == 25; }, 20);
    ASSERT_GT(toAttack, 0);
    EXPECT_EQ(world.camera.Count(28), 1);
    EXPECT_FLOAT_EQ(dog->PounceSpeed(), 10.0f / 30.0f * 1.5f);
    // Each update moves the dog by the pounce speed, so over the 30 frames of the attack
    // (its last frame already hands over to the way out, which keeps the speed) it covers
    // half again the distance. The bite lands on frame 10 of 30.
    float moved = dog->PounceSpeed();
    // The update that switched to the attack has already moved the dog once, so both the count and
    // the distance start with that update included.
    int updates = 1;
    for (;;) {
        const float before = dog->Position().x;
        world.Step();
        moved += dog->Position().x - before;
        ++updates;
        // The step that leaves the attack is added to the distance and the count before this test,
        // which is why the loop ends on 30 and not 29.
        if (dog->AnimationIndex() != 25)
            break;
        // A third of 30 is frame 10. The first update shows frame 0, so frame 10 belongs to the
        // eleventh update: nothing after ten, damage after eleven.
        if (updates == 10) {
            EXPECT_TRUE(world.player.damage.empty());
        }
        if (updates == 11) {
            EXPECT_EQ(world.player.damage, std::vector<int32_t>{50});
            EXPECT_EQ(world.camera.Count(15), 1);
        }
    }
    EXPECT_EQ(updates, 30);
    EXPECT_NEAR(moved, 15.0f, 1e-3f);
    // Checked again after the loop, because the bite must land once and not repeat over the
    // remaining frames.
    EXPECT_EQ(world.player.damage, std::vector<int32_t>{50});
    EXPECT_EQ(world.player.animations, (std::vector<int32_t>{119, 120, 118}));
    // Out of the pounce it turns round, then roars and hunts again after a pause.
    const int back = world.StepUntil([&] { return dog->State() == EnemyDogObject::kHunt; });
    ASSERT_GT(back, 0);
    EXPECT_EQ(dog->Timer(), 90);
    EXPECT_EQ(world.camera.Count(EnemyDogObject::kRoarSound), 1);
    // The speed has to be cleared by the time the hunt resumes, or the dog would go on sliding.
    EXPECT_EQ(dog->PounceSpeed(), 0.0f);
}

// Speeds and event frames are worked out from animation lengths, so a length of 0 or 1 could put
// an infinity or a NaN into the position, where it would stay.
TEST(DogTest, AnimationsOfUnderTwoFramesDivideByNothing) {
    for (const int32_t frames : {0, 1}) {
        EnemyWorld world;
        // The default is 1 in both rounds, so in the round with 0 frames just the attack and the
        // run are empty.
        world.sprites.defaultFrames = frames == 0 ? 1 : frames;
        world.sprites.frames["ene_030/2010_attack"] = frames;
        world.sprites.frames["ene_030/0200_run"] = frames;
        EnemyDogObject* dog = AwakeDog(world, {0, 0, 0});
        world.player.position = {30, 0, 0};
        world.Step(40);  // the chase runs on the short loop
        // Six units ahead is within the reach of 12, so the chase turns into a pounce.
        world.player.position = {dog->Position().x + 6, 0, 0};
        world.Step(40);
        EXPECT_TRUE(std::isfinite(dog->Position().x)) << frames;
        EXPECT_TRUE(std::isfinite(dog->PounceSpeed())) << frames;
        // The bound is the gap itself. Distance over frames times 1.5 would give 9 for a one-frame
        // attack, which is more than the bound allows.
        EXPECT_LE(dog->PounceSpeed(), 6.0f) << frames;
    }
}

TEST(DogTest, AHitWakesAWaitingDogThroughHookThreeAndKnocksItBack) {
    EnemyWorld world;
    auto* dog = world.Add<EnemyDogObject>(EnemyObject::kDog, "dog", {0, 0, 0});
    dog->SetHookName(3, "Woke");
    dog->SetState(EnemyDogObject::kWait);
    // Far beyond the waking distance, so the hit is the sole cause of the waking.
    world.player.position = {200, 0, 0};
    // Hook, state, knockback and timer are all checked without a step in between: Damage() does
    // this work at once and does not leave it to the next update.
    dog->Damage();
    ASSERT_EQ(world.hooks.calls.size(), 1u);
    EXPECT_EQ(world.hooks.calls[0].function, "Woke");
    EXPECT_EQ(dog->State(), EnemyDogObject::kHunt);
    EXPECT_EQ(dog->Knockback(), 20);
    EXPECT_EQ(dog->Timer(), 60);
    EXPECT_EQ(world.SpriteOf(dog)->Name(), "3210_damage_in");
    world.Step(20);
    // The 20 knockback updates move the dog 0.2 each, 4 units in all.
    EXPECT_NEAR(dog->Position().x, -4.0f, 1e-4f);  // facing +x, pushed back
    world.Step(60);
    EXPECT_EQ(dog->Timer(), 0);
    EXPECT_EQ(world.SpriteOf(dog)->Name(), "3220_damage_out");
    // A waiting dog also wakes when the player comes within 35.
    auto* sleeper = world.Add<EnemyDogObject>(EnemyObject::kDog, "sleeper", {500, 0, 0});
    sleeper->SetState(EnemyDogObject::kWait);
    // The waking distance is inclusive: 35.1 away leaves the sleeper waiting, exactly 35 wakes it.
    world.player.position = {535.1f, 0, 0};
    world.Step();
    EXPECT_EQ(sleeper->State(), EnemyDogObject::kWait);
    world.player.position = {535.0f, 0, 0};
    world.Step();
    EXPECT_EQ(sleeper->State(), EnemyDogObject::kHunt);
}

TEST(DogTest, ADogOutOfReachLooksAboutThenWalksHomeAndEndsThroughHookOne) {
    EnemyWorld world;
    world.sprites.defaultFrames = 4;
    EnemyDogObject* dog = AwakeDog(world, {0, 0, 0});  // home at 0
    dog->SetHookName(1, "WentHome");
    // Warp moves the dog but leaves its home at 0, which gives it 20 units to walk back.
    dog->Warp({20, 0, 0});
    world.player.position = {25, 50, 0};  // above, out of reach
    world.Step();
    ASSERT_EQ(dog->State(), EnemyDogObject::kReturn);
    EXPECT_EQ(dog->ReturnCounter(), 2);
    // The counter falls from 2 to 1 by the time the lost animation shows, so it counts down the
    // looks still to come before the walk.
    world.StepUntil([&] { return world.SpriteOf(dog)->Name() == "3030_lost"; }, 20);
    EXPECT_EQ(dog->ReturnCounter(), 1);
    float lastX = dog->Position().x;
    const int walked = world.StepUntil(
        [&] {
            // The count must be tested before the dog is read. On arrival the dog ends and the
            // manager frees it, so the pointer is dead once the count is 0; lastX keeps the last
            // position seen while it lived.
            if (world.enemies.Count() == 0)
                return true;
            lastX = dog->Position().x;
            return false;
        },
        200);
    ASSERT_GT(walked, 0);
    EXPECT_NEAR(lastX, 0.0f, EnemyDogObject::kArrivalTolerance);
    ASSERT_EQ(world.hooks.calls.size(), 1u);
    EXPECT_EQ(world.hooks.calls[0].function, "WentHome");
}

TEST(DogTest, APlayerBackInReachEndsTheWalkHome) {
    EnemyWorld world;
    EnemyDogObject* dog = AwakeDog(world, {0, 0, 0});
    world.player.position = {5, 50, 0};
    world.Step();
    ASSERT_EQ(dog->State(), EnemyDogObject::kReturn);
    // Bringing the player back within the vertical reach restores the hunt on the next step, but
    // the pounce is not started in that same step even though the player is 5 away.
    world.player.position = {5, 0, 0};
    world.Step();
    EXPECT_EQ(dog->State(), EnemyDogObject::kHunt);
    EXPECT_FALSE(dog->IsHeldOff());
}

TEST(DogTest, PullsAWaitingPlayerUnlessItWasWaitingWhenTheDogWoke) {
    for (const bool waitingAtWake : {false, true}) {
        EnemyWorld world;
        auto* dog = world.Add<EnemyDogObject>(EnemyObject::kDog, "dog", {0, 0, 0});
        // Set before the hunt starts, since that is when the dog notes whether the player is
        // already waiting. The same mode set later does not hold it off.
        world.player.mode = waitingAtWake ? EnemyTarget::kModeWait : 0;
        dog->SetState(EnemyDogObject::kHunt);
        EXPECT_EQ(dog->IsHeldOff(), waitingAtWake);
        // From here both rounds see the same waiting player 8 away; the flag taken at waking alone
        // decides between pulling and going home.
        world.player.mode = EnemyTarget::kModeWait;
        world.player.position = {8, 0, 0};
        world.Step();
        if (waitingAtWake) {
            EXPECT_EQ(dog->State(), EnemyDogObject::kReturn);
            continue;
        }
        ASSERT_EQ(dog->State(), EnemyDogObject::kPull);
        EXPECT_EQ(world.player.mode, EnemyTarget::kModeHauled);
        EXPECT_EQ(world.player.holder, dog);
        // The haul takes several updates. The player's first animation marks its end, and the dog
        // then shows index 39 before it hunts again.
        const int hauled = world.StepUntil([&] { return !world.player.animations.empty(); }, 100);
        ASSERT_GT(hauled, 0);
        EXPECT_EQ(world.player.animations, std::vector<int32_t>{114});
        EXPECT_EQ(dog->AnimationIndex(), 39);
        world.StepUntil([&] { return dog->State() == EnemyDogObject::kHunt; }, 100);
        EXPECT_EQ(dog->State(), EnemyDogObject::kHunt);
    }
}

TEST(DogTest, GoesForAThrownItemLyingStillAndEatsIt) {
    EnemyWorld world;
    EnemyDogObject* dog = AwakeDog(world, {0, 0, 0});
    dog->SetHookName(1, "Distracted");
    // Far out of reach on the other side, so moving towards +x can only be the item's doing.
    world.player.position = {-200, 0, 0};
    EffectObject* item = world.effects.Allocate();
    item->itemNumber = EffectObject::kItemBounces;
    item->position = {30, 0, 0};
    item->velocity = {0.3f, 0, 0};
    dog->NoticeItem(item);
    EXPECT_EQ(dog->Item(), item);
    EffectObject* other = world.effects.Allocate();
    dog->NoticeItem(other);  // one remembered already
    EXPECT_EQ(dog->Item(), item);
    world.Step();
    ASSERT_EQ(dog->State(), EnemyDogObject::kItem);
    ASSERT_EQ(world.hooks.calls.size(), 1u);
    // The same hook ends a dog that has walked home, but here the dog lives on after the call and
    // goes for the item.
    EXPECT_EQ(world.hooks.calls[0].function, "Distracted");
    // While the item still slides the dog only turns towards it.
    world.Step(10);
    EXPECT_EQ(dog->Position().x, 0.0f);
    // A speed of 0.3 still counts as sliding and 0.05 as lying still, so the dog may now set off.
    item->velocity = {0.05f, 0, 0};
    // Matches the start of the name, so any animation beginning with 4010_eat counts.
    const int ate =
        world.StepUntil([&] { return world.SpriteOf(dog)->Name().rfind("4010_eat", 0) == 0; }, 300);
    ASSERT_GT(ate, 0);
    EXPECT_NEAR(dog->Position().x, 30.0f, 1.0f);
    EXPECT_EQ(dog->State(), EnemyDogObject::kItem);
    // Thrown objects cannot hurt it while it eats.
    EffectObject stone;
    stone.Reset(&world.effects);
    stone.itemNumber = 1;
    EXPECT_FALSE(dog->CanBeDamaged(stone));
}

// The dog keeps a bare pointer into the effect pool, so before using it the dog must see that the
// entry is still enabled and still holds an item. Either change alone has to make it forget.
TEST(DogTest, ForgetsAnItemWhosePoolEntryIsGoneOrReused) {
    for (const bool reused : {false, true}) {
        EnemyWorld world;
        EnemyDogObject* dog = AwakeDog(world, {0, 0, 0});
        world.player.position = {200, 0, 0};
        EffectObject* item = world.effects.Allocate();
        item->itemNumber = EffectObject::kItemBounces;
        item->position = {30, 0, 0};
        dog->NoticeItem(item);
        if (reused)
            item->itemNumber = 0;  // the entry now holds a puff of smoke
        else
            item->SetEnable(false);
        world.Step();
        EXPECT_EQ(dog->Item(), nullptr) << reused;
        EXPECT_EQ(dog->State(), EnemyDogObject::kHunt) << reused;
    }
}

TEST(DogTest, AScriptedMoveOrAnInactiveDogSkipsTheBehaviour) {
    EnemyWorld world;
    auto* dog = world.Add<EnemyDogObject>(EnemyObject::kDog, "dog", {0, 0, 0});
    // Three units away would bring a pounce from a hunting dog, but a newly added one is inactive
    // and leaves the player's mode at 0.
    world.player.position = {3, 0, 0};
    world.Step(5);
    EXPECT_EQ(dog->State(), EnemyDogObject::kInactive);
    EXPECT_EQ(world.player.mode, 0);
    dog->SetState(EnemyDogObject::kHunt);
    // The scripted move takes over from the hunt: three updates of 0.1 towards -5 give -0.3, and
    // the player within reach is left alone. It also keeps thrown objects from hurting the dog.
    dog->StartMove(0.1f, {-5, 0, 0});
    EffectObject stone;
    stone.Reset(&world.effects);
    stone.itemNumber = 2;
    EXPECT_FALSE(dog->CanBeDamaged(stone));
    world.Step(3);
    EXPECT_EQ(world.player.mode, 0);
    EXPECT_NEAR(dog->Position().x, -0.3f, 1e-5f);
}

}  // namespace
