#include "game/ingame/action_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/ingame/ingame_fakes.h"

namespace {

using ingametest::FakeEnemy;
using ingametest::InGameHarness;
namespace fs = std::filesystem;
using Batch = std::vector<std::string>;

// The screen's own resources, in the order the drawing and the parts expect them: the two
// planes, the fog model, the field's common props, the scene texture, the post effect (its
// package with noise and vignette, then its four targets), the lower backgrounds, the shadow
// and the game-over caption.
const Batch kOwnResources = {
    "TlShapeLoader",           "TlShapeLoader",           "TlModelLoader",
    "ActionFieldCommonLoader", "TlTextureCreateLoader",   "TlTexturePackageLoader",
    "TlTextureLoader",         "TlTextureLoader",         "TlLoaderPacageCloseNode",
    "TlTextureCreateLoader",   "TlTextureCreateLoader",   "TlTextureCreateLoader",
    "TlTextureCreateLoader",   "TlTexturePackageLoader",  "TlTextureLoader",
    "TlTextureLoader",         "TlLoaderPacageCloseNode", "TlTexturePackageLoader",
    "TlTextureLoader",         "TlLoaderPacageCloseNode", "SSResourceLoader",
    "ScreenLoadFinishLoader",
};

// The first script of every test: loads its field, then runs the body once the field is in.
std::string FieldScript(const std::string& body) {
    return "function Init(event) {\n LoadField \"room\"\n" + body + "\n}\n";
}

GameSaveImage SaveOf(const char* script, const char* argument, uint32_t playMs, int8_t music) {
    GameSaveData data;
    GameSaveData::SetText(&data.scriptName, script);
    GameSaveData::SetText(&data.scriptArgument, argument);
    data.playTimeMs = playMs;
    data.musicIndex = music;
    data.musicVolume = 80;
    data.gameFlags[13] = 1;
    data.itemSlots[0] = 5;
    GameSaveData::SetText(&data.globals[4], "kept");
    GameSaveImage image;
    BuildGameSaveImage(data, &image);
    return image;
}

class ActionScreenTest : public InGameHarness {};

TEST_F(ActionScreenTest, NewGameQueuesItsResourcesThenTheFirstScriptThenItsField) {
    WriteScripts({{"field4b", FieldScript("#0 = event")}});
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    Frame();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], kOwnResources);
    Frame();  // own resources ready: the script load is queued
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1], (Batch{"script field4b opening", "ScreenLoadFinishLoader"}));
    Frame();  // the script runs its Init, which changes the field
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[2],
              (Batch{"save write 10 list", "field room room", "ScreenLoadFinishLoader"}));
    EXPECT_TRUE(screen->IsFieldChanging());
    Frame();
    EXPECT_TRUE(screen->IsFieldLoaded());
    EXPECT_FALSE(screen->IsNewGame());
    EXPECT_EQ(std::string(screen->Scripts().Global(0).Text()), "opening");
    // The continue save of the field change went to slot 10 with the slot list.
    GameSaveImage saved{};
    ASSERT_EQ(ReadGameSaveFile(record.GameSavePath(10).c_str(), &saved), 0);
    EXPECT_EQ(saved, screen->SaveCopy());
    EXPECT_EQ(record.summaries.count(10), 1u);
    EXPECT_EQ(record.slotListWrites, 1);
}

TEST_F(ActionScreenTest, ContinueRestoresTheSaveThenLoadsItsScript) {
    WriteScripts({{"field7", FieldScript("#1 = event")}});
    ASSERT_EQ(
        WriteGameSaveFile(record.GameSavePath(10).c_str(), SaveOf("field7", "back", 3725000, -1)),
        0);
    Start("", "", ActionScreen::kContinueSlot);
    Frames(2);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[1], (Batch{"ScreenLoadFinishLoader", "save load 10"}));
    EXPECT_TRUE(screen->IsSaveLoading());
    const uint32_t before = screen->Clock().Ms();
    Frame();  // the queue ran empty: the save is applied and its script queued
    EXPECT_FALSE(screen->IsSaveLoading());
    EXPECT_EQ(screen->Clock().Ms(), 3725000u + 33u) << "restored, then one frame";
    EXPECT_LE(before, 33u) << "no play time while the save was read";
    EXPECT_EQ(std::string(screen->ScriptName()), "field7");
    EXPECT_EQ(screen->GameFlags()[13], 1);
    EXPECT_EQ(itemMenu->slots[0], 5);
    EXPECT_EQ(std::string(screen->Scripts().Global(4).Text()), "kept");
    EXPECT_EQ(screen->Slot(), ActionScreen::kNewGameSlot);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[2], (Batch{"script field7 back", "ScreenLoadFinishLoader"}));
    Frames(2);
    EXPECT_EQ(std::string(screen->Scripts().Global(1).Text()), "back");
    EXPECT_TRUE(screen->IsFieldLoaded());
}

TEST_F(ActionScreenTest, EventSlotsReadTheEventArchive) {
    WriteScripts({{"field9", FieldScript("")}});
    WriteEventSaves({{u"event3", SaveOf("field9", "test", 0, -1)}});
    Start("", "", 103);
    Frames(3);
    ASSERT_GE(batches.size(), 3u);
    EXPECT_EQ(batches[1], (Batch{"ScreenLoadFinishLoader", "save load 103"}));
    EXPECT_EQ(batches[2], (Batch{"script field9 test", "ScreenLoadFinishLoader"}));
}

TEST_F(ActionScreenTest, FailedContinueGoesBackToTheTitleOnce) {
    struct Case {
        const char* what;
        bool write;
        uint8_t version;
    };
    for (const Case c : {Case{"missing", false, 1}, Case{"newer", true, 17}}) {
        if (c.write) {
            GameSaveImage image = SaveOf("field7", "x", 0, -1);
            image[0] = c.version;
            ASSERT_EQ(WriteGameSaveFile(record.GameSavePath(10).c_str(), image), 0);
        }
        flow.pushed.clear();
        Start("", "", ActionScreen::kContinueSlot);
        Frames(4);
        EXPECT_EQ(flow.pushed, std::vector<std::string>{"title"}) << c.what;
        for (const Batch& batch : batches) {
            EXPECT_NE(batch[0].rfind("script", 0), 0u) << c.what << ": no script started";
        }
        system.CloseAllScreens();
        Frames(2);
    }
}

TEST_F(ActionScreenTest, AlertFieldChangeWritesNoSaveButKeepsTheImage) {
    WriteScripts({{"field4b", FieldScript("")}});
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    Frames(4);
    ASSERT_TRUE(screen->IsFieldLoaded());
    fs::remove(dir_.path() / "data" / "game10");
    const int listWrites = record.slotListWrites;

    screen->SetAlert(true);
    screen->Clock().Set(5000);
    screen->LoadField("hall", "hallpack");
    EXPECT_EQ(batches.back(), (Batch{"field hall hallpack", "ScreenLoadFinishLoader"}));
    EXPECT_FALSE(screen->IsContinueSaveRequested());
    GameSaveData copy;
    ASSERT_EQ(ParseGameSaveImage(screen->SaveCopy(), &copy), 0);
    EXPECT_EQ(copy.playTimeMs, 5000u);
    EXPECT_TRUE(copy.alert);
    const int32_t spinner = system.GetSpinnerCountdown();
    Frame();
    EXPECT_EQ(system.GetSpinnerCountdown(), spinner > 0 ? spinner - 1 : 0)
        << "no spinner without a save";
    EXPECT_FALSE(fs::exists(dir_.path() / "data" / "game10"));
    EXPECT_EQ(record.slotListWrites, listWrites);

    screen->SetAlert(false);
    screen->LoadField("hall", "hall");
    EXPECT_EQ(batches.back(),
              (Batch{"save write 10 list", "field hall hall", "ScreenLoadFinishLoader"}));
    EXPECT_TRUE(screen->IsContinueSaveRequested());
}

TEST_F(ActionScreenTest, MessageWindowOpensAndClosesExactly) {
    WriteScripts({{"field4b", FieldScript("OpenBalloon \"Player\" 0 100 7\n SetText 7 0\n"
                                          " #0 = \"read\"\n CloseText\n #1 = \"closed\"")}});
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    Frames(4);
    ASSERT_TRUE(screen->IsFieldLoaded());
    // The balloon opened in the frame the field came in.
    std::vector<float> openness{screen->MessageOpenness()};
    for (int i = 0; i < 5; ++i) {
        Frame();
        openness.push_back(screen->MessageOpenness());
    }
    EXPECT_EQ(openness, (std::vector<float>{0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}));
    EXPECT_EQ(message->shown, 7);
    EXPECT_EQ(std::string(screen->Scripts().Global(0).Text()), "") << "held until read";
    // A press while the text still types out does not read it.
    message->length = 1000;
    g_padState.publishedPressed = 2;
    Frame();
    g_padState.publishedPressed = 0;
    Frame();
    EXPECT_EQ(std::string(screen->Scripts().Global(0).Text()), "");
    // Typed out, the press (pad button 1) reads it.
    message->length = 0;
    g_padState.publishedPressed = 2;
    Frame();
    g_padState.publishedPressed = 0;
    Frame();
    EXPECT_EQ(std::string(screen->Scripts().Global(0).Text()), "read");
    int frames = 0;
    while (std::string(screen->Scripts().Global(1).Text()) != "closed" && frames < 20) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(screen->MessageOpenness(), 0.0f);
    // Closing began in the frame the text was read; four more passes shut the window and the
    // caller goes on in the pass that finds it shut.
    EXPECT_EQ(frames, 5);
}

TEST_F(ActionScreenTest, EventSkipArmsStartsRunsTenfoldAndStops) {
    // Count runs beside Init and counts the passes that run scripts.
    WriteScripts({{"field4b",
                   "function Init(event) {\n LoadField \"room\"\n parallel Count\n}\n"
                   "function Count {\n while {\n #0 ++\n sleep 33\n }\n}\n"}});
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    Frames(4);
    ASSERT_TRUE(screen->IsFieldLoaded());
    screen->SetEventSkip(true);
    auto count = [&] { return screen->Scripts().Global(0).ToInt(); };
    // Pause (pad mask 128) arms; pressed again five frames later it starts.
    g_padState.publishedPressed = 128;
    Frame();
    EXPECT_TRUE(screen->Skip().IsArmed());
    for (int i = 0; i < 4; ++i) {
        Frame();
    }
    EXPECT_FALSE(screen->Skip().IsSkipping()) << "too soon";
    Frame();
    EXPECT_TRUE(screen->Skip().IsSkipping());
    g_padState.publishedPressed = 0;
    Frames(10);
    ASSERT_TRUE(screen->IsEventSkipActive());
    const int before = count();
    Frame();
    EXPECT_EQ(count() - before, 10) << "ten passes a frame";
    EXPECT_FALSE(screen->Camera().soundEnabled);
    // Messages pass at once while skipping.
    const int advances = message->advances;
    screen->OpenBalloon("", {0, 0, 0}, 3);
    Frame();
    EXPECT_GT(message->advances, advances);

    screen->SetEventSkip(false);
    EXPECT_FALSE(screen->Skip().IsSkipping());
    EXPECT_TRUE(screen->Camera().soundEnabled);
    const int after = count();
    Frame();
    EXPECT_EQ(count() - after, 1);
}

TEST_F(ActionScreenTest, PlayTimeStopsWhilePausedAndAtItsCap) {
    WriteScripts({{"field4b", FieldScript("")}});
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    Frames(4);
    screen->Clock().Set(PlayClock::kMaxMs - 40);
    Frame();
    EXPECT_EQ(screen->Clock().Ms(), PlayClock::kMaxMs - 7);
    Frame();
    EXPECT_EQ(screen->Clock().Ms(), 359999000u);
    screen->Clock().Set(1000);
    // Pause (pad mask 128) opens the pause menu.
    g_padState.publishedPressed = 128;
    Frame();
    g_padState.publishedPressed = 0;
    EXPECT_TRUE(screen->IsPaused());
    EXPECT_EQ(flow.pushed, std::vector<std::string>{"pause save"});
    const uint32_t paused = screen->Clock().Ms();
    Frames(3);
    EXPECT_EQ(screen->Clock().Ms(), paused);
}

TEST_F(ActionScreenTest, GameOverPlaysItsAnimationOnceThenTheTitle) {
    WriteScripts({{"field4b", FieldScript("")}});
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    Frames(4);
    player->mode = PlayerLink::kModeDead;
    Frame();
    EXPECT_TRUE(screen->IsGameOver());
    EXPECT_EQ(gameOver->played, "gameover/gameover");
    EXPECT_TRUE(flow.pushed.empty());
    Frames(gameOver->lastFrame + 3);
    EXPECT_EQ(flow.pushed, std::vector<std::string>{"title"});
}

TEST_F(ActionScreenTest, FieldChangeFromInsideTheObjectUpdateWaitsForTheWalkToEnd) {
    WriteScripts({{"field4b", FieldScript("AddEnemy \"Player\" 0 0 0 2 \"dog\" 0")}});
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    Frames(4);
    Frame();  // the enemy joins the object lists
    ASSERT_NE(enemies->Get("dog"), nullptr);
    std::vector<std::string> log;
    enemies->log = &log;
    FakeEnemy* dog = enemies->Get("dog");
    // The player's update runs a hook that changes the field, as an examined door does.
    player->object.onUpdate = [&] {
        log.push_back("player update");
        screen->LoadField("hall", "hall");
        log.push_back(screen->IsFieldChanging() ? "changed at once" : "change waits");
    };
    dog->object.onUpdate = [&] { log.push_back("dog update"); };
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"player update", "change waits", "dog update",
                                             "enemies deleted"}));
    EXPECT_EQ(screen->FieldName(), std::string("hall"));
    player->object.onUpdate = nullptr;
    enemies->log = nullptr;
}

TEST_F(ActionScreenTest, ScreenWaitsBlackWhileItsResourcesLoad) {
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    system.Update();  // Load queues the batch; nothing has run yet
    EXPECT_EQ(screen->ready, 0);
    EXPECT_EQ(screen->Wipe().Value(), 1.0f);
    EXPECT_TRUE(flow.pushed.empty()) << "a queued batch is no failure";
    GetLoaderQueue().Pump();
    Frame();
    EXPECT_EQ(screen->ready, 1);
}

TEST_F(ActionScreenTest, ClosingWhileASpriteProjectLoadsWaitsForTheLoad) {
    WriteScripts({{"field4b", FieldScript("")}});
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    Frames(4);
    screen->LoadSpriteProject("ene_010.ssbp", "enemy.ctpk");
    EXPECT_TRUE(screen->IsSpriteProjectLoading());
    EXPECT_EQ(batches.back(), (Batch{"SSResourceLoader", "ScreenLoadFinishLoader"}));
    // Pause, then quit: the screen is closed with its load still queued.
    system.CloseAllScreens();
    system.Update();
    EXPECT_EQ(system.GetDeferredCount(), 1) << "unloaded only once its load is done";
    GetLoaderQueue().Pump();
    system.Update();
    EXPECT_EQ(system.GetDeferredCount(), 0);
}

}  // namespace
