// The whole program, run headless on archives that morvessa-pack built from assets/, starts
// its graphics device with all twelve shader programs. A program that fails to compile or
// link writes its info log to stderr, so the run's error output is what is checked; a run
// whose shader archive holds no sources shows that such failures do reach it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/archive_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct HeadlessRun {
    int status = -1;
    std::string errors;
};

fs::path BinaryDir() {
    return fs::path(MORVESSA_TEST_BINARY_DIR);
}

fs::path HeadlessTool() {
    return BinaryDir() / "tools" / "headless" / "morvessa-headless";
}

HeadlessRun RunHeadless(const fs::path& workFolder, const fs::path& errorLog) {
    const std::string command = "'" + HeadlessTool().string() + "' --frames 10 --workdir '" +
                                workFolder.string() + "' >/dev/null 2>'" + errorLog.string() + "'";
    HeadlessRun run;
    run.status = std::system(command.c_str());
    std::ifstream in(errorLog);
    std::stringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class HeadlessStartup : public ::testing::Test {
protected:
    void SetUp() override {
        // Both come with the default build; a build of the test targets alone has neither.
        if (!fs::exists(HeadlessTool()) || !fs::exists(BinaryDir() / "demo/resource/001"))
            GTEST_SKIP() << "build morvessa-headless and demo_data first";
    }

    // A working folder with a copy of the demo data, so that nothing a run writes lands in
    // the build's demo folder.
    fs::path DemoCopy(const std::string& name) {
        const fs::path folder = scratch.path() / name;
        fs::create_directories(folder);
        fs::copy(BinaryDir() / "demo/resource", folder / "resource", fs::copy_options::recursive);
        return folder;
    }

    testsupport::TempDir scratch;
};

TEST_F(HeadlessStartup, DemoArchivesBuildEveryProgram) {
    const HeadlessRun run = RunHeadless(DemoCopy("demo"), scratch.path() / "demo.err");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Count(run.errors, "shader "), 0u) << run.errors;
}

TEST_F(HeadlessStartup, AShaderArchiveWithoutTheSourcesIsLoggedForEveryProgram) {
    // A well-formed archive, so the start-up goes on, with no shader source in it.
    const fs::path folder = DemoCopy("no-shaders");
    testsupport::WriteFile(folder / "resource/001",
                           testsupport::ArchiveImage({{u"unrelated.txt", {1, 2, 3}}}));
    const HeadlessRun run = RunHeadless(folder, scratch.path() / "no-shaders.err");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Count(run.errors, "shader link failed"), 12u) << run.errors;
}

}  // namespace
