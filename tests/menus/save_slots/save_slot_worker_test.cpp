// The slot save handed to the real task worker while this thread plays the game thread:
// the worker writes the files, the summary and the outcome, and the screen reads them only
// after its finish node has marked it loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "menus/save_data/common_data.h"
#include "menus/save_slots/save_slot_game.h"
#include "menus/save_slots/save_slot_screen.h"
#include "platform/headless/headless_clock.h"
#include "render/font_map.h"
#include "tests/support/temp_dir.h"
#include "tests/support/worker_fixture.h"
#include "tests/ui/widgets/menu_test_support.h"
#include "ui/message_box_screen.h"
#include "ui/screen_system.h"

namespace {

using menutest::MenuInput;

class FakeGame : public SaveSlotGame {
public:
    std::span<const uint8_t> KeptSaveImage() const override { return image; }
    SaveSlotSummary KeptSaveSummary() const override { return {0, 1, 2, 3, 1, {}}; }
    std::vector<uint8_t> image = std::vector<uint8_t>(kGameImageBytes, 7);
};

class SaveSlotWorkerTest : public testsupport::TaskWorkerTestBase {};

TEST_F(SaveSlotWorkerTest, TheSavedBoxComesAfterTheWorkerHasWrittenTheSlot) {
    testsupport::TempDir dir;
    MenuInput input;
    ScreenSystem system;
    system.Init(nullptr);
    system.GetCommonUi().BuildPartTable();
    auto record = std::make_unique<CommonData>();
    record->Reset();
    record->SetFolder(SaveFolder(dir.path().u16string(), nullptr, [](uint32_t) {}));
    system.SetSaveData(std::move(record));
    platform::headless::HeadlessClock clock;
    clock.SetLocalTime({2026, 12, 17, 9, 5, 0});
    FakeGame game;

    auto* screen =
        new SaveSlotScreen(&system, SaveSlotScreen::kSaveMode, &game, {}, nullptr, &clock);
    system.PushScreen(screen);
    for (int frame = 0; frame < 11; ++frame) {
        system.Update();
    }
    ASSERT_EQ(screen->State(), SaveSlotScreen::kChoose);
    MenuInput::PressKey(0x1C);
    system.Update();
    MenuInput::Clear();
    ASSERT_EQ(screen->State(), SaveSlotScreen::kSaving);

    // Each poll is one frame of the game thread.
    ASSERT_TRUE(testsupport::WaitFor([&] {
        system.Update();
        return screen->State() == SaveSlotScreen::kSaved;
    }));
    EXPECT_EQ(system.GetSaveData()->summaries[0].stamp, 2612170905u);
    EXPECT_EQ(std::filesystem::file_size(dir / "game0"), kGameImageBytes);
    EXPECT_EQ(std::filesystem::file_size(dir / "savelist"), 2048u);
    system.Update();
    auto* box = dynamic_cast<MessageBoxScreen*>(system.GetTop());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Mode(), MessageBoxScreen::kNotice);

    system.CloseAllScreens();
    system.Update();
    WaitForWorker();
    system.Update();
    EXPECT_EQ(system.GetActiveHead(), nullptr);
    GetFontMap().Release();
}

}  // namespace
