// The in-game screen's side of the menus: the save record over the shared save data, the pause
// menu and the staff roll reading and changing the real in-game screen through the flow, and
// the game screen detaching its roll when it goes.
#include "menus/game_flow/game_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "game/save/game_save_image.h"
#include "game/save/game_save_loaders.h"
#include "menus/game_flow/game_screen.h"
#include "menus/game_flow/save_record.h"
#include "menus/save_data/save_files.h"
#include "menus/save_slots/save_slot_screen.h"
#include "platform/headless/headless_clock.h"
#include "tests/menus/menu_screen_fixture.h"
#include "tests/menus/save_data/save_data_fixture.h"

namespace {

using menutest::MenuInput;

constexpr uint8_t kEnter = 0x1C, kEscape = 0x01;
constexpr uint32_t kPausePad = 128;

GameSaveSummary ExampleSummary() {
    GameSaveSummary summary;
    summary.hitPoints = 640;
    summary.battery = 12000;
    summary.area = 3;
    summary.marks = 0b0101;
    return summary;
}

// A game in the parlour with a distinct value in what the slot summary shows.
GameSaveData ParlourSave() {
    GameSaveData data;
    GameSaveData::SetText(&data.scriptName, "field4a");
    GameSaveData::SetText(&data.scriptArgument, "from4b");
    data.player.hitPoints = 700;
    data.player.battery = 15000;
    data.areaIndex = 2;
    data.playTimeMs = 123456;
    data.gameFlags[13] = 1;
    return data;
}

class SaveRecordTest : public menustest::MenuScreenTest {
protected:
    SaveRecordTest() {
        platform::LocalDateTime time;
        time.year = 2026;
        time.month = 12;
        time.day = 17;
        time.hour = 9;
        time.minute = 5;
        clock.SetLocalTime(time);
    }

    platform::headless::HeadlessClock clock;
    CommonDataSaveRecord saveRecord{&Record(), &clock};
};

TEST_F(SaveRecordTest, GameSavesLiveInTheRecordsSaveFolder) {
    EXPECT_EQ(std::filesystem::path(saveRecord.GameSavePath(3)), File("game3"));
    EXPECT_EQ(std::filesystem::path(saveRecord.GameSavePath(10)), File("game10"));
}

TEST_F(SaveRecordTest, AStoredSummaryIsStampedByItsSlotAndKeepsTheReservedBytes) {
    struct Case {
        int32_t slot;
        bool stored;
        uint32_t stamp;
    };
    const Case cases[] = {
        {10, true, 1u},          // the continue save: filled, no date
        {3, true, 2612170905u},  // a player slot: the local time
        {0, true, 2612170905u},  //
        {-1, false, 0u},         // no such slot
        {11, false, 0u},         //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        Record().Reset();
        for (SaveSlotSummary& s : Record().summaries) {
            s.reserved[0] = 0xAB;
            s.reserved[11] = 0xCD;
        }
        const CommonData before = Record();
        saveRecord.StoreSlotSummary(c.slot, ExampleSummary());
        if (!c.stored) {
            EXPECT_EQ(Record().summaries, before.summaries);
            continue;
        }
        for (int32_t other = 0; other < kSaveSlotCount; ++other) {
            if (other != c.slot) {
                EXPECT_EQ(Record().summaries[other], before.summaries[other]) << other;
            }
        }
        const SaveSlotSummary& s = Record().summaries[c.slot];
        EXPECT_EQ(s.stamp, c.stamp);
        EXPECT_EQ(s.hitPoints, 640);
        EXPECT_EQ(s.battery, 12000);
        EXPECT_EQ(s.area, 3);
        EXPECT_EQ(s.marks, 0b0101u);
        EXPECT_EQ(s.reserved[0], 0xAB);
        EXPECT_EQ(s.reserved[11], 0xCD);
    }
}

// The continue save of a field change, as the in-game screen queues it, through the record.
TEST_F(SaveRecordTest, TheContinueSaveReachesTheDiskThenTheSummaryAndTheSlotList) {
    GameSaveImage image{};
    BuildGameSaveImage(ParlourSave(), &image);
    GameSaveSaveLoader save(&saveRecord, image, SummarizeGameSave(ParlourSave()), true);
    save.Execute();
    EXPECT_EQ(save.GetWriteResult(), 0);
    EXPECT_EQ(savetest::ReadFile(File("game10")), savetest::Bytes(image.begin(), image.end()));
    EXPECT_EQ(Record().summaries[kContinueSlot].stamp, 1u);
    EXPECT_EQ(Record().summaries[kContinueSlot].hitPoints, 700);
    const savetest::Bytes list = savetest::ReadFile(File("savelist"));
    ASSERT_EQ(list.size(), kSlotListBytes);
    EXPECT_EQ(savetest::GetU32(list, 8 + 128 * kContinueSlot), 1u);
    // The slot list's pause and the save's own.
    EXPECT_EQ(pauseSteps, 2 * SaveFolder::kPauseSteps);

    // Read back through the same record, as a continue does.
    auto stage = std::make_shared<GameSaveStage>();
    GameSaveLoadLoader load(&saveRecord, kContinueSlot, stage);
    load.Execute();
    EXPECT_EQ(load.GetResult(), 0);
    EXPECT_STREQ(stage->data.scriptName.data(), "field4a");
    EXPECT_EQ(stage->data.playTimeMs, 123456u);
}

TEST_F(SaveRecordTest, AFailedContinueSaveKeepsTheSummaryAndWritesNoSlotList) {
    // A folder where the save file should be: the new version can never take its place.
    std::filesystem::create_directory(File("game10"));
    const CommonData before = Record();
    GameSaveImage image{};
    BuildGameSaveImage(ParlourSave(), &image);
    GameSaveSaveLoader save(&saveRecord, image, SummarizeGameSave(ParlourSave()), true);
    save.Execute();
    EXPECT_NE(save.GetWriteResult(), 0);
    EXPECT_EQ(Record().summaries, before.summaries);
    EXPECT_FALSE(std::filesystem::exists(File("savelist")));
    EXPECT_TRUE(std::filesystem::is_directory(File("game10")));
}

class GameFlowTest : public menustest::MenuScreenTest {
protected:
    // An in-game screen that is never loaded: the flow only reads and sets its state.
    std::unique_ptr<ActionScreen> NewGame() {
        return std::make_unique<ActionScreen>(&system, "field4b", "opening",
                                              ActionScreen::kNewGameSlot, ActionScreen::Parts{});
    }
    template <typename T>
    T* Push(ScreenBase* screen) {
        auto* typed = dynamic_cast<T*>(screen);
        EXPECT_NE(typed, nullptr);
        system.PushScreen(screen);
        Frame();
        return typed;
    }

    GameFlow flow{&system};
};

TEST_F(GameFlowTest, ThePauseMenuResumesTheGameItPaused) {
    std::unique_ptr<ActionScreen> game = NewGame();
    game->SetPaused(true);
    PauseScreen* pause = Push<PauseScreen>(flow.NewPauseScreen(*game, true));
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->IsSaveAllowed());
    Frames(PauseScreen::kInputDelayFrames);
    EXPECT_TRUE(game->IsPaused());
    MenuInput::PressPad(kPausePad);
    Frame();
    EXPECT_FALSE(game->IsPaused());
    EXPECT_EQ(system.GetActiveHead(), nullptr);
}

// The manual save writes the image the game kept when it entered its field, with the summary
// of that image.
TEST_F(GameFlowTest, SavingFromThePauseMenuWritesTheGamesKeptImage) {
    std::unique_ptr<ActionScreen> game = NewGame();
    game->KeepGameSave(ParlourSave());
    PauseScreen* pause = Push<PauseScreen>(flow.NewPauseScreen(*game, true));
    ASSERT_NE(pause, nullptr);
    Frames(PauseScreen::kInputDelayFrames);
    pause->List().SetFocus(PauseScreen::kSaveRow);
    MenuInput::PressKey(kEnter);
    Frame();
    ASSERT_GT(FramesUntil([&] {
                  auto* slots = Top<SaveSlotScreen>();
                  return slots != nullptr && slots->State() == SaveSlotScreen::kChoose;
              }),
              0);
    auto* slots = Top<SaveSlotScreen>();
    EXPECT_EQ(slots->Mode(), SaveSlotScreen::kSaveMode);
    slots->List().SetFocus(3);
    MenuInput::PressKey(kEnter);
    Frame();
    ASSERT_GT(FramesUntil([&] { return slots->State() == SaveSlotScreen::kSaved; }), 0);

    const GameSaveImage& kept = game->SaveCopy();
    EXPECT_EQ(savetest::ReadFile(File("game3")), savetest::Bytes(kept.begin(), kept.end()));
    const SaveSlotSummary& slot = Record().summaries[3];
    EXPECT_NE(slot.stamp, 0u);
    EXPECT_EQ(slot.hitPoints, 700);
    EXPECT_EQ(slot.battery, 15000);
    EXPECT_EQ(slot.area, 2);
    EXPECT_EQ(slot.marks, 0b0011u);
}

TEST_F(GameFlowTest, TheRollAsksTheGameToSkipOnlyWhenTheScriptAllowsIt) {
    std::unique_ptr<ActionScreen> game = NewGame();
    StaffRollScreen* roll = Push<StaffRollScreen>(flow.NewStaffRollScreen(*game));
    ASSERT_NE(roll, nullptr);
    EXPECT_EQ(flow.StaffRoll(), roll);
    MenuInput::PressPad(kPausePad);
    Frame();
    EXPECT_FALSE(game->Skip().IsSkipping());

    game->SetEventSkip(true);
    MenuInput::PressPad(kPausePad);
    Frame();
    // No arming: the roll's press is the request.
    EXPECT_TRUE(game->Skip().IsSkipping());
    // The game has not faded yet, so the roll stays.
    Frames(3);
    EXPECT_EQ(system.GetTop(), roll);
    // The text darkens with the game's skip fade: none yet, so the roll's own.
    EXPECT_FLOAT_EQ(roll->TextDarkness(), roll->Fade());
}

TEST_F(GameFlowTest, ARollThatEndsByItselfIsForgotten) {
    std::unique_ptr<ActionScreen> game = NewGame();
    StaffRollScreen* roll = Push<StaffRollScreen>(flow.NewStaffRollScreen(*game));
    ASSERT_NE(roll, nullptr);
    while (system.GetTop() == roll) {
        Frame();
    }
    EXPECT_EQ(flow.StaffRoll(), nullptr);
    // Nothing left to detach.
    flow.DetachStaffRoll();
}

TEST_F(GameFlowTest, ASecondRollReplacesTheFirst) {
    std::unique_ptr<ActionScreen> game = NewGame();
    StaffRollScreen* first = Push<StaffRollScreen>(flow.NewStaffRollScreen(*game));
    ASSERT_NE(first, nullptr);
    ScreenBase* second = flow.NewStaffRollScreen(*game);
    EXPECT_EQ(first->Owner(), nullptr);
    EXPECT_EQ(first->alive, 0);
    EXPECT_EQ(flow.StaffRoll(), second);
    Push<StaffRollScreen>(second);
    EXPECT_EQ(system.GetActiveScreens(), std::vector<ScreenBase*>{second});
    EXPECT_NE(flow.StaffRoll()->Owner(), nullptr);
}

// The script ends the game on the roll's last frame: the game screen unloads and is deleted
// in that update before the roll's turn, and the roll must not read it any more (a
// use-after-free under the address sanitizer otherwise).
TEST_F(GameFlowTest, TheGameScreenDetachesItsRollWhenItGoes) {
    auto* game = new GameScreen(&system, "field4d", "from3a", ActionScreen::kNewGameSlot);
    StaffRollScreen* roll = Push<StaffRollScreen>(game->Flow().NewStaffRollScreen(*game));
    ASSERT_NE(roll, nullptr);
    game->SetEventSkip(true);
    while (roll->Frame() < StaffRollScreen::kLengthFrames - 1) {
        Frame();
    }
    game->Unload();
    delete game;
    EXPECT_EQ(roll->Owner(), nullptr);
    MenuInput::PressPad(kPausePad);
    Frame();
    EXPECT_EQ(system.GetActiveHead(), nullptr);
}

TEST_F(GameFlowTest, TheGameScreenSavesThroughTheSharedRecord) {
    GameScreen game(&system, nullptr, nullptr, kContinueSlot);
    EXPECT_EQ(std::filesystem::path(game.SaveRecord().GameSavePath(kContinueSlot)), File("game10"));
    EXPECT_EQ(game.Slot(), kContinueSlot);
}

}  // namespace
