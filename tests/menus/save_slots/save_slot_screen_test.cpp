/*
 * Drives the save slot screen one frame at a time over a stub title, with a fake game, a settable
 * clock and real files in a test folder. Open brings the screen to the point where it takes input,
 * Decide picks a slot, and Answer or Confirm work the message box that follows. The tests then
 * compare three things that a save has to keep in step: the slot's summary in the shared record,
 * the game file and the slot list. State changes in the update that hears the key, while the box
 * or screen it leads to is on top one frame later, hence the single extra frames between checks.
 */
#include "menus/save_slots/save_slot_screen.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "game/save/game_save_image.h"
#include "menus/options/menu_support.h"
#include "menus/save_data/save_files.h"
#include "menus/save_slots/save_slot_game.h"
#include "menus/save_slots/select_list_save_slot.h"
#include "platform/headless/headless_clock.h"
#include "tests/menus/menu_screen_fixture.h"
#include "tests/menus/save_data/save_data_fixture.h"

namespace {

using menustest::Id;
using menustest::StubScreen;
using menutest::MenuInput;

constexpr uint8_t kEnter = 0x1C, kEscape = 0x01, kKeyLeft = 0xCB;
// Slot numbers serve as tags for the stubs that stand for a started game, so the title's tag is
// kept well away from them.
constexpr int32_t kTitleTag = 77;

// The running game's kept save: every byte of the image is `fill`.
class FakeGame : public SaveSlotGame {
public:
    // The span borrows from `image`, so the vector must not be resized or destroyed while a span
    // taken from it is in use.
    std::span<const uint8_t> KeptSaveImage() const override { return image; }
    SaveSlotSummary KeptSaveSummary() const override { return summary; }

    // The fill differs from the 0x33 and 0x44 of the old files in the disk fault test, so a file
    // that was kept and one that was rewritten can't be confused.
    std::vector<uint8_t> image = std::vector<uint8_t>(kGameImageBytes, 0x5A);
    // The stamp is 0, so a stamp found in the record after a save must have come from the clock.
    // 700 is the word after the stamp, which the saving test reads back from the list file.
    SaveSlotSummary summary{0, 700, 15000, 4, 0b1011, {}};
};

// A stamp is a decimal number of two digits each for year, month, day, hour and minute: 2612170905
// splits into 26 12 17 09 05. Month and day are shown without padding, hour and minute with it.
TEST(SaveSlotRow, DateAndTimeOfAStamp) {
    struct Case {
        uint32_t stamp;
        const char16_t* date;
        const char16_t* time;
    };
    // 4212312359 is the last minute that fits, since the next year's first stamp, 4301010000,
    // exceeds 32 bits. The stamp 1 shows that a zero month and day are printed as they are, not
    // rejected.
    const Case cases[] = {
        {2612170905u, u"2026/12/17", u"09:05"},
        {101010101u, u"2001/1/1", u"01:01"},
        {4212312359u, u"2042/12/31", u"23:59"},
        {1u, u"2000/0/0", u"00:01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SlotDateText(c.stamp), c.date) << c.stamp;
        EXPECT_EQ(SlotTimeText(c.stamp), c.time) << c.stamp;
    }
}

// The row index counts from 0 and the number shown from 1, returned as ones digit, then tens:
// index 9 is number 10, so the pair is (0, 1).
TEST(SaveSlotRow, NumbersAndWhatCountsAsASave) {
    EXPECT_EQ(SelectListSaveSlot::NumberDigits(0), std::make_pair(1, 0));
    EXPECT_EQ(SelectListSaveSlot::NumberDigits(8), std::make_pair(9, 0));
    EXPECT_EQ(SelectListSaveSlot::NumberDigits(9), std::make_pair(0, 1));
    struct Case {
        uint32_t stamp;
        int32_t area;
        bool filled;
    };
    // A slot counts as a save when its stamp is not 0 and its area lies in 0 to 5. The stamp need
    // not be a sensible date: 1 will do.
    for (const Case c :
         {Case{0, 2, false}, Case{2612170905u, 0, true}, Case{2612170905u, 5, true},
          Case{2612170905u, 6, false}, Case{2612170905u, -1, false}, Case{1, 3, true}}) {
        SaveSlotSummary summary;
        summary.stamp = c.stamp;
        summary.area = c.area;
        SelectListSaveSlot row(nullptr, nullptr, 0, &summary);
        EXPECT_EQ(row.IsFilled(), c.filled) << c.stamp << " " << c.area;
    }
}

// The stub title stays beneath the screen under test, so closing back to it can be told apart from
// closing every screen.
class SaveSlotScreenTest : public menustest::MenuScreenTest {
protected:
    SaveSlotScreenTest() {
        // This time packs into the stamp 2612170905 that the tests expect; the seconds have no
        // place in it.
        clock.SetLocalTime({2026, 12, 17, 9, 5, 0});
        title = new StubScreen(&system, kTitleTag);
        system.PushScreen(title);
        // A pushed screen is pending until the next update, so this frame puts the title in place
        // before a test pushes its own screen.
        Frame();
    }

    SaveSlotScreen* Open(int32_t mode) {
        // The screen is handed to the system and no test deletes it, so the returned pointer is
        // good while the screen stays open and must not be used after it closes.
        auto* screen = new SaveSlotScreen(
            &system, mode, &game, [this](int32_t slot) { return new StubScreen(&system, slot); },
            &music, &clock);
        system.PushScreen(screen);
        Frame();
        // With the frame before it this makes ten, the exact length of the fade-in, after which
        // the list takes input.
        Frames(9);
        EXPECT_EQ(screen->State(), SaveSlotScreen::kChoose);
        Sounds().clear();
        return screen;
    }
    // Needs the screen in kChoose. The focus is set directly rather than by arrow keys, so the
    // result doesn't depend on where the list stood before.
    void Decide(SaveSlotScreen* screen, int32_t slot) {
        screen->List().SetFocus(slot);
        MenuInput::PressKey(kEnter);
        Frame();
    }
    // Answers the box on top: yes (left, then decide) or no (decide on the default).
    void Answer(bool yes) {
        Frames(5);
        // No is the default, so yes takes a step to the left in a frame of its own before the
        // decide key.
        if (yes) {
            MenuInput::HoldKey(kKeyLeft);
            Frame();
        }
        MenuInput::PressKey(kEnter);
        Frame();
        EXPECT_GT(FramesUntil([&] { return Top<MessageBoxScreen>() == nullptr; }), 0);
        // The screen beneath finds itself on top again in the next update.
        Frame();
    }
    // Confirms the notice box on top.
    void Confirm() {
        // A notice has nothing to choose between, so the decide key alone closes it.
        Frames(5);
        MenuInput::PressKey(kEnter);
        Frame();
        EXPECT_GT(FramesUntil([&] { return Top<MessageBoxScreen>() == nullptr; }), 0);
        // The screen beneath finds itself on top again in the next update.
        Frame();
    }
    // A game save as the game writes it, cut to `size` bytes, with its version word.
    void WriteGameFile(int32_t slot, size_t size, uint32_t version = kGameSaveVersion) {
        // The version word is the first four bytes and is set before the cut, so a file of 100
        // bytes still carries it and is refused for its length alone.
        GameSaveImage image{};
        BuildGameSaveImage(GameSaveData(), &image);
        savetest::Bytes bytes(image.begin(), image.end());
        savetest::PutU32(&bytes, 0, version);
        bytes.resize(size);
        savetest::WriteFile(File("game" + std::to_string(slot)), bytes);
    }
    StubScreen* TopStub() const { return Top<StubScreen>(); }

    platform::headless::HeadlessClock clock;
    FakeGame game;
    StubScreen* title = nullptr;
};

TEST_F(SaveSlotScreenTest, TheListFadesInOverTenFrames) {
    // Nothing is decided in this test, so the screen gets by without a game to save and with an
    // empty function for starting one.
    auto* screen =
        new SaveSlotScreen(&system, SaveSlotScreen::kLoadMode, nullptr, {}, &music, &clock);
    system.PushScreen(screen);
    int frames = 0;
    // The limit of 20 ends the loop if the fade gets stuck; the count then differs from 10 and the
    // test fails instead of hanging.
    while (screen->State() == SaveSlotScreen::kFadeIn && frames < 20) {
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 10);
    // Compared exactly, as the fade has to end on 1.0f and not merely near it.
    EXPECT_EQ(screen->Fade(), 1.0f);
}

TEST_F(SaveSlotScreenTest, CancellingFadesOutAndClosesInEitherMode) {
    // Both passes share one system and one title, so the second also shows that the first closed
    // its screen completely.
    for (const int32_t mode : {SaveSlotScreen::kLoadMode, SaveSlotScreen::kSaveMode}) {
        SaveSlotScreen* screen = Open(mode);
        MenuInput::PressKey(kEscape);
        Frame();
        EXPECT_TRUE(screen->IsLeaving());
        EXPECT_EQ(FramesUntil([&] { return system.GetTop() == title; }), 10);
        EXPECT_EQ(system.GetLastResult(), 0);
        // Cancelling leaves the title's music running and writes no slot list, even in save mode.
        EXPECT_TRUE(music.calls.empty());
        EXPECT_FALSE(std::filesystem::exists(File("savelist")));
    }
}

TEST_F(SaveSlotScreenTest, SavingIntoAnEmptySlotWritesTheImageAndStampsTheSlot) {
    SaveSlotScreen* screen = Open(SaveSlotScreen::kSaveMode);
    Decide(screen, 3);
    EXPECT_EQ(screen->State(), SaveSlotScreen::kSaving);
    Frame();
    EXPECT_EQ(TopMessage(), Id(1213));
    EXPECT_GT(FramesUntil([&] { return screen->State() == SaveSlotScreen::kSaved; }), 0);
    Frame();
    EXPECT_EQ(TopMessage(), Id(1214));

    // The file must hold the game's image byte for byte; the stamp goes into the summary and the
    // list, not into the image.
    EXPECT_EQ(savetest::ReadFile(File("game3")), game.image);
    const SaveSlotSummary& slot = Record().summaries[3];
    EXPECT_EQ(slot.stamp, 2612170905u);
    EXPECT_EQ(slot.area, 4);
    EXPECT_EQ(slot.marks, 0b1011u);
    const savetest::Bytes list = savetest::ReadFile(File("savelist"));
    ASSERT_EQ(list.size(), kSlotListBytes);
    // Entries start at byte 8 and take 128 bytes each, so slot 3 begins at 8 + 384 = 392 with its
    // stamp, and the next word is at 396.
    EXPECT_EQ(savetest::GetU32(list, 8 + 128 * 3), 2612170905u);
    EXPECT_EQ(savetest::GetU32(list, 8 + 128 * 3 + 4), 700u);

    Confirm();
    EXPECT_EQ(screen->State(), SaveSlotScreen::kChoose);
}

TEST_F(SaveSlotScreenTest, AFilledSlotIsOverwrittenOnlyAfterYes) {
    // A nonzero stamp and an area within 0 to 5 make the slot filled, which is what brings up the
    // question before saving.
    Record().summaries[5].stamp = 2501010000u;
    Record().summaries[5].area = 1;
    SaveSlotScreen* screen = Open(SaveSlotScreen::kSaveMode);
    Decide(screen, 5);
    EXPECT_EQ(screen->State(), SaveSlotScreen::kConfirm);
    Frame();
    EXPECT_EQ(TopMessage(), Id(1215));
    Answer(false);
    EXPECT_EQ(screen->State(), SaveSlotScreen::kChoose);
    // Refusing leads back to the same row, with no file written and the old stamp in place.
    EXPECT_EQ(screen->List().Focus(), 5);
    EXPECT_FALSE(std::filesystem::exists(File("game5")));
    EXPECT_EQ(Record().summaries[5].stamp, 2501010000u);

    // The second try on the same screen shows that a refusal leaves the list able to take a
    // decision again.
    Decide(screen, 5);
    Frame();
    Answer(true);
    EXPECT_GT(FramesUntil([&] { return screen->State() == SaveSlotScreen::kSaved; }), 0);
    EXPECT_EQ(savetest::ReadFile(File("game5")), game.image);
    EXPECT_EQ(Record().summaries[5].stamp, 2612170905u);
}

TEST_F(SaveSlotScreenTest, AFailedSaveShowsAFailureBoxAndKeepsTheOldSlot) {
    menustest::FailingWrites full("game2");
    UseFileSystem(&full);
    SaveSlotScreen* screen = Open(SaveSlotScreen::kSaveMode);
    Decide(screen, 2);
    EXPECT_GT(FramesUntil([&] { return screen->State() == SaveSlotScreen::kSaved; }), 0);
    Frame();
    EXPECT_EQ(TopMessage(), Id(1212));
    EXPECT_EQ(Record().summaries[2].stamp, 0u);
    // The list is not written once the game file has failed, so it can't name a save that doesn't
    // exist.
    EXPECT_FALSE(std::filesystem::exists(File("savelist")));
    Confirm();
    EXPECT_EQ(screen->State(), SaveSlotScreen::kChoose);
}

TEST_F(SaveSlotScreenTest, LoadingAFilledSlotStartsTheGameOnIt) {
    Record().summaries[3].stamp = 2612170905u;
    WriteGameFile(3, kGameImageBytes);
    SaveSlotScreen* screen = Open(SaveSlotScreen::kLoadMode);
    // An empty slot is ignored.
    Decide(screen, 1);
    EXPECT_EQ(screen->State(), SaveSlotScreen::kChoose);
    // The ignored decision has to be taken back, or the list would not answer the one on slot 3
    // below.
    EXPECT_FALSE(screen->List().IsDecided());

    Decide(screen, 3);
    EXPECT_EQ(screen->State(), SaveSlotScreen::kChecking);
    EXPECT_GT(FramesUntil([&] { return screen->State() == SaveSlotScreen::kFadeOut; }), 0);
    EXPECT_EQ(music.calls, std::vector<std::string>{"stop 25"});
    // The title is a stub too, so the new stub is recognised by not being the title.
    EXPECT_GT(FramesUntil([&] { return TopStub() != nullptr && TopStub() != title; }), 0);
    // The tag is the slot number the screen passed to the function that starts the game.
    EXPECT_EQ(TopStub()->tag, 3);
    // Every screen before it was closed.
    EXPECT_EQ(system.GetActiveHead(), system.GetTop());
}

TEST_F(SaveSlotScreenTest, ASlotWhoseFileCannotBeRestoredGoesBackToTheTitleWithAMessage) {
    struct Case {
        size_t size;
        uint32_t version;
    };
    // Missing, cut short, of a newer version.
    for (const Case c :
         {Case{0, 1}, Case{100, 1}, Case{kGameImageBytes - 1, 1}, Case{kGameImageBytes, 2}}) {
        SCOPED_TRACE(c.size);
        Record().summaries[6].stamp = 2612170905u;
        // Removes what the previous case wrote, so that the missing-file case would hold in any
        // order.
        std::filesystem::remove(File("game6"));
        if (c.size > 0) {
            WriteGameFile(6, c.size, c.version);
        }
        music.calls.clear();
        SaveSlotScreen* screen = Open(SaveSlotScreen::kLoadMode);
        Decide(screen, 6);
        EXPECT_GT(FramesUntil([&] { return !TopMessage().empty(); }), 0);
        EXPECT_EQ(TopMessage(), Id(1218));
        Confirm();
        EXPECT_EQ(system.GetTop(), title);
        // Music stops when a load succeeds, so after a failed one the title must still have it.
        EXPECT_TRUE(music.calls.empty());
    }
}

TEST_F(SaveSlotScreenTest, ScrollMarksFollowTheFirstVisibleRow) {
    SaveSlotScreen* screen = Open(SaveSlotScreen::kLoadMode);
    struct Case {
        int32_t focus;
        int32_t first;
        bool up;
        bool down;
    };
    // Four of the ten rows are visible and the window moves just far enough to show the focus: 7
    // gives first row 7 - 3 = 4, and going up from first row 6 to focus 5 gives 5. The cases
    // therefore depend on their order.
    for (const Case c : {Case{0, 0, false, true}, Case{7, 4, true, true}, Case{9, 6, true, false},
                         Case{5, 5, true, true}, Case{0, 0, false, true}}) {
        screen->List().SetFocus(c.focus);
        EXPECT_EQ(screen->List().firstRow, c.first) << c.focus;
        EXPECT_EQ(screen->ShowsUpMark(), c.up) << c.focus;
        EXPECT_EQ(screen->ShowsDownMark(), c.down) << c.focus;
    }
}

// The disk as a save sees it when it goes bad: a full disk fails the writes, a read-only
// folder refuses to make the new version; none while `failing` is false.
class BadDisk : public DurableFileSystem {
public:
    explicit BadDisk(int error) : error_(error) {}
    int Open(const char* path, int flags, mode_t mode) override {
        // Opens without O_CREAT pass through, so files already on the disk can still be read while
        // new ones are refused.
        if (failing && error_ == EROFS && (flags & O_CREAT) != 0) {
            errno = EROFS;
            return -1;
        }
        return DurableFileSystem::Open(path, flags, mode);
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        // The open has succeeded by now, so a full disk leaves a started file behind for the save
        // to clear away.
        if (failing && error_ == ENOSPC) {
            errno = ENOSPC;
            return -1;
        }
        return DurableFileSystem::Write(fd, data, size);
    }
    // The test turns this off midway, so the same screen and folder go from a bad disk to a good
    // one.
    bool failing = true;

private:
    int error_;
};

struct DiskFault {
    const char* name;
    int error;          // injected into the file service; 0: none
    bool folderIsFile;  // the save folder's name is taken by a file
};

class SaveSlotDiskFault : public SaveSlotScreenTest,
                          public ::testing::WithParamInterface<DiskFault> {};

// Every save attempt on the bad disk tells the player, the files already there stay whole,
// and the screen takes the next attempt; once the disk is good again that attempt is saved.
TEST_P(SaveSlotDiskFault, TellsThePlayerKeepsTheOldFilesAndPlayGoesOn) {
    const DiskFault fault = GetParam();
    const std::filesystem::path folder = dir.path() / "data";
    // Old game, old list and new image each have their own fill byte, so a mixed or swapped file
    // shows up in the comparison.
    const savetest::Bytes oldGame(kGameImageBytes, 0x33);
    const savetest::Bytes oldList(kSlotListBytes, 0x44);
    if (fault.folderIsFile) {
        savetest::WriteFile(folder, oldList);
    } else {
        std::filesystem::create_directories(folder);
        savetest::WriteFile(folder / "game2", oldGame);
        savetest::WriteFile(folder / "savelist", oldList);
    }
    BadDisk disk(fault.error);
    // The fault without an error code uses the ordinary file service, as the file in the folder's
    // place is enough to make the save fail. The pause callback only counts, so no real time is
    // spent waiting.
    Record().SetFolder(SaveFolder(
        folder.u16string(), fault.error != 0 ? static_cast<DurableFileSystem*>(&disk) : &files,
        [this](uint32_t) { ++pauseSteps; }));
    Record().summaries[2].stamp = 2501010000u;
    Record().summaries[2].area = 1;

    SaveSlotScreen* screen = Open(SaveSlotScreen::kSaveMode);
    // The second round shows that the first failure left the screen, the list and the files fit
    // for another attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Decide(screen, 2);
        Frame();
        Answer(true);
        ASSERT_GT(FramesUntil([&] { return screen->State() == SaveSlotScreen::kSaved; }), 0);
        Frame();
        EXPECT_EQ(TopMessage(), Id(kTextGameSaveFailed)) << attempt;
        EXPECT_EQ(Record().summaries[2].stamp, 2501010000u);
        if (fault.folderIsFile) {
            EXPECT_EQ(savetest::ReadFile(folder), oldList);
        } else {
            EXPECT_EQ(savetest::ReadFile(folder / "game2"), oldGame);
            EXPECT_EQ(savetest::ReadFile(folder / "savelist"), oldList);
            // The new version is written beside the old one under this name; a failed save must
            // not leave it there.
            EXPECT_FALSE(std::filesystem::exists(folder / "game2.tmp"));
        }
        Confirm();
        ASSERT_EQ(screen->State(), SaveSlotScreen::kChoose);
    }
    // Nothing in this test puts a folder where the file lies, so there is no recovery to check for
    // that fault.
    if (fault.error == 0) {
        return;
    }
    disk.failing = false;
    Decide(screen, 2);
    Frame();
    Answer(true);
    ASSERT_GT(FramesUntil([&] { return screen->State() == SaveSlotScreen::kSaved; }), 0);
    Frame();
    EXPECT_EQ(TopMessage(), Id(SaveSlotScreen::kSavedText));
    EXPECT_EQ(savetest::ReadFile(folder / "game2"), game.image);
    EXPECT_EQ(Record().summaries[2].stamp, 2612170905u);
}

INSTANTIATE_TEST_SUITE_P(Faults, SaveSlotDiskFault,
                         ::testing::Values(DiskFault{"FullDisk", ENOSPC, false},
                                           DiskFault{"ReadOnlyFolder", EROFS, false},
                                           DiskFault{"FolderIsAFile", 0, true}),
                         [](const ::testing::TestParamInfo<DiskFault>& info) {
                             // The name becomes part of the test's name, where gtest accepts
                             // letters, digits and underscores and wants each one to be unique.
                             return std::string(info.param.name);
                         });

}  // namespace
