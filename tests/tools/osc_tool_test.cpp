/*
 * Runs the script builder as a separate process on small sources and checks its exit status, its
 * error text and the container it writes. The fixture's Run quotes the arguments, starts the tool
 * and keeps what it wrote to standard error, which the tests then compare or print on a failure.
 * Sources and results live in the fixture's temporary folder. The expected containers are spelled
 * out in full, so a change in how the tool joins or spaces tokens shows up here.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadFile;
using testsupport::ShellQuote;
using testsupport::WriteFile;

namespace fs = std::filesystem;

// morvessa-osc as the demo-data build runs it.
class OscToolTest : public ::testing::Test {
protected:
    // Returns the exit status, or -1 when the tool did not end by itself, for instance through a
    // signal. Standard output is thrown away; error_ is replaced on each call, so read it before
    // running again.
    int Run(const std::vector<std::string>& args) {
        std::string command = ShellQuote(MORVESSA_OSC_TOOL);
        for (const std::string& arg : args) {
            command += " " + ShellQuote(arg);
        }
        const fs::path err = dir_ / "stderr";
        command += " >/dev/null 2>" + ShellQuote(err.string());
        const int status = std::system(command.c_str());
        error_ = ReadFile(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    testsupport::TempDir dir_;
    std::string error_;
};

TEST_F(OscToolTest, BuildsTheContainerFromReadableSource) {
    const fs::path in = dir_ / "field.txt";
    const fs::path out = dir_ / "field.osc";
    WriteFile(in, "function Init(event, second) {\n  #0 = event\n}\n");
    ASSERT_EQ(Run({in.string(), out.string()}), 0) << error_;
    // Init starts at offset 0 of the joined source and takes 2 parameters, which become leading
    // var declarations. The source length of 50 runs up to the space after the closing brace and
    // leaves out the final newline.
    EXPECT_EQ(ReadFile(out),
              "functions 1\nInit 0 2\nsource 50\n"
              "function Init { var event var second #0 = event } \n");
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
}

// A script the language cannot hold is refused with its file and line, and the target is left
// as it was.
TEST_F(OscToolTest, RefusesBadParameterListsNamingTheLine) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"function Init { }\n\nfunction F(a b) { }\n",
         ": line 3: missing comma between parameters 'a' and 'b'\n"},
        {"function F(first,\n  PlaySound) { }\n",
         ": line 2: parameter 'PlaySound' is the name of a command\n"},
        {"function F(Init) { }\nfunction Init { }\n",
         ": line 1: parameter 'Init' is the name of a function of this script\n"},
    };
    for (const auto& c : cases) {
        const fs::path in = dir_ / "bad.txt";
        const fs::path out = dir_ / "bad.osc";
        WriteFile(in, c.source);
        // Written anew in each round, so the later comparison shows that this very run left the
        // target alone.
        WriteFile(out, "previous build");
        EXPECT_EQ(Run({in.string(), out.string()}), 1) << c.source;
        // Compares all of standard error, so one fault must give exactly one message.
        EXPECT_EQ(error_, in.string() + c.message) << c.source;
        EXPECT_EQ(ReadFile(out), "previous build") << c.source;
        EXPECT_FALSE(fs::exists(out.string() + ".tmp")) << c.source;
    }
}

// Several inputs make one script: a shared file's functions join each field's own, and a
// fault is named in the input and at the line where it stands.
TEST_F(OscToolTest, JoinsSeveralInputsAndNamesTheFileOfAFault) {
    const fs::path shared = dir_ / "shared.txt";
    const fs::path room = dir_ / "room.txt";
    const fs::path out = dir_ / "room.osc";
    WriteFile(shared, "function Say(text) {\n  SetText text 0\n}");  // no final newline
    WriteFile(room, "function Init(event) {\n  Say 12\n}\n");
    ASSERT_EQ(Run({shared.string(), room.string(), out.string()}), 0) << error_;
    // Say takes 41 characters with its trailing space, so Init is listed at offset 41; its own 35
    // bring the source to 76.
    EXPECT_EQ(ReadFile(out),
              "functions 2\nSay 0 1\nInit 41 1\nsource 76\n"
              "function Say { var text SetText text 0 } "
              "function Init { var event Say 12 } \n");

    WriteFile(room, "function Init(event) {\n}\n\nstray\n");
    EXPECT_EQ(Run({shared.string(), room.string(), out.string()}), 1);
    EXPECT_EQ(error_, room.string() + ": line 4: expected 'function', found 'stray'\n");
    WriteFile(room, "function Say(text) {\n}\n");
    EXPECT_EQ(Run({shared.string(), room.string(), out.string()}), 1);
    // The fault is laid to the second definition, in the later input, not to the first one in the
    // shared file.
    EXPECT_EQ(error_, room.string() + ": line 1: function 'Say' defined twice\n");
}

TEST_F(OscToolTest, UsageAndUnreadableInput) {
    // Status 2 stands for a wrong command line, while 1 is for a well-formed request that failed.
    EXPECT_EQ(Run({}), 2);
    EXPECT_NE(error_.find("usage: morvessa-osc"), std::string::npos) << error_;
    EXPECT_EQ(Run({(dir_ / "missing.txt").string(), (dir_ / "out.osc").string()}), 1);
    EXPECT_NE(error_.find("cannot read"), std::string::npos) << error_;
    EXPECT_FALSE(fs::exists(dir_ / "out.osc"));
}

}  // namespace
