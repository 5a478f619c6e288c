// The five enemy kinds on the demo data's sprite projects, loaded through the enemy manager's
// own loader nodes: a timeline walks a scripted player past each of them and throws items,
// and every frame is drawn. The frames of each milestone follow from the projects' own
// animation lengths.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/actors/enemies/bat.h"
#include "game/actors/enemies/crow.h"
#include "game/actors/enemies/dog.h"
#include "game/actors/enemies/giant.h"
#include "game/actors/enemies/hood.h"
#include "game/actors/objects/project_sprite.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/sprite/resource_manager.h"
#include "runtime/loader_queue.h"
#include "tests/game/support/enemy_world.h"
#include "tests/render/render_fixture.h"

namespace {

using actortest::EnemyWorld;

class DemoEnemies : public rendertest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped())
            return;
        const std::string demo = std::string(MORVESSA_TEST_BINARY_DIR) + "/demo/resource/";
        for (const char* archive : {"002", "004"}) {
            const std::vector<uint8_t> bytes = rendertest::ReadFileBytes(demo + archive);
            ASSERT_FALSE(bytes.empty()) << "the demo data is not built: " << demo << archive;
            rendertest::Environment().folder->Write(archive, bytes);
        }
        std::vector<TlLoaderNode*> batch;
        world.enemies.QueueResources(batch, world.enemies.GetLinks());
        TlLoaderQueue queue;
        for (TlLoaderNode* node : batch)
            queue.Append(node);
        queue.Pump();
        ASSERT_EQ(queue.GetLastResult(), 0);
        world.enemies.Initialize();
        CGraphic::GetInstance().SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight,
                                              400, 240, 1, 1);
        context.Reset();
        context.SetScreen(0);
    }
    void TearDown() override {
        world.objects.Release();
        world.enemies.ReleaseResources();
        manager.ReleaseAll();
    }

    // One frame as the in-game screen runs it: update, sort, draw.
    void Frame() {
        world.objects.Update(world.drawList, world.camera);
        world.drawList.Sort();
        UseSimpleShader();
        context.UploadCameraMatrices();
        world.drawList.Draw(context, world.camera, nullptr);
        world.drawList.Clear();
        world.enemies.DeleteRemoved();
        ++frames;
    }
    template <typename Condition>
    int FramesUntil(Condition condition, int limit = 600) {
        for (int i = 1; i <= limit; ++i) {
            Frame();
            if (condition())
                return i;
        }
        return -1;
    }
    // The frame count of an animation of a loaded project.
    int32_t Length(const char* project, const char* animation) {
        ProjectSprite sprite(&manager, project);
        sprite.Play((std::string(project) + "/" + animation).c_str());
        return sprite.FrameCount();
    }
    // A thrown item dropped onto a point from 6 above.
    EffectObject* Drop(int32_t item, float x) {
        EffectObject* e = world.effects.Allocate();
        e->itemNumber = item;
        e->look = item == 3 ? 4 : item - 1;
        e->position = {x, 6, 0};
        e->velocity = {0, -0.5f, 0};
        e->gravity = -0.05f;
        e->collides = e->hitsEnemies = e->wallBounce = true;
        world.effects.Add(e);
        return e;
    }

    ss::ResourceManager manager;
    ProjectSpriteSource sprites{&manager};
    EnemyWorld world{5, &sprites};
    RenderContext context;
    int frames = 0;
};

TEST_F(DemoEnemies, EveryKindActsOnTheDemoProjectsFrameByFrame) {
    ASSERT_EQ(manager.Count(), 5u);
    world.player.position = {-300, 0, 0};
    auto* dog = world.Add<EnemyDogObject>(EnemyObject::kDog, "dog", {0, 0, 0});
    auto* giant = world.Add<EnemyGiantObject>(EnemyObject::kGiant, "giant", {200, 0, 0});
    auto* hood = world.Add<EnemyHoodObject>(EnemyObject::kHood, "hood", {400, 0, 0});
    auto* bats = world.Add<EnemyBatObject>(EnemyObject::kBat, "bats", {600, 0, 0});
    auto* crow = world.Add<EnemyCrowObject>(EnemyObject::kCrow, "crow", {800, 0, 0});
    for (EnemyObject* e : {static_cast<EnemyObject*>(dog), static_cast<EnemyObject*>(giant),
                           static_cast<EnemyObject*>(hood), static_cast<EnemyObject*>(crow)}) {
        ASSERT_NE(e->Sprite(), nullptr) << e->Name();
        EXPECT_GT(e->Sprite()->FrameCount(), 0) << e->Name();
    }
    ASSERT_NE(bats->BatAt(0).sprite, nullptr);
    bats->SetHookName(0, "BatsGone");
    crow->SetHookName(0, "CrowGone");
    hood->SetHookName(3, "HoodWakes");
    Frame();

    // The dog: woken with the player 10 away, it roars, pounces and bites at a third of its
    // attack.
    dog->SetState(EnemyDogObject::kHunt);
    world.player.position = {10, 0, 0};
    const int roar = Length("ene_030", "2000_roar_in");
    const int attack = Length("ene_030", "2010_attack");
    ASSERT_GT(roar, 0);
    const int bite = FramesUntil([&] { return !world.player.damage.empty(); });
    EXPECT_EQ(bite, 1 + (roar - 1) + attack / 3);
    EXPECT_EQ(world.player.damage, std::vector<int32_t>{50});
    EXPECT_EQ(world.player.animations, (std::vector<int32_t>{119, 120, 118}));
    ASSERT_GT(FramesUntil([&] { return dog->State() == EnemyDogObject::kHunt; }), 0);

    // An item that shatters lands on it: the dog is knocked back and the item breaks in six.
    world.player.position = {-300, 0, 0};
    world.player.mode = 0;
    const float dogX = dog->Position().x;
    EffectObject* stone = Drop(1, dogX);
    ASSERT_GT(FramesUntil([&] { return !stone->IsEnable(); }, 30), 0);
    EXPECT_EQ(dog->Knockback(), 20);
    EXPECT_EQ(world.camera.Count(EffectObject::kShatterSound), 1);
    EXPECT_EQ(world.effects.LiveCount(), 6);

    // The giant grasps a free player; ten presses free it and it reels back.
    world.player.hitPoints = 1000;  // healed: 900 after the grasp, so 10 presses
    giant->SetState(EnemySeizerObject::kHunt);
    world.player.position = {giant->Position().x - 6, 0, 0};
    ASSERT_GT(FramesUntil([&] { return giant->State() == EnemySeizerObject::kGrasp; }), 0);
    EXPECT_EQ(world.player.struggleTarget, 10);
    EXPECT_EQ(world.player.damage.back(), 100);
    Frame();
    world.player.mode = 0;
    Frame();
    EXPECT_EQ(giant->Knockback(), 20);
    EXPECT_EQ(giant->Timer(), 120);

    // The hood waits until the player comes within 35, then hunts; a player who does not
    // struggle is finished.
    hood->SetState(EnemySeizerObject::kWait);
    world.player.position = {hood->Position().x - 36, 0, 0};
    Frame();
    EXPECT_EQ(hood->State(), EnemySeizerObject::kWait);
    world.player.position.x += 2;
    Frame();
    EXPECT_EQ(hood->State(), EnemySeizerObject::kHunt);
    EXPECT_EQ(world.hooks.calls.back().function, "HoodWakes");
    ASSERT_GT(FramesUntil([&] { return hood->State() == EnemySeizerObject::kGrasp; }), 0);
    ASSERT_GT(FramesUntil([&] { return hood->State() == EnemySeizerObject::kFinish; }, 61), 0);
    EXPECT_EQ(world.player.mode, EnemyTarget::kModeLost);
    world.player.struggleTarget = 3;  // the presses of mode 14 were never made
    ASSERT_GT(FramesUntil([&] { return world.player.finishes > 0; }), 0);
    EXPECT_EQ(static_cast<ProjectSprite*>(hood->Sprite())->Player().GetAnimationName(),
              "ene_010/2120_finish_death_in");

    // The bats swarm the player and scatter under a thrown item, gone 31 updates later.
    world.player.mode = 0;
    world.player.position = {bats->Position().x + 4, 0, 0};
    const size_t hurt = world.player.damage.size();
    Frame();
    EXPECT_EQ(world.player.mode, EnemyTarget::kModeSwarm);
    EXPECT_EQ(world.player.damage.size(), hurt + 1);
    EffectObject* bottle = Drop(2, bats->Position().x);
    ASSERT_GT(FramesUntil([&] { return bats->IsScattered(); }, 30), 0);
    EXPECT_FALSE(bottle->IsEnable());
    const int gone = FramesUntil([&] { return world.enemies.FindEnemy("bats") == nullptr; });
    EXPECT_EQ(gone, 31);

    // The crow startles, then flies off for 60 updates once an item hits it.
    world.player.position = {crow->Position().x + 5, 0, 0};
    Frame();
    EXPECT_TRUE(crow->IsFlying());
    world.player.position = {crow->Position().x + 100, 0, 0};
    EffectObject* pebble = Drop(3, crow->Position().x);
    ASSERT_GT(FramesUntil([&] { return crow->IsHit(); }, 30), 0);
    EXPECT_FALSE(pebble->IsEnable());
    EXPECT_EQ(FramesUntil([&] { return world.enemies.FindEnemy("crow") == nullptr; }), 60);

    std::vector<std::string> hooks;
    for (const actortest::HookCall& call : world.hooks.calls)
        hooks.push_back(call.function);
    EXPECT_EQ(hooks, (std::vector<std::string>{"HoodWakes", "BatsGone", "CrowGone"}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
