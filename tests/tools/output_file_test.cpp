// The data builders' outputs: written whole through a temporary beside the target, never left
// cut short, and a failed write keeps what was there.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"
#include "tools/output_file/output_file.h"

namespace {

namespace fs = std::filesystem;
using tooloutput::WriteOutputFile;

std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST(OutputFile, WritesTheBytesIntoNewFoldersAndReplacesAnOlderFile) {
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "004" / "deep" / "room.fld";
    const std::vector<uint8_t> first = {1, 2, 3};
    ASSERT_TRUE(WriteOutputFile(path, first));
    EXPECT_EQ(testsupport::ReadFile(path), Text(first));
    const std::vector<uint8_t> second = {9, 8};
    ASSERT_TRUE(WriteOutputFile(path, second));
    EXPECT_EQ(testsupport::ReadFile(path), Text(second));
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

TEST(OutputFile, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    testsupport::TempDir dir;
    const fs::path path = dir.path() / "se.dat";
    const std::vector<uint8_t> old = {7, 7, 7};
    ASSERT_TRUE(WriteOutputFile(path, old));
    // A folder where the temporary would go: the write cannot start.
    fs::create_directories(path.string() + ".tmp");
    std::string error;
    EXPECT_FALSE(WriteOutputFile(path, std::vector<uint8_t>{1}, &error));
    EXPECT_NE(error.find("se.dat.tmp"), std::string::npos) << error;
    EXPECT_EQ(testsupport::ReadFile(path), Text(old));
    // The target itself a folder: the rename fails, the temporary is gone.
    const fs::path folder = dir.path() / "taken";
    fs::create_directories(folder / "inside");
    EXPECT_FALSE(WriteOutputFile(folder, std::vector<uint8_t>{1}, &error));
    EXPECT_NE(error.find("cannot replace"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder.string() + ".tmp"));
}

}  // namespace
