// Plays input timelines through morvessa-headless and checks the key, pad and touch state it
// traces frame by frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using Frame = std::map<std::string, std::string>;

std::filesystem::path HeadlessTool() {
    return std::filesystem::path(MORVESSA_TEST_BINARY_DIR) / "tools/headless/morvessa-headless";
}

std::filesystem::path DemoResources() {
    return std::filesystem::path(MORVESSA_TEST_BINARY_DIR) / "demo/resource";
}

// Runs the real tool as a child process in a temporary folder. Run writes the timeline and starts
// the tool; Trace and Output then read the files that run left behind, so they must come after it.
// A further Run in the same test replaces the timeline and the output.
class InputTimelineRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here also keeps the test body from running, so a missing tool is
        // reported as such and not as a failed run.
        ASSERT_TRUE(std::filesystem::exists(HeadlessTool()))
            << HeadlessTool() << " is not built (build the morvessa-headless target)";
        ASSERT_TRUE(std::filesystem::exists(DemoResources()))
            << DemoResources() << " is not packed (build the demo_data target)";
        // A copy: whatever the run writes into its working folder stays out of the build.
        std::filesystem::create_directories(dir_ / "game");
        std::filesystem::copy(DemoResources(), dir_ / "game/resource",
                              std::filesystem::copy_options::recursive);
    }

    // Runs `frames` frames with `timeline`; the exit status of the tool.
    int Run(const std::string& timeline, int frames) {
        {
            // The inner block closes the stream, so the timeline is completely written before the
            // tool opens it.
            std::ofstream out(dir_ / "timeline.txt");
            out << timeline;
        }
        // The error stream is redirected after the normal one, so both end up in out.txt, where
        // Output finds the tool's messages.
        const std::string command =
            HeadlessTool().string() + " --frames " + std::to_string(frames) + " --workdir " +
            (dir_ / "game").string() + " --input-timeline " + (dir_ / "timeline.txt").string() +
            " --input-trace " + (dir_ / "trace.txt").string() + " > " +
            (dir_ / "out.txt").string() + " 2>&1";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code itself. A run that did not exit
        // normally becomes -1, which matches neither the 0 nor the 1 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Gives one map per trace line, and the tests use the line's index as the frame number.
    std::vector<Frame> Trace() {
        std::vector<Frame> frames;
        std::ifstream in(dir_ / "trace.txt");
        std::string line;
        while (std::getline(in, line)) {
            Frame frame;
            std::istringstream words(line);
            std::string word;
            while (words >> word) {
                // Splits at the first '=': "lx=1.023" is stored as "1.023" under "lx". A word
                // without one is kept whole as a name with an empty value.
                const size_t eq = word.find('=');
                frame[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
            }
            frames.push_back(frame);
        }
        return frames;
    }

    std::string Output() {
        std::ifstream in(dir_ / "out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempDir dir_;
};

// touching, began, released, tap, double tap, long press of a pointer.
std::string Flags(const Frame& frame, const char* pointer) {
    const std::string& t = frame.at(pointer);
    // Six flags of one digit and five commas make 11 characters; the position behind them is cut
    // off, so "1,1,0,0,0,0,160.00,120.00" becomes "1,1,0,0,0,0".
    return t.substr(0, 11);
}

TEST_F(InputTimelineRun, KeysPadMouseAndFocusFrameByFrame) {
    const std::string timeline = R"(# a short session
1 key Z down
3 key Z up
4 pad a down
5 stick left 32767 -32768   # full right and down
6 pad a up
6 stick left 7849 0         # out of the controller's dead zone, inside the pad's
8 mouse 480 408             # the middle of the lower screen of a 960 x 544 client
9 button left down
10 mouse 470 400
11 button left up
12 button left down
13 button left up
15 key LEFT down
16 focus off
18 focus on
20 trigger left 31
21 trigger left 30
)";
    ASSERT_EQ(Run(timeline, 24), 0) << Output();
    const std::vector<Frame> f = Trace();
    // Frames count from 0 to 23. The size must be right before the rows below index into the
    // trace.
    ASSERT_EQ(f.size(), 24u);

    struct KeyRow {
        int frame;
        const char* held;
        const char* pressed;
        const char* released;
    };
    // Pressed and released show only in the frame of the change, while held lasts. Losing the
    // focus in frame 16 releases LEFT without a key up in the timeline, and getting it back in
    // frame 18 presses it again because it is still down.
    const KeyRow keys[] = {
        {0, "", "", ""},   {1, "2c", "2c", ""},  {2, "2c", "", ""},
        {3, "", "", "2c"}, {15, "cb", "cb", ""}, {16, "", "", "cb"},
        {17, "", "", ""},  {18, "cb", "cb", ""}, {19, "cb", "", ""},
    };
    for (const KeyRow& row : keys) {
        const Frame& frame = f[static_cast<size_t>(row.frame)];
        EXPECT_EQ(frame.at("keysHeld"), row.held) << "frame " << row.frame;
        EXPECT_EQ(frame.at("keysPressed"), row.pressed) << "frame " << row.frame;
        EXPECT_EQ(frame.at("keysReleased"), row.released) << "frame " << row.frame;
    }

    struct PadRow {
        int frame;
        const char* held;
        const char* pressed;
        const char* lx;
        const char* ly;
    };
    // In frame 5 the stick adds its two direction bits, 09000000, to the held 00000002, and only
    // the new bits count as pressed. A raw -32768 comes out as a positive ly. In frame 6 the small
    // deflection reads as zero, and a trigger counts as held at 31 but not at 30.
    const PadRow pads[] = {
        {4, "00000002", "00000002", "0.000", "0.000"},
        {5, "09000002", "09000000", "1.023", "1.024"},
        {6, "00000000", "00000000", "0.000", "0.000"},
        {20, "00000100", "00000100", "0.000", "0.000"},
        {21, "00000000", "00000000", "0.000", "0.000"},
    };
    for (const PadRow& row : pads) {
        const Frame& frame = f[static_cast<size_t>(row.frame)];
        EXPECT_EQ(frame.at("padHeld"), row.held) << "frame " << row.frame;
        EXPECT_EQ(frame.at("padPressed"), row.pressed) << "frame " << row.frame;
        EXPECT_EQ(frame.at("lx"), row.lx) << "frame " << row.frame;
        EXPECT_EQ(frame.at("ly"), row.ly) << "frame " << row.frame;
    }

    struct TouchRow {
        int frame;
        const char* flags;
    };
    // Moving the mouse in frame 8 touches nothing until the button goes down. The release in frame
    // 11 is a tap in spite of the small move before it, and the second one in frame 13 is both a
    // tap and a double tap. By frame 14 all flags are clear again.
    const TouchRow touches[] = {
        {8, "0,0,0,0,0,0"},  {9, "1,1,0,0,0,0"},  {10, "1,0,0,0,0,0"}, {11, "0,0,1,1,0,0"},
        {12, "1,1,0,0,0,0"}, {13, "0,0,1,1,1,0"}, {14, "0,0,0,0,0,0"},
    };
    for (const TouchRow& row : touches) {
        EXPECT_EQ(Flags(f[static_cast<size_t>(row.frame)], "t0"), row.flags)
            << "frame " << row.frame;
    }
    // The position is in touch coordinates, not client pixels. The lower screen starts at y = 272,
    // so 408 is 136 into its 272 rows, and the middle maps to 160, 120.
    EXPECT_EQ(f[9].at("t0"), "1,1,0,0,0,0,160.00,120.00");
    EXPECT_EQ(f[1].at("t1"), "0,0,0,0,0,0,0.00,0.00");
}

TEST_F(InputTimelineRun, BadTimelineNamesTheLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"1 key Z down\n0 key Z up\n", "line 2: frames go back"},
        {"1 key NOPE down\n", "line 1: unknown key"},
        {"1 key 0x100 down\n", "line 1: unknown key"},
        {"# fine\n\n2 stick left 40000 0\n", "line 3: stick value outside"},
        {"1 trigger left 256\n", "line 1: trigger value outside 0..255"},
        {"1 stick left --5 0\n", "line 1: stick value outside"},
        {"1 stick left 0x-10 0\n", "line 1: stick value outside"},
        {"-1 focus on\n", "line 1: bad frame number"},
        {"1 jump\n", "line 1: unknown change \"jump\""},
        {"1 button left\n", "line 1: button needs"},
        {"99999999999999999999 key Z down\n", "line 1: bad frame number"},
    };
    for (const Case& c : cases) {
        // A refused timeline ends the tool with status 1, and the message is looked up in the
        // output of this same run.
        EXPECT_EQ(Run(c.text, 2), 1) << c.text;
        EXPECT_NE(Output().find(c.message), std::string::npos) << c.text << " -> " << Output();
    }
}

}  // namespace
