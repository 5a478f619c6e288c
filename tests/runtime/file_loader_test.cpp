/*
 * Takes CFileLoader through its life: Start, queueing requests, Service to do the reading, then
 * Stop. Archives are built in memory and written to a scratch folder, and what the loader read is
 * compared with the bytes that went in. The loader is given relative names, so the fixture
 * switches the working folder, which is state of the whole process.
 */
#include "runtime/file_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/archive.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/memory.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/pool_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ArchiveImage;
using testsupport::Bytes;
using testsupport::BytesOf;
using testsupport::WriteFile;
using testsupport::ZipRecord;
namespace fs = std::filesystem;

// Registered during static initialisation, so the pools are set up before the first test asks for
// one. Googletest owns the environment; the pointer is only there to make the registration run.
const auto* const kPoolEnvironment = ::testing::AddGlobalTestEnvironment(
    new testsupport::PoolEnvironment(testsupport::PoolEnvironment::Archives::kManaged));

// Runs each test in a folder with resource/002, as the game's working folder.
class FileLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "resource");
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
    }
    // Leaves the folder before dir_ is destroyed, so the process does not stay in one that is
    // going away. A test may already have called Stop, so a second call must be harmless.
    void TearDown() override {
        loader_.Stop();
        fs::current_path(previous_);
    }
    CMemory* Graphic() { return GetMemoryPool(MemoryPool::Graphic); }

    testsupport::TempDir dir_;
    fs::path previous_;
    CFileLoader loader_;
};

TEST_F(FileLoaderTest, ReadsTheTextureArchiveWholeAndFindsTheFont) {
    const Bytes fontPackage =
        ArchiveImage({{u"font_0.png", BytesOf("png")}, {u"font.dat", BytesOf("BMF")}});
    const Bytes image = ArchiveImage({{u"a.dat", BytesOf("aaaa")}, {u"font.dat", fontPackage}});
    WriteFile(dir_ / "resource" / "002", image);

    // Taken before Start, so whatever Start itself allocates must also come back.
    const uint32_t mainBefore = GetMemoryPool(MemoryPool::Main)->GetInUse();
    const uint32_t graphicBefore = Graphic()->GetInUse();
    loader_.Start();
    ASSERT_TRUE(loader_.AddArchive(Graphic()));
    // Asking for the same archive again succeeds without adding a second request, hence the count
    // of 1.
    ASSERT_TRUE(loader_.AddArchive(Graphic()));
    EXPECT_EQ(loader_.GetRequestCount(), 1u);
    loader_.Service();
    ASSERT_NE(loader_.GetArchiveData(), nullptr);
    EXPECT_EQ(loader_.GetArchiveSize(), image.size());
    EXPECT_EQ(loader_.GetArchiveFile()->GetPool(), Graphic());
    EXPECT_EQ(Bytes(loader_.GetArchiveData(), loader_.GetArchiveData() + image.size()), image);

    uint32_t packageSize = 0;
    // The font is nested: the outer font.dat is itself an archive whose own font.dat holds the
    // bytes BMF. At both levels another entry comes first, so simply taking the first entry would
    // fail.
    const uint8_t* package =
        FindFontDat(loader_.GetArchiveData(), loader_.GetArchiveSize(), &packageSize);
    ASSERT_NE(package, nullptr);
    uint32_t descriptorSize = 0;
    const uint8_t* descriptor = FindFontDat(package, packageSize, &descriptorSize);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(std::string(descriptor, descriptor + descriptorSize), "BMF");

    // Stop gives every byte back.
    loader_.Stop();
    EXPECT_EQ(loader_.GetArchiveFile(), nullptr);
    EXPECT_EQ(GetMemoryPool(MemoryPool::Main)->GetInUse(), mainBefore);
    EXPECT_EQ(Graphic()->GetInUse(), graphicBefore);
}

TEST_F(FileLoaderTest, AMissingArchiveLeavesTheRequestEmpty) {
    loader_.Start();
    ASSERT_TRUE(loader_.AddArchive(Graphic()));
    loader_.Service();
    // A failed read still leaves a file object, so callers must test the data pointer rather than
    // the object.
    ASSERT_NE(loader_.GetArchiveFile(), nullptr);
    EXPECT_EQ(loader_.GetArchiveData(), nullptr);
    EXPECT_EQ(loader_.GetArchiveSize(), 0u);
    // Served again once the file is there.
    WriteFile(dir_ / "resource" / "002", ArchiveImage({{u"x", BytesOf("x")}}));
    loader_.Service();
    EXPECT_NE(loader_.GetArchiveData(), nullptr);
}

// Requests keep the order they were added in, so indexes 0 to 2 are the three routes to the same
// 3003 bytes: a zipped file, a plain entry and a zipped entry. Index 3 names an entry that does
// not exist and ends with null data, without stopping the others.
TEST_F(FileLoaderTest, EveryRequestTypeIsServed) {
    const Bytes text = BytesOf(std::string(3000, 'q') + "end");
    WriteFile(dir_ / "resource" / "001",
              ArchiveImage({{u"plain", text}, {u"packed", ZipRecord(text)}}));
    WriteFile(dir_ / "record", ZipRecord(text));
    CMemory* temp = GetMemoryPool(MemoryPool::Temp);
    loader_.Start();
    ASSERT_TRUE(loader_.AddRequest(u"record", nullptr, kFileRequestReadZipAll, temp, 128));
    ASSERT_TRUE(loader_.AddRequest(u"resource/001", u"plain", kFileRequestArchiveEntry, temp, 128));
    ASSERT_TRUE(
        loader_.AddRequest(u"resource/001", u"packed", kFileRequestArchiveZipEntry, temp, 128));
    ASSERT_TRUE(
        loader_.AddRequest(u"resource/001", u"absent", kFileRequestArchiveEntry, temp, 128));
    ASSERT_TRUE(loader_.AddRequest(u"resource/001", u"x", kFileRequestReadAll, temp, 128));
    loader_.Service();
    for (size_t i = 0; i < 3; ++i) {
        const CArcFile* file = loader_.GetRequest(i)->file;
        ASSERT_NE(file->GetData(), nullptr) << i;
        EXPECT_EQ(Bytes(file->GetData(), file->GetData() + file->GetSize()), text) << i;
    }
    EXPECT_EQ(loader_.GetRequest(3)->file->GetData(), nullptr);
    // Names are compared exactly: "resource/002" is not among them.
    EXPECT_EQ(loader_.GetArchiveFile(), nullptr);
}

// Uses no fixture, since nothing is read: before Start a request is refused, and Service and Stop
// must cope with having nothing to do.
TEST(FileLoaderLifecycleTest, NoRequestsBeforeStart) {
    CFileLoader loader;
    EXPECT_FALSE(loader.AddArchive(GetMemoryPool(MemoryPool::Graphic)));
    loader.Service();
    loader.Stop();
    EXPECT_FALSE(loader.IsStarted());
    CResourceLoader& resources = CResourceLoader::GetInstance();
    EXPECT_EQ(&resources, &CResourceLoader::GetInstance());
    EXPECT_EQ(resources.GetArchiveFile(), nullptr);
}

}  // namespace
