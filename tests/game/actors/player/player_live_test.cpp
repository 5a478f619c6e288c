// The player live in the in-game screen on the demo data: the real screen system, the demo
// room loaded by the screen's own loaders, the player's sprite project registered on the
// worker and played by the real sprite player, and an input timeline fed through the global
// keyboard and pad trackers. The other parts of the screen are the in-game tests' fakes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/objects/project_sprite.h"
#include "game/actors/objects/script_hooks.h"
#include "game/actors/player/player_screen_part.h"
#include "render/sprite/resource_manager.h"
#include "runtime/trig.h"
#include "tests/game/ingame/ingame_fakes.h"
#include "tests/game/support/scenario_input.h"
#include "tests/game/support/scenario_world.h"

namespace {

namespace fs = std::filesystem;

class PlayerLiveTest : public ingametest::InGameHarness {
protected:
    void SetUp() override {
        InitializeTrigTables();
        const fs::path demo = fs::path(MORVESSA_TEST_BINARY_DIR) / "demo" / "resource";
        for (const char* archive : {"001", "002", "004"}) {
            ASSERT_TRUE(fs::exists(demo / archive)) << "the demo data is not built";
            fs::copy_file(demo / archive, dir_.path() / "resource" / archive,
                          fs::copy_options::overwrite_existing);
        }
        CArchiveDirectionManager::GetInstance().Release();
        CArchiveDirectionManager::GetInstance().Initialize();
        WriteScripts({{"field4b",
                       "function Init(event) {\n LoadField2 \"demo_hall\" \"common\"\n"
                       " WipeIn 0\n}\n"
                       "function CheckNote(name, who) { return 3 }\n"
                       "function ReadNote(name, who, item) { #5 = name }\n"
                       "function CheckDoor(name, who) { return 2 }\n"
                       "function OpenDoor(name, who) { }\n"}});
    }
    void TearDown() override {
        // The screen goes while the effects and hooks it was given still live.
        system.CloseAllScreens();
        system.Update();
        GetLoaderQueue().Pump();
        system.Update();
        g_keyboardState.Reset();
        g_padState.Reset();
        ss::ResourceManager::GetInstance().ReleaseAll();
    }

    // A new game with the real player, run until the demo room is in.
    void StartLive() {
        ActionScreen::Parts parts;
        auto playerPart = std::make_unique<PlayerScreenPart>(&sprites, config.data(), &option);
        live = playerPart.get();
        parts.player = std::move(playerPart);
        parts.enemies = std::make_unique<ingametest::FakeEnemies>();
        parts.fieldObjects = std::make_unique<ingametest::FakeFieldObjects>();
        parts.itemMenu = std::make_unique<ingametest::FakeItemMenu>();
        parts.areaMap = std::make_unique<ingametest::FakeAreaMap>();
        parts.message = std::make_unique<ingametest::FakeMessage>();
        parts.gameOver = std::make_unique<ingametest::FakeGameOver>();
        parts.flow = &flow;
        parts.saveRecord = &record;
        screen = new ingametest::RecordingScreen(&system, "field4b", "opening",
                                                 ActionScreen::kNewGameSlot, std::move(parts));
        screen->stubFieldLoads = false;
        hooks = std::make_unique<InterpreterHooks>(screen->Scripts());
        EffectObjectManager::Links effectLinks;
        effectLinks.field = &screen->Field();
        effectLinks.objects = &screen->Objects();
        effectLinks.camera = &screen->Camera();
        effects.SetLinks(effectLinks);
        PlayerLinks links;
        links.field = &screen->Field();
        links.effects = &effects;
        links.camera = &screen->Camera();
        links.hooks = hooks.get();
        links.itemMenu = &menu;
        live->Bind(links);
        system.PushScreen(screen);
        for (int i = 0; i < 20 && !screen->IsFieldLoaded(); ++i)
            Frame();
        ASSERT_TRUE(screen->IsFieldLoaded());
        ASSERT_NE(live->Player().Sprite(), nullptr) << "the player's project was not registered";
        live->SetPosition({0, 0, 0});
        live->Relocate(screen->Camera());
    }

    // One frame of the game with the timeline's input in the global trackers.
    void Step() {
        timeline.Next();
        g_keyboardState = timeline.keys;
        g_padState = timeline.pad;
        Frame();
    }
    void Hold(int frames, const std::string& held) {
        const int32_t gap = timeline.Frame() - timeline.Length();
        if (gap > 0)
            timeline.Append(gap, "");
        timeline.Append(frames, held);
        for (int i = 0; i < frames; ++i)
            Step();
    }
    PlayerObject& P() { return live->Player(); }

    ProjectSpriteSource sprites;
    PlayerKeyConfig config = scenario::DefaultKeyConfig();
    int32_t option = 0;
    scenario::InputTimeline timeline;
    scenario::FakeItemMenu menu;
    EffectObjectManager effects;
    std::unique_ptr<InterpreterHooks> hooks;
    PlayerScreenPart* live = nullptr;
};

TEST_F(PlayerLiveTest, WalksRunsCrouchesExaminesAndThrowsInTheDemoRoom) {
    StartLive();
    EXPECT_EQ(P().pathIndex, 0);
    // Right walks towards -x (the room's camera looks along +z).
    Hold(30, "Right");
    EXPECT_LT(P().Position().x, -3.0f);
    EXPECT_TRUE(P().IsUprightAnime());
    const float walked = P().Position().x;
    Hold(30, "Right Run");
    EXPECT_LT(P().Position().x, walked - 10.0f) << "running is faster";
    EXPECT_GT(P().RunFactor(), 0.0f);
    Hold(40, "");
    EXPECT_EQ(P().AnimeIndex(), 0) << "back to idle";
    // Crouch, creep, stand.
    Hold(20, "Down");
    EXPECT_TRUE(P().IsCrouched());
    EXPECT_EQ(P().AnimeIndex(), 41);
    const float crouchedAt = P().Position().x;
    Hold(30, "Down Right");
    EXPECT_LT(P().Position().x, crouchedAt);
    Hold(20, "Down");
    Hold(30, "Up");
    EXPECT_FALSE(P().IsCrouched());
    // Turn and walk back to the note, examine it.
    Hold(200, "Left");
    EXPECT_GT(P().Position().x, 4.0f);
    ASSERT_NE(P().ObjectInReach(), nullptr);
    EXPECT_STREQ(P().ObjectInReach()->Name(), "note");
    EXPECT_EQ(P().CheckResult(), 3);
    EXPECT_TRUE(P().HudPlan().icon);
    Hold(1, "Examine");
    Hold(2, "");
    EXPECT_STREQ(screen->Scripts().Global(5).Text(), "note");
    // Throw a ball.
    menu.slots[0] = 4;
    menu.selected = 0;
    Hold(20, "");
    Hold(1, "Use");
    EXPECT_EQ(P().GetMode(), PlayerObject::kModeThrow);
    bool flew = false;
    for (int i = 0; i < 200 && P().GetMode() == PlayerObject::kModeThrow; ++i) {
        Step();
        flew = flew || effects.At(0).collides;
    }
    EXPECT_TRUE(flew);
    EXPECT_EQ(P().GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(menu.taken, std::vector<int32_t>{0});
    // The screen's camera follows the player's target.
    EXPECT_NEAR(screen->Camera().target.x, P().LookAtPoint().x, 5.0f);
}

}  // namespace
