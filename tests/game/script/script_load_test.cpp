/*
 * Tests Interpreter::Load against a real archive on disk. Each case writes "resource/003" into a
 * temporary working folder, has the directory manager read it, then loads scripts by name and runs
 * them or checks that a failed load left nothing behind. The memory pools are shared by the whole
 * suite, while folder and archive are made anew for each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/script/interpreter.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/memory.h"
#include "tests/support/temp_dir.h"
#include "tools/osc/osc_builder.h"
#include "tools/pack/archive_writer.h"

namespace {

// A working folder whose "resource/003" holds the given entries.
class ScriptArchiveTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(InitializeMemoryPools(kDefaultMemoryPoolSizes)); }
    static void TearDownTestSuite() {
        // The manager is released while the pools still exist; finalizing them comes last.
        CArchiveDirectionManager::GetInstance().Release();
        FinalizeMemoryPools();
    }

    // The old working folder is saved before the constructor body changes it. The change is needed
    // because the archive is looked up relative to the current folder.
    ScriptArchiveTest() : previous_(std::filesystem::current_path()) {
        std::filesystem::create_directories(dir_.path() / "resource");
        std::filesystem::current_path(dir_.path());
    }
    // Runs before dir_ is destroyed, so the process has left the temporary folder by then.
    ~ScriptArchiveTest() override { std::filesystem::current_path(previous_); }

    void WriteArchive(const std::vector<std::pair<std::u16string, std::string>>& entries) {
        ArchiveWriter writer;
        for (const auto& [name, text] : entries) {
            ASSERT_TRUE(writer.Add(name, std::vector<uint8_t>(text.begin(), text.end())));
        }
        std::vector<uint8_t> image;
        writer.Build(&image);
        std::ofstream out(dir_.path() / "resource" / "003", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        // The file must be closed before Initialize, or the manager could find an archive whose
        // last bytes are still buffered.
        out.close();
        CArchiveDirectionManager::GetInstance().Initialize();
    }

    static std::string Build(const std::string& readable) {
        std::string image;
        std::string error;
        // EXPECT, because the ASSERT macros return without a value and do not compile in a
        // function that returns a string.
        EXPECT_TRUE(osc::BuildOsc(readable, &image, &error)) << error;
        return image;
    }

    testsupport::TempDir dir_;
    std::filesystem::path previous_;
};

TEST_F(ScriptArchiveTest, LoadsTheNamedScriptFromTheScriptArchive) {
    // "\x83\x65\x83\x58\x83\x67" is a three-letter katakana name in code page 932.
    WriteArchive({{u"field1.osc", Build("function Init(event) { #0 = event + \"!\" }")},
                  {u"\u30C6\u30B9\u30C8.osc", Build("function Init { #1 = \"wide\" }")}});
    Interpreter interpreter;
    // The name is given without ".osc", which Load adds to find the entry.
    ASSERT_TRUE(interpreter.Load("field1"));
    const char* args[] = {"opening"};
    interpreter.Start("Init", args);
    interpreter.Update();
    EXPECT_EQ(interpreter.Global(0).View(), "opening!");

    // The byte name has to be converted from code page 932 to match the UTF-16 entry name. The
    // same interpreter is reused, so this script replaces field1.
    ASSERT_TRUE(interpreter.Load("\x83\x65\x83\x58\x83\x67"));
    interpreter.Call("Init");
    EXPECT_EQ(interpreter.Global(1).View(), "wide");
}

// Messages about a script name its file, readable whatever code page the name came in.
TEST_F(ScriptArchiveTest, ALimitReachedInALoadedScriptNamesItsFile) {
    WriteArchive({{u"\u30C6\u30B9\u30C8.osc", Build("function Init { while { #1 ++ } }")}});
    Interpreter interpreter;
    ASSERT_TRUE(interpreter.Load("\x83\x65\x83\x58\x83\x67"));
    EXPECT_EQ(interpreter.ScriptName(), "\u30C6\u30B9\u30C8.osc");
    // The script loops forever, so without a limit Update would not return. After 100 tokens it
    // stops and reports.
    interpreter.SetStepLimit(100);
    interpreter.Start("Init");
    ::testing::internal::CaptureStderr();
    interpreter.Update();
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("Script \u30C6\u30B9\u30C8.osc, function Init: read 100 tokens"),
              std::string::npos)
        << report;
}

TEST_F(ScriptArchiveTest, AMissingOrBadEntryLeavesNoFunction) {
    // Entry 99 lies far outside the 3-byte source, so the archive entry is found but its content
    // is refused.
    WriteArchive({{u"bad.osc", "functions 1\nInit 99 0\nsource 3\nabc"},
                  {u"good.osc", Build("function Init { }")}});
    Interpreter interpreter;
    ASSERT_TRUE(interpreter.Load("good"));
    EXPECT_FALSE(interpreter.Load("missing"));
    EXPECT_EQ(interpreter.FunctionCount(), 0);
    // Loads the good script again so that the bad one also meets a filled interpreter; otherwise
    // the missing Init would prove nothing.
    ASSERT_TRUE(interpreter.Load("good"));
    EXPECT_FALSE(interpreter.Load("bad"));
    EXPECT_EQ(interpreter.FindFunction("Init"), nullptr);
    EXPECT_FALSE(interpreter.Load(nullptr));
}

}  // namespace
