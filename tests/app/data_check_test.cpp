// The start-up check of the five archives: each one missing, damaged or unusable gives one
// line naming it and the folder; well-formed archives, however small, pass.
#include "app/data_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/archive_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

// Two entries, so that damage can land in the directory, between rows or in the data.
Bytes GoodArchive() {
    // A 4-byte count and two 16-byte rows make a directory of 36 bytes; the 11 bytes of the first
    // entry follow at offset 36 and the 6 of the second at 47, 53 bytes in all. The messages
    // expected in kDamage quote these numbers, so a change to the texts here changes them too.
    return testsupport::ArchiveImage({{u"first.txt", testsupport::BytesOf("first entry")},
                                      {u"second.txt", testsupport::BytesOf("second")}});
}

// Gives each test a folder of its own with every archive in good order, so a test has to spoil
// only the archive it is about.
class DataCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "resource");
        for (std::string_view archive : kGameArchives) {
            testsupport::WriteFile(Archive(archive), GoodArchive());
        }
    }

    fs::path Archive(std::string_view name) const { return dir_.path() / name; }

    // What the program entries print, and whether they go on.
    std::string Message(bool* usable = nullptr) const {
        std::ostringstream out;
        const bool ok = CheckGameData(dir_.path(), "morvessa", out);
        if (usable != nullptr) {
            *usable = ok;
        }
        return out.str();
    }

    testsupport::TempDir dir_;
};

TEST_F(DataCheckTest, WellFormedArchivesPassSilently) {
    bool usable = false;
    EXPECT_EQ(Message(&usable), "");
    EXPECT_TRUE(usable);
}

TEST_F(DataCheckTest, EachMissingArchiveIsNamedWithTheFolderInOneLine) {
    for (std::string_view archive : kGameArchives) {
        SCOPED_TRACE(std::string(archive));
        const Bytes kept = GoodArchive();
        fs::remove(Archive(archive));
        bool usable = true;
        EXPECT_EQ(Message(&usable), "morvessa: cannot start: no data archive \"" +
                                        std::string(archive) + "\" in " + dir_.path().string() +
                                        " (resource/001 to resource/005 must be in the working "
                                        "folder)\n");
        EXPECT_FALSE(usable);
        EXPECT_EQ(CheckArchiveFile(Archive(archive)).fault, ArchiveFault::Missing);
        // Put back before the next round: the check names the first bad archive, so one left
        // missing would hide those after it.
        testsupport::WriteFile(Archive(archive), kept);
    }
}

TEST_F(DataCheckTest, WithoutTheResourceFolderTheFirstArchiveIsNamed) {
    fs::remove_all(dir_ / "resource");
    EXPECT_NE(Message().find("no data archive \"resource/001\" in " + dir_.path().string()),
              std::string::npos);
}

TEST_F(DataCheckTest, TheFirstBadArchiveInOrderIsTheOneNamed) {
    // The later archive is missing and the earlier one damaged, which shows that the order of the
    // list decides and not the kind of fault. Two bytes are too few even for the count.
    fs::remove(Archive("resource/004"));
    testsupport::WriteFile(Archive("resource/002"), Bytes{1, 2});
    const std::string message = Message();
    EXPECT_NE(message.find("\"resource/002\""), std::string::npos) << message;
    EXPECT_EQ(message.find("resource/004"), std::string::npos) << message;
}

struct Damage {
    const char* name;
    // Turns the good two-entry archive into the damaged one.
    void (*apply)(Bytes* image);
    const char* detail;  // what the line says after "is damaged: "
};

// Cutting to 30 bytes leaves the count readable but not the whole directory. The largest count
// needs 4 + 16 × 4294967295 bytes, a sum that must be done in 64 bits to be reported right.
// Dropping one byte leaves 52, one short of where entry 1 ends, 47 + 6 = 53.
const Damage kDamage[] = {
    {"empty file", [](Bytes* b) { b->clear(); }, "0 bytes, too short for an archive"},
    {"shorter than its count", [](Bytes* b) { b->resize(3); }, "3 bytes, too short for an archive"},
    {"cut inside the directory", [](Bytes* b) { b->resize(30); },
     "its directory of 2 entries needs 36 bytes, the file has 30"},
    {"count beyond any file", [](Bytes* b) { testsupport::StoreU32At(b, 0, 0xFFFFFFFFu); },
     "its directory of 4294967295 entries needs 68719476724 bytes, the file has 53"},
    {"cut inside the last entry's data", [](Bytes* b) { b->pop_back(); },
     "entry 1 of 2 (offset 47, 6 bytes) lies past the end of the file (52 bytes)"},
    {"a row pointing past the end", [](Bytes* b) { testsupport::StoreU32At(b, 4, 1000); },
     "entry 0 of 2 (offset 1000, 11 bytes) lies past the end of the file (53 bytes)"},
    // offset + size wraps in 32 bits to a small number inside the file.
    {"a row whose end wraps around",
     [](Bytes* b) {
         // Bytes 4 and 8 begin the first row's offset and size. 4294967280 + 32 is 4294967312, or
         // 16 in 32 bits, which would pass for an end inside the file.
         testsupport::StoreU32At(b, 4, 0xFFFFFFF0u);
         testsupport::StoreU32At(b, 8, 0x20u);
     },
     "entry 0 of 2 (offset 4294967280, 32 bytes) lies past the end of the file (53 bytes)"},
};

TEST_F(DataCheckTest, DamagedArchivesAreNamedWithWhatIsWrong) {
    for (const Damage& damage : kDamage) {
        SCOPED_TRACE(damage.name);
        // Built afresh so that damages do not add up; the write below replaces the last round's
        // file, so nothing needs restoring.
        Bytes image = GoodArchive();
        damage.apply(&image);
        testsupport::WriteFile(Archive("resource/003"), image);
        EXPECT_EQ(CheckArchiveFile(Archive("resource/003")).fault, ArchiveFault::Damaged);
        bool usable = true;
        EXPECT_EQ(Message(&usable),
                  "morvessa: cannot start: the data archive \"resource/003\" in " +
                      dir_.path().string() + " is damaged: " + damage.detail + "\n");
        EXPECT_FALSE(usable);
    }
}

TEST_F(DataCheckTest, EveryArchiveIsCheckedForDamage) {
    for (std::string_view archive : kGameArchives) {
        SCOPED_TRACE(std::string(archive));
        Bytes cut = GoodArchive();
        // Half of 53 is 26 bytes, so the count still reads 2 but the 36-byte directory is cut.
        cut.resize(cut.size() / 2);
        testsupport::WriteFile(Archive(archive), cut);
        EXPECT_NE(Message().find("\"" + std::string(archive) + "\" in " + dir_.path().string() +
                                 " is damaged"),
                  std::string::npos);
        testsupport::WriteFile(Archive(archive), GoodArchive());
    }
}

TEST_F(DataCheckTest, ADirectoryTooLargeForTheCacheIsDamage) {
    // Rows of zeros point at nothing and fit the file; only the directory's size is wrong.
    constexpr uint32_t kRows = (2u << 20) / 16;
    // 131072 rows of 16 bytes come to exactly 2097152 bytes, and the 4-byte count takes the image
    // to 2097156, four more than the cache size the message names.
    Bytes image(4 + 16 * size_t{kRows}, 0);
    testsupport::StoreU32At(&image, 0, kRows);
    testsupport::WriteFile(Archive("resource/005"), image);
    const ArchiveCheck check = CheckArchiveFile(Archive("resource/005"));
    EXPECT_EQ(check.fault, ArchiveFault::Damaged);
    EXPECT_EQ(check.detail,
              "its directory of 131072 entries is larger than the directory cache "
              "of 2097152 bytes");
}

TEST_F(DataCheckTest, SmallButWellFormedArchivesPass) {
    struct Case {
        const char* name;
        Bytes image;
    };
    Bytes trailing = GoodArchive();
    trailing.push_back(0);
    // The empty entry starts at 4 + 16 = 20, which is also the file's size, so an end equal to the
    // size has to pass.
    const std::vector<Case> cases = {
        {"no entries", testsupport::ArchiveDirectoryImage({})},
        {"an entry of 0 bytes at the very end",
         testsupport::ArchiveImage({{u"empty.txt", Bytes{}}})},
        {"bytes after the last entry", trailing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(Archive("resource/001"), c.image);
        EXPECT_EQ(CheckArchiveFile(Archive("resource/001")).fault, ArchiveFault::None);
        EXPECT_EQ(Message(), "");
    }
}

TEST_F(DataCheckTest, AFolderOrAPipeInPlaceOfAnArchiveIsNotAFile) {
    fs::remove(Archive("resource/002"));
    fs::create_directory(Archive("resource/002"));
    EXPECT_EQ(Message(), "morvessa: cannot start: the data archive \"resource/002\" in " +
                             dir_.path().string() + " is not a file\n");
    // fs::remove also deletes an empty folder, and mkfifo fails while the name is taken.
    fs::remove(Archive("resource/002"));
    // Opening a pipe to read would wait for a writer that never comes.
    ASSERT_EQ(mkfifo(Archive("resource/002").c_str(), 0600), 0);
    EXPECT_EQ(CheckArchiveFile(Archive("resource/002")).fault, ArchiveFault::NotAFile);
}

TEST_F(DataCheckTest, AnArchiveThatCannotBeOpenedGivesTheSystemsReason) {
    ASSERT_EQ(chmod(Archive("resource/004").c_str(), 0), 0);
    // Root is not held back by permission bits, so the archive would open and there would be no
    // reason to report. The expected text is the system's own for a refused open.
    if (access(Archive("resource/004").c_str(), R_OK) == 0) {
        GTEST_SKIP() << "this user reads files whatever their permissions";
    }
    EXPECT_EQ(Message(), "morvessa: cannot start: the data archive \"resource/004\" in " +
                             dir_.path().string() + " cannot be read: Permission denied\n");
}

TEST_F(DataCheckTest, TheFolderIsShownAbsoluteAndOnOneLine) {
    const fs::path odd = dir_ / "line\nbreak";
    fs::create_directories(odd);
    const fs::path previous = fs::current_path();
    fs::current_path(odd);
    // As the system spells it (the temporary folder may lie behind a link).
    std::string here = fs::current_path().string();
    // The line break in the folder's name is expected as a question mark, which keeps the message
    // to one line. rfind picks the last break, the one from the name made above.
    here.replace(here.rfind('\n'), 1, "?");
    std::ostringstream out;
    EXPECT_FALSE(CheckGameData("./", "morvessa-headless", out));
    // Put back before the comparison, since the working folder belongs to the whole process and
    // later tests would inherit it.
    fs::current_path(previous);
    EXPECT_EQ(out.str(), "morvessa-headless: cannot start: no data archive \"resource/001\" in " +
                             here +
                             " (resource/001 to resource/005 must be in the working folder)\n");
}

TEST(DataCheckDemo, ThePackedDemoDataPasses) {
    const fs::path demo = fs::path(MORVESSA_TEST_BINARY_DIR) / "demo";
    // The demo archives come from a separate build target, so without them the test is skipped and
    // not failed.
    if (!fs::exists(demo / "resource")) {
        GTEST_SKIP() << "build the demo_data target first";
    }
    EXPECT_EQ(FindGameDataProblem(demo), "");
}

}  // namespace
