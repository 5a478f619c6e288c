#pragma once

// Replays of the game on the packed demo data: each folder of tests/replays holds one
// scenario, played by morvessa-headless from its input timeline.
//
//   timeline.txt        the input, in the headless runner's timeline format
//   scenario.txt        "frames N" (how many frames the run lasts) and any number of
//                       "capture F" (frames whose picture is kept for the test to probe)
//   expected_state.txt  "row=value" lines: the state rows (--print-state) the run must end
//                       with; rows not listed are not compared
//   checkpoints.txt     (optional) "FRAME row=value" lines: traced rows on chosen frames
//
// A run works in a fresh folder with a copy of the demo data unless the test hands it the
// folder an earlier run left (a later run then reads the save files the earlier one wrote).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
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

namespace replay {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline fs::path ScenarioFolder(const std::string& name) {
    return fs::path(MORVESSA_TEST_SOURCE_DIR) / "tests/replays" / name;
}

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
inline void WriteBytes(const fs::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The lines of a text file without comments ("#" to the end) and blank lines.
inline std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(path));
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

struct Scenario {
    std::string name;
    int64_t frames = 0;
    std::vector<int64_t> captures;
    // The rows the run must end with, in file order.
    std::vector<std::pair<std::string, std::string>> expected;
    struct Checkpoint {
        int64_t frame = 0;
        std::string row;
        std::string value;
    };
    std::vector<Checkpoint> checkpoints;
};

inline Scenario LoadScenario(const std::string& name) {
    Scenario scenario;
    scenario.name = name;
    const fs::path folder = ScenarioFolder(name);
    for (const std::string& line : Lines(folder / "scenario.txt")) {
        std::istringstream words(line);
        std::string word;
        int64_t value = -1;
        words >> word >> value;
        if (word == "frames" && value > 0) {
            scenario.frames = value;
        } else if (word == "capture" && value >= 0) {
            scenario.captures.push_back(value);
        } else {
            ADD_FAILURE() << name << "/scenario.txt: cannot read \"" << line << "\"";
        }
    }
    for (const std::string& line : Lines(folder / "expected_state.txt")) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            ADD_FAILURE() << name << "/expected_state.txt: not \"row=value\": " << line;
            continue;
        }
        scenario.expected.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    if (fs::exists(folder / "checkpoints.txt")) {
        for (const std::string& line : Lines(folder / "checkpoints.txt")) {
            std::istringstream words(line);
            Scenario::Checkpoint checkpoint{-1, "", ""};
            std::string rowValue;
            words >> checkpoint.frame >> rowValue;
            const size_t eq = rowValue.find('=');
            if (checkpoint.frame < 0 || eq == std::string::npos) {
                ADD_FAILURE() << name << "/checkpoints.txt: not \"FRAME row=value\": " << line;
                continue;
            }
            checkpoint.row = rowValue.substr(0, eq);
            checkpoint.value = rowValue.substr(eq + 1);
            scenario.checkpoints.push_back(checkpoint);
        }
    }
    EXPECT_GT(scenario.frames, 0) << name << ": no frames";
    EXPECT_FALSE(scenario.expected.empty()) << name << ": no expected state";
    return scenario;
}

using headlessrun::Brightness;
using headlessrun::DemoResources;
using headlessrun::HeadlessTool;
using headlessrun::Layout;
using headlessrun::Picture;
using headlessrun::StateRows;

struct RunResult {
    int status = -1;
    std::string output;
    StateRows state;
    // Every frame's traced rows.
    std::vector<StateRows> trace;
};

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(HeadlessTool())) << "build the morvessa-headless target";
        ASSERT_TRUE(fs::exists(DemoResources() / "002")) << "build the demo_data target";
    }

    // A failed test keeps the pictures it probed, beside the test binary, to be looked at.
    void TearDown() override {
        if (!HasFailure() || probed_.empty()) {
            return;
        }
        const fs::path folder = fs::path(MORVESSA_TEST_BINARY_DIR) / "replay-failures";
        for (const fs::path& picture : probed_) {
            const fs::path kept = folder / picture.parent_path().filename() / picture.filename();
            std::error_code error;
            fs::create_directories(kept.parent_path(), error);
            fs::copy_file(picture, kept, fs::copy_options::overwrite_existing, error);
        }
        ADD_FAILURE() << "the probed pictures are kept in " << folder.string();
    }

    // A working folder with a copy of the demo data.
    fs::path Game(const std::string& name) {
        const fs::path game = dir_.path() / name;
        fs::create_directories(game);
        fs::copy(DemoResources(), game / "resource", fs::copy_options::recursive);
        return game;
    }

    // Plays the scenario in `game`; `extra` are further options of the run.
    RunResult Play(const Scenario& scenario, const fs::path& game, const std::string& extra = "") {
        const fs::path out = dir_.path() / (scenario.name + ".out.txt");
        const fs::path trace = dir_.path() / (scenario.name + ".trace.txt");
        std::string captures;
        for (const int64_t frame : scenario.captures) {
            captures += (captures.empty() ? "" : ",") + std::to_string(frame);
        }
        std::string command =
            "'" + HeadlessTool().string() + "' --workdir '" + game.string() + "' --frames " +
            std::to_string(scenario.frames) + " --input-timeline '" +
            (ScenarioFolder(scenario.name) / "timeline.txt").string() + "' --state-trace '" +
            trace.string() + "' --print-state --capture-dir '" + CaptureFolder(scenario).string() +
            "'";
        if (!captures.empty()) {
            fs::create_directories(CaptureFolder(scenario));
            command += " --capture " + captures;
        }
        command += " " + extra + " > '" + out.string() + "' 2>&1";
        RunResult run;
        const int status = std::system(command.c_str());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.output = ReadText(out);
        std::istringstream lines(run.output);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("state ", 0) == 0) {
                const size_t eq = line.find('=');
                run.state[line.substr(6, eq - 6)] = line.substr(eq + 1);
            }
        }
        run.trace = headlessrun::ParseTrace(ReadText(trace));
        return run;
    }

    // The run ended with every row its scenario expects; the differences read as a diff.
    static void ExpectEndState(const Scenario& scenario, const RunResult& run) {
        ASSERT_EQ(run.status, 0) << run.output;
        std::string differences;
        for (const auto& [row, value] : scenario.expected) {
            const auto it = run.state.find(row);
            const std::string got = it != run.state.end() ? it->second : "(no such row)";
            if (got != value) {
                differences += "-" + row + "=" + value + "\n+" + row + "=" + got + "\n";
            }
        }
        EXPECT_TRUE(differences.empty())
            << scenario.name << "/expected_state.txt differs from the run:\n"
            << differences;
    }

    // Every checkpoint of the scenario holds in the run's trace; the misses read as a diff.
    static void ExpectCheckpoints(const Scenario& scenario, const RunResult& run) {
        std::string differences;
        for (const Scenario::Checkpoint& checkpoint : scenario.checkpoints) {
            std::string got = "(past the trace)";
            if (checkpoint.frame < static_cast<int64_t>(run.trace.size())) {
                const StateRows& rows = run.trace[size_t(checkpoint.frame)];
                const auto it = rows.find(checkpoint.row);
                got = it != rows.end() ? it->second : "(no such row)";
            }
            if (got != checkpoint.value) {
                const std::string at =
                    std::to_string(checkpoint.frame) + " " + checkpoint.row + "=";
                differences += "-" + at + checkpoint.value + "\n+" + at + got + "\n";
            }
        }
        EXPECT_TRUE(differences.empty())
            << scenario.name << "/checkpoints.txt differs from the run:\n"
            << differences;
    }

    // The first frame from `from` on whose row `name` reads `value`; -1 when none does.
    static int FirstFrame(const RunResult& run, const std::string& name, const std::string& value,
                          int from = 0) {
        return headlessrun::FirstFrame(run.trace, name, value, from);
    }

    Picture Capture(const Scenario& scenario, int64_t frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(frame));
        Picture picture;
        EXPECT_TRUE(headlessrun::ReadPng(CaptureFolder(scenario) / name, picture)) << name;
        probed_.push_back(CaptureFolder(scenario) / name);
        return picture;
    }

    fs::path CaptureFolder(const Scenario& scenario) { return dir_.path() / scenario.name; }

    testsupport::TempDir dir_;
    std::vector<fs::path> probed_;
};

}  // namespace replay
