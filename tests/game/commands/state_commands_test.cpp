// Items, flags, game states, the field, the player's extras and the screen layout, run from
// a field script on the in-game screen with fakes for the actors.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/render_context.h"
#include "runtime/input_state.h"
#include "tests/game/commands/command_fixture.h"

namespace {

using ingametest::FakeEnemy;

// The cases of a test mostly run through RunNow on one screen, so what one case leaves behind is
// there for the next.
class StateCommandsTest : public commandtest::CommandScriptTest {
protected:
    // twoScreen lives in the global render context and outlasts the fixture, so it is put back to
    // 1 for whichever test runs next.
    void TearDown() override { GetRenderContext().twoScreen = 1; }
};

// One question each, asked of the live game; `arrange` sets up what it looks at.
TEST_F(StateCommandsTest, QuestionsAnswerThroughTheInterpreter) {
    RunBody("");
    struct Case {
        const char* script;
        const char* result;
        std::function<void()> arrange;
    };
    // The order matters: item 4 is put in a slot, found, lost, and then no longer found. Only the
    // text "true" sets a flag, so writing 1 clears flag 7 again. Free slots are the -1 entries
    // among the first six: eight at -1 give 6, and a 4 in the first slot leaves 5. Game state 6
    // keeps the low byte, so 300 comes back as 300 - 256 = 44.
    const std::vector<Case> cases = {
        {"#0 = GetFlag 1024", "false", nullptr},
        {"#0 = GetFlag -1", "false", nullptr},
        {"SetFlag 7 \"true\" #0 = GetFlag 7", "true", nullptr},
        {"SetFlag 7 \"true\" SetFlag 7 1 #0 = GetFlag 7", "false", nullptr},
        {"SetFlag 1024 \"true\" SetFlag -1 \"true\" #0 = GetFlag 1023", "false", nullptr},
        {"#0 = GetInputDir", "1", [&] { player->horizontalInput = 1; }},
        {"#0 = GetInputDir", "-1", [&] { player->horizontalInput = 0; }},
        {"#0 = GetInputDir", "", [&] { player->horizontalInput = -1; }},
        {"#0 = StaffRoll 0", "73920", nullptr},
        {"#0 = GetItemFreeSlot", "6", [&] { itemMenu->slots.fill(-1); }},
        {"#0 = GetItemFreeSlot", "5", [&] { itemMenu->slots = {4, -1, -1, -1, -1, -1, 9, 9}; }},
        {"#0 = IsHaveItem 4", "true", nullptr},
        {"#0 = LostItem 4", "true", nullptr},
        {"#0 = IsHaveItem 4", "false", nullptr},
        {"#0 = GetItem 60", "true", nullptr},
        {"#0 = IsHaveItem 60", "true", nullptr},
        {"#0 = GetItem 112", "false", nullptr},
        {"#0 = GetItem -1", "false", nullptr},
        {"#0 = LostItem 200", "false", nullptr},
        {"#0 = UseItem 3", "", nullptr},
        {"#0 = GetGameState 0", "true", [&] { player->lampOn = true; }},
        {"#0 = GetGameState 1", "false", nullptr},
        {"#0 = GetGameState 2", "field4b", nullptr},
        {"#0 = GetGameState 3", "true", [&] { player->lampDisabled = true; }},
        {"#0 = GetGameState 4", "true", [&] { player->controlLock = true; }},
        {"#0 = GetGameState 5", "", nullptr},
        {"#0 = GetGameState 6", "-1", nullptr},
        {"SetGameState 6 12 #0 = GetGameState 6", "12", nullptr},
        {"SetGameState 6 300 #0 = GetGameState 6", "44", nullptr},
        {"#0 = GetGameState 7", "0", nullptr},
        {"#0 = GetGameState 8", "", nullptr},
        {"SetRoomFlag 3 \"true\" #0 = GetRoomFlag 3", "true", nullptr},
        {"SetRoomFlag 3 \"true\" SetRoomFlag 3 1 #0 = GetRoomFlag 3", "false", nullptr},
        {"SetRoomFlag 256 \"true\" SetRoomFlag -1 \"true\" #0 = GetRoomFlag 256", "false", nullptr},
        {"#0 = GetRoomFlag -1", "false", nullptr},
        {"#0 = GetObjectDir \"door\"", "1", [&] { door->animation.facing = true; }},
        {"SetObjectDir \"door\" 2 #0 = GetObjectDir \"door\"", "0", nullptr},
        {"SetObjectDir \"Player\" 1 #0 = GetObjectDir \"Player\"", "1", nullptr},
        {"#0 = GetObjectDir \"nobody\"", "", nullptr},
    };
    for (const Case& c : cases) {
        if (c.arrange) {
            c.arrange();
        }
        // Seeding #0 tells a command that answers with empty text from one that never wrote, and
        // keeps the last case's answer from passing for this one's.
        RunNow("#0 = \"unset\" " + std::string(c.script));
        EXPECT_EQ(Global(0), c.result) << c.script;
    }
    EXPECT_EQ(itemMenu->log, (std::vector<std::string>{"lost 4", "get 60 show", "use 3"}))
        << "ids outside 0 to 111 never reach the item menu";
    for (int32_t room = 0; room < 256; ++room) {
        EXPECT_FALSE(areaMap->flags[size_t(room)]) << room;
    }
    // The flags are unsigned bytes, so a sum of 0 means that each of them is 0. An out-of-range
    // write that landed on another flag would show here.
    int32_t flagsSet = 0;
    for (uint8_t flag : screen->GameFlags()) {
        flagsSet += flag;
    }
    EXPECT_EQ(flagsSet, 0) << "only \"true\" sets, and nothing outside 0 to 1023";
    EXPECT_EQ(flow.pushed, std::vector<std::string>{"staff roll"});
}

TEST_F(StateCommandsTest, GameStatesSetTheLampAlertDarkFadeAndDisplay) {
    RunBody("");
    struct Case {
        const char* script;
        std::function<void()> arrange;
        std::function<void()> check;
    };
    // Lamp changes show through the animation: 49 for on, 50 for off, and -1 when none was asked
    // for. State 7 turns both display flags off with 0, only the second on with 1, and both on
    // with 2, which also forbids the menu. The two state 5 cases depend on their order, as the
    // second expects the flag that the first one set.
    const std::vector<Case> cases = {
        {"SetGameState 0 \"true\"", [&] { player->lampOn = true; },
         [&] { EXPECT_EQ(player->animeIndex, -1) << "already on"; }},
        {"SetGameState 0 \"true\"", [&] { player->lampOn = false; },
         [&] { EXPECT_EQ(player->animeIndex, 49); }},
        {"SetGameState 0 \"false\"", [&] { player->lampOn = true; },
         [&] { EXPECT_EQ(player->animeIndex, 50); }},
        {"SetGameState 0 1", [&] { player->lampOn = true; },
         [&] { EXPECT_EQ(player->animeIndex, 50) << "1 is not \"true\""; }},
        {"SetGameState 1 \"true\"", nullptr,
         [&] {
             EXPECT_TRUE(screen->Alert());
             EXPECT_TRUE(player->alert);
         }},
        {"SetGameState 1 1", nullptr,
         [&] {
             EXPECT_FALSE(screen->Alert());
             EXPECT_FALSE(player->alert);
         }},
        {"SetGameState 3 \"true\"", nullptr, [&] { EXPECT_TRUE(player->lampDisabled); }},
        {"SetGameState 4 \"true\"", nullptr, [&] { EXPECT_TRUE(player->controlLock); }},
        {"SetGameState 5 1", nullptr,
         [&] {
             EXPECT_FALSE(screen->DarkFlag(0));
             EXPECT_TRUE(screen->DarkFlag(1));
             EXPECT_FLOAT_EQ(screen->DarkFade(), 0.99f) << "1.0, then one pass toward 0";
         }},
        {"SetGameState 5 0", nullptr,
         [&] {
             EXPECT_TRUE(screen->DarkFlag(0));
             EXPECT_TRUE(screen->DarkFlag(1)) << "the second flag stays";
             EXPECT_FLOAT_EQ(screen->DarkFade(), 0.01f) << "0.0, then one pass toward 1";
         }},
        {"SetGameState 7 1", nullptr,
         [&] {
             EXPECT_FALSE(screen->DisplayFlagA());
             EXPECT_TRUE(screen->DisplayFlagB());
             EXPECT_TRUE(player->menuAllowed);
         }},
        {"SetGameState 7 0", nullptr,
         [&] {
             EXPECT_FALSE(screen->DisplayFlagA());
             EXPECT_FALSE(screen->DisplayFlagB());
         }},
        {"SetGameState 7 2", nullptr,
         [&] {
             EXPECT_TRUE(screen->DisplayFlagA());
             EXPECT_TRUE(screen->DisplayFlagB());
             EXPECT_FALSE(player->menuAllowed);
         }},
        {"SetGameState 2 \"true\" SetGameState 9 1 SetGameState -1 1", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        if (c.arrange) {
            c.arrange();
        }
        // Reset right before the script, so the index that is checked comes from this command
        // alone.
        player->animeIndex = -1;
        RunNow(c.script);
        // The last case has no check: it only has to run through states 2, 9 and -1 without
        // failing.
        if (c.check) {
            // The checks sit in lambdas shared by no loop variable, so the trace adds which script
            // was running when one fails.
            SCOPED_TRACE(c.script);
            c.check();
        }
    }
}

TEST_F(StateCommandsTest, SubLightRateSwitchesAtOnceOrFadesOverThirtyThreeFrames) {
    // A time of 0 jumps to the target, 255 / 255 = 1, and leaves no step behind.
    RunBody("SetSubLightRate 255 0");
    EXPECT_EQ(screen->Field().CrossFade(), 1.0f);
    EXPECT_EQ(screen->Field().CrossFadeStep(), 0.0f);
    // The frame that runs the command also takes the first step.
    RunNow("SetSubLightRate 0 1000");
    EXPECT_FLOAT_EQ(screen->Field().CrossFadeStep(), -1.0f / 33.0f);
    // RunNow took the first step and these are 31 more: 1 - 32 / 33 is about 0.0303, just above
    // the 0.03 checked.
    Frames(31);
    EXPECT_GT(screen->Field().CrossFade(), 0.03f) << "32 frames in";
    Frame();
    EXPECT_NEAR(screen->Field().CrossFade(), 0.0f, 1e-5f) << "33 frames in";
    // After 33 float steps the value is only close to 0. One more frame lands it on exactly 0 and
    // stops the step.
    Frame();
    EXPECT_EQ(screen->Field().CrossFade(), 0.0f);
    EXPECT_EQ(screen->Field().CrossFadeStep(), 0.0f);
}

TEST_F(StateCommandsTest, ExOperationZeroWaitsForCancelOtherModesDoNot) {
    // The skip is allowed first so that the operation has something to forbid.
    RunBody("SetEventSkip \"true\"");
    EXPECT_TRUE(screen->Skip().IsAllowed());
    RunNow("SetExOperation 0 #0 = \"answered\"");
    EXPECT_FALSE(screen->Skip().IsAllowed()) << "the operation forbids the skip";
    EXPECT_EQ(screen->OperationMode(), 0);
    Frames(5);
    EXPECT_EQ(Global(0), "");
    // The press is published for a single frame. That frame ends the operation and the script
    // resumes in the next, so the answer is checked one frame later than the mode.
    g_padState.publishedPressed = 4;  // cancel
    Frame();
    g_padState.publishedPressed = 0;
    EXPECT_EQ(screen->OperationMode(), -1);
    Frame();
    EXPECT_EQ(Global(0), "answered");

    // Mode 3 never becomes the operation mode, so the caller is not held, but the skip is
    // forbidden all the same.
    RunNow("SetEventSkip \"true\" SetExOperation 3 #1 = \"went on\"");
    EXPECT_EQ(Global(1), "went on") << "nothing would ever end another mode";
    EXPECT_EQ(screen->OperationMode(), -1);
    EXPECT_FALSE(screen->Skip().IsAllowed());
}

TEST_F(StateCommandsTest, DispTypeTakesOnlyTheTwoLayouts) {
    RunBody("");
    struct Case {
        const char* type;
        int before;
        int after;
    };
    // Where a change is expected, `before` is the other layout, so a command that did nothing
    // would fail. 2 and -1 leave the value as it was, while text that is no number counts as 0.
    for (const Case c : {Case{"0", 1, 0}, Case{"1", 0, 1}, Case{"2", 0, 0}, Case{"-1", 1, 1},
                         Case{"\"two\"", 1, 0}}) {
        GetRenderContext().twoScreen = c.before;
        RunNow(std::string("SetDispType ") + c.type);
        EXPECT_EQ(GetRenderContext().twoScreen, c.after) << c.type;
    }
}

TEST_F(StateCommandsTest, FieldCommandsReachTheField) {
    // Lengths are in tenths here too: a water height of 25 is 2.5 and a wall of 120 reaches 12.0.
    // A missing object gets no wall, but its effect still appears, at the offset from the origin.
    RunBody(
        "SetWaterHeight 25\n SetFootstepSound 40\n AddCollisionWall \"door\" 120\n"
        " AddCollisionWall \"nobody\" 50\n SetEffect 3 \"door\" 10 0 -20\n"
        " SetEffect 1 \"nobody\" 0 5 0");
    EXPECT_FLOAT_EQ(screen->Field().WaterHeight(), 2.5f);
    EXPECT_EQ(screen->FootstepKind(), 40);
    EXPECT_EQ(screen->Field().FootstepKind(), 40);
    ASSERT_EQ(screen->Field().Collision().WallCount(), 1) << "no wall for a missing object";
    EXPECT_FLOAT_EQ(screen->Field().Collision().Walls()[0].b.y, 12.0f);
    // Asserted, not just expected, because the entries are indexed below.
    ASSERT_EQ(effects->spawned.size(), 2u);
    EXPECT_EQ(effects->spawned[0].type, 3);
    EXPECT_FLOAT_EQ(effects->spawned[0].at.x, 1.0f);
    EXPECT_FLOAT_EQ(effects->spawned[0].at.z, -2.0f);
    EXPECT_EQ(effects->spawned[1].type, 1);
    EXPECT_FLOAT_EQ(effects->spawned[1].at.y, 0.5f) << "a missing object stands at the origin";
}

TEST_F(StateCommandsTest, ActorExtrasReachThePlayerEnemiesAndFieldObjects) {
    // Enemies and field objects take the shadow scale in tenths, 15 for 1.5, while for the player
    // 0 hides the shadow and 3 shows it again. The draw priority is not scaled: 5 stays 5.0.
    RunBody(
        "AddEnemy \"Player\" 0 0 0 2 \"dog\" 0\n SetShadowScale \"Player\" 0\n"
        " SetShadowScale \"dog\" 15\n SetShadowScale \"door\" 20\n"
        " SetDrawPriority \"door\" 5\n UnuseMotionLight \"true\"\n SafeRoom\n"
        " SetAreaIndex 3\n SetObjective 7");
    EXPECT_FALSE(player->shadowShown);
    FakeEnemy* dog = enemies->Get("dog");
    ASSERT_NE(dog, nullptr);
    EXPECT_FLOAT_EQ(dog->shadowScale, 1.5f);
    EXPECT_FLOAT_EQ(door->shadowScale, 2.0f);
    EXPECT_EQ(door->animation.GetDrawPriority(), 5.0f);
    EXPECT_FALSE(player->lampCarried);
    EXPECT_EQ(player->restores, 1);
    EXPECT_EQ(screen->AreaIndex(), 3);
    EXPECT_EQ(screen->Objective(), 7);
    RunNow("UnuseMotionLight 1 SetShadowScale \"Player\" 3");
    EXPECT_TRUE(player->lampCarried);
    EXPECT_TRUE(player->shadowShown);
}

TEST_F(StateCommandsTest, ItemsPickedUpDuringASkipAreNotShown) {
    RunBody("");
    // Allowed by hand, as the empty body has no SetEventSkip.
    screen->SetEventSkip(true);
    g_padState.publishedPressed = 128;  // pause: arms, then starts the skip
    Frames(6);
    g_padState.publishedPressed = 0;
    Frames(10);
    ASSERT_TRUE(screen->IsEventSkipActive());
    RunNow("GetItem 50");
    // Outside a skip the same command logs "show" after the id, as the GetItem 60 case does.
    EXPECT_EQ(itemMenu->log, std::vector<std::string>{"get 50"});
}

TEST_F(StateCommandsTest, SmokeItemEffectAndSpriteProjectLoads) {
    RunBody("");
    // SetItemEffect holds its caller, so the marker after it is still missing when RunNow returns.
    RunNow("SetSmoke \"true\" 0 SetItemEffect 1 2 #1 = \"effect\"");
    EXPECT_EQ(Global(1), "");
    Frame();
    EXPECT_EQ(Global(1), "effect") << "the caller waits one frame";
    EXPECT_GT(screen->Smoke().Amount(), 0.0f);

    // The load is queued as a batch with the finish loader behind the resource loader. The project
    // is already counted while it still loads, and the caller is held.
    RunNow("LoadSsa \"character/cha_05.ssbp\" \"cha_05.ctpk\" #0 = \"loaded\"");
    EXPECT_EQ(batches.back(),
              (std::vector<std::string>{"SSResourceLoader", "ScreenLoadFinishLoader"}));
    EXPECT_EQ(screen->SpriteProjectCount(), 1);
    EXPECT_TRUE(screen->IsSpriteProjectLoading());
    EXPECT_EQ(Global(0), "");
}

TEST_F(StateCommandsTest, EndGameHandsOverToTheResult) {
    RunBody("");
    // The play time as the frame that ends the game begins: the clock stops with the screen.
    const uint32_t playMs = screen->Clock().Ms();
    RunNow("EndGame 2");
    // The in-game screen is gone from here on, so the checks use the flow's log and ScreenAlive
    // and leave `screen` alone.
    ASSERT_FALSE(flow.pushed.empty());
    EXPECT_EQ(flow.pushed.back(), "result 2 " + std::to_string(playMs) + " 42");
    EXPECT_FALSE(ScreenAlive()) << "the in-game screen has ended";
}

}  // namespace
