// The short soak: morvessa-headless plays the packed demo episode for 10 000 frames of seeded
// random input. The run must end cleanly (in the sanitizer build: with no report and no
// leak), get into the game and report every pool within its size. Registered by hand (see
// CMakeLists.txt): the run takes longer than a discovered test may.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "tests/support/headless_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using headlessrun::DemoResources;
using headlessrun::HeadlessTool;

// The software renderer makes a drawn frame of a room cost a hundred times an undrawn one, so
// the soak draws every 500th frame (and the two before it) and plays the rest undrawn: the
// drawing paths still run all through the run, and the run fits in the suite.
std::string DrawnFrames() {
    std::string frames;
    for (int frame = 499; frame < 10000; frame += 500) {
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    }
    return frames;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Soak, TenThousandFramesOfRandomInput) {
    ASSERT_TRUE(fs::exists(HeadlessTool())) << "build the morvessa-headless target";
    ASSERT_TRUE(fs::exists(DemoResources())) << "build the demo_data target";
    testsupport::TempDir dir;
    const fs::path game = dir.path() / "game";
    fs::create_directories(game);
    fs::copy(DemoResources(), game / "resource", fs::copy_options::recursive);
    fs::create_directories(dir.path() / "frames");
    const fs::path out = dir.path() / "out.txt";
    const fs::path err = dir.path() / "err.txt";
    const fs::path trace = dir.path() / "trace.txt";
    const std::string command =
        "'" + HeadlessTool().string() +
        "' --frames 10000 --random-input 1 --pool-report 5000,10000 --desktop 640x480" +
        " --draw-captures-only --capture " + DrawnFrames() + " --capture-dir '" +
        (dir.path() / "frames").string() + "' --workdir '" + game.string() + "' --state-trace '" +
        trace.string() + "' > '" + out.string() + "' 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    const std::string output = ReadText(out);
    const std::string errors = ReadText(err);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output << errors;
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
        EXPECT_EQ(errors.find(report), std::string::npos) << errors;
    }
    std::cout << output;

    // Every pool in both reports, within its size.
    const std::regex poolLine(R"(pool (\w+) in_use=(\d+) peak=(\d+) size=(\d+))");
    std::map<std::string, int> reports;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), poolLine);
         it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        ++reports[m[1]];
        EXPECT_LE(std::stoull(m[2]), std::stoull(m[3])) << m[0];
        EXPECT_LE(std::stoull(m[3]), std::stoull(m[4])) << m[0];
    }
    EXPECT_EQ(reports.size(), 10u) << output;
    for (const auto& [pool, count] : reports) {
        EXPECT_EQ(count, 2) << pool;
    }
    EXPECT_NE(output.find("pool-report frames=10000\n"), std::string::npos) << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(live sprite_projects=\d+ gl_textures=\d+ )"
                                                     R"(sound_resources=\d+)")))
        << output;
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(frame_ms count=9999 p50=)"))) << output;

    // The random player got past the title into a room.
    const std::string states = ReadText(trace);
    EXPECT_NE(states.find("game.field=field"), std::string::npos) << "never in a room";
}

}  // namespace
