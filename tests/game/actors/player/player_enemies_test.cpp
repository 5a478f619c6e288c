// The player against the real enemies: the giant's grasp struggled out of or lost to the
// end, and the bats' swarm, each in a scenario room with the enemy manager acting on the
// player through its enemy view.

#include <gtest/gtest.h>

#include "game/actors/enemies/enemy_manager.h"
#include "game/actors/enemies/seizer.h"
#include "tests/game/support/actor_fakes.h"
#include "tests/game/support/scenario.h"

namespace {

using scenario::Scenario;

// Joins a scenario and an enemy manager that refer to each other: the enemies get the player, the
// field and the effects, and the effects get the enemies.
struct EnemyRoom {
    EnemyRoom() {
        EnemyObjectManager::Links links;
        links.field = &s.field;
        links.hooks = &s.hooks;
        links.player = &s.player.AsEnemyTarget();
        links.effects = &s.effects;
        links.sprites = &sprites;
        links.random = &s.random;
        enemies.SetLinks(links);
        // The links are read, changed in one field and set again, so that those the scenario made
        // earlier stay in place.
        EffectObjectManager::Links effectLinks = s.effects.GetLinks();
        effectLinks.enemies = &enemies;
        s.effects.SetLinks(effectLinks);
    }
    // Enemies were added to the scenario's object list as well as to the manager. The list is
    // emptied first so that it does not keep pointers to enemies the manager then deletes.
    ~EnemyRoom() {
        s.objects.Clear();
        enemies.DeleteAll();
    }

    // Removed enemies are deleted after the frame, when no update is still going through them.
    void Step(const std::string& held = "") {
        s.Hold(1, held);
        enemies.DeleteRemoved();
    }

    // Declared first and so destroyed last: the manager's links point into the scenario and the
    // sprite source.
    Scenario s;
    actortest::ScriptedSpriteSource sprites;
    EnemyObjectManager enemies;
};

// The cast relies on kGiant creating an EnemySeizerObject. The giant is put straight into its
// hunt, and the manager keeps ownership, so callers must not delete the pointer.
EnemySeizerObject* HuntingGiant(EnemyRoom& room, const Vector3& at) {
    auto* giant = static_cast<EnemySeizerObject*>(
        room.enemies.AddEnemy(EnemyObject::kGiant, "giant", at, room.s.objects));
    giant->SetState(EnemySeizerObject::kHunt);
    return giant;
}

TEST(PlayerEnemies, TheGiantsGraspIsStruggledOutOf) {
    EnemyRoom room;
    room.s.Place({0, 0, 0}, true);
    EnemySeizerObject* giant = HuntingGiant(room, {-6, 0, 0});
    for (int i = 0; i < 200 && room.s.player.GetMode() != PlayerObject::kModeStruggle; ++i)
        room.Step();
    ASSERT_EQ(room.s.player.GetMode(), PlayerObject::kModeStruggle);
    // Health is 900 once the grasp begins and still 900 after the escape, so winning the struggle
    // costs nothing more.
    EXPECT_EQ(room.s.player.HitPoints(), 900);
    EXPECT_EQ(room.s.player.StruggleTarget(), 10);
    EXPECT_EQ(room.s.player.GetGrabber(), giant);
    EXPECT_EQ(room.s.player.PromptStateValue(), PlayerObject::kPromptRunning);
    // Ten presses, one every other frame, well within the 60-frame grasp.
    for (int press = 0; press < 10; ++press) {
        // The empty frame that follows releases the button, so that each PadA counts as a new
        // press. Ten presses take 20 frames.
        room.Step("PadA");
        room.Step();
    }
    EXPECT_EQ(room.s.player.GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(room.s.player.PromptStateValue(), PlayerObject::kPromptWon);
    EXPECT_EQ(giant->State(), EnemySeizerObject::kHunt);
    EXPECT_EQ(room.s.player.HitPoints(), 900);
}

// The player passes through the lost and down modes before dying. Both are left again before the
// loop ends, so the flags remember that they were seen.
TEST(PlayerEnemies, ALostGraspEndsInDeath) {
    EnemyRoom room;
    room.s.Place({0, 0, 0}, true);
    HuntingGiant(room, {-6, 0, 0});
    bool lost = false;
    bool down = false;
    for (int i = 0; i < 600 && room.s.player.GetMode() != PlayerObject::kModeDead; ++i) {
        room.Step();
        lost = lost || room.s.player.GetMode() == PlayerObject::kModeLost;
        down = down || room.s.player.GetMode() == PlayerObject::kModeDown;
    }
    EXPECT_TRUE(lost);
    EXPECT_TRUE(down);
    EXPECT_EQ(room.s.player.GetMode(), PlayerObject::kModeDead);
    EXPECT_EQ(room.s.player.HitPoints(), 800) << "the grasp and the lose-down blows";
    // The lost caption goes 20 frames after the finishing blow.
    for (int i = 0; i < 20; ++i)
        room.Step();
    EXPECT_EQ(room.s.player.PromptStateValue(), PlayerObject::kPromptNone);
    EXPECT_EQ(room.s.player.GetMode(), PlayerObject::kModeDead);
}

// Removing the giant in the middle of its grasp must free the player and clear the grabber, which
// would otherwise point at a deleted enemy.
TEST(PlayerEnemies, ADeletedGiantLetsThePlayerGo) {
    EnemyRoom room;
    room.s.Place({0, 0, 0}, true);
    HuntingGiant(room, {-6, 0, 0});
    for (int i = 0; i < 200 && room.s.player.GetMode() != PlayerObject::kModeStruggle; ++i)
        room.Step();
    ASSERT_EQ(room.s.player.GetMode(), PlayerObject::kModeStruggle);
    room.enemies.DisableByName("giant");
    room.Step();
    EXPECT_EQ(room.s.player.GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(room.s.player.GetGrabber(), nullptr);
    const float x = room.s.player.Position().x;
    for (int i = 0; i < 20; ++i)
        room.Step("Right");
    // The path direction is -x, so walking right makes x smaller.
    EXPECT_LT(room.s.player.Position().x, x - 1.0f) << "walks again";
}

// The bats' hit brings health to 975 in both cases, but only a free player changes to the swarm
// mode; a dying one keeps its mode.
TEST(PlayerEnemies, BatsSwarmAFreePlayerOnly) {
    for (bool dying : {false, true}) {
        EnemyRoom room;
        room.s.Place({0, 0, 0}, true);
        if (dying)
            room.s.player.WriteMode(PlayerObject::kModeDying);
        room.enemies.AddEnemy(EnemyObject::kBat, "bats", {3, 0, 0}, room.s.objects);
        for (int i = 0; i < 5; ++i)
            room.Step();
        EXPECT_EQ(room.s.player.GetMode(),
                  dying ? PlayerObject::kModeDying : PlayerObject::kModeSwarm)
            << dying;
        EXPECT_EQ(room.s.player.HitPoints(), 975) << dying;
    }
}

}  // namespace
