// The boot screen on a screen system of its own, with the loader queue run between frames as
// the task worker of a headless run does, over a save folder in a temporary folder.
#include "menus/boot/initialize_screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/area_map/area_map.h"
#include "menus/boot/save_folder_host.h"
#include "menus/save_data/common_data.h"
#include "menus/title/title_screen.h"
#include "render/render_context.h"
#include "runtime/file_base.h"
#include "runtime/loader_queue.h"
#include "tests/menus/save_data/save_data_fixture.h"
#include "tests/support/pool_environment.h"
#include "tests/ui/widgets/menu_test_support.h"
#include "ui/message_box_screen.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"

namespace {

const auto* const kPoolEnvironment = ::testing::AddGlobalTestEnvironment(
    new testsupport::PoolEnvironment(testsupport::PoolEnvironment::Archives::kManaged));

using menutest::MenuInput;
using savetest::Bytes;

constexpr uint8_t kKeyEnter = 28;
constexpr uint8_t kKeyEscape = 1;
constexpr uint8_t kKeyZ = 44;
constexpr uint8_t kKeySpace = 57;
constexpr uint8_t kKeyQ = 16;

// A disk on which the save folder cannot be made.
class RefusingFolders final : public SaveFolderHost {
public:
    explicit RefusingFolders(int error) : error_(error) {}
    bool IsFolder(const std::string&) override { return false; }
    int MakeFolder(const std::string&) override {
        ++attempts;
        return error_;
    }
    int attempts = 0;

private:
    int error_;
};

class BootTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_.SetSaveData(std::make_unique<CommonData>());
        system_.Init(GetMemoryPool(MemoryPool::Main));
        Data().SetFolder(
            SaveFolder(Folder().u16string(), nullptr, [this](uint32_t) { ++pauses_; }));
        GetSaveFileSystem().SetFolderState(0);
        GetSharedState().sound = SoundStateWords{};
    }
    void TearDown() override {
        for (int frame = 0; frame < 5; ++frame) {
            system_.CloseAllScreens();
            Frame();
        }
        EXPECT_TRUE(system_.GetActiveScreens().empty());
        EXPECT_EQ(system_.GetPendingHead(), nullptr);
        // What the game's shutdown releases.
        system_.GetCommonUi().Release();
        system_.GetTextDrawer().Clear();
        system_.ForgetPool();
    }

    CommonData& Data() { return *system_.GetSaveData(); }
    std::filesystem::path Folder() const { return dir_.path() / "data"; }

    InitializeScreen* Start(SaveFolderHost* folders = nullptr) {
        auto* boot = new InitializeScreen(&system_, folders);
        system_.PushScreen(boot);
        return boot;
    }
    // One frame, then the worker's turn before the next.
    void Frame() {
        system_.Update();
        MenuInput::Clear();
        GetLoaderQueue().Pump();
    }
    template <typename T>
    T* Find() const {
        for (ScreenBase* screen : system_.GetActiveScreens()) {
            if (auto* found = dynamic_cast<T*>(screen)) {
                return found;
            }
        }
        return nullptr;
    }
    // Runs until the title screen is active (at most `limit` frames): the boot states that
    // followed the logos, each once, and how many message boxes were ever open at once.
    std::vector<int32_t> RunToTitle(int limit = 600) {
        std::vector<int32_t> states;
        for (int frame = 0; frame < limit && Find<TitleScreen>() == nullptr; ++frame) {
            Frame();
            if (const InitializeScreen* boot = Find<InitializeScreen>()) {
                if (boot->GetState() != InitializeScreen::kLogos &&
                    boot->GetState() != InitializeScreen::kLoadLogos &&
                    (states.empty() || states.back() != boot->GetState())) {
                    states.push_back(boot->GetState());
                }
                boxesSeen_ = std::max(boxesSeen_, CountBoxes());
            }
        }
        return states;
    }
    int CountBoxes() const {
        int boxes = 0;
        for (ScreenBase* screen : system_.GetActiveScreens()) {
            boxes += dynamic_cast<MessageBoxScreen*>(screen) != nullptr ? 1 : 0;
        }
        return boxes;
    }
    // Frames the boot spends in its logos from its first frame, skipping as `skip` says
    // (logo index, frame of that logo at which decide is pressed; -1: never).
    std::vector<int> LogoLengths(int skipLogo = -1, int skipFrame = -1) {
        InitializeScreen* boot = Start();
        Frame();  // Load: the logo batch
        Frame();  // state 0 finds the queue empty
        EXPECT_EQ(boot->GetState(), InitializeScreen::kLogos);
        std::vector<int> lengths;
        int length = 0;
        while (boot->LogoIndex() < InitializeScreen::kLogoCount && length < 1000) {
            if (boot->LogoIndex() == skipLogo && boot->LogoFrame() == skipFrame) {
                MenuInput::PressKey(kKeyEnter);
            }
            const int index = boot->LogoIndex();
            Frame();
            ++length;
            if (boot->LogoIndex() != index) {
                lengths.push_back(length);
                length = 0;
            }
        }
        return lengths;
    }

    testsupport::TempDir dir_;
    ScreenSystem system_;
    MenuInput input_;
    int pauses_ = 0;
    int boxesSeen_ = 0;
};

TEST_F(BootTest, EachLogoShowsNinetyFramesFadingInAndOutOverFifteen) {
    InitializeScreen* boot = Start();
    Frame();
    Frame();
    std::vector<int32_t> brightness;
    for (int frame = 0; frame < InitializeScreen::kLogoFrames; ++frame) {
        brightness.push_back(boot->LogoBrightness());
        Frame();
    }
    EXPECT_EQ(boot->LogoIndex(), 1);
    EXPECT_EQ(boot->LogoFrame(), 0);
    const std::vector<std::pair<int, int32_t>> expected = {{0, 0},   {1, 1},   {14, 14}, {15, 15},
                                                           {45, 15}, {75, 15}, {76, 14}, {89, 1}};
    for (const auto& [frame, level] : expected) {
        EXPECT_EQ(brightness[static_cast<size_t>(frame)], level) << "frame " << frame;
    }
}

TEST_F(BootTest, ASkipShortensOnlyTheLogoItIsMadeIn) {
    struct Case {
        int logo;
        int frame;  // the logo frame shown when decide is pressed
        std::vector<int> lengths;
    };
    const Case cases[] = {
        {-1, -1, {90, 90, 90}},
        // Within the first 15 frames it waits for frame 15, then jumps to the fade-out.
        {0, 0, {30, 90, 90}},
        {0, 10, {30, 90, 90}},
        {1, 40, {90, 56, 90}},
        // At 74 the next frame is 75 anyway; from 75 on nothing changes, and nothing carries
        // over to the next logo.
        {2, 74, {90, 90, 90}},
        {0, 80, {90, 90, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("logo " + std::to_string(c.logo) + " frame " + std::to_string(c.frame));
        EXPECT_EQ(LogoLengths(c.logo, c.frame), c.lengths);
        system_.CloseAllScreens();
        Frame();
    }
}

TEST_F(BootTest, OnlyTheConfiguredDecideCancelAndFirstFourActionInputsSkip) {
    // A remapped decide key: the configuration, not the default, counts.
    constexpr uint8_t kKeyX = 45;
    struct Case {
        const char* name;
        void (*press)();
        bool skips;
    };
    const Case cases[] = {
        {"remapped decide key", [] { MenuInput::PressKey(kKeyX); }, true},
        {"default decide key, remapped away", [] { MenuInput::PressKey(kKeyEnter); }, false},
        {"cancel key", [] { MenuInput::PressKey(kKeyEscape); }, true},
        {"first action key", [] { MenuInput::PressKey(kKeyZ); }, true},
        {"fifth action key", [] { MenuInput::PressKey(kKeySpace); }, false},
        {"other key", [] { MenuInput::PressKey(kKeyQ); }, false},
        {"pad button 0", [] { MenuInput::PressPad(0x1); }, true},
        {"pad button 3", [] { MenuInput::PressPad(0x8); }, true},
        {"pad button 4", [] { MenuInput::PressPad(0x10); }, false},
        {"a held key", [] { MenuInput::HoldKey(kKeyEscape); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitializeScreen* boot = Start();
        Data().inputConfig.entries[InputConfig::kKeyDecide] = kKeyX;
        Frame();
        Frame();
        c.press();
        Frame();
        EXPECT_EQ(boot->SkipRequested(), c.skips);
        system_.CloseAllScreens();
        Frame();
        Data().SetDefaultKeys();
    }
}

TEST_F(BootTest, AFirstRunMakesTheFolderAndWritesTheDefaultFilesByteForByte) {
    Start();
    const std::vector<int32_t> states = RunToTitle();
    using S = InitializeScreen;
    EXPECT_EQ(states, (std::vector<int32_t>{S::kCheckFolder, S::kDeleteSaves, S::kFreshStart,
                                            S::kCheckFolder, S::kWriteDefaults, S::kIdle,
                                            S::kLastIdle, S::kToTitle}));
    ASSERT_NE(Find<TitleScreen>(), nullptr);
    EXPECT_EQ(Find<InitializeScreen>(), nullptr);
    EXPECT_EQ(boxesSeen_, 1);
    EXPECT_EQ(CountBoxes(), 0);
    EXPECT_EQ(GetSaveFileSystem().GetFolderState(), 1);
    EXPECT_EQ(system_.GetRenderContext()->twoScreen, 1);

    // Written from the default record: version 1, the volumes 1.0 and the default keys;
    // every other byte 0.
    Bytes slotList(2048, 0);
    savetest::PutU32(&slotList, 0, 1);
    EXPECT_EQ(savetest::ReadFile(Folder() / "savelist"), slotList);
    Bytes system(1024, 0);
    savetest::PutU32(&system, 0, 1);
    savetest::PutU32(&system, 20, savetest::F32Bits(1.0f));
    savetest::PutU32(&system, 24, savetest::F32Bits(1.0f));
    for (size_t i = 0; i < InputConfig::kDefaults.size(); ++i) {
        savetest::PutU32(&system, 32 + 4 * i, static_cast<uint32_t>(InputConfig::kDefaults[i]));
    }
    EXPECT_EQ(savetest::ReadFile(Folder() / "system"), system);
    // Two writes, each with its pause, which the fixture counts instead of sleeping.
    EXPECT_EQ(pauses_, 2 * 300);
    EXPECT_FLOAT_EQ(GetSharedState().sound.bgm_volume, 1.0f);
}

TEST_F(BootTest, ALaterRunLoadsBothFilesAndAppliesTheVolumes) {
    CommonData saved = savetest::ExampleRecord();
    ASSERT_TRUE(std::filesystem::create_directory(Folder()));
    saved.SetFolder(SaveFolder(Folder().u16string(), nullptr, [](uint32_t) {}));
    ASSERT_EQ(saved.SaveSystemData(), 0);
    ASSERT_EQ(saved.SaveSlotList(), 0);
    const Bytes systemBefore = savetest::ReadFile(Folder() / "system");

    Start();
    using S = InitializeScreen;
    EXPECT_EQ(RunToTitle(), (std::vector<int32_t>{S::kCheckFolder, S::kLoadSystem, S::kLoadSlotList,
                                                  S::kIdle, S::kLastIdle, S::kToTitle}));
    EXPECT_EQ(boxesSeen_, 1);
    EXPECT_EQ(CountBoxes(), 0);
    EXPECT_EQ(Data().summaries, saved.summaries);
    EXPECT_EQ(Data().bestTimes, saved.bestTimes);
    EXPECT_FLOAT_EQ(GetSharedState().sound.bgm_volume, 0.25f);
    EXPECT_FLOAT_EQ(GetSharedState().sound.se_volume, 0.75f);
    EXPECT_EQ(GetSaveFileSystem().GetFolderState(), 0);
    // Nothing was written.
    EXPECT_EQ(savetest::ReadFile(Folder() / "system"), systemBefore);
    // The title sees the loaded record: the continue save and three cleared endings.
    EXPECT_EQ(Find<TitleScreen>()->Menu().Count(), 5);
}

TEST_F(BootTest, AFolderWithoutSettingsKeepsTheDefaultVolumes) {
    ASSERT_TRUE(std::filesystem::create_directory(Folder()));
    GetSharedState().sound.bgm_volume = 0.5f;
    Start();
    RunToTitle();
    ASSERT_NE(Find<TitleScreen>(), nullptr);
    // The settings file was missing: the volumes were not applied at all.
    EXPECT_FLOAT_EQ(GetSharedState().sound.bgm_volume, 0.5f);
    EXPECT_FLOAT_EQ(Data().bgmVolume, 1.0f);
    EXPECT_FALSE(std::filesystem::exists(Folder() / "system"));
}

TEST_F(BootTest, AFolderThatCannotBeMadeGoesOnWithoutSavingAndSaysSoOnce) {
    struct Case {
        const char* name;
        bool fileInTheWay;
        int error;
    };
    const Case cases[] = {
        {"a file named like the folder", true, 0},
        {"a read-only working folder", false, EROFS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.fileInTheWay) {
            savetest::WriteFile(Folder(), Bytes{'x'});
        }
        RefusingFolders refusing(c.error);
        Start(c.fileInTheWay ? nullptr : &refusing);
        ::testing::internal::CaptureStderr();
        using S = InitializeScreen;
        const std::vector<int32_t> states = RunToTitle();
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(states, (std::vector<int32_t>{S::kCheckFolder, S::kFolderRefused, S::kIdle,
                                                S::kLastIdle, S::kToTitle}));
        ASSERT_NE(Find<TitleScreen>(), nullptr);
        EXPECT_FALSE(Data().GetFolder().IsSavingEnabled());
        EXPECT_EQ(boxesSeen_, 1);
        EXPECT_EQ(CountBoxes(), 0);
        EXPECT_EQ(said.find("could not be made"), said.rfind("could not be made")) << said;
        EXPECT_NE(said.find("saves nothing"), std::string::npos) << said;
        if (!c.fileInTheWay) {
            EXPECT_EQ(refusing.attempts, 1);
        }
        // The defaults stay, and nothing reaches the disk.
        EXPECT_FLOAT_EQ(Data().bgmVolume, 1.0f);
        EXPECT_EQ(Data().SaveSlotList(), 7);
        EXPECT_EQ(c.fileInTheWay, std::filesystem::is_regular_file(Folder()));
        system_.CloseAllScreens();
        Frame();
        boxesSeen_ = 0;
        std::filesystem::remove_all(Folder());
    }
}

TEST_F(BootTest, TheAreaMapsAreQueuedWithTheKitOnce) {
    system_.SetAreaMap(std::make_unique<AreaMap>());
    AreaMap& maps = *system_.GetAreaMap();
    ASSERT_TRUE(maps.SetRoomFlag(3, true));
    InitializeScreen* boot = Start();
    Frame();
    Frame();
    // Queued with the kit's batch: the flags of an earlier session are gone.
    EXPECT_FALSE(maps.IsRoomFlagged(3));
    ASSERT_TRUE(maps.SetRoomFlag(3, true));
    EXPECT_EQ(boot->GetState(), InitializeScreen::kLogos);
    RunToTitle();
    ASSERT_NE(Find<TitleScreen>(), nullptr);
    EXPECT_TRUE(maps.IsRoomFlagged(3));
    maps.Release();
}

TEST_F(BootTest, TheKitPlaneIsSetWhenTheKitBatchEndsBetweenItsChecksAndTheUpdate) {
    InitializeScreen* boot = Start();
    Frame();
    system_.Update();
    ASSERT_EQ(boot->GetState(), InitializeScreen::kLogos);
    // The worker is slow: the kit batch is still queued when the last logo ends.
    for (int frame = 0; frame < 3 * InitializeScreen::kLogoFrames; ++frame) {
        system_.Update();
    }
    ASSERT_EQ(boot->LogoIndex(), InitializeScreen::kLogoCount);
    EXPECT_EQ(boot->GetState(), InitializeScreen::kLogos);
    // It finishes after the walk looked at the loaded flag and before the update: the update
    // finds the queue empty while OnLoaded has not run yet.
    GetLoaderQueue().Pump();
    boot->Update();
    EXPECT_EQ(boot->GetState(), InitializeScreen::kCheckFolder);
    EXPECT_TRUE(boot->KitPlaneSet());
    EXPECT_FALSE(system_.GetCommonUi().Plane().IsEmpty());
}

TEST_F(BootTest, TheKitPlaneIsSetByTheBatchsOnLoadedWhenTheWorkerKeepsUp) {
    InitializeScreen* boot = Start();
    Frame();
    Frame();
    EXPECT_FALSE(boot->KitPlaneSet());
    Frame();  // OnLoaded of the kit batch, still in the logos
    EXPECT_EQ(boot->GetState(), InitializeScreen::kLogos);
    EXPECT_TRUE(boot->KitPlaneSet());
    EXPECT_FALSE(system_.GetCommonUi().Plane().IsEmpty());
}

}  // namespace
