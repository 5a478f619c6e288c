/*
 * Checks the shared cache of archive directories, which is filled either from a file on disk or
 * from bytes already in memory. Each test writes small archives to a temporary folder, asks the
 * manager for their directories and compares returned pointers, row counts and the number of
 * cached items. Pointer equality matters throughout, because callers hold on to a directory and
 * must keep getting the same object for a path. The manager is one process-wide object, so the
 * fixture initializes it before a test and releases it afterwards.
 */
#include "runtime/archive_directory_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/memory.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/pool_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::Bytes;
using testsupport::WriteFile;

// The variable exists so that the registration runs during static initialization, before the tests
// start. GoogleTest takes ownership of the environment.
const auto* const kPoolEnvironment =
    ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment);

// An archive of `count` one-byte entries named "e<i>".
Bytes Archive(uint32_t count) {
    testsupport::ArchiveEntries entries;
    for (uint32_t i = 0; i < count; ++i) {
        // The suffix is a letter: entry 0 is "ea", entry 1 is "eb", and the letters would repeat
        // from entry 26 on.
        const std::u16string name = u"e" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
        entries.push_back({name, Bytes{static_cast<uint8_t>(i)}});
    }
    return testsupport::ArchiveImage(entries);
}

class DirectoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override { manager_.Initialize(); }
    void TearDown() override { manager_.Release(); }
    std::u16string Path(const std::string& name) const { return (dir_ / name).u16string(); }

    CArchiveDirectionManager& manager_ = CArchiveDirectionManager::GetInstance();
    testsupport::TempDir dir_;
};

TEST_F(DirectoryManagerTest, ReadsADirectoryOnceAndKeepsIt) {
    WriteFile(dir_ / "arc", Archive(3));
    const ArchiveDirectory* first = manager_.GetDirectory(Path("arc").c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Count(), 3u);
    EXPECT_EQ(first->Find(u"eb"), 1);
    // Later lookups never touch the disk again.
    std::filesystem::remove(dir_ / "arc");
    // The file is gone, so the same address can only come from the cache.
    EXPECT_EQ(manager_.GetDirectory(Path("arc").c_str()), first);
    EXPECT_EQ(manager_.GetCachedCount(), 1u);
}

TEST_F(DirectoryManagerTest, UnreadableArchivesAreNotCached) {
    // Nine rows need 4 + 9 * 16 = 148 bytes of directory, far more than the two rows present.
    Bytes claimsTooMuch = Archive(2);
    claimsTooMuch[0] = 9;  // nine rows in a file that holds two
    WriteFile(dir_ / "long", claimsTooMuch);
    // 19 bytes is one less than a count and a single row (4 + 16), and the manager refuses such a
    // file even though its count is zero.
    WriteFile(dir_ / "short", Bytes(19, 0));
    Bytes huge = Archive(2);
    // Byte 3 is the top byte of the little-endian count, which becomes 0xFF000002.
    huge[3] = 0xFF;  // a count whose directory would not fit 32 bits
    WriteFile(dir_ / "huge", huge);
    for (const char* name : {"missing", "long", "short", "huge"}) {
        EXPECT_EQ(manager_.GetDirectory(Path(name).c_str()), nullptr) << name;
    }
    EXPECT_EQ(manager_.GetCachedCount(), 0u);
}

TEST_F(DirectoryManagerTest, SamePathKeepsTheFirstCopy) {
    const Bytes one = Archive(1);
    // Two rows need 4 + 2 * 16 = 36 bytes, so the 20 bytes offered at the end of the test cover
    // only one.
    const Bytes two = Archive(2);
    const ArchiveDirectory* first =
        manager_.CacheDirectory(u"resource/001", one.data(), one.size());
    ASSERT_NE(first, nullptr);
    // Different bytes under a known path are ignored, which keeps pointers handed out earlier
    // valid.
    EXPECT_EQ(manager_.CacheDirectory(u"resource/001", two.data(), two.size()), first);
    EXPECT_EQ(first->Count(), 1u);
    // A count that does not fit the bytes handed in is refused.
    EXPECT_EQ(manager_.CacheDirectory(u"resource/002", two.data(), 20), nullptr);
}

TEST_F(DirectoryManagerTest, NoPoolNoDirectory) {
    WriteFile(dir_ / "arc", Archive(1));
    CMemory* romArc = GetMemoryPool(MemoryPool::RomArc);
    // The pool is shared by the whole process, so usage is compared with this starting value and
    // not with zero.
    const uint32_t before = romArc->GetInUse();
    ASSERT_NE(manager_.GetDirectory(Path("arc").c_str()), nullptr);
    EXPECT_GT(romArc->GetInUse(), before);
    // Release gives the directory's memory back and leaves the manager unusable until Initialize.
    // The archive is still on disk, so the null below comes from the manager's state. TearDown
    // calls Release a second time.
    manager_.Release();
    EXPECT_EQ(romArc->GetInUse(), before);
    EXPECT_FALSE(manager_.IsInitialized());
    EXPECT_EQ(manager_.GetDirectory(Path("arc").c_str()), nullptr);
    const Bytes one = Archive(1);
    EXPECT_EQ(manager_.CacheDirectory(u"x", one.data(), one.size()), nullptr);
}

TEST_F(DirectoryManagerTest, ThreadsFillingTheCacheAgree) {
    constexpr int kArchives = 5;
    std::vector<std::u16string> paths;
    for (int i = 0; i < kArchives; ++i) {
        const std::string name = "resource" + std::to_string(i);
        // Row counts 10 to 14 tell the archives apart, so a directory returned for the wrong path
        // is noticed.
        WriteFile(dir_ / name, Archive(static_cast<uint32_t>(10 + i)));
        paths.push_back(Path(name));
    }
    constexpr int kThreads = 8;
    // Sized before the threads start. Each thread appends only to its own inner vector, so no lock
    // is needed.
    std::vector<std::vector<const ArchiveDirectory*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // Threads 0 and 5 both begin with archive 0, so several threads race to fill the
                // same cache slot.
                const int i = (t + round) % kArchives;
                const ArchiveDirectory* dir = manager_.GetDirectory(paths[i].c_str());
                seen[t].push_back(dir);
                if (dir == nullptr || dir->Count() != static_cast<uint32_t>(10 + i)) {
                    ADD_FAILURE() << "archive " << i;
                    return;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(manager_.GetCachedCount(), static_cast<size_t>(kArchives));
    for (int i = 0; i < kArchives; ++i) {
        const ArchiveDirectory* cached = manager_.GetDirectory(paths[i].c_str());
        for (int t = 0; t < kThreads; ++t) {
            for (size_t round = 0; round < seen[t].size(); ++round) {
                // Recovers which archive a thread asked for in that round: thread 3 in round 4
                // used (3 + 4) % 5 = 2.
                if ((t + static_cast<int>(round)) % kArchives == i) {
                    EXPECT_EQ(seen[t][round], cached);
                }
            }
        }
    }
}

}  // namespace
