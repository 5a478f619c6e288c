// The game from its first frame through morvessa-headless on a copy of the packed demo data:
// the logos, the save-data check and the title, read back from the per-frame state trace,
// captured pictures and the files the first run leaves in the save folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace headlessrun;
using Bytes = std::vector<uint8_t>;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Pixels of the rectangle brighter than `level` (sum of the channels).
int LitPixels(const Picture& p, int x0, int y0, int x1, int y1, int level = 240) {
    int lit = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            lit += Brightness(p.At(x, y)) > level ? 1 : 0;
        }
    }
    return lit;
}

// The files a first run writes: the default record, version 1.
Bytes DefaultSlotList() {
    Bytes b(2048, 0);
    PutU32(b, 0, 1);
    return b;
}
Bytes DefaultSystem() {
    Bytes b(1024, 0);
    PutU32(b, 0, 1);
    PutU32(b, 20, 0x3F800000);  // music volume 1.0
    PutU32(b, 24, 0x3F800000);  // sound-effect volume 1.0
    const uint32_t keys[17] = {2, 4, 1, 8, 32, 0, 0, 0, 128, 28, 1, 44, 45, 46, 30, 57, 1};
    for (size_t i = 0; i < 17; ++i) {
        PutU32(b, 32 + 4 * i, keys[i]);
    }
    return b;
}

class BootTitleRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(HeadlessTool())) << "build the morvessa-headless target";
        ASSERT_TRUE(fs::exists(DemoResources() / "002")) << "build the demo_data target";
    }

    // A working folder with a copy of the demo data.
    fs::path Game(const std::string& name) {
        const fs::path game = dir_.path() / name;
        fs::create_directories(game);
        fs::copy(DemoResources(), game / "resource", fs::copy_options::recursive);
        return game;
    }

    struct Run {
        int status = -1;
        std::string output;
        std::vector<StateRows> trace;
        std::string traceText;
    };
    Run Play(const fs::path& game, int frames, const std::string& extra = "",
             const std::string& timeline = "") {
        static int runs = 0;
        const std::string tag = std::to_string(++runs);
        const fs::path trace = dir_.path() / ("trace" + tag + ".txt");
        const fs::path out = dir_.path() / ("out" + tag + ".txt");
        std::string command = "'" + HeadlessTool().string() + "' --workdir '" + game.string() +
                              "' --frames " + std::to_string(frames) + " --state-trace '" +
                              trace.string() + "' --capture-dir '" + dir_.path().string() + "' " +
                              extra;
        if (!timeline.empty()) {
            const fs::path file = dir_.path() / ("timeline" + tag + ".txt");
            std::ofstream(file) << timeline;
            command += " --input-timeline '" + file.string() + "'";
        }
        command += " > '" + out.string() + "' 2>&1";
        Run run;
        const int status = std::system(command.c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = ReadText(out);
        run.traceText = ReadText(trace);
        run.trace = ParseTrace(run.traceText);
        return run;
    }
    Picture Capture(int frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", frame);
        Picture picture;
        EXPECT_TRUE(ReadPng(dir_.path() / name, picture)) << name;
        return picture;
    }

    testsupport::TempDir dir_;
};

TEST_F(BootTitleRun, AFirstRunShowsTheLogosWritesTheDefaultFilesAndReachesTheTitle) {
    const fs::path game = Game("first");
    const Run run = Play(game, 420, "--capture 3,46,419");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.trace.size(), 420u);

    // Frame 0 loads the logos, frame 1 starts them; three logos of 90 frames each follow, then
    // the folder is made, the files written and the title pushed.
    EXPECT_EQ(run.trace[0].at("screen.top"), "InitializeScreen");
    EXPECT_EQ(run.trace[0].at("screen.layout"), "one");
    EXPECT_EQ(FirstFrame(run.trace, "boot.state", "1"), 1);
    EXPECT_EQ(FirstFrame(run.trace, "boot.logo", "1:0"), 91);
    EXPECT_EQ(FirstFrame(run.trace, "boot.logo", "2:0"), 181);
    EXPECT_EQ(FirstFrame(run.trace, "boot.state", "2"), 271);
    EXPECT_EQ(FirstFrame(run.trace, "boot.state", "10"), 275);
    EXPECT_EQ(FirstFrame(run.trace, "screen.top", "TitleScreen"), 280);
    // Every frame ends with the worker's loads done.
    for (const StateRows& line : run.trace) {
        ASSERT_EQ(line.at("loader.queue"), "empty") << line.at("frame");
    }
    const StateRows& last = run.trace.back();
    EXPECT_EQ(last.at("screen.stack"), "TitleScreen");
    EXPECT_EQ(last.at("screen.layout"), "two");
    EXPECT_EQ(last.at("title.rows"), "0,2,3");
    EXPECT_EQ(last.at("title.selection"), "0");
    EXPECT_EQ(last.at("title.fade"), "0.0000");
    EXPECT_EQ(last.at("save.folder"), "enabled");
    // The boot screen loaded the six area maps with the UI kit.
    EXPECT_EQ(last.at("areamap.loaded"), "6");
    EXPECT_EQ(FirstFrame(run.trace, "areamap.loaded", "6"), 1);

    EXPECT_EQ(ReadBytes(game / "data/savelist"), DefaultSlotList());
    EXPECT_EQ(ReadBytes(game / "data/system"), DefaultSystem());
    EXPECT_FALSE(fs::exists(game / "data/savelist.tmp"));
    EXPECT_FALSE(fs::exists(game / "data/system.tmp"));

    // The first logo, black as it starts and bright once faded in, the upper screen alone.
    const Picture dark = Capture(3);
    EXPECT_EQ(LitPixels(dark, 0, 0, dark.width, dark.height, 120), 0);
    const Picture logo = Capture(46);
    const uint8_t* emblem = logo.At(Layout::OneX(200), Layout::OneY(76));
    EXPECT_GT(emblem[0], 180);
    EXPECT_GT(emblem[1], 140);
    EXPECT_LT(emblem[2], 130);
    EXPECT_GT(
        LitPixels(logo, Layout::OneX(120), Layout::OneY(150), Layout::OneX(280), Layout::OneY(180)),
        400);                                   // the name
    EXPECT_EQ(Brightness(logo.At(5, 272)), 0);  // the bar beside the 400 x 240 picture

    // The title: moon and night sky above, the menu and its description below.
    const Picture title = Capture(419);
    const uint8_t* moon = title.At(Layout::UpperX(92), Layout::UpperY(52));
    EXPECT_GT(Brightness(moon), 600);
    const uint8_t* sky = title.At(Layout::UpperX(200), Layout::UpperY(8));
    EXPECT_LT(Brightness(sky), 90);
    EXPECT_GT(sky[2], sky[0] + 10);
    EXPECT_GT(LitPixels(title, Layout::UpperX(120), Layout::UpperY(126), Layout::UpperX(280),
                        Layout::UpperY(156), 450),
              300);  // the logo's name
    const uint8_t* lower = title.At(Layout::LowerX(20), Layout::LowerY(20));
    EXPECT_LT(Brightness(lower), 90);
    EXPECT_GT(LitPixels(title, Layout::LowerX(160), Layout::LowerY(54), Layout::LowerX(280),
                        Layout::LowerY(66), 300),
              30);  // "Start a new game."
    // The focused new-game row stands out from the rows under it.
    EXPECT_GT(Brightness(title.At(Layout::LowerX(160), Layout::LowerY(96))),
              Brightness(title.At(Layout::LowerX(160), Layout::LowerY(144))) + 60);
}

TEST_F(BootTitleRun, TwoRunsGiveTheSameStateEveryFrameAndALaterRunReadsTheFiles) {
    const Run first = Play(Game("a"), 320);
    const Run second = Play(Game("b"), 320);
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    ASSERT_EQ(first.trace.size(), 320u);
    EXPECT_EQ(first.traceText, second.traceText);

    // The same folder again: the files are read, not written.
    const fs::path game = dir_.path() / "a";
    const auto written = fs::last_write_time(game / "data/system");
    const Run later = Play(game, 320);
    ASSERT_EQ(later.status, 0) << later.output;
    EXPECT_EQ(FirstFrame(later.trace, "boot.state", "6"), 272);
    EXPECT_EQ(FirstFrame(later.trace, "boot.state", "10"), -1);
    EXPECT_EQ(FirstFrame(later.trace, "screen.top", "TitleScreen"), 278);
    EXPECT_EQ(fs::last_write_time(game / "data/system"), written);
    EXPECT_EQ(ReadBytes(game / "data/system"), DefaultSystem());
}

TEST_F(BootTitleRun, ReturnOnTheTitleFadesOutAndStartsANewGame) {
    // The title is fully faded in by frame 300; RETURN decides new game.
    const fs::path game = Game("new");
    const Run run = Play(game, 400, "", "310 key RETURN down\n311 key RETURN up\n");
    ASSERT_EQ(run.status, 0) << run.output;
    // The new-game row flashes for 30 frames, the picture fades for 51, and the next frame
    // has the in-game screen with the opening of the entrance hall (tests/replays/ plays on).
    EXPECT_EQ(FirstFrame(run.trace, "title.chosen", "0"), 339);
    EXPECT_EQ(FirstFrame(run.trace, "screen.top", "GameScreen"), 339 + 52);
    EXPECT_EQ(run.trace.back().at("screen.stack"), "GameScreen");
    EXPECT_EQ(run.trace.back().at("game.script"), "field4b:opening");
}

TEST_F(BootTitleRun, AFileWhereTheSaveFolderShouldBeStillReachesTheTitle) {
    const fs::path game = Game("blocked");
    std::ofstream(game / "data") << "not a folder";
    const Run run = Play(game, 420, "--capture 300");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string said = "the folder \"data\" could not be made";
    ASSERT_NE(run.output.find(said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(said), run.output.rfind(said)) << "said more than once";
    EXPECT_EQ(FirstFrame(run.trace, "boot.state", "4"), 272);
    EXPECT_EQ(FirstFrame(run.trace, "screen.top", "TitleScreen"), 272 + 90 + 4);
    EXPECT_EQ(run.trace.back().at("save.folder"), "disabled");
    EXPECT_EQ(ReadText(game / "data"), "not a folder");
    // The notice is on the lower screen, in the message box's frame.
    const Picture notice = Capture(300);
    EXPECT_GT(LitPixels(notice, Layout::LowerX(60), Layout::LowerY(100), Layout::LowerX(260),
                        Layout::LowerY(124), 300),
              100);
}

}  // namespace
