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
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

class PoolEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(InitializeMemoryPools(kDefaultMemoryPoolSizes));
        CArchiveDirectionManager::GetInstance().Initialize();
    }
    void TearDown() override {
        CArchiveDirectionManager::GetInstance().Release();
        FinalizeMemoryPools();
    }
};
const auto* const kPoolEnvironment = ::testing::AddGlobalTestEnvironment(new PoolEnvironment);

void PutU32(Bytes* out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) {
        out->push_back(static_cast<uint8_t>(v >> s));
    }
}

Bytes Archive(const std::vector<std::pair<std::u16string, Bytes>>& entries) {
    Bytes out;
    PutU32(&out, static_cast<uint32_t>(entries.size()));
    uint32_t offset = static_cast<uint32_t>(4 + 16 * entries.size());
    for (const auto& [name, data] : entries) {
        PutU32(&out, offset);
        PutU32(&out, static_cast<uint32_t>(data.size()));
        PutU32(&out, ArchiveNameHash(name.c_str()));
        PutU32(&out, ArchiveNameCrc(name.c_str()));
        offset += static_cast<uint32_t>(data.size());
    }
    for (const auto& entry : entries) {
        out.insert(out.end(), entry.second.begin(), entry.second.end());
    }
    return out;
}

Bytes ZipRecord(const Bytes& data) {
    Bytes payload(compressBound(data.size()) + 16);
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = payload.data();
    s.avail_out = static_cast<uInt>(payload.size());
    deflate(&s, Z_FINISH);
    payload.resize(s.total_out);
    deflateEnd(&s);
    Bytes out;
    PutU32(&out, kZipLocalSignature);
    for (int i = 0; i < 14; ++i) {
        out.push_back(i == 4 ? 8 : 0);  // method 8 at offset 8
    }
    PutU32(&out, static_cast<uint32_t>(payload.size()));
    PutU32(&out, static_cast<uint32_t>(data.size()));
    PutU32(&out, 0);  // no name, no extra field
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Runs each test in a folder with resource/002, as the game's working folder.
class FileLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "resource");
        previous_ = fs::current_path();
        fs::current_path(dir_.path());
    }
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
        Archive({{u"font_0.png", BytesOf("png")}, {u"font.dat", BytesOf("BMF")}});
    const Bytes image = Archive({{u"a.dat", BytesOf("aaaa")}, {u"font.dat", fontPackage}});
    WriteFile(dir_ / "resource" / "002", image);

    const uint32_t mainBefore = GetMemoryPool(MemoryPool::Main)->GetInUse();
    const uint32_t graphicBefore = Graphic()->GetInUse();
    loader_.Start();
    ASSERT_TRUE(loader_.AddArchive(Graphic()));
    ASSERT_TRUE(loader_.AddArchive(Graphic()));
    EXPECT_EQ(loader_.GetRequestCount(), 1u);
    loader_.Service();
    ASSERT_NE(loader_.GetArchiveData(), nullptr);
    EXPECT_EQ(loader_.GetArchiveSize(), image.size());
    EXPECT_EQ(loader_.GetArchiveFile()->GetPool(), Graphic());
    EXPECT_EQ(Bytes(loader_.GetArchiveData(), loader_.GetArchiveData() + image.size()), image);

    uint32_t packageSize = 0;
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
    ASSERT_NE(loader_.GetArchiveFile(), nullptr);
    EXPECT_EQ(loader_.GetArchiveData(), nullptr);
    EXPECT_EQ(loader_.GetArchiveSize(), 0u);
    // Served again once the file is there.
    WriteFile(dir_ / "resource" / "002", Archive({{u"x", BytesOf("x")}}));
    loader_.Service();
    EXPECT_NE(loader_.GetArchiveData(), nullptr);
}

TEST_F(FileLoaderTest, EveryRequestTypeIsServed) {
    const Bytes text = BytesOf(std::string(3000, 'q') + "end");
    WriteFile(dir_ / "resource" / "001", Archive({{u"plain", text}, {u"packed", ZipRecord(text)}}));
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
