// Each enemy kind and the thrown items acting in their demo rooms, in the in-game screen as
// the game builds it: the player is driven by an input timeline and the enemies, the
// player's hit points and modes, the sounds and one composed frame are checked as they go.
// Frames are counted from the moments the behaviour turns on (a startle, a grasp), so the
// checks follow the rules of the enemies rather than the length of a walk.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/enemies/bat.h"
#include "game/actors/enemies/crow.h"
#include "game/actors/enemies/dog.h"
#include "game/actors/enemies/giant.h"
#include "game/actors/enemies/hood.h"
#include "game/ingame/parts/effects_part.h"
#include "tests/game/ingame/live_game_fixture.h"

namespace {

constexpr int32_t kVial = 0;   // breaks into fragments
constexpr int32_t kStone = 1;  // vanishes with a knock
constexpr int32_t kMeat = 4;   // bounces and lies there for the dog

constexpr int32_t kShatterSound = 12;
constexpr int32_t kKnockSound = 105;
constexpr int32_t kStruggleSound = 85;

class LiveEnemies : public livegame::LiveGame {
protected:
    EffectObjectManager& Pool() { return static_cast<EffectsPart*>(screen->Effects())->Manager(); }
    // One frame with the keys held, then the watcher (when set) looks at the result.
    void Tick(const std::string& keys) {
        Hold(1, keys);
        if (watch) {
            watch();
        }
    }
    // Holds the keys until the condition holds; the frames it took, or -1.
    template <typename Condition>
    int HoldUntil(const std::string& keys, Condition condition, int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            Tick(keys);
            if (condition()) {
                return i;
            }
        }
        return -1;
    }
    // The player turned to look at a point (an arrow tapped, then the turn let finish).
    void FaceTowards(float x) {
        const bool wanted = x < P().Position().x;  // facing true looks down the path, to -x
        if (P().GetDir() != wanted) {
            Tick(wanted ? "Right" : "Left");
            for (int i = 0; i < 12; ++i) {
                Tick("");
            }
        }
        ASSERT_EQ(P().GetDir(), wanted);
    }
    // Gives the player an item and throws it; the frames until it left the hand, or -1.
    int Throw(int32_t item) {
        EXPECT_TRUE(Menu().GetItem(item, false));
        Tick("Use");
        EXPECT_EQ(P().GetMode(), PlayerObject::kModeThrow);
        const auto held = [&] { return P().HeldThrownItem() != nullptr; };
        const auto released = [&] { return P().HeldThrownItem() == nullptr; };
        const int inHand = HoldUntil("", held, 60);
        const int thrown = HoldUntil("", released, 60);
        return inHand > 0 && thrown > 0 ? 1 + inHand + thrown : -1;
    }
    // The fragments of a shattered item: alive, short-lived and small.
    int Fragments() {
        int count = 0;
        for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i) {
            const EffectObject& e = Pool().At(i);
            if (e.IsEnable() && e.fullLife == 30 && e.scale.x == 0.75f) {
                ++count;
            }
        }
        return count;
    }
    // The one thrown item in flight or lying about (null: none).
    EffectObject* ThrownItem() {
        for (int32_t i = 0; i < EffectObjectManager::kPoolSize; ++i) {
            EffectObject& e = Pool().At(i);
            if (e.IsEnable() && e.itemNumber != 0) {
                return &e;
            }
        }
        return nullptr;
    }
    float Dx(const EnemyObject& enemy) { return P().Position().x - enemy.Position().x; }

    std::function<void()> watch;
    // A compact trace of the player: "mode:hit points" each time either changes.
    void NoteMode(std::string& trace, std::string& last) {
        const std::string row =
            std::to_string(P().GetMode()) + ":" + std::to_string(P().HitPoints());
        if (row != last) {
            trace += (trace.empty() ? "" : " ") + row;
            last = row;
        }
    }
};

TEST_F(LiveEnemies, TheCrowStartlesAPlayerWhoComesNearAndFliesOffWhenHit) {
    StartGame("field4c", "from2a");
    EnemyCrowObject* crow = Enemy<EnemyCrowObject>("crow");
    ASSERT_NE(crow, nullptr);
    EXPECT_FLOAT_EQ(crow->Position().x, -66.0f) << "on the banister";
    EXPECT_FALSE(crow->IsFlying());
    // Walking towards it (screen left, up the path) startles it once the player is nearer
    // than 15 in x: the player is swarmed and hurt, the crow flaps up with a cry.
    ASSERT_GT(HoldUntil("Left", [&] { return crow->Cooldown() > 0; }), 0);
    const int32_t startle = frame;
    EXPECT_LT(std::fabs(Dx(*crow)), 15.0f);
    EXPECT_GE(std::fabs(Dx(*crow)), 14.0f) << "not before it came within 15";
    EXPECT_EQ(P().GetMode(), PlayerObject::kModeSwarm);
    EXPECT_EQ(P().HitPoints(), 975);
    EXPECT_TRUE(crow->IsFlying());
    EXPECT_EQ(SoundFrames(72, startle), std::vector<int32_t>{startle});
    // It settles while the player backs off; a thrown vial hits it and shatters.
    ASSERT_GT(Until([&] { return P().GetMode() == PlayerObject::kModeFree; }, 120), 0);
    FaceTowards(crow->Position().x);
    ASSERT_GT(Throw(kVial), 0);
    ASSERT_GT(Until([&] { return crow->IsHit(); }, 60), 0);
    const int32_t hit = frame;
    EXPECT_EQ(SoundFrames(kShatterSound, hit), std::vector<int32_t>{hit});
    EXPECT_EQ(Fragments(), 6);
    EXPECT_EQ(P().HitPoints(), 975) << "a crow hit in flight startles no more";
    // It flies off away from the player, rising 0.4 an update, crying as it goes, and after
    // 60 updates its hook records that it is gone for good.
    const Vector3 from = crow->Position();
    const bool away = crow->Position().x > P().Position().x;
    Hold(30, "");
    EXPECT_NEAR(crow->Position().y - from.y, 30 * 0.4f, 0.01f);
    EXPECT_NEAR(std::fabs(crow->Position().x - from.x), 30 * 0.8f, 0.01f);
    EXPECT_EQ(crow->Position().x > from.x, away);
    EXPECT_EQ(SoundFrames(73, hit), std::vector<int32_t>{hit + 1});
    EXPECT_EQ(Fragments(), 0) << "the fragments live 30 updates";
    ASSERT_GT(Until([&] { return Enemy<EnemyCrowObject>("crow") == nullptr; }, 40), 0);
    EXPECT_EQ(frame - hit, 60) << "60 updates of flight, then the hook";
    EXPECT_EQ(screen->GameFlags()[403], 1);
}

TEST_F(LiveEnemies, TheBatsCloseInHurtThePlayerAndScatterFromAThrownItem) {
    StartGame("field3a", "from2a");
    ReadMessages();
    EnemyBatObject* bats = Enemy<EnemyBatObject>("bats");
    ASSERT_NE(bats, nullptr);
    const auto horizontal = [&] {
        const Vector3 p = P().Position();
        return std::hypot(p.x - bats->Position().x, p.z - bats->Position().z);
    };
    ASSERT_GT(HoldUntil("Left Run", [&] { return bats->Cooldown() > 0; }), 0);
    const int32_t attack = frame;
    EXPECT_LT(horizontal(), 10.0f);
    EXPECT_GT(horizontal(), 9.0f) << "not before it came within 10";
    EXPECT_EQ(P().GetMode(), PlayerObject::kModeSwarm);
    EXPECT_EQ(P().HitPoints(), 975);
    EXPECT_EQ(bats->Cooldown(), 60);
    // While the cooldown runs the swarm closes in on the player (0.05 an update) ...
    Hold(10, "");
    EXPECT_NEAR(bats->Closeness(), 0.5f, 1e-4f);
    Hold(10, "");
    EXPECT_FLOAT_EQ(bats->Closeness(), 1.0f);
    EXPECT_EQ(P().HitPoints(), 975) << "one attack per cooldown";
    // ... and the player, pushed back out of the swarm, is free once it has passed.
    ASSERT_GT(Until([&] { return P().GetMode() == PlayerObject::kModeFree; }, 120), 0);
    EXPECT_GE(horizontal(), 10.0f);
    EXPECT_GE(frame - attack, 60);
    EXPECT_FALSE(SoundFrames(71, attack).empty()) << "the flutter";
    // A vial thrown into the swarm shatters on it and scatters it: the bats spread to nine
    // times their orbits over 30 updates, then the hook records they are gone.
    FaceTowards(bats->Position().x);
    ASSERT_GT(Throw(kVial), 0);
    ASSERT_GT(Until([&] { return bats->IsScattered(); }, 60), 0);
    const int32_t hit = frame;
    EXPECT_EQ(SoundFrames(kShatterSound, hit), std::vector<int32_t>{hit});
    EXPECT_EQ(Fragments(), 6);
    Hold(1, "");
    EXPECT_EQ(SoundFrames(70, hit), std::vector<int32_t>{hit + 1});
    Hold(29, "");
    EXPECT_EQ(bats->ScatterCounter(), 30);
    EXPECT_FLOAT_EQ(bats->Spread(), 9.0f);
    ASSERT_GT(Until([&] { return Enemy<EnemyBatObject>("bats") == nullptr; }, 5), 0);
    EXPECT_EQ(screen->GameFlags()[402], 1);
    EXPECT_EQ(P().HitPoints(), 975);
}

TEST_F(LiveEnemies, TheDogPouncesIsKnockedBackByAStoneAndGoesForThrownMeat) {
    StartGame("field3a", "from4d");
    ReadMessages();
    EnemyDogObject* dog = Enemy<EnemyDogObject>("dog");
    ASSERT_NE(dog, nullptr);
    // The player comes in within 35 of the sleeping dog: it wakes (hook 3 raises the alert)
    // and runs at the player.
    ASSERT_GT(Until([&] { return dog->State() == EnemyDogObject::kHunt; }, 5), 0);
    EXPECT_TRUE(screen->Alert());
    // Within 12 it roars and pounces: a leap with a snap that costs the player 50 and
    // knocks it down, then a roar and a 90-update pause.
    ASSERT_GT(Until([&] { return dog->State() == EnemyDogObject::kAttack; }, 60), 0);
    const int32_t pounce = frame;
    EXPECT_LT(std::fabs(Dx(*dog)), 12.0f);
    EXPECT_EQ(P().GetMode(), PlayerObject::kModeGuard);
    const float leapFrom = dog->Position().x;
    ASSERT_GT(Until([&] { return P().HitPoints() < 1000; }, 60), 0);
    const int32_t bite = frame;
    EXPECT_EQ(P().HitPoints(), 950);
    EXPECT_EQ(SoundFrames(15, pounce), std::vector<int32_t>{bite});
    EXPECT_EQ(SoundFrames(28, pounce).size(), 1u);
    EXPECT_LT(SoundFrames(28, pounce)[0], bite);
    ASSERT_GT(Until([&] { return dog->State() == EnemyDogObject::kHunt; }, 120), 0);
    EXPECT_EQ(dog->Timer(), 90);
    EXPECT_GT(std::fabs(dog->Position().x - leapFrom), 10.0f) << "it leapt at the player";
    EXPECT_EQ(SoundFrames(29, frame), std::vector<int32_t>{frame});
    // The player gets away down the path while it pauses; it gives chase, and a stone
    // thrown at it knocks it back for 20 updates (the way it came) and pauses it again.
    ASSERT_GT(Until([&] { return P().GetMode() == PlayerObject::kModeFree; }, 60), 0);
    Hold(60, "Right Run");
    ASSERT_GT(Until([&] { return dog->Timer() == 0 && std::fabs(Dx(*dog)) < 30.0f; }, 200), 0);
    FaceTowards(dog->Position().x);
    ASSERT_GT(Throw(kStone), 0);
    ASSERT_GT(Until([&] { return dog->Knockback() > 0; }, 60), 0);
    const int32_t knock = frame;
    EXPECT_EQ(dog->Knockback(), 20);
    EXPECT_EQ(dog->Timer(), 60);
    EXPECT_EQ(dog->AnimationIndex(), 42) << "3210_damage_in";
    EXPECT_EQ(SoundFrames(kKnockSound, knock), std::vector<int32_t>{knock}) << "the stone";
    // Meanwhile meat is thrown the other way; it bounces with one knock and comes to rest,
    // and the dog, its pause over, leaves the player for it (hook 1 calls off the alert)
    // and eats.
    std::vector<float> reel{dog->Position().x};
    watch = [&] {
        if (reel.size() <= 20) {
            reel.push_back(dog->Position().x);
        }
    };
    const auto isFree = [&] { return P().GetMode() == PlayerObject::kModeFree; };
    ASSERT_GT(HoldUntil("", isFree, 60), 0);
    FaceTowards(P().Position().x - 50.0f);
    const int32_t meatThrown = frame;
    ASSERT_GT(Throw(kMeat), 0);
    EffectObject* meat = ThrownItem();
    ASSERT_NE(meat, nullptr);
    const auto goesForIt = [&] { return dog->State() == EnemyDogObject::kItem; };
    ASSERT_GT(HoldUntil("", goesForIt, 300), 0);
    ASSERT_EQ(reel.size(), 21u);
    const bool backwards = reel[0] > P().Position().x;
    EXPECT_NEAR(std::fabs(reel[20] - reel[0]), 20 * 0.2f, 0.01f) << "knocked back";
    EXPECT_EQ(reel[20] > reel[0], backwards);
    EXPECT_EQ(reel[20], dog->Position().x) << "then paused";
    EXPECT_EQ(dog->Item(), meat);
    EXPECT_LE(std::fabs(meat->velocity.x), 0.1f) << "lying still";
    EXPECT_EQ(SoundFrames(kKnockSound, meatThrown).size(), 1u) << "only the first landing";
    EXPECT_FALSE(screen->Alert());
    ASSERT_GT(Until([&] { return dog->AnimationIndex() == 34; }, 300), 0) << "4010_eat_in";
    EXPECT_LE(std::fabs(dog->Position().x - meat->position.x), 1.0f);
    EXPECT_EQ(P().HitPoints(), 950);
}

TEST_F(LiveEnemies, TheGiantGraspsAndThePlayerStrugglesFree) {
    StartGame("field2a", "from4c");
    ReadMessages();
    EnemyGiantObject* giant = Enemy<EnemyGiantObject>("giant");
    ASSERT_NE(giant, nullptr);
    EXPECT_EQ(giant->State(), EnemyGiantObject::kWait);
    // Coming within 35 wakes it: hook 3 raises the alert and it groans.
    ASSERT_GT(HoldUntil("Right", [&] { return giant->State() != EnemyGiantObject::kWait; }), 0);
    const int32_t wake = frame;
    EXPECT_LE(std::fabs(Dx(*giant)), 35.0f);
    EXPECT_TRUE(screen->Alert());
    EXPECT_EQ(SoundFrames(86, wake), std::vector<int32_t>{wake});
    // It walks up and, within 10, reaches for the player; the grasp costs 100 first, then
    // sets a struggle of 10 presses for the 900 left.
    ASSERT_GT(Until([&] { return giant->State() == EnemyGiantObject::kAttack; }, 600), 0);
    EXPECT_LT(std::fabs(Dx(*giant)), 10.0f);
    EXPECT_GE(std::fabs(Dx(*giant)), 9.0f) << "not before it came within 10";
    ASSERT_GT(Until([&] { return giant->State() == EnemyGiantObject::kGrasp; }, 120), 0);
    const int32_t grasp = frame;
    EXPECT_EQ(P().GetMode(), PlayerObject::kModeStruggle);
    EXPECT_EQ(P().HitPoints(), 900);
    EXPECT_EQ(P().StruggleTarget(), 10);
    // Ten presses inside the 60-frame grasp free the player; the giant reels back for 20
    // updates and pauses for 120.
    for (int i = 0; i < 60 && giant->State() == EnemyGiantObject::kGrasp; ++i) {
        Hold(1, i % 2 == 0 ? "Decide" : "");
    }
    EXPECT_EQ(SoundFrames(kStruggleSound, grasp).size(), 10u);
    EXPECT_EQ(giant->State(), EnemyGiantObject::kHunt);
    EXPECT_LT(frame - grasp, 60);
    EXPECT_EQ(P().GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(giant->Knockback(), 20);
    EXPECT_EQ(giant->Timer(), 120);
    EXPECT_EQ(giant->AnimationIndex(), 23) << "2050_grasp_lose_in";
    const float reeledFrom = giant->Position().x;
    Hold(20, "");
    EXPECT_EQ(giant->Knockback(), 0);
    EXPECT_NEAR(std::fabs(giant->Position().x - reeledFrom), 20 * 0.2f, 0.01f);
    EXPECT_GT(std::fabs(Dx(*giant)), std::fabs(P().Position().x - reeledFrom));
    EXPECT_EQ(P().HitPoints(), 900);
    // The composed frame shows the giant where it stands: its body is what is drawn there.
    Vector3 body = giant->Position();
    body.y += 15.0f;
    Vector3 at;
    screen->Camera().WorldToScreen(body, &at);
    Draw();
    const livegame::Rgba shown = Upper(at.x, at.y);
    const float clear[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    const float opaque[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    giant->StartColor(clear, 0);
    Draw();
    const livegame::Rgba hidden = Upper(at.x, at.y);
    giant->StartColor(opaque, 0);
    EXPECT_GT(std::abs(Brightness(shown) - Brightness(hidden)), 30)
        << "the giant's body at " << at.x << "," << at.y;
    KeepFrameIfFailed("live_giant");
}

TEST_F(LiveEnemies, TheHoodComesOutOfTheMistAndAPlayerWhoDoesNotStruggleDies) {
    StartGame("field4d", "from3a");
    ReadMessages();
    EXPECT_EQ(Enemy<EnemyHoodObject>("hood"), nullptr) << "not before the trigger";
    // Halfway across the garden the hood appears; the event holds the player meanwhile.
    const auto held = [&] { return P().GetControlLock(); };
    ASSERT_GT(HoldUntil("Right", held, 900), 0);
    EnemyHoodObject* hood = Enemy<EnemyHoodObject>("hood");
    ASSERT_NE(hood, nullptr);
    EXPECT_FLOAT_EQ(hood->Position().x, -60.0f);
    EXPECT_EQ(SoundFrames(92), std::vector<int32_t>{frame}) << "its laugh";
    ReadMessages();
    EXPECT_EQ(hood->State(), EnemyHoodObject::kHunt);
    EXPECT_TRUE(screen->Alert());
    // It runs up and reaches for the player within 5 in x; nothing is pressed.
    std::string trace;
    std::string last;
    NoteMode(trace, last);
    int32_t attack = -1;
    int32_t grasp = -1;
    int32_t lost = -1;
    for (int i = 0; i < 900 && P().GetMode() != PlayerObject::kModeDead; ++i) {
        Hold(1, "");
        NoteMode(trace, last);
        if (attack < 0 && hood->State() == EnemyHoodObject::kAttack) {
            attack = frame;
            EXPECT_LT(std::fabs(Dx(*hood)), 5.0f);
            EXPECT_GE(std::fabs(Dx(*hood)), 4.0f) << "not before it came within 5";
        }
        if (grasp < 0 && hood->State() == EnemyHoodObject::kGrasp) {
            grasp = frame;
        }
        if (lost < 0 && P().GetMode() == PlayerObject::kModeLost) {
            lost = frame;
        }
    }
    ASSERT_GE(attack, 0);
    ASSERT_GT(grasp, attack);
    EXPECT_EQ(lost - grasp, 60) << "the grasp's 60 frames";
    // Guard, the grasp (100), lost (another 100 as it goes down), down, dying, dead.
    EXPECT_EQ(trace, "0:1000 11:1000 12:900 13:900 13:800 14:800 19:800 20:800");
    EXPECT_EQ(hood->State(), EnemyHoodObject::kFinish);
    // The game-over path follows.
    ASSERT_GT(Until([&] { return screen->IsGameOver(); }, 600), 0);
}

}  // namespace
