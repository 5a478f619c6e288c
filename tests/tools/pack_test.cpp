/*
 * Checks the archive packer from two sides: the command line tool run as a process, and the writer
 * functions called directly. The fixture builds a small source folder, remembers the bytes of its
 * files, and Run captures the tool's output and errors for comparison. What was packed is read
 * back both with the tool's own commands and with the engine's archive reader, so that writer and
 * reader are held to the same format. The remaining tests cover refused requests, names, ZIP
 * records and text conversion.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/archive.h"
#include "tests/support/file_io.h"
#include "tests/support/temp_dir.h"
#include "tools/pack/archive_writer.h"

namespace {

using testsupport::ReadFile;
using testsupport::ShellQuote;

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    testsupport::WriteFile(path, bytes);
}

// Repeats one phrase so that deflate has something to shorten, with a number taken from the
// current length to vary the lines: 0 at first, then 22 after the 22 bytes of the first line. The
// loop overshoots and resize cuts back to exactly n bytes.
std::string Compressible(size_t n) {
    std::string out;
    while (out.size() < n) {
        out += "the quick brown fox " + std::to_string(out.size() % 97) + "\n";
    }
    out.resize(n);
    return out;
}

class PackToolTest : public ::testing::Test {
protected:
    // Runs the tool; its standard output goes to `output`.
    int Run(const std::vector<std::string>& args, std::string* output = nullptr) {
        // The two output streams go to separate files, so the bytes that cat prints can be
        // compared without messages mixed in. A tool that did not exit normally is reported as -1.
        std::string command = ShellQuote(MORVESSA_PACK_TOOL);
        for (const std::string& arg : args) {
            command += " " + ShellQuote(arg);
        }
        const fs::path out = dir_ / "stdout";
        const fs::path err = dir_ / "stderr";
        command += " >" + ShellQuote(out.string()) + " 2>" + ShellQuote(err.string());
        const int status = std::system(command.c_str());
        if (output != nullptr) {
            *output = ReadFile(out);
        }
        lastError_ = ReadFile(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void MakeSource() {
        // The order matters: the round trip test takes the sound entry as files_[2]. That entry is
        // built with an explicit length because its first byte is zero, which would otherwise end
        // the string at once.
        files_ = {
            {"shader_vsh", "attribute vec4 position;\n"},
            {"field/field4b.fld", Compressible(40000)},
            {"sound/se.dat", std::string("\x00\x01\x02\xFF\x80", 5)},
            {"\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\x9E.txt", "nihongo"},  // 日本/語.txt
            {"text.csv", Compressible(3000)},
        };
        for (const auto& [name, bytes] : files_) {
            WriteFile(src_ / name, bytes);
        }
        // Mixes a CRLF line, an empty line and a plain LF line, so the list reader has to cope
        // with all three.
        WriteFile(dir_ / "zip.list",
                  "field/field4b.fld\r\n\r\n\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\x9E.txt\n");
    }

    testsupport::TempDir dir_;
    // Initialised from dir_, so it must stay declared after it: members are constructed in the
    // order of their declaration.
    fs::path src_ = dir_ / "src";
    std::vector<std::pair<std::string, std::string>> files_;
    std::string lastError_;
};

TEST_F(PackToolTest, RoundTripsPlainZipAndJapaneseEntries) {
    MakeSource();
    const std::string archive = (dir_ / "out" / "003").string();
    fs::create_directories(dir_ / "out");
    ASSERT_EQ(Run({"pack", src_.string(), archive, "--zip-list", (dir_ / "zip.list").string(),
                   "--zip", "text.csv"}),
              0)
        << lastError_;

    for (const auto& [name, bytes] : files_) {
        std::string out;
        EXPECT_EQ(Run({"cat", archive, name}, &out), 0) << name << ": " << lastError_;
        EXPECT_EQ(out, bytes) << name;
    }

    std::string listing;
    ASSERT_EQ(Run({"list", archive}, &listing), 0);
    EXPECT_NE(listing.find("5 entries"), std::string::npos) << listing;
    // Two names come from the list file and one from the --zip option, which makes the three
    // zipped rows expected below. Moving on by one after a hit keeps the search from finding the
    // same place again.
    size_t zipRows = 0;
    for (size_t at = 0; (at = listing.find("zip, ", at)) != std::string::npos; ++at) {
        ++zipRows;
    }
    EXPECT_EQ(zipRows, 3u) << listing;

    // The image is what the engine reads: entries found by the UTF-16 names of their paths.
    const std::string image = ReadFile(archive);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(FindPackageEntry(image.data(), image.size(), u"sound/se.dat", &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), files_[2].second);
    ASSERT_TRUE(
        FindPackageEntry(image.data(), image.size(), u"\u65E5\u672C/\u8A9E.txt", &data, &size));
    ZipLocalRecord record;
    ASSERT_TRUE(ReadZipLocalRecord(data, size, &record));
    // Method 8 is deflate in the ZIP format, and 7 is the length of "nihongo". The entry must
    // therefore have been zipped through its Japanese name in the list file.
    EXPECT_EQ(record.method, 8);
    EXPECT_EQ(record.uncompressedSize, 7u);
}

// The image may depend on the source files and options only; a time of packing written into a
// record, for example, could make the two differ.
TEST_F(PackToolTest, PackingTwiceGivesTheSameBytes) {
    MakeSource();
    const std::string a = (dir_ / "a").string();
    const std::string b = (dir_ / "b").string();
    ASSERT_EQ(Run({"pack", src_.string(), a, "--zip", "text.csv"}), 0);
    ASSERT_EQ(Run({"pack", src_.string(), b, "--zip", "text.csv"}), 0);
    EXPECT_EQ(ReadFile(a), ReadFile(b));
    EXPECT_FALSE(fs::exists(a + ".tmp"));
}

TEST_F(PackToolTest, BadRequestsFail) {
    MakeSource();
    const std::string archive = (dir_ / "arc").string();
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
    };
    // Four bytes that read as 0x7FFFFFFF in little-endian order, far more than a file of this size
    // could hold.
    WriteFile(dir_ / "garbage", "\xFF\xFF\xFF\x7F");
    // Status 2 marks a command line that makes no sense, 1 a proper request that could not be
    // carried out.
    const Case cases[] = {
        {"no command", {}, 2},
        {"unknown command", {"unpack", archive}, 2},
        {"missing arguments", {"pack", src_.string()}, 2},
        {"unknown option", {"pack", src_.string(), archive, "--fast"}, 2},
        {"not a folder", {"pack", (dir_ / "nothing").string(), archive}, 1},
        {"zip entry that is not there", {"pack", src_.string(), archive, "--zip", "nope.txt"}, 1},
        {"zip list that is not there", {"pack", src_.string(), archive, "--zip-list", "/none"}, 1},
        {"list of a broken archive", {"list", (dir_ / "garbage").string()}, 1},
        {"cat of a missing archive", {"cat", (dir_ / "none").string(), "a"}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.args), c.status) << c.what << ": " << lastError_;
    }
    // Several of the cases name this path as their target, so a refused pack must not leave an
    // archive behind.
    EXPECT_FALSE(fs::exists(archive));

    ASSERT_EQ(Run({"pack", src_.string(), archive}), 0);
    // Names are matched with their case: the entry is text.csv, so "Text.csv" is not found.
    EXPECT_EQ(Run({"cat", archive, "Text.csv"}), 1);
    EXPECT_NE(lastError_.find("no entry"), std::string::npos) << lastError_;
}

TEST(ArchiveWriterTest, RejectsNamesThatCouldNeverBeFound) {
    ArchiveWriter writer;
    EXPECT_TRUE(writer.Add(u"a.dat", Bytes{1, 2}));
    EXPECT_FALSE(writer.Add(u"a.dat", Bytes{3}));
    EXPECT_FALSE(writer.Add(u"", Bytes{3}));
    // Differs from the first name in case only, which makes it a separate entry and not a
    // duplicate.
    EXPECT_TRUE(writer.Add(u"A.dat", Bytes{4}, true));
    Bytes image;
    ASSERT_TRUE(writer.Build(&image));
    ArchiveDirectory directory;
    ASSERT_TRUE(ArchiveDirectory::Open(image.data(), image.size(), &directory));
    // Only the two accepted names are counted; the refused duplicate and the empty name leave no
    // trace in the image.
    EXPECT_EQ(directory.Count(), 2u);
    const ArchiveEntry first = directory.Entry(0);
    EXPECT_EQ(first.offset, 36u);
    EXPECT_EQ(first.size, 2u);
    EXPECT_EQ(directory.Find(u"A.dat"), 1);
}

TEST(ArchiveWriterTest, ZipRecordsInflateBack) {
    const std::string text = Compressible(10000);
    const Bytes data(text.begin(), text.end());
    // A stored name and an extra field stand between the record's fixed header and its data. With
    // "name.txt" and five extra bytes the data starts 13 bytes later, and the inflater must skip
    // both parts.
    for (const bool withExtra : {false, true}) {
        ZipRecordOptions options;
        options.storedName = withExtra ? "name.txt" : "";
        options.extra = withExtra ? Bytes(5, 9) : Bytes();
        const Bytes record = MakeZipLocalRecord(data, options);
        Bytes out(data.size());
        EXPECT_EQ(InflateZipEntry(out.data(), out.size(), record.data(), record.size()),
                  data.size());
        EXPECT_EQ(out, data);
    }
    ZipRecordOptions stored;
    // Method 0 means stored without compression. The inflater does not copy such a record but
    // returns 0, so callers have to handle plain entries themselves.
    stored.method = 0;
    const Bytes record = MakeZipLocalRecord(data, stored);
    Bytes out(data.size());
    EXPECT_EQ(InflateZipEntry(out.data(), out.size(), record.data(), record.size()), 0u);
}

TEST(ArchiveWriterTest, TextConversions) {
    std::u16string wide;
    // One, three and four byte sequences in a row. The last lies above U+FFFF and becomes a
    // surrogate pair, so the result has four UTF-16 units.
    ASSERT_TRUE(Utf8ToUtf16("a\xE6\x97\xA5\xF0\x9F\x98\x80", &wide));
    EXPECT_EQ(wide, u"a\u65E5\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(wide), "a\xE6\x97\xA5\xF0\x9F\x98\x80");
    // In order: an overlong form of "/", an encoded surrogate, a sequence cut short, a byte that
    // cannot occur in UTF-8, and a value just past U+10FFFF.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE6\x97", "\xFF", "\xF4\x90\x80\x80"}) {
        EXPECT_FALSE(Utf8ToUtf16(bad, &wide)) << bad;
    }
}

}  // namespace
