/*
 * Checks the player's item use, throws, lamp, stamina and animation-timed sounds by driving a
 * small simulated world and reading its state back. A Scenario holds the player together with its
 * item menu, sound log, effect pool, object list and sprite, and tests build fresh ones so that no
 * state leaks between cases. Step, Run and Hold advance whole updates, in which the player runs
 * before a thrown item, while direct calls such as UpdateCondition or UpdateLight exercise one
 * part alone. An item has to be put in a slot and that slot selected before UseItem can act on it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/player/player_frame_sounds.h"
#include "tests/game/support/scenario.h"

namespace {

using scenario::Scenario;
using scenario::ScenarioOptions;

// Returned by value, so a test can change its own copy further, as the test without clips does.
ScenarioOptions StillCamera() {
    ScenarioOptions options;
    options.followCamera = false;
    return options;
}

// --- Using items ---

TEST(PlayerItems, UseBySelectedItem) {
    // What one item does the moment it is used. A sound of -1 means that sounds are not checked
    // for the row, and taken tells whether the slot is used up at once rather than later in a
    // throw.
    struct Case {
        int32_t item;
        int32_t mode;
        int32_t animation;
        int32_t condition;
        int32_t sound;
        bool taken;
    };
    const Case cases[] = {
        {0, PlayerObject::kModeThrow, 60, 0, -1, false},
        {1, PlayerObject::kModeThrow, 60, 0, -1, false},
        {4, PlayerObject::kModeThrow, 60, 0, -1, false},
        {2, PlayerObject::kModeFree, 111, PlayerObject::kConditionHealed, 83, true},
        {3, PlayerObject::kModeFree, 112, PlayerObject::kConditionRecharged, 82, true},
        {5, PlayerObject::kModeFree, 7, 0, -1, false},
        {-1, PlayerObject::kModeFree, 7, 0, -1, false},
    };
    // A new scenario for each row keeps the condition, sounds and taken slots of one item out of
    // the next row's counts.
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        // The slot is 2 while the thrown items are 0, 1 and 4, so the ThrowSlot check below can't
        // pass by returning the item instead of its slot.
        s.itemMenu.slots[2] = c.item;
        s.itemMenu.selected = 2;
        s.player.SetHitPoints(300);
        s.player.SetBattery(5);
        // Animation 7 differs from the 60, 111 and 112 that working items play, so the rows for 5
        // and -1 show that nothing was started.
        s.player.PlayAnimeIndex(7);
        s.player.UseItem();
        EXPECT_EQ(s.player.GetMode(), c.mode) << c.item;
        EXPECT_EQ(s.player.AnimeIndex(), c.animation) << c.item;
        EXPECT_EQ(s.player.ConditionKind(), c.condition) << c.item;
        // A throw is expected to take nothing here: its slot is used up when the item leaves the
        // hand, which the bottle test follows.
        EXPECT_EQ(s.itemMenu.taken.size(), c.taken ? 1u : 0u) << c.item;
        if (c.sound >= 0) {
            ASSERT_EQ(s.sounds.events.size(), 1u);
            EXPECT_EQ(s.sounds.events[0].index, c.sound);
            EXPECT_FALSE(s.sounds.events[0].positional);
            EXPECT_EQ(s.player.ConditionDuration(), 60);
        }
        // Both values are checked for every row, so a heal that also charged the battery, or a
        // recharge that also healed, would fail.
        EXPECT_EQ(s.player.HitPoints(), c.item == 2 ? 1000 : 300) << c.item;
        EXPECT_EQ(s.player.Battery(), c.item == 3 ? 20000 : 5) << c.item;
        if (c.mode == PlayerObject::kModeThrow) {
            EXPECT_EQ(s.player.ThrowSlot(), 2);
        }
    }
}

// The same healing item is tried three times: with no slot selected, on a ladder, and in the free
// mode. The last try has to work, which shows that the first two failed for their own reason and
// not because the item was unusable.
TEST(PlayerItems, NothingIsUsedWithoutASlotOrOutsideTheFreeMode) {
    Scenario s(StillCamera());
    s.itemMenu.slots[0] = 2;
    s.player.SetHitPoints(300);
    s.player.UseItem();
    EXPECT_EQ(s.player.HitPoints(), 300);
    s.itemMenu.selected = 0;
    s.player.WriteMode(PlayerObject::kModeLadder);
    s.player.UseItem();
    EXPECT_EQ(s.player.HitPoints(), 300);
    s.player.WriteMode(PlayerObject::kModeFree);
    s.player.UseItem();
    EXPECT_EQ(s.player.HitPoints(), 1000);
}

TEST(PlayerItems, HealSetsAtOnceWhileTheDisplayClimbsByFour) {
    Scenario s(StillCamera());
    // Loading a save block puts the displayed hit points at 300, which gives the climb below a
    // known start.
    const uint8_t block[11] = {1, 0, 0, 0x2C, 0x01, 0, 0, 0x20, 0x4E, 0, 0};
    ASSERT_TRUE(s.player.ReadSaveBlock(block));
    ASSERT_EQ(s.player.DisplayedHitPoints(), 300);
    s.itemMenu.slots[0] = 2;
    s.itemMenu.selected = 0;
    s.player.UseItem();
    EXPECT_EQ(s.player.HitPoints(), 1000);
    // The gap is 1000 - 300 = 700, which at 4 an update takes exactly 175 updates.
    for (int frame = 1; frame <= 175; ++frame) {
        s.player.UpdateCondition();
        ASSERT_EQ(s.player.DisplayedHitPoints(), 300 + 4 * frame);
    }
    // One update more must leave the display at 1000, not carry it on to 1004.
    s.player.UpdateCondition();
    EXPECT_EQ(s.player.DisplayedHitPoints(), 1000);
    // Damage counts the display down the same way, never below the hit points.
    s.player.Damage(2);
    // A full step down would give 1000 - 4 = 996, below the real 998, so the display has to stop
    // at 998.
    s.player.UpdateCondition();
    EXPECT_EQ(s.player.DisplayedHitPoints(), 998);
}

// Pins the exact length of a condition: it must still stand after frames - 1 updates and be gone
// after one more. A hurt, for example, survives 25 updates and ends on the 26th.
TEST(PlayerItems, ConditionRunsOutAfterItsDuration) {
    struct Case {
        int32_t kind;
        int32_t frames;
        bool exhausted;
        int32_t after;
    };
    const Case cases[] = {
        {PlayerObject::kConditionHurt, 26, false, PlayerObject::kConditionNone},
        {PlayerObject::kConditionHealed, 60, false, PlayerObject::kConditionNone},
        {PlayerObject::kConditionRestored, 60, true, PlayerObject::kConditionExhausted},
    };
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        // The exhaustion has to be in place before the restored condition starts, because the row
        // checks what comes back when that condition ends.
        if (c.exhausted) {
            // Exhausted by running while alert.
            s.player.SetAlert(true);
            // With stamina already at 0, a single running update is enough to exhaust the player.
            s.player.SetStamina(0);
            s.player.PlayAnimeIndex(6);
            s.Step();
            ASSERT_TRUE(s.player.IsExhausted());
        }
        if (c.kind == PlayerObject::kConditionHurt)
            s.player.Damage(10);
        else if (c.kind == PlayerObject::kConditionRestored)
            s.player.RestoreAll();
        else {
            s.itemMenu.slots[0] = 2;
            s.itemMenu.selected = 0;
            s.player.UseItem();
        }
        ASSERT_EQ(s.player.ConditionKind(), c.kind);
        // UpdateCondition is called without a full Step, so stamina doesn't recover meanwhile and
        // the exhaustion is still there to show again at the end.
        for (int i = 1; i < c.frames; ++i)
            s.player.UpdateCondition();
        EXPECT_EQ(s.player.ConditionKind(), c.kind) << c.kind;
        s.player.UpdateCondition();
        EXPECT_EQ(s.player.ConditionKind(), c.after) << c.kind;
        EXPECT_EQ(s.player.ConditionTimer(), 0);
    }
}

TEST(PlayerItems, RestoreAllFillsHitPointsAndBattery) {
    Scenario s(StillCamera());
    s.player.SetHitPoints(10);
    s.player.SetBattery(10);
    s.player.RestoreAll();
    EXPECT_EQ(s.player.HitPoints(), 1000);
    EXPECT_EQ(s.player.Battery(), 20000);
    EXPECT_EQ(s.player.ConditionKind(), PlayerObject::kConditionRestored);
    // Comparing the whole list also shows that the single heal and recharge sounds, 83 and 82,
    // don't play beside 93.
    EXPECT_EQ(s.sounds.Indexes(), std::vector<int32_t>{93});
}

// --- Throwing ---

// The held item is the pool's first effect, the one Allocate hands out first.
EffectObject& FirstEffect(Scenario& s) {
    // The reference names the pool entry rather than the held item, so tests can go on reading it
    // after HeldThrownItem has turned null.
    return s.effects.At(0);
}

// Follows one throw through its animations: 60 winds up, 59 puts the item in the hand, 61 lets it
// go. The slot is used up at the release, and the player returns to the free mode while the bottle
// flies on by itself.
TEST(PlayerThrow, ABottleFromTheHandOntoItsFlight) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    s.itemMenu.slots[1] = 1;
    s.itemMenu.selected = 1;
    s.Hold(1, "Use");
    ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeThrow);
    ASSERT_EQ(s.player.AnimeIndex(), 60);
    // The bound keeps a stuck animation from hanging the test; the assertion after the loop then
    // reports it.
    for (int i = 0; i < 20 && s.player.AnimeIndex() == 60; ++i)
        s.Step();
    ASSERT_EQ(s.player.AnimeIndex(), 59);
    EffectObject& item = FirstEffect(s);
    ASSERT_EQ(s.player.HeldThrownItem(), &item);
    EXPECT_EQ(item.look, 1);
    EXPECT_EQ(item.itemNumber, EffectObject::kItemVanishes);
    EXPECT_EQ(item.scale.x, 1.0f);
    // The hand: the part "item" (20, -80) mirrored for facing true, 0.1 per sprite unit.
    EXPECT_NEAR(item.position.x, -2.0f, 1e-5f);
    EXPECT_NEAR(item.position.y, 8.0f, 1e-5f);
    EXPECT_NEAR(item.position.z, -1.0f, 1e-5f);
    // Two objects are expected, the player and the held item. Adding both counts means the item is
    // found whether it is still waiting to join the list or already active.
    EXPECT_EQ(s.objects.AddedCount() + s.objects.ActiveCount(), 2);
    // Held (its life topped up) through the throw and the throw-out while the hand shows.
    while (s.player.HeldThrownItem() && s.frame < 100) {
        s.Step();
        if (s.player.HeldThrownItem()) {
            // Without the refill, life would count down during the throw and the item could expire
            // in the hand. A fall of more than one below 300 shows up here.
            EXPECT_GE(item.life, 299);
            EXPECT_NEAR(item.position.x, -2.0f, 1e-5f);
            EXPECT_FALSE(item.collides);
        }
    }
    ASSERT_EQ(s.player.HeldThrownItem(), nullptr);
    EXPECT_EQ(s.player.AnimeIndex(), 61);
    EXPECT_EQ(s.Sprite().CurrentFrame(), 6.0f) << "let go on frame 5, where the hand hides";
    // Launched, and already one update into its flight (it runs after the player).
    EXPECT_EQ(item.velocity.x, -1.5f);
    // The launch speed is 0.5 upwards, and the item's own update in the same step has already
    // added the gravity of -0.05.
    EXPECT_FLOAT_EQ(item.velocity.y, 0.5f - 0.05f);
    EXPECT_EQ(item.gravity, -0.05f);
    EXPECT_EQ(item.spin.z, 0.4f);
    // The starting angle is drawn from 0 up to a full turn, and one update has added the spin of
    // 0.4, so both bounds are shifted by 0.4.
    EXPECT_GE(item.rotation.z, 0.4f);
    EXPECT_LT(item.rotation.z, 2.0f * 3.14159265f + 0.4f);
    EXPECT_TRUE(item.collides);
    EXPECT_TRUE(item.hitsEnemies);
    EXPECT_TRUE(item.wallBounce);
    // The hand was at x = -2, so a release from there would now read -3.5. Starting from the
    // player's x of 0, one update at -1.5 gives -1.5.
    EXPECT_NEAR(item.position.x, 0.0f - 1.5f, 1e-4f) << "released from the player's x";
    // The list holds slot numbers, and a single entry shows that the slot was taken once, at the
    // release.
    EXPECT_EQ(s.itemMenu.taken, std::vector<int32_t>{1});
    // The sprite stands on frame 6 after the release, so these two updates handle frames 6 and 7
    // and must stay silent; the next one handles frame 8.
    s.Run(2);
    EXPECT_EQ(s.sounds.Count(5), 0);
    s.Step();  // the update on frame 8 of the throw-out sounds
    EXPECT_EQ(s.sounds.Count(5), 1);
    for (int i = 0; i < 10 && s.player.GetMode() == PlayerObject::kModeThrow; ++i)
        s.Step();
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
    // The bottle lands on the floor and vanishes with a knock.
    for (int i = 0; i < 100 && item.IsEnable(); ++i)
        s.Step();
    EXPECT_FALSE(item.IsEnable());
    EXPECT_EQ(s.sounds.Count(EffectObject::kKnockSound), 1);
}

TEST(PlayerThrow, AStoneShattersWhereItLands) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    s.itemMenu.slots[0] = 0;
    s.itemMenu.selected = 0;
    s.player.UseItem();
    // A hundred updates cover the wind-up, the flight and the landing, so the shatter count also
    // shows that the stone doesn't break twice.
    s.Run(100);
    EXPECT_EQ(s.sounds.Count(EffectObject::kShatterSound), 1);
    EXPECT_EQ(s.itemMenu.slots[0], -1);
}

// Replays must throw identically, so two worlds with the same seed have to give the same starting
// angle, and that angle has to match a draw computed here by hand.
TEST(PlayerThrow, TheSpinIsDrawnFromTheSeededGenerator) {
    float spins[2];
    for (float& spin : spins) {
        Scenario s(StillCamera());
        s.Place({0, 0, 0}, true);
        s.itemMenu.slots[0] = 4;
        s.itemMenu.selected = 0;
        s.player.UseItem();
        // Collision is switched on at the release, so it marks the first update of the flight. The
        // mode check ends the loop if the throw finishes without one.
        while (s.player.GetMode() == PlayerObject::kModeThrow && !FirstEffect(s).collides)
            s.Step();
        ASSERT_TRUE(FirstEffect(s).collides);
        // The release step has already turned the item once, so one spin is subtracted to get back
        // the angle that was drawn.
        spin = FirstEffect(s).rotation.z - FirstEffect(s).spin.z;
    }
    EXPECT_EQ(spins[0], spins[1]);
    // A separate generator with the scenario's seed gives the expected value from its first draw,
    // so the test would also fail if something else drew a number before the throw. The draw is
    // scaled to a fraction of a full turn.
    CRandBase expected;
    expected.Seed(scenario::kSeed);
    EXPECT_FLOAT_EQ(spins[0], 2.0f * 3.14159265f * float(expected.GenRand() >> 8) * 5.9604645e-8f);
}

TEST(PlayerThrow, UnderTheControlLockABallThatHurtsNoOneAndCostsNothing) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, false);
    // A stone lies selected in slot 0 on purpose: the throw must produce look 4 rather than this
    // item's look, and must leave the slot as it is.
    s.itemMenu.slots[0] = 0;
    s.itemMenu.selected = 0;
    s.player.SetControlLock(true);
    // The throw is started by a script state here and not by UseItem, which is why no item has to
    // be paid for it.
    s.player.ApplyScriptState(3);
    ASSERT_EQ(s.player.GetMode(), PlayerObject::kModeThrow);
    while (s.player.GetMode() == PlayerObject::kModeThrow && !FirstEffect(s).collides)
        s.Step();
    EffectObject& item = FirstEffect(s);
    ASSERT_TRUE(item.collides);
    EXPECT_EQ(item.look, 4);
    EXPECT_EQ(item.itemNumber, EffectObject::kItemBounces);
    EXPECT_FALSE(item.hitsEnemies);
    EXPECT_EQ(item.velocity.x, 1.5f) << "facing false throws towards +x";
    EXPECT_TRUE(s.itemMenu.taken.empty());
    EXPECT_EQ(s.itemMenu.slots[0], 0);
}

// With no free effect the throw can't put an item in the hand. The player must carry on without
// one and ask the pool again on later updates, taking the first entry that becomes free.
TEST(PlayerThrow, AFullPoolIsTriedAgainEveryUpdate) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i)
        s.effects.At(i).life = 5;  // every one in use (and never updated)
    s.itemMenu.slots[0] = 4;
    s.itemMenu.selected = 0;
    s.player.UseItem();
    for (int i = 0; i < 20 && s.player.AnimeIndex() != 59; ++i)
        s.Step();
    ASSERT_EQ(s.player.AnimeIndex(), 59);
    // Several updates with a full pool check that failed attempts leave no half-made item behind.
    s.Run(3);
    EXPECT_EQ(s.player.HeldThrownItem(), nullptr);
    s.effects.At(40).life = 0;  // freed by its owner
    s.Step();
    // Entry 40 is the one entry freed, so getting exactly this address shows that no effect still
    // in use was taken over.
    EXPECT_EQ(s.player.HeldThrownItem(), &s.effects.At(40));
}

// Taking an effect from the pool and adding it to the object list are two steps. When the second
// fails, the first has to be undone, or every failed attempt would use up a pool entry for good.
TEST(PlayerThrow, AnItemThatCannotJoinTheObjectListIsGivenBack) {
    PlayerObject player;
    EffectObjectManager effects;  // linked to no object list
    scenario::FakeItemMenu menu;
    PlayerLinks links;
    links.effects = &effects;
    links.itemMenu = &menu;
    player.SetLinks(links);
    // Called directly, so neither a throw animation nor a full scenario is needed to reach the
    // failing step.
    player.SpawnThrownItem();
    EXPECT_EQ(player.HeldThrownItem(), nullptr);
    EXPECT_EQ(effects.LiveCount(), 0);
}

TEST(PlayerThrow, AFieldResetDropsAHeldItem) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    s.itemMenu.slots[0] = 0;
    s.itemMenu.selected = 0;
    s.player.UseItem();
    // Twelve updates are enough to finish the wind-up and put the item in the hand, but not to let
    // it go; the assertion below confirms it.
    s.Run(12);
    ASSERT_NE(s.player.HeldThrownItem(), nullptr);
    // The list is emptied before the reset, so the player has to drop an item that no object list
    // holds any more.
    s.objects.Clear();
    s.player.OnFieldReset();
    EXPECT_EQ(s.player.HeldThrownItem(), nullptr);
    EXPECT_EQ(s.effects.LiveCount(), 0);
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(s.player.AnimeIndex(), 0);
    EXPECT_EQ(s.itemMenu.slots[0], 0) << "nothing was thrown, nothing is used up";
    // The next room starts clean: nothing is spawned again from the throw.
    s.objects.Add(&s.player);
    // Clear also removed the player, so it had to be added again to be updated. Thirty updates are
    // well beyond the twelve that brought an item into the hand before, so a leftover throw would
    // show.
    s.Run(30);
    EXPECT_EQ(s.effects.LiveCount(), 0);
    EXPECT_EQ(s.player.HeldThrownItem(), nullptr);
}

// --- The lamp ---

TEST(PlayerLamp, PartsFollowTheAnimation) {
    struct Case {
        int32_t index;
        bool lampOn;
        bool carried;
        int unlit;  // ShowPart of the unlit parts: 1 shown, 0 hidden
        int lit;
        bool shown;
    };
    // Rows differ in one input where that matters: animation 0 shows the lit arm with the lamp on
    // and the unlit arm with it off. Animations such as 12 and 18 put the lamp away although it is
    // on, and 55 and 50 show both sets of parts.
    const Case cases[] = {
        {55, false, true, 1, 1, false}, {50, true, true, 1, 1, true},
        {0, true, true, 0, 1, true},    {0, false, true, 1, 0, false},
        {6, true, false, 1, 0, false},  {12, true, true, 1, 0, false},
        {18, true, true, 1, 0, false},  {19, true, true, 0, 1, true},
        {35, true, true, 1, 0, false},  {59, true, true, 1, 0, false},
        {80, true, true, 1, 0, false},  {81, true, true, 0, 1, true},
        {111, true, true, 1, 0, false}, {121, true, true, 0, 1, true},
    };
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        s.player.SetLight(c.lampOn);
        s.player.SetLampCarried(c.carried);
        s.player.PlayAnimeIndex(c.index);
        for (const char* part : {"l_ude_1", "l_ude_2", "l_te"})
            EXPECT_EQ(s.Sprite().PartOverride(part), c.unlit) << c.index << " " << part;
        for (const char* part : {"l_ude_1_light", "l_ude_2_light", "l_te_light"})
            EXPECT_EQ(s.Sprite().PartOverride(part), c.lit) << c.index << " " << part;
        // For 55 and 50 just the parts are compared, not IsLampShown.
        if (c.index != 55 && c.index != 50) {
            EXPECT_EQ(s.player.IsLampShown(), c.shown) << c.index;
        }
    }
    // A name the table lacks counts as no animation: the lamp is put away.
    Scenario s(StillCamera());
    s.player.SetLight(true);
    s.player.PlayAnime("9999_custom", 1);
    EXPECT_EQ(s.Sprite().PartOverride("l_te_light"), 0);
    EXPECT_FALSE(s.player.IsLampShown());
}

TEST(PlayerLamp, BatteryRunsOutButTheLampStaysOnAndGoesQuiet) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0});
    s.player.SetLight(true);
    EXPECT_EQ(s.sounds.Count(64), 1);
    // Ten updates are enough for the lamp to fade in fully; the same number is allowed for fading
    // out once the battery is empty.
    s.Run(10);
    EXPECT_EQ(s.player.LampIntensity(), 1.0f);
    // With the ten updates above this makes 20000, enough to empty a full battery of 20000 at one
    // unit an update.
    s.Run(20000 - 10);
    EXPECT_EQ(s.player.Battery(), 0);
    EXPECT_TRUE(s.player.IsLampOn());
    s.Run(10);
    EXPECT_EQ(s.player.LampIntensity(), 0.0f);
    EXPECT_FALSE(s.player.LampPlan().drawn);
    // Switching off and on again with an empty battery must not click, so the count stays at the
    // one sound from the start.
    s.player.SetLight(false);
    s.player.SetLight(true);
    EXPECT_EQ(s.sounds.Count(64), 1);
    // Locked, the battery keeps its charge.
    s.player.SetBattery(100);
    s.player.SetControlLock(true);
    s.Run(10);
    EXPECT_EQ(s.player.Battery(), 100);
}

TEST(PlayerLamp, PointAndDirection) {
    Scenario s(StillCamera());
    s.Place({10, 0, 0}, false);
    // The lamp's position is worked out during an update, so a step is needed after placing or
    // turning the player. Here x is 10 + 30 * 0.1 = 13, and mirrored it becomes 10 - 3 = 7.
    s.Step();
    // The part "light" (30, -90), not mirrored for facing false.
    EXPECT_NEAR(s.player.LampPosition().x, 13.0f, 1e-5f);
    EXPECT_NEAR(s.player.LampPosition().y, 9.0f, 1e-5f);
    EXPECT_NEAR(s.player.LampPosition().z, -1.0f, 1e-5f);
    EXPECT_EQ(s.player.LampDirection().x, 1.0f);
    s.player.SetDir(true);
    s.Step();
    EXPECT_NEAR(s.player.LampPosition().x, 7.0f, 1e-5f);
    EXPECT_EQ(s.player.LampDirection().x, -1.0f);
}

// The swing depends on the animation, its frame and, in some animations, the swing before it. Each
// row gives the value to start from and the value after a single UpdateLight.
TEST(PlayerLamp, SwingByAnimation) {
    struct Case {
        int32_t index;
        float frame;
        float start;
        float swing;
    };
    // The clips count as ten frames: 52 at frame 5 gives 0.5, and 21 at frame 2 gives 1 - 0.2 =
    // 0.8. Some animations fix the swing at 1 or -1. Animation 0 drops a positive swing to 0 at
    // once but raises a negative one by 0.1 an update, so -0.5 becomes -0.4 and -0.05 stops at 0.
    const Case cases[] = {
        {52, 5, 0, 0.5f},     {20, 2, 0, 0.2f},  {21, 2, 0, 0.8f},   {23, 5, 0, -0.5f},
        {24, 5, 0, -0.5f},    {19, 0, 0, 1.0f},  {27, 0, 0, 1.0f},   {22, 0, 0, -1.0f},
        {29, 0, 0, -1.0f},    {58, 0, 0, -1.0f}, {0, 0, 0.5f, 0.0f}, {0, 0, -0.5f, -0.4f},
        {0, 0, -0.05f, 0.0f},
    };
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        s.player.WriteMode(PlayerObject::kModeDead);
        s.player.SetLight(true);
        if (c.start != 0.0f) {
            // Reach the start value through the animations that set it.
            s.player.PlayAnimeIndex(52);
            // Animation 52 sets the swing to frame / 10, so a start of 0.5 needs frame 5. For a
            // negative start it is first brought to 0.
            s.Sprite().SetFrame(c.start > 0 ? c.start * 10.0f : 0.0f);
            s.player.UpdateLight();
            if (c.start < 0) {
                s.player.PlayAnimeIndex(23);
                // Animation 23 gives minus frame / 10, so a start of -0.05 needs frame 0.5.
                s.Sprite().SetFrame(-c.start * 10.0f);
                s.player.UpdateLight();
            }
            ASSERT_NEAR(s.player.LampSwing(), c.start, 1e-5f);
        }
        s.player.PlayAnimeIndex(c.index);
        s.Sprite().SetFrame(c.frame);
        s.player.UpdateLight();
        EXPECT_NEAR(s.player.LampSwing(), c.swing, 1e-5f) << c.index << " from " << c.start;
    }
    // Put away, it swings back towards -1 by 0.1 an update.
    Scenario s(StillCamera());
    s.player.SetLight(true);
    s.player.PlayAnimeIndex(12);
    s.player.UpdateLight();
    EXPECT_NEAR(s.player.LampSwing(), -0.1f, 1e-6f);
    for (int i = 0; i < 20; ++i)
        s.player.UpdateLight();
    // Twenty-one updates at 0.1 would reach -2.1, so this checks that the swing stops at -1.
    EXPECT_EQ(s.player.LampSwing(), -1.0f);
}

// With no clips an animation has no frames, and dividing the frame by that count would give NaN,
// which would then stay in the swing and spoil the lamp's later values. The listed animations
// derive their swing from the frame.
TEST(PlayerLamp, SwingWithoutFramesStaysFinite) {
    ScenarioOptions options = StillCamera();
    options.clips = {};
    Scenario s(options);
    s.player.SetLight(true);
    for (int32_t index : {51, 52, 20, 21, 23, 24}) {
        s.player.PlayAnimeIndex(index);
        s.player.UpdateLight();
        EXPECT_TRUE(std::isfinite(s.player.LampSwing())) << index;
    }
}

// Beam and glow share a strength of 0.1 at full intensity, divided by the swing: at 0 the beam has
// it all, at 1 the glow does.
TEST(PlayerLamp, BeamAndGlowPlan) {
    struct Case {
        float swing;
        float beam;
        float glow;
        float core;
    };
    Scenario s(StillCamera());
    s.player.SetLight(true);
    s.Run(10);
    ASSERT_EQ(s.player.LampIntensity(), 1.0f);
    ASSERT_EQ(s.player.LampSwing(), 0.0f);
    PlayerLampPlan plan = s.player.LampPlan();
    EXPECT_TRUE(plan.drawn);
    EXPECT_NEAR(plan.beamAlpha, 0.1f, 1e-6f);
    EXPECT_EQ(plan.glowAlpha, 0.0f);
    s.player.WriteMode(PlayerObject::kModeDead);
    s.player.PlayAnimeIndex(21);  // swing 1 - f / n
    // Frame 5 of 10 gives a swing of 1 - 0.5 = 0.5, so beam and glow get 0.05 each.
    s.Sprite().SetFrame(5.0f);
    s.player.UpdateLight();
    plan = s.player.LampPlan();
    EXPECT_NEAR(plan.beamAlpha, 0.05f, 1e-6f);
    EXPECT_NEAR(plan.glowAlpha, 0.05f, 1e-6f);
    EXPECT_NEAR(plan.coreAlpha, 0.025f, 1e-6f);
    s.player.PlayAnimeIndex(19);  // swing 1: the glow alone
    s.player.UpdateLight();
    plan = s.player.LampPlan();
    EXPECT_EQ(plan.beamAlpha, 0.0f);
    EXPECT_NEAR(plan.glowAlpha, 0.1f, 1e-6f);
}

// --- Stamina ---

TEST(PlayerStamina, RunningWhileAlertEmptiesItInAHundredUpdates) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0}, true);
    s.player.SetAlert(true);
    int32_t drops = 0;
    int32_t previous = s.player.Stamina();
    int32_t frames = 0;
    while (!s.player.IsExhausted() && frames < 400) {
        // The input is held for one update at a time so that each change in stamina can be seen on
        // its own.
        s.Hold(1, "Right Run");
        ++frames;
        const int32_t now = s.player.Stamina();
        // Updates without a loss, such as those before the run is under way, are passed over. The
        // rest must cost 10 each, so 100 losses empty the full 1000.
        if (now < previous) {
            EXPECT_EQ(previous - now, 10);
            ++drops;
        }
        previous = now;
    }
    ASSERT_TRUE(s.player.IsExhausted());
    EXPECT_EQ(drops, 100);
    EXPECT_EQ(s.player.Stamina(), 0);
    EXPECT_EQ(s.player.ConditionKind(), PlayerObject::kConditionExhausted);
    // The run ends through its run-out and does not start again while exhausted.
    bool ranOut = false;
    // The run input stays held throughout. Once run-out animation 131 or 132 has appeared, none of
    // the running animations 127 to 130 may follow while the player is exhausted.
    for (int i = 0; i < 60; ++i) {
        s.Hold(1, "Right Run");
        const int32_t index = s.player.AnimeIndex();
        ranOut = ranOut || index == 131 || index == 132;
        if (ranOut) {
            EXPECT_FALSE(index == 127 || index == 128 || index == 129 || index == 130) << i;
        }
    }
    EXPECT_TRUE(ranOut);
    // Breath comes back at 5 an update; at the cap the exhaustion ends.
    for (int i = 0; i < 400 && s.player.IsExhausted(); ++i)
        s.Hold(1, "Right Run");
    EXPECT_FALSE(s.player.IsExhausted());
    // From 0 to 1000 at 5 an update takes 200 updates, well within the loop's limit of 400, and it
    // happens even though the run input is still held.
    EXPECT_EQ(s.player.Stamina(), 1000);
    EXPECT_EQ(s.player.ConditionKind(), PlayerObject::kConditionNone);
}

TEST(PlayerStamina, WithoutTheAlertRunningCostsNothing) {
    Scenario s(StillCamera());
    s.Place({150, 0, 0}, true);
    s.Hold(300, "Right Run");
    EXPECT_EQ(s.player.Stamina(), 1000);
    // Shows that the player really was running, so the full stamina above isn't just the result of
    // standing still.
    EXPECT_GT(s.player.RunFactor(), 0.9f);
}

// Stamina can't exceed the hit points: 500 hit points cut 1000 down to 500, and 0 leave none.
// Below the cap an update adds 5, or 10 in animations 41 and 44, so 995 + 10 stops at 1000.
TEST(PlayerStamina, CapFollowsHitPointsAndCrouchingRecoversFaster) {
    struct Case {
        int32_t hitPoints;
        int32_t start;
        int32_t index;
        int32_t after;
    };
    const Case cases[] = {
        {500, 1000, 0, 500},   {1000, 100, 0, 105}, {1000, 100, 41, 110},
        {1000, 995, 44, 1000}, {0, 300, 0, 0},      {1000, 100, 52, 105},
    };
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        s.player.WriteMode(PlayerObject::kModeDead);
        s.player.SetHitPoints(c.hitPoints);
        s.player.SetStamina(c.start);
        s.player.PlayAnimeIndex(c.index);
        // One step, so the difference is the recovery of a single update.
        s.Step();
        EXPECT_EQ(s.player.Stamina(), c.after) << c.hitPoints << " " << c.index;
    }
}

TEST(PlayerStamina, TheCapEndsOnlyAnExhaustionAndKeepsOtherConditions) {
    // Hurt while at full breath: the condition stays for its 26 frames.
    Scenario s(StillCamera());
    s.Place({0, 0, 0});
    s.player.Damage(50);
    // Stamina is at its cap here, the state that ends an exhaustion. The player isn't exhausted,
    // so reaching the cap must not clear the hurt condition.
    s.Step();
    s.player.UpdateCondition();
    EXPECT_EQ(s.player.ConditionKind(), PlayerObject::kConditionHurt);
    // Healed while exhausted: the exhaustion ends at the cap, the heal keeps showing.
    Scenario t(StillCamera());
    t.Place({0, 0, 0});
    t.player.SetAlert(true);
    t.player.SetStamina(0);
    t.player.PlayAnimeIndex(6);
    t.Step();
    ASSERT_TRUE(t.player.IsExhausted());
    // Stamina is filled by hand, but the exhaustion ends in the next update, so the heal below
    // still starts while the player is exhausted.
    t.player.SetStamina(1000);
    t.itemMenu.slots[0] = 2;
    t.itemMenu.selected = 0;
    // UseItem works in the free mode, so the mode and a standing animation are put back after the
    // run.
    t.player.WriteMode(PlayerObject::kModeFree);
    t.player.PlayAnimeIndex(0);
    t.player.UseItem();
    ASSERT_EQ(t.player.ConditionKind(), PlayerObject::kConditionHealed);
    // In this one update the exhaustion flag has to go while the condition shown stays the heal.
    t.Step();
    EXPECT_FALSE(t.player.IsExhausted());
    EXPECT_EQ(t.player.ConditionKind(), PlayerObject::kConditionHealed);
}

TEST(PlayerStamina, ExhaustedBreathingSoundsEveryTwentyFrames) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0});
    s.player.SetAlert(true);
    s.player.SetStamina(0);
    s.player.PlayAnimeIndex(6);
    // At 5 an update stamina regains only about 300 in this time, far from its cap, so the player
    // stays exhausted for the whole count. Sixty-one updates are needed to include the sound at
    // timer 60.
    s.Run(61);
    // Timer 0 on the exhausting update, then 20, 40 and 60 (the condition ticks after it).
    EXPECT_EQ(s.sounds.Count(84), 4);
}

// --- Frame sounds ---

TEST(PlayerFrameSounds, Table) {
    using Cue = FrameSoundCue;
    // One moment of an animation and the cues it must give, in order. An empty list means the
    // moment has to be silent.
    struct Case {
        int32_t index;
        int32_t frame;
        int32_t frames;
        bool water;
        bool script;
        bool lock;
        std::vector<Cue> cues;
    };
    const Cue step{Cue::kFootstep, 0};
    // Several rows come in pairs that differ in one condition: 133 sounds under the control lock
    // and is silent without it, and 88 on frame 6 splashes only in water. Some cues move with the
    // clip's length, as 92 sounds on frame 10 of 20 and on frame 0 of a clip without frames.
    const Case cases[] = {
        {1, 0, 20, false, false, false, {step}},
        {1, 1, 20, false, false, false, {}},
        {127, 0, 20, true, false, false, {{Cue::kSplash, 1}, {Cue::kSound, 81}}},
        {52, 0, 20, false, true, false, {}},
        {25, 10, 20, false, false, false, {step}},
        {28, 10, 21, false, false, false, {step}},
        {95, 0, 20, false, false, false, {step}},
        {92, 10, 20, false, false, false, {{Cue::kSound, 40}}},
        {88, 6, 20, true, false, false, {{Cue::kSplash, 2}}},
        {88, 6, 20, false, false, false, {}},
        {88, 10, 20, true, false, false, {{Cue::kSound, 27}}},
        {14, 0, 20, false, false, false, {{Cue::kSound, 77}}},
        {65, 27, 40, false, false, false, {{Cue::kSound, 39}}},
        {67, 15, 40, false, false, false, {{Cue::kSound, 14}}},
        {76, 15, 40, false, true, false, {}},
        {71, 102, 120, false, false, false, {{Cue::kSound, 108}}},
        {74, 33, 40, false, false, false, {{Cue::kSound, 14}}},
        {133, 10, 20, false, false, true, {{Cue::kSound, 19}}},
        {133, 10, 20, false, false, false, {}},
        {134, 62, 80, false, false, true, {{Cue::kSound, 38}}},
        {135, 7, 21, false, false, true, {{Cue::kSound, 20}}},
        {31, 0, 20, false, true, false, {{Cue::kSound, 35}}},
        {35, 33, 50, false, false, false, {{Cue::kSound, 35}}},
        {35, 34, 50, false, false, false, {}},
        {40, 0, 20, false, false, false, {{Cue::kSound, 35}}},
        {38, 13, 40, false, false, false, {{Cue::kSound, 35}}},
        {38, 2, 40, false, false, false, {}},
        {38, 12, 40, false, false, false, {}},
        {61, 8, 20, false, true, true, {{Cue::kSound, 5}}},
        {0, 0, 20, false, false, false, {}},
        {92, 0, 0, false, false, false, {{Cue::kSound, 40}}},
    };
    for (const Case& c : cases) {
        FrameSoundContext context;
        context.index = c.index;
        context.frame = c.frame;
        context.frameCount = c.frames;
        context.belowWater = c.water;
        context.scriptAnimation = c.script;
        context.controlLock = c.lock;
        // The caller provides the room for the cues. The function fills the front of the array and
        // returns how many entries are valid, so the rest must not be read.
        Cue out[kMaxFrameSoundCues];
        const int n = CollectFrameSounds(context, out);
        EXPECT_EQ(std::vector<Cue>(out, out + n), c.cues) << c.index << " frame " << c.frame;
    }
}

TEST(PlayerFrameSounds, WaterStepsSplashAtTheSurface) {
    Scenario s(StillCamera());
    s.field.SetWaterHeight(20.0f);  // tenths: 2 units
    s.Place({0, 0, 0});
    // Twelve updates of walking are enough for a step to land, and in water that step gives sound
    // 81 and a splash.
    s.Hold(12, "Right");
    EXPECT_GE(s.sounds.Count(81), 1);
    // The splash: a type 1 effect of two particles at the water surface under the player.
    bool atSurface = false;
    // Which entries the splash received isn't known, so the whole pool is searched. IsEnable
    // leaves out entries that are no longer in use, and the height may differ by less than 1 from
    // the surface at 2.
    for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i) {
        const EffectObject& e = s.effects.At(i);
        atSurface =
            atSurface || (e.look == 0x104 && e.IsEnable() && std::fabs(e.position.y - 2.0f) < 1.0f);
    }
    EXPECT_TRUE(atSurface);
    EXPECT_GE(s.effects.LiveCount(), 1);
}

}  // namespace
