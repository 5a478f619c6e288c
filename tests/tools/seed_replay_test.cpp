// Replays one input timeline through morvessa-headless on the packed demo data: runs with the
// same seed give the same trace and the same random-driven state, a different seed changes
// that state, and the date option is what the game's clock shows.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path HeadlessTool() {
    return fs::path(MORVESSA_TEST_BINARY_DIR) / "tools/headless/morvessa-headless";
}

fs::path DemoResources() {
    return fs::path(MORVESSA_TEST_BINARY_DIR) / "demo/resource";
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What one run left behind.
struct Replay {
    int status = -1;
    std::string trace;   // the input trace, frame by frame
    std::string state;   // the "state" lines, in order
    std::string output;  // everything the tool printed, for failure messages
};

std::string StateValue(const Replay& replay, const std::string& name) {
    std::istringstream lines(replay.state);
    std::string line;
    const std::string prefix = "state " + name + "=";
    while (std::getline(lines, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return line.substr(prefix.size());
        }
    }
    return "<missing>";
}

class SeedReplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(HeadlessTool()))
            << HeadlessTool() << " is not built (build the morvessa-headless target)";
        ASSERT_TRUE(fs::exists(DemoResources()))
            << DemoResources() << " is not packed (build the demo_data target)";
        std::ofstream timeline(dir_ / "timeline.txt");
        timeline << "1 key Z down\n4 key Z up\n6 pad a down\n9 mouse 100 80\n10 pad a up\n";
    }

    // Each run in a fresh working folder with a copy of the data, so no run sees what
    // another wrote.
    Replay Run(const std::string& clock_options) {
        const fs::path work = dir_ / ("run" + std::to_string(runs_++));
        fs::create_directories(work / "game");
        fs::copy(DemoResources(), work / "game/resource", fs::copy_options::recursive);
        const std::string command = "'" + HeadlessTool().string() + "' --frames 20 --workdir '" +
                                    (work / "game").string() + "' --input-timeline '" +
                                    (dir_ / "timeline.txt").string() + "' --input-trace '" +
                                    (work / "trace.txt").string() + "' --print-state " +
                                    clock_options + " > '" + (work / "out.txt").string() + "' 2>&1";
        Replay replay;
        const int status = std::system(command.c_str());
        replay.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        replay.trace = ReadText(work / "trace.txt");
        replay.output = ReadText(work / "out.txt");
        std::istringstream lines(replay.output);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("state ", 0) == 0) {
                replay.state += line + "\n";
            }
        }
        return replay;
    }

    testsupport::TempDir dir_;
    int runs_ = 0;
};

TEST_F(SeedReplay, TheSameSeedReplaysTheSameStateAndAnotherSeedChangesIt) {
    const Replay first = Run("--seed 7 --date 2031-02-03T04:05");
    const Replay second = Run("--seed 7 --date 2031-02-03T04:05");
    const Replay other = Run("--seed 8 --date 2031-02-03T04:05");
    for (const Replay* replay : {&first, &second, &other}) {
        ASSERT_EQ(replay->status, 0) << replay->output;
        ASSERT_EQ(StateValue(*replay, "graphic.ready"), "1") << replay->output;
        ASSERT_NE(StateValue(*replay, "random.next"), "<missing>") << replay->output;
    }
    EXPECT_FALSE(first.trace.empty());
    EXPECT_EQ(first.trace, second.trace);
    EXPECT_EQ(first.state, second.state);
    // The input does not depend on the seed; the generator does.
    EXPECT_EQ(first.trace, other.trace);
    EXPECT_NE(StateValue(first, "random.next"), StateValue(other, "random.next"));
    EXPECT_EQ(StateValue(first, "clock.local_time"), "2031-02-03T04:05:00");
}

}  // namespace
