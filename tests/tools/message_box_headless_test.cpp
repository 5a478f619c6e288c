// Shows a yes/no message box over a text through morvessa-headless on the packed demo data
// (font, message text, UI kit), answers it with the keys of an input timeline, and reads
// back the captured picture and the answer.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace headlessrun;

class MessageBoxRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(HeadlessTool())) << "build the morvessa-headless target";
        ASSERT_TRUE(fs::exists(DemoResources() / "004")) << "build the demo_data target";
        fs::create_directories(dir_.path() / "game");
        fs::copy(DemoResources(), dir_.path() / "game/resource", fs::copy_options::recursive);
    }

    int Run(const std::string& timeline, const std::string& options) {
        {
            std::ofstream out(dir_.path() / "timeline.txt");
            out << timeline;
        }
        const std::string command = "'" + HeadlessTool().string() + "' --workdir '" +
                                    (dir_.path() / "game").string() + "' --capture-dir '" +
                                    dir_.path().string() + "' --input-timeline '" +
                                    (dir_.path() / "timeline.txt").string() + "' " + options +
                                    " > '" + (dir_.path() / "out.txt").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() {
        std::ifstream in(dir_.path() / "out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Pixels of the rows [y0, y1) brighter than the background.
    static int LitPixels(const Picture& p, int x0, int y0, int x1, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const uint8_t* c = p.At(x, y);
                lit += c[0] + c[1] + c[2] > 120 ? 1 : 0;
            }
        }
        return lit;
    }

    testsupport::TempDir dir_;
};

TEST_F(MessageBoxRun, TheBoxShowsItsTextAndAnswersYes) {
    // The box opens with frame 5's update and is fully faded in by frame 12; LEFT moves to
    // Yes, RETURN decides it, and ten frames of the button plus the fade-out later it has
    // answered.
    const std::string timeline =
        "20 key LEFT down\n21 key LEFT up\n25 key RETURN down\n26 key RETURN up\n";
    ASSERT_EQ(Run(timeline, "--frames 60 --message-box 1:1225@5 --capture 18,59 --print-state"), 0)
        << Output();
    EXPECT_NE(Output().find("state ui.message_box_answer=1\n"), std::string::npos) << Output();

    Picture open;
    ASSERT_TRUE(ReadPng(dir_.path() / "frame_000018.png", open));
    ASSERT_GT(open.width, 0);
    const int w = open.width, h = open.height;
    // The stacked 400 x 480 picture fills the window's height; the lower screen is the
    // bottom half, its 320 units over the middle 80 % of the picture's width.
    const double unit = double(h) / 480.0;
    const double left = (w - 400.0 * unit) / 2.0 + 40.0 * unit;
    const auto lowerX = [&](double u) { return int(left + u * unit); };
    const auto lowerY = [&](double v) { return int(h / 2.0 + v * unit); };
    // The text on the upper screen around (200, 120) and in the box around (160, 104).
    const int upperText =
        LitPixels(open, int((w - 400.0 * unit) / 2.0 + 120 * unit), int(112 * unit),
                  int((w - 400.0 * unit) / 2.0 + 280 * unit), int(128 * unit));
    EXPECT_GT(upperText, 50);
    EXPECT_GT(LitPixels(open, lowerX(80), lowerY(96), lowerX(240), lowerY(112)), 50);
    // The dialog frame's rim at its top edge, y 60 of the lower screen.
    EXPECT_GT(LitPixels(open, lowerX(100), lowerY(59), lowerX(220), lowerY(62)), 100);
    // The focused No button's highlight around (196, 144) is brighter than the empty Yes.
    const uint8_t* no = open.At(lowerX(180), lowerY(152));
    const uint8_t* yes = open.At(lowerX(108), lowerY(152));
    EXPECT_GT(no[0] + no[1] + no[2], yes[0] + yes[1] + yes[2] + 60);

    Picture closed;
    ASSERT_TRUE(ReadPng(dir_.path() / "frame_000059.png", closed));
    EXPECT_EQ(LitPixels(closed, lowerX(100), lowerY(59), lowerX(220), lowerY(62)), 0);
}

TEST_F(MessageBoxRun, EscapeAnswersNo) {
    ASSERT_EQ(Run("20 key ESCAPE down\n21 key ESCAPE up\n",
                  "--frames 40 --message-box 1:1215@3 --print-state"),
              0)
        << Output();
    EXPECT_NE(Output().find("state ui.message_box_answer=2\n"), std::string::npos) << Output();
}

TEST_F(MessageBoxRun, BadOptionsStopTheRun) {
    for (const char* option : {"--message-box 3:1@5", "--message-box 1:1@0", "--message-box x"}) {
        EXPECT_NE(Run("", std::string("--frames 5 ") + option), 0) << option;
    }
}

}  // namespace
