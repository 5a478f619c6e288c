// A save that is cut short at any moment, by a crash or a kill, must leave every save file
// either as it was or as it was to become, whole. These tests fork a writer that saves the
// slot list, the system settings and a game image over and over, between two versions of
// each, kill it (at seeded random moments, and at every system call of a save), and then
// look at what is on the disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "menus/save_data/common_data.h"
#include "menus/save_data/save_data_loaders.h"
#include "menus/save_data/save_files.h"
#include "runtime/durable_file.h"
#include "tests/menus/save_data/save_data_fixture.h"
#include "tests/support/pool_environment.h"

namespace {

namespace fs = std::filesystem;
using savetest::Bytes;
using savetest::ReadFile;

const auto* const kPoolEnvironment =
    ::testing::AddGlobalTestEnvironment(new testsupport::PoolEnvironment);

// One whole version of every file the writer touches.
struct Version {
    CommonData record;
    Bytes list;
    Bytes system;
    Bytes game;
};

Version MakeVersion(uint8_t seed) {
    Version v;
    v.record = savetest::ExampleRecord();
    for (SaveSlotSummary& summary : v.record.summaries) {
        summary.hitPoints += seed;
    }
    v.record.bestTimes[1] = seed * 1000;
    v.record.bgmVolume = seed % 2 ? 0.5f : 0.125f;
    v.list.resize(kSlotListBytes);
    BuildSlotListImage(v.record, v.list.data());
    v.system.resize(kSystemBytes);
    BuildSystemImage(v.record, v.system.data());
    v.game.assign(kGameImageBytes, seed);
    return v;
}

// Kills its own process at its n-th call, just before or just after making it.
class KillingFileSystem : public DurableFileSystem {
public:
    enum class When { kBefore, kAfter };
    KillingFileSystem(int killAt, When when) : killAt_(killAt), when_(when) {}
    int calls() const { return calls_; }

    int Open(const char* path, int flags, mode_t mode) override {
        return Around([&] { return DurableFileSystem::Open(path, flags, mode); });
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        return Around([&] { return DurableFileSystem::Write(fd, data, size); });
    }
    int Sync(int fd) override {
        return Around([&] { return DurableFileSystem::Sync(fd); });
    }
    int Close(int fd) override {
        return Around([&] { return DurableFileSystem::Close(fd); });
    }
    int Rename(const char* from, const char* to) override {
        return Around([&] { return DurableFileSystem::Rename(from, to); });
    }
    int Unlink(const char* path) override {
        return Around([&] { return DurableFileSystem::Unlink(path); });
    }

private:
    template <typename Call>
    std::invoke_result_t<Call> Around(Call call) {
        ++calls_;
        if (calls_ == killAt_ && when_ == When::kBefore) {
            raise(SIGKILL);
        }
        auto result = call();
        if (calls_ == killAt_ && when_ == When::kAfter) {
            raise(SIGKILL);
        }
        return result;
    }

    int killAt_;
    When when_;
    int calls_ = 0;
};

class CrashSafetyTest : public savetest::SaveFolderTest {
protected:
    CrashSafetyTest() : a_(MakeVersion(1)), b_(MakeVersion(2)) {}

    // Saves every file in the given version, as the save screens do one after another.
    void SaveAll(const Version& v, DurableFileSystem* system) {
        CommonData record = v.record;
        record.SetFolder(SaveFolder(dir_.path().u16string(), system, [](uint32_t) {}));
        record.SaveSlotList();
        record.SaveSystemData();
        record.GetFolder().Write(u"game3", v.game.data(), kGameImageBytes);
    }

    // Every file is one whole version, and the record loads back as one of them.
    void ExpectWholeVersions(const std::string& when) {
        SCOPED_TRACE(when);
        const Bytes list = ReadFile(File("savelist"));
        const Bytes system = ReadFile(File("system"));
        const Bytes game = ReadFile(File("game3"));
        EXPECT_TRUE(list == a_.list || list == b_.list) << "savelist: " << list.size();
        EXPECT_TRUE(system == a_.system || system == b_.system) << "system: " << system.size();
        EXPECT_TRUE(game == a_.game || game == b_.game) << "game3: " << game.size();

        CommonData loaded;
        loaded.SetFolder(SaveFolder(dir_.path().u16string(), nullptr, [](uint32_t) {}));
        EXPECT_EQ(loaded.LoadSlotList(), 0);
        EXPECT_EQ(loaded.LoadSystemData(), 0);
        EXPECT_TRUE(loaded.summaries == a_.record.summaries ||
                    loaded.summaries == b_.record.summaries);
    }

    Version a_;
    Version b_;
};

TEST_F(CrashSafetyTest, AKillAtAnySystemCallOfASaveLeavesWholeFiles) {
    SaveAll(a_, nullptr);
    KillingFileSystem counter(0, KillingFileSystem::When::kBefore);
    SaveAll(b_, &counter);
    const int calls = counter.calls();
    ASSERT_GT(calls, 20);

    for (const auto when : {KillingFileSystem::When::kBefore, KillingFileSystem::When::kAfter}) {
        for (int killAt = 1; killAt <= calls; ++killAt) {
            SaveAll(a_, nullptr);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                KillingFileSystem killer(killAt, when);
                SaveAll(b_, &killer);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << killAt;
            ExpectWholeVersions(std::string(when == KillingFileSystem::When::kBefore
                                                ? "before call "
                                                : "after call ") +
                                std::to_string(killAt));
            if (HasFailure()) {
                return;
            }
        }
    }
    // What a kill left behind does not stand in the way of the next save.
    SaveAll(b_, nullptr);
    EXPECT_EQ(ReadFile(File("savelist")), b_.list);
    EXPECT_EQ(ReadFile(File("game3")), b_.game);
}

TEST_F(CrashSafetyTest, AWriterKilledAtRandomMomentsLeavesWholeFiles) {
    SaveAll(a_, nullptr);
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    constexpr int kKills = 200;
    for (int kill = 0; kill < kKills; ++kill) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            const char go = 1;
            (void)!write(ready[1], &go, 1);
            for (int round = 0;; ++round) {
                SaveAll(round % 2 ? a_ : b_, nullptr);
            }
        }
        close(ready[1]);
        char go = 0;
        // The writer is running its saves once it has said so.
        ASSERT_EQ(read(ready[0], &go, 1), 1);
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ExpectWholeVersions("kill " + std::to_string(kill));
        if (HasFailure()) {
            return;
        }
    }
}

}  // namespace
