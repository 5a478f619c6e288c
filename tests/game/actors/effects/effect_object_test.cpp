/*
 * Checks thrown items, their fragments and spawned particles against real object, enemy and effect
 * managers, with a scripted player, sprite source and sound-recording camera around them. An
 * effect has two stages here: it is allocated from the effect pool and filled in, then added to
 * the object manager, which updates it as the test steps. Its entry can be handed out again once
 * its life is 0 and the object manager no longer lists it, so a test that adds effects case after
 * case resets both. Random numbers come from one seeded generator.
 */
#include "game/actors/effects/effect_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/actors/action_object_manager.h"
#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/enemies/bat.h"
#include "game/actors/enemies/dog.h"
#include "game/actors/enemies/enemy_manager.h"
#include "game/field/action_field.h"
#include "game/field/draw_list.h"
#include "tests/game/support/actor_fakes.h"
#include "tests/render/render_env.h"

namespace {

using actortest::ListeningCamera;
using actortest::ScriptedPlayer;
using actortest::ScriptedSpriteSource;

// Keeps a slot of the object manager busy.
class Stayer : public ActionObjectBase {
public:
    void Update(DrawList&, CameraManager&) override {}
    // Stays true whatever SetEnable is given, so the object manager gets no reason to drop the
    // object and the slot remains taken.
    bool IsEnable() const override { return true; }
    void SetEnable(bool) override {}
};

class EffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        rendertest::EnsurePools();
        // One long floor along x at height 0.
        CollisionRecord floor;
        floor.a = {-1000, 0, 0};
        floor.b = {1000, 0, 0};
        field.Collision().SetRecords({floor});
        objects.InitPools();
        drawList.InitPool();
        // A fixed seed repeats the same spreads on every run.
        random.Seed(7);
        EnemyObjectManager::Links enemyLinks;
        enemyLinks.field = &field;
        enemyLinks.player = &player;
        // The enemy and effect managers point at each other: items look for enemies to hit, and
        // the dog takes an interest in items. Both are fixture members, so the pointers hold for
        // the whole test.
        enemyLinks.effects = &effects;
        enemyLinks.sprites = &sprites;
        enemyLinks.random = &random;
        enemies.SetLinks(enemyLinks);
        EffectObjectManager::Links links;
        links.field = &field;
        links.objects = &objects;
        links.enemies = &enemies;
        links.camera = &camera;
        links.random = &random;
        effects.SetLinks(links);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            objects.Update(drawList, camera);
            // Nothing is drawn here, so the list is emptied by hand; otherwise entries of earlier
            // frames would pile up over long runs.
            drawList.Clear();
        }
    }

    // A thrown item in flight at a point.
    EffectObject* Throw(int32_t item, const Vector3& at, const Vector3& velocity) {
        // The result is not checked for null, so callers need at least one free pool entry.
        EffectObject* e = effects.Allocate();
        e->itemNumber = item;
        // Items 1, 2 and 3 get looks 0, 1 and 4.
        e->look = item == 3 ? 4 : item - 1;
        e->position = at;
        e->velocity = velocity;
        e->gravity = -0.05f;
        e->collides = e->hitsEnemies = e->wallBounce = true;
        effects.Add(e);
        return e;
    }

    int32_t Fragments() const {
        int32_t n = 0;
        for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i) {
            // The method is const but At is wanted on the non-const manager; the entry is only
            // read. A fragment is told from a thrown item by item number 0 and a full life of 30,
            // where a plain effect has 300.
            EffectObject& e = const_cast<EffectObjectManager&>(effects).At(i);
            n += (e.IsEnable() && e.itemNumber == 0 && e.fullLife == 30) ? 1 : 0;
        }
        return n;
    }

    CRandBase random;
    ActionField field;
    ActionObjectManager objects;
    DrawList drawList;
    ListeningCamera camera;
    ScriptedPlayer player;
    ScriptedSpriteSource sprites;
    EnemyObjectManager enemies;
    EffectObjectManager effects;
};

TEST_F(EffectTest, FadesInOverItsFirstUpdatesAndOutOverItsLast) {
    EffectObject* e = effects.Allocate();
    ASSERT_NE(e, nullptr);
    e->life = e->fullLife = 40;
    e->fadeIn = 10;
    e->fadeOut = 20;
    ASSERT_TRUE(effects.Add(e));
    struct Case {
        int updates;  // in total so far
        float alpha;
    };
    // With a life of 40, update 5 is 5/10 into the fade-in. The fade-out starts when 20 updates
    // are left: after 21 updates 19 remain, giving 19/20, and after 39 one remains, giving 1/20.
    const Case cases[] = {{1, 0.1f},  {5, 0.5f},           {9, 0.9f},  {10, 1.0f},
                          {20, 1.0f}, {21, 19.0f / 20.0f}, {30, 0.5f}, {39, 0.05f}};
    int done = 0;
    for (const Case& c : cases) {
        // The case counts are totals, so only the difference is stepped: from 1 to 5 takes four
        // updates.
        Step(c.updates - done);
        done = c.updates;
        EXPECT_FLOAT_EQ(e->FadeFactor(), c.alpha) << c.updates;
    }
    // The 40th update uses up the last of the life.
    Step();
    EXPECT_FALSE(e->IsEnable());
    // Switched on again, a dead effect lives for one more update.
    e->SetEnable(true);
    EXPECT_EQ(e->life, 1);
    e->Update(drawList, camera);
    EXPECT_FALSE(e->IsEnable());
}

TEST_F(EffectTest, AResetGivesThePlainStartValues) {
    EffectObject* e = effects.Allocate();
    e->look = 0x105;
    e->floor = 3;
    e->pathIndex = 4;
    // The effect was never added to the object manager, so zero life alone frees the entry. The
    // next call must return the same one, with none of the values set above left in it.
    e->life = 0;
    EffectObject* again = effects.Allocate();
    ASSERT_EQ(again, e);
    EXPECT_EQ(e->life, 300);
    EXPECT_EQ(e->fullLife, 300);
    EXPECT_EQ(e->look, 0);
    EXPECT_EQ(e->floor, EffectObject::kNoFloor);
    EXPECT_EQ(e->pathIndex, -1);
    EXPECT_EQ(e->scale.x, 1.0f);
    EXPECT_EQ(e->colour[3], 1.0f);
    EXPECT_EQ(e->Manager(), &effects);
}

TEST_F(EffectTest, AShatteringItemMakesSixFragmentsOrAsManyAsAreFree) {
    for (const int32_t freeOnes : {63, 3, 0}) {
        objects.Clear();
        // Clearing the object manager first matters: an entry it still lists would not be handed
        // out, even with no life left.
        for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i)
            effects.At(i).life = 0;
        // The item takes one entry of the pool and the fillers take the rest down to `freeOnes`:
        // for 3, 60 fillers plus the item leave three free. The fillers are never added, so they
        // do not age, and their full life of 300 keeps them out of Fragments().
        EffectObject* item = Throw(1, {0, 3, 0}, {0, -1, 0});
        // Keep all but `freeOnes` of the others busy.
        for (int32_t i = 0; i < 63 - freeOnes; ++i)
            effects.Allocate();
        camera.sounds.clear();
        // Falling from 3 at a little over 1 per update, the item reaches the floor on the third
        // update. The fragments live for 30, so they are still there to count.
        Step(4);
        EXPECT_FALSE(item->IsEnable()) << freeOnes;
        EXPECT_EQ(Fragments(), std::min(freeOnes, 6)) << freeOnes;
        EXPECT_EQ(camera.Count(EffectObject::kShatterSound), 1) << freeOnes;
    }
}

TEST_F(EffectTest, FragmentsStartFromTheItemWithTheirOwnSpread) {
    // Half a unit above the floor and falling at 1, the item breaks on the first update.
    EffectObject* item = Throw(1, {5, 0.5f, 0}, {0, -1, 0});
    item->hitsEnemies = false;
    Step();
    ASSERT_FALSE(item->IsEnable());
    int32_t seen = 0;
    for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i) {
        const EffectObject& e = effects.At(i);
        if (!e.IsEnable() || e.fullLife != EffectObject::kFragmentLife)
            continue;
        ++seen;
        // The x still matches exactly because the fragments have not moved yet in this step, so
        // the values below are their start values.
        EXPECT_EQ(e.position.x, item->position.x);
        EXPECT_EQ(e.scale.x, 0.75f);
        EXPECT_EQ(e.gravity, -0.1f);
        EXPECT_GE(e.velocity.x, -0.5f);
        EXPECT_LT(e.velocity.x, 0.5f);
        EXPECT_GE(e.velocity.y, 0.5f);
        EXPECT_LT(e.velocity.y, 1.5f);
        EXPECT_FALSE(e.collides);
    }
    EXPECT_EQ(seen, 6);
}

TEST_F(EffectTest, AVanishingItemKnocksOnceAndLeavesNothing) {
    EffectObject* item = Throw(2, {0, 2, 0}, {0, -1, 0});
    // The item lands on the second update; the extra two show that it does not knock again once it
    // is gone.
    Step(4);
    EXPECT_FALSE(item->IsEnable());
    EXPECT_EQ(camera.Count(EffectObject::kKnockSound), 1);
    EXPECT_EQ(effects.LiveCount(), 0);
}

TEST_F(EffectTest, ABouncingItemReboundsAtAFifthAndSoundsOnlyOnItsFirstLanding) {
    EffectObject* item = Throw(3, {0, 10, 0}, {0.4f, 0, 0});
    std::vector<float> rebounds;
    for (int i = 0; i < 200 && item->IsEnable(); ++i) {
        // Gravity is added before the landing is worked out, so this is the speed it lands with.
        // Dropped from 10 at 0.05 per update, it lands at about 1.0 and rebounds at about 0.2.
        const float before = item->velocity.y + item->gravity;
        Step();
        if (before < 0.0f && item->velocity.y > 0.0f) {
            rebounds.push_back(item->velocity.y);
            EXPECT_FLOAT_EQ(item->velocity.y, -before * 0.2f);
        }
    }
    ASSERT_GE(rebounds.size(), 2u);
    EXPECT_TRUE(item->IsEnable());  // item 3 does not age
    EXPECT_EQ(item->life, 300);
    EXPECT_EQ(camera.Count(EffectObject::kKnockSound), 1);
    EXPECT_FALSE(item->hitsEnemies);
    EXPECT_LT(std::fabs(item->velocity.x), 0.01f);
}

TEST_F(EffectTest, ABouncingItemThatFallsOffThePathsEndFreesItsPoolEntry) {
    // The floor ends at x = 10: thrown past it, the item falls with nothing below.
    CollisionRecord floor;
    floor.a = {-1000, 0, 0};
    floor.b = {10, 0, 0};
    field.Collision().SetRecords({floor});
    // At 1.5 per update the item passes x = 10 on its seventh update, when it has dropped less
    // than 2, so it never touches the floor.
    EffectObject* item = Throw(3, {0, 10, 0}, {1.5f, 0, 0});
    int frames = 0;
    for (; frames < 400 && item->IsEnable(); ++frames) {
        Step();
    }
    EXPECT_FALSE(item->IsEnable()) << "still falling at y " << item->position.y;
    EXPECT_LT(item->position.y, -200.0f);
    // After a fall of about 210 the item moves less than 5 per update, so a margin of 10 allows
    // for the last step but not for a late removal.
    EXPECT_GT(item->position.y, -200.0f - 10.0f) << "gone as soon as it was that far down";
    EXPECT_EQ(effects.LiveCount(), 0);
}

TEST_F(EffectTest, ARestingBouncingItemIsOfferedToTheDog) {
    EnemyObject* dog = enemies.CreateEnemy(EnemyObject::kDog, "dog");
    ASSERT_NE(dog, nullptr);
    dog->Warp({80, 0, 0});
    EffectObject* item = Throw(3, {0, 4, 0}, {0.3f, 0, 0});
    auto* theDog = static_cast<EnemyDogObject*>(dog);
    auto speed = [&] {
        return std::sqrt(item->velocity.x * item->velocity.x + item->velocity.y * item->velocity.y +
                         item->velocity.z * item->velocity.z);
    };
    int noticedAt = -1;
    float speedBefore = 0.0f;
    for (int i = 0; i < 200 && noticedAt < 0; ++i) {
        // The speed before and after the noticing update must lie on either side of 0.1, which
        // shows that the item is offered in the very update that takes it below the limit.
        speedBefore = speed();
        Step();
        if (theDog->Item() != nullptr)
            noticedAt = i;
    }
    ASSERT_GE(noticedAt, 1);
    EXPECT_EQ(theDog->Item(), item);
    EXPECT_LT(speed(), 0.1f);
    EXPECT_GE(speedBefore, 0.1f);
    // Once the pool entry is something else, the dog forgets it.
    item->itemNumber = 0;
    theDog->NoticeItem(nullptr);
    EXPECT_EQ(theDog->Item(), nullptr);
}

TEST_F(EffectTest, ThrownItemsHitEnemiesInsideTheirBoxBoundsIncluded) {
    struct Case {
        float x, y;
        bool hit;
    };
    // The bat's box: x within 1.25 of 10, y from 0 to 30.
    const Case cases[] = {{10, 5, true},      {8.75f, 5, true},  {11.25f, 5, true},
                          {11.3f, 5, false},  {8.7f, 5, false},  {10, 30, true},
                          {10, 30.1f, false}, {10, -0.1f, false}};
    for (const Case& c : cases) {
        // A fresh swarm is needed for each case, since one that has scattered cannot be damaged
        // again.
        enemies.DeleteAll();
        EnemyObject* bat = enemies.CreateEnemy(EnemyObject::kBat, "bats");
        bat->Warp({10, 0, 0});
        EffectObject* e = effects.Allocate();
        e->itemNumber = 2;
        e->hitsEnemies = true;
        e->position = {c.x, c.y, 0};
        // Called directly, without a step, so the item is tested exactly where it was placed and
        // 8.75 and 11.25 fall right on the edges.
        e->HitEnemies();
        EXPECT_EQ(static_cast<EnemyBatObject*>(bat)->IsScattered(), c.hit) << c.x << "," << c.y;
        // Item 2 is used up by a hit and stays alive after a miss.
        EXPECT_EQ(e->IsEnable(), !c.hit) << c.x << "," << c.y;
        e->life = 0;
    }
}

TEST_F(EffectTest, OnlyItemsThatShatterOrVanishHurtTheDog) {
    EnemyObject* dog = enemies.CreateEnemy(EnemyObject::kDog, "dog");
    dog->Warp({0, 0, 0});
    for (const int32_t item : {0, 1, 2, 3}) {
        // This effect lives outside the pool; CanBeDamaged needs just its item number.
        EffectObject e;
        e.Reset(&effects);
        e.itemNumber = item;
        EXPECT_EQ(dog->CanBeDamaged(e), item == 1 || item == 2) << item;
    }
}

TEST_F(EffectTest, ABouncingItemReboundsFromOneWallAndBreaksOnTheNext) {
    CollisionWall post{{3, 0, 0}, {3, 20, 0}};
    CollisionRecord floor;
    floor.a = {-1000, 0, 0};
    floor.b = {1000, 0, 0};
    field.Collision().Replace({floor}, {post});
    EffectObject* item = Throw(3, {0, 2, 0}, {1, 0, 0});
    // Without gravity the item stays at height 2, so the floor plays no part and the wall alone
    // stops it.
    item->gravity = 0;
    Step(3);
    // From x = 0 at 1 per update it meets the wall at 3 on the third update and turns back with
    // 0.4 of its speed.
    EXPECT_FLOAT_EQ(item->velocity.x, -0.4f);
    EXPECT_FALSE(item->wallBounce);
    EXPECT_FALSE(item->hitsEnemies);
    EXPECT_EQ(camera.Count(EffectObject::kKnockSound), 1);
    // Sent at the same wall again, it now breaks, because the first rebound used up wallBounce.
    item->velocity.x = 1;
    Step(3);
    EXPECT_FALSE(item->IsEnable());
}

TEST_F(EffectTest, SparksBounceAtTheSpawnHeightWithFullSpeed) {
    effects.Spawn(8, {0, 5, 0});
    Step();  // they join the object manager
    EffectObject* spark = nullptr;
    for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i) {
        if (effects.At(i).IsEnable() && effects.At(i).look == 0x106) {
            spark = &effects.At(i);
            break;
        }
    }
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->floor, 5.0f);
    EXPECT_TRUE(spark->alignToVelocity);
    // A long life keeps the spark from ending during the check, and the values below replace its
    // random start.
    spark->life = spark->fullLife = 100;
    spark->velocity = {0, -2, 0};
    spark->position.y = 6;
    spark->gravity = 0;
    // The spark would move from 6 to 4, below its own floor of 5, so it is put at 5 and its speed
    // turned from -2 to 2. That floor is the spawn height, not the field's floor at 0.
    spark->Update(drawList, camera);
    EXPECT_EQ(spark->position.y, 5.0f);
    EXPECT_EQ(spark->velocity.y, 2.0f);
}

TEST_F(EffectTest, EachTypeSpawnsItsParticles) {
    struct Case {
        int32_t type;
        int32_t particles;
    };
    // Types run from 0 to 10; numbers outside, such as 11 and -1, spawn nothing. Equal live and
    // added counts below mean that no particle was left out of the object manager.
    const Case cases[] = {{0, 3},  {1, 2}, {2, 5},  {3, 11}, {4, 17}, {5, 8}, {6, 21},
                          {7, 19}, {8, 5}, {9, 18}, {10, 4}, {11, 0}, {-1, 0}};
    for (const Case& c : cases) {
        for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i)
            effects.At(i).life = 0;
        objects.Clear();
        effects.Spawn(c.type, {0, 0, 0});
        EXPECT_EQ(effects.LiveCount(), c.particles) << c.type;
        EXPECT_EQ(objects.AddedCount(), c.particles) << c.type;
    }
}

TEST_F(EffectTest, ParticlesTheObjectManagerRefusesLeaveThePoolFree) {
    // Sized once and not grown afterwards, because the object manager keeps pointers to the
    // elements.
    std::vector<Stayer> stayers(256);
    for (Stayer& s : stayers)
        ASSERT_TRUE(objects.Add(&s));
    Step();
    ASSERT_EQ(objects.ActiveCount(), 256);
    // Type 4 normally makes 17 particles. With no slot left, those refused must give up their pool
    // entries, or the pool would slowly fill with effects that are never updated.
    effects.Spawn(4, {0, 0, 0});
    EXPECT_EQ(effects.LiveCount(), 0);
    // A fragment the object manager refuses ends the shatter and is free again.
    EffectObject* item = effects.Allocate();
    item->itemNumber = 1;
    item->Break();
    EXPECT_EQ(effects.LiveCount(), 0);
    EXPECT_NE(effects.Allocate(), nullptr);
    // The stayers are destroyed before the fixture, so the manager has to let go of their pointers
    // first.
    objects.Clear();
}

TEST_F(EffectTest, ADeadEffectStillListedIsNotHandedOutAgain) {
    EffectObject* e = effects.Allocate();
    ASSERT_TRUE(effects.Add(e));
    e->SetEnable(false);  // dead, but the object manager has not dropped it yet
    // Reusing the entry now would put the same object in the object manager's list twice.
    EXPECT_NE(effects.Allocate(), e);
    Step();
    // The second Allocate above left another entry alive; it is ended too, and the search then
    // starts again from the first entry.
    for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i)
        effects.At(i).life = 0;
    EXPECT_EQ(effects.Allocate(), &effects.At(0));
}

}  // namespace
