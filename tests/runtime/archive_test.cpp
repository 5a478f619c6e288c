/*
 * Tests archive access from the bottom up: name hashing, directory lookup, packages in memory,
 * inflating ZIP records, and finally reads from a file on disk. The early tests build byte images
 * by hand and then alter single header fields, so each refusal can be traced to one cause. The
 * file tests share a fixture that writes one archive with good and damaged entries and reads it
 * through CArcFile, which goes through the directory manager and takes its buffers from a pool.
 * Besides return values, they pin down what the file object holds after a failure, since that
 * differs with the step that failed.
 */
#include "runtime/archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/archive_directory_manager.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/pool_environment.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ArchiveDirectoryImage;
using testsupport::ArchiveImage;
using testsupport::Bytes;
using testsupport::BytesOf;
using testsupport::PutU16;
using testsupport::StoreU32At;
using testsupport::WriteFile;
using testsupport::ZipRecord;
using testsupport::ZipRecordLayout;

const auto* const kPoolEnvironment = ::testing::AddGlobalTestEnvironment(
    new testsupport::PoolEnvironment(testsupport::PoolEnvironment::Archives::kManaged));

// The product alone repeats every 256 bytes; the shifted term changes every 32, so data misplaced
// by 256 does not compare equal. For i = 40: 280 ^ 1 = 281, stored as 25.
Bytes Sample(size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) {
        out[i] = static_cast<uint8_t>((i * 7) ^ (i >> 5));
    }
    return out;
}

TEST(ArchiveNameTest, KnownHashesAndCrcs) {
    struct Case {
        const char16_t* name;
        uint32_t hash;
    };
    const Case cases[] = {
        {u"abc", 0x00636261u},
        {u"font.dat", 0xE8CFD394u},
        // Code unit 4 is added unshifted again.
        {u"abcde", 0x00636261u + (0x64u << 24) + 0x65u},
        // A byte above 0x7F counts as a signed value: 0xE3 adds -29.
        {u"\u00E3", static_cast<uint32_t>(-29)},
        {u"\u3042", 0x42u + 0x30u},
        {u"", 0},
    };
    for (const Case& c : cases) {
        // The first code unit is printed as a number to identify the case; for the empty name it
        // is the terminating 0.
        EXPECT_EQ(ArchiveNameHash(c.name), c.hash) << static_cast<int>(c.name[0]);
    }
    EXPECT_EQ(ArchiveNameHash(nullptr), 0u);
    EXPECT_EQ(ArchiveNameCrc(u"font.dat"), 0xD5B31FA1u);
    EXPECT_EQ(ArchiveNameCrc(u""), 0u);
    EXPECT_EQ(ArchiveNameCrc(nullptr), 0u);
    // Names are compared as given, without case folding, so callers must use the archive's exact
    // spelling.
    EXPECT_NE(ArchiveNameHash(u"ABC"), ArchiveNameHash(u"abc"));
    EXPECT_NE(ArchiveNameCrc(u"ABC"), ArchiveNameCrc(u"abc"));
}

TEST(ArchiveNameTest, CrcRunsOverLittleEndianUnits) {
    const std::u16string name = u"character/cha_00.ssbp\u65E5";
    // The expected value is computed from bytes laid out low byte first, so the name CRC must not
    // depend on the host's byte order.
    Bytes le;
    for (char16_t u : name) {
        PutU16(&le, static_cast<uint16_t>(u));
    }
    EXPECT_EQ(ArchiveNameCrc(name.c_str()), Crc32(le.data(), le.size()));
    // This is the standard check value of CRC-32, which ties the function to the common variant
    // and not just to itself.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32("x", 0), 0u);
    // Long names go through the CRC in pieces.
    const std::u16string longName(1000, u'q');
    Bytes longLe;
    for (char16_t u : longName) {
        PutU16(&longLe, static_cast<uint16_t>(u));
    }
    EXPECT_EQ(ArchiveNameCrc(longName.c_str()), Crc32(longLe.data(), longLe.size()));
}

TEST(ArchiveDirectoryTest, CountMustFitTheBytes) {
    ArchiveDirectory dir;
    EXPECT_FALSE(ArchiveDirectory::Open(nullptr, 100, &dir));
    // An empty directory is just the 4-byte count. Three bytes cannot hold even that.
    const Bytes empty = ArchiveDirectoryImage({});
    EXPECT_FALSE(ArchiveDirectory::Open(empty.data(), 3, &dir));
    ASSERT_TRUE(ArchiveDirectory::Open(empty.data(), empty.size(), &dir));
    EXPECT_EQ(dir.Count(), 0u);
    EXPECT_EQ(dir.Find(u"abc"), -1);

    Bytes two = ArchiveDirectoryImage({{0, 0, 1, 2}, {0, 0, 3, 4}});
    // One byte short of the 36 that two rows need. A failed open leaves a directory with no rows.
    EXPECT_FALSE(ArchiveDirectory::Open(two.data(), two.size() - 1, &dir));
    EXPECT_EQ(dir.Count(), 0u);
    EXPECT_TRUE(ArchiveDirectory::Open(two.data(), two.size(), &dir));
    EXPECT_EQ(dir.Count(), 2u);
    EXPECT_EQ(dir.DirectoryBytes(), 36u);

    // A count whose 16-byte rows overflow 32 bits is refused, not wrapped.
    Bytes huge = two;
    // 0x10000001 * 16 wraps to 16 in 32 bits, and with the count that makes 20 bytes, which would
    // seem to fit the 36 present.
    StoreU32At(&huge, 0, 0x10000001u);
    EXPECT_FALSE(ArchiveDirectory::Open(huge.data(), huge.size(), &dir));
    StoreU32At(&huge, 0, 0xFFFFFFFFu);
    EXPECT_FALSE(ArchiveDirectory::Open(huge.data(), huge.size(), &dir));
}

TEST(ArchiveDirectoryTest, LookupNeedsHashAndCrc) {
    const uint32_t hash = ArchiveNameHash(u"abc");
    const uint32_t crc = ArchiveNameCrc(u"abc");
    // Row 0 shares the hash but not the CRC; rows 1 and 2 are fully equal.
    const Bytes bytes =
        ArchiveDirectoryImage({{100, 1, hash, crc ^ 1}, {200, 2, hash, crc}, {300, 3, hash, crc}});
    ArchiveDirectory dir;
    ASSERT_TRUE(ArchiveDirectory::Open(bytes.data(), bytes.size(), &dir));
    // Row 0 is passed over because its CRC differs, and of the two equal rows the first one wins.
    EXPECT_EQ(FindArchiveEntry(&dir, u"abc"), 1);
    EXPECT_EQ(dir.Entry(1).offset, 200u);
    EXPECT_EQ(dir.Entry(1).size, 2u);
    EXPECT_EQ(FindArchiveEntry(&dir, u"abd"), -1);
    // A null directory counts as "not found", so the result of a failed GetDirectory can be passed
    // straight in.
    EXPECT_EQ(FindArchiveEntry(nullptr, u"abc"), -1);
}

TEST(PackageTest, EntriesMustLieInsideThePackage) {
    Bytes package = ArchiveImage({{u"a.dds", BytesOf("AAAA")}, {u"font.dat", BytesOf("FONT")}});
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(FindPackageEntry(package.data(), package.size(), u"a.dds", &data, &size));
    EXPECT_EQ(std::string(data, data + size), "AAAA");
    EXPECT_FALSE(FindPackageEntry(package.data(), package.size(), u"b.dds", &data, &size));
    // The package's last byte is cut: the font entry now runs past the end.
    EXPECT_FALSE(FindPackageEntry(package.data(), package.size() - 1, u"font.dat", &data, &size));
    // An offset that wraps in 32 bits is still out of range.
    StoreU32At(&package, 4, 0xFFFFFFFEu);
    // Bytes 4 and 8 are row 0's offset and size. 0xFFFFFFFE + 4 would wrap to 2 and appear to lie
    // inside the package, so the range check must not add in 32 bits.
    StoreU32At(&package, 8, 4);
    EXPECT_FALSE(FindPackageEntry(package.data(), package.size(), u"a.dds", &data, &size));
}

TEST(PackageTest, FontDatIsFoundInAPackageInsideAnArchive) {
    const Bytes inner =
        ArchiveImage({{u"page0.png", BytesOf("PNG")}, {u"font.dat", BytesOf("BMF!")}});
    const Bytes outer = ArchiveImage({{u"x.dat", BytesOf("xx")}, {u"font.dat", inner}});
    uint32_t packageSize = 0;
    // Each call goes down one level: the first returns the inner package, the second the
    // descriptor inside it.
    const uint8_t* package = FindFontDat(outer.data(), outer.size(), &packageSize);
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(packageSize, inner.size());
    uint32_t descriptorSize = 0;
    const uint8_t* descriptor = FindFontDat(package, packageSize, &descriptorSize);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(std::string(descriptor, descriptor + descriptorSize), "BMF!");
    // Three bytes are too few for the row count, so the search ends before any lookup.
    EXPECT_EQ(FindFontDat(inner.data(), 3, nullptr), nullptr);
    EXPECT_EQ(FindFontDat(nullptr, 0, nullptr), nullptr);
}

TEST(InflateZipEntryTest, RecordsThatInflate) {
    const Bytes data = Sample(5000);
    struct Case {
        const char* what;
        ZipRecordLayout layout;
    };
    // A layout holds name, extra field and method, where 8 is deflate. The data begins after the
    // 30 fixed header bytes plus both variable fields, at 30 + 9 + 9 = 48 in the last case, so the
    // three rows move the start of the data.
    const Case cases[] = {
        {"empty name and extra", {"", {}, 8}},
        {"name only", {"dir/entry.bin", {}, 8}},
        {"name and extra", {"entry.bin", Bytes(9, 0xAB), 8}},
    };
    for (const Case& c : cases) {
        const Bytes record = ZipRecord(data, c.layout);
        const Bytes before = record;
        // Exactly as large as the result: a capacity equal to the unpacked size must be enough.
        Bytes out(data.size());
        EXPECT_EQ(InflateZipEntry(out.data(), out.size(), record.data(), record.size()),
                  data.size())
            << c.what;
        EXPECT_EQ(out, data) << c.what;
        EXPECT_EQ(record, before) << c.what << ": the record must stay as it was";
    }
}

TEST(InflateZipEntryTest, DamagedRecordsFail) {
    const Bytes data = Sample(3000);
    // With the one-byte name and no extra field, the compressed data starts at byte 31. In the
    // header, the compressed size is at 18, the uncompressed size at 22 and the extra length at
    // 28.
    const Bytes good = ZipRecord(data, {"n", {}, 8});
    struct Case {
        const char* what;
        Bytes record;
        size_t capacity;
    };
    Bytes badSignature = good;
    badSignature[0] = 'Q';
    Bytes biggerSize = good;
    // Claims one byte more than the stream yields. The case also gets one byte more capacity, so
    // it fails on the mismatch and not for lack of room.
    StoreU32At(&biggerSize, 22, static_cast<uint32_t>(data.size() + 1));
    Bytes smallerSize = good;
    StoreU32At(&smallerSize, 22, static_cast<uint32_t>(data.size() - 1));
    Bytes compressedPastEnd = good;
    // The whole record's length, counted from byte 31, ends 31 bytes past the record.
    StoreU32At(&compressedPastEnd, 18, static_cast<uint32_t>(good.size()));
    Bytes extraPastEnd = good;
    extraPastEnd[28] = 0xFF;
    extraPastEnd[29] = 0xFF;
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // The compressed size is adjusted to what is left after the header, so the bounds check passes
    // and the failure has to come from the unfinished stream.
    StoreU32At(&truncated, 18, static_cast<uint32_t>(truncated.size() - 31));
    Bytes corrupt = good;
    // Starts at 31 to leave the header intact, so only the deflate data is damaged.
    for (size_t i = 31; i < corrupt.size(); i += 3) {
        corrupt[i] ^= 0x5A;
    }
    // The last case stops at 29 bytes, one short of the fixed header.
    const Case cases[] = {
        {"method 0", ZipRecord(data, {"n", {}, 0}), data.size()},
        {"bad signature", badSignature, data.size()},
        {"uncompressed size too big", biggerSize, data.size() + 1},
        {"uncompressed size too small", smallerSize, data.size()},
        {"compressed size past the record", compressedPastEnd, data.size()},
        {"extra field past the record", extraPastEnd, data.size()},
        {"truncated deflate data", truncated, data.size()},
        {"corrupt deflate data", corrupt, data.size()},
        {"output too small", good, data.size() - 1},
        {"header only", Bytes(good.begin(), good.begin() + 29), data.size()},
    };
    for (const Case& c : cases) {
        // The buffer is 16 bytes larger than the capacity passed on. For "output too small" that
        // means 3015 real bytes for 3000 of data, so the refusal must rest on the capacity
        // argument.
        Bytes out(c.capacity + 16);
        EXPECT_EQ(InflateZipEntry(out.data(), c.capacity, c.record.data(), c.record.size()), 0u)
            << c.what;
    }
    Bytes out(data.size());
    EXPECT_EQ(InflateZipEntry(nullptr, 0, good.data(), good.size()), 0u);
    EXPECT_EQ(InflateZipEntry(out.data(), out.size(), nullptr, 0), 0u);
}

class ArchiveFileTest : public ::testing::Test {
protected:
    // Restarts the manager and writes a new archive for each test, so directories cached by one
    // test do not count in the next.
    void SetUp() override {
        CArchiveDirectionManager::GetInstance().Initialize();
        plain_ = Sample(700);
        packed_ = Sample(20000);
        Bytes damaged = ZipRecord(Sample(900), {"d", {}, 8});
        damaged[31] = 0xFF;  // the first deflate block now has the reserved type 3
        // Entry order matters: the size field patched below belongs to row 5, "beyond.bin", at 4 +
        // 16 * 5 + 4 = 88. Adding or moving entries means changing that offset.
        Bytes image = ArchiveImage({
            {u"plain.bin", plain_},
            {u"packed.bin", ZipRecord(packed_, {"packed.bin", Bytes(4, 1), 8})},
            {u"\u65E5\u672C/\u8A9E.txt", BytesOf("nihongo")},
            {u"damaged.bin", damaged},
            {u"stored.bin", ZipRecord(plain_, {"s", {}, 0})},
            {u"beyond.bin", BytesOf("zz")},
        });
        // The last entry claims more bytes than the file holds.
        StoreU32At(&image, 4 + 16 * 5 + 4, 4096);
        path_ = (dir_ / "arc").u16string();
        WriteFile(dir_ / "arc", image);
    }
    // Uses Initialize and not Release, so the manager stays ready for use after the test.
    void TearDown() override { CArchiveDirectionManager::GetInstance().Initialize(); }

    CMemory* Temp() { return GetMemoryPool(MemoryPool::Temp); }

    testsupport::TempDir dir_;
    std::u16string path_;
    Bytes plain_;
    Bytes packed_;
};

TEST_F(ArchiveFileTest, ReadsPlainAndZipEntries) {
    CArcFile file;
    ASSERT_TRUE(file.ReadArchiveEntry(path_.c_str(), u"plain.bin", Temp(), 128));
    EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetSize()), plain_);
    EXPECT_EQ(file.GetPool(), Temp());
    EXPECT_EQ(std::u16string(file.GetName()), u"plain.bin");

    // The same object is read into again without Close; a successful read replaces what it held.
    ASSERT_TRUE(file.ReadArchiveZipEntry(path_.c_str(), u"packed.bin", Temp(), 128));
    EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetSize()), packed_);

    // A plain entry read through the ZIP path is copied as it is.
    ASSERT_TRUE(file.ReadArchiveZipEntry(path_.c_str(), u"\u65E5\u672C/\u8A9E.txt", Temp(), 128));
    EXPECT_EQ(std::string(file.GetData(), file.GetData() + file.GetSize()), "nihongo");

    // The plain reader hands out the record itself.
    ASSERT_TRUE(file.ReadArchiveEntry(path_.c_str(), u"packed.bin", Temp(), 128));
    uint32_t signature;
    // Copied with memcpy because the buffer is bytes and need not be read through a 32-bit
    // pointer.
    std::memcpy(&signature, file.GetData(), 4);
    EXPECT_EQ(signature, kZipLocalSignature);
    file.Close(true);
    // Four reads from one archive share a single cached directory.
    EXPECT_EQ(CArchiveDirectionManager::GetInstance().GetCachedCount(), 1u);
}

TEST_F(ArchiveFileTest, FailuresLeaveTheTargetAsItWas) {
    CArcFile file;
    ASSERT_TRUE(file.ReadArchiveEntry(path_.c_str(), u"plain.bin", Temp(), 128));
    // The old buffer's address is kept to show that failed reads neither replace nor release it.
    // "beyond.bin" is the telling case: its row is found, but its claimed 4096 bytes are not in
    // the file, so that has to be noticed before the old buffer is given up.
    uint8_t* held = file.GetData();
    EXPECT_FALSE(file.ReadArchiveEntry(path_.c_str(), u"missing.bin", Temp(), 128));
    EXPECT_FALSE(file.ReadArchiveEntry(u"/nonexistent/arc", u"plain.bin", Temp(), 128));
    EXPECT_FALSE(file.ReadArchiveEntry(path_.c_str(), u"beyond.bin", Temp(), 128));
    EXPECT_FALSE(file.ReadArchiveZipEntry(path_.c_str(), u"missing.bin", Temp(), 128));
    EXPECT_FALSE(file.ReadArchiveZipEntry(path_.c_str(), u"beyond.bin", Temp(), 128));
    EXPECT_EQ(file.GetData(), held);
    EXPECT_EQ(file.GetSize(), plain_.size());
}

TEST_F(ArchiveFileTest, BadRecordsFailTheZipRead) {
    CArcFile file;
    // A damaged record keeps its (zeroed) buffer of the promised size.
    EXPECT_FALSE(file.ReadArchiveZipEntry(path_.c_str(), u"damaged.bin", Temp(), 128));
    ASSERT_NE(file.GetData(), nullptr);
    // The size comes from the record's header, and the buffer is in place before inflating starts.
    // After a failure, a non-null GetData therefore does not mean valid contents; callers must go
    // by the return value.
    EXPECT_EQ(file.GetSize(), 900u);
    // Only deflate records are accepted.
    EXPECT_FALSE(file.ReadArchiveZipEntry(path_.c_str(), u"stored.bin", Temp(), 128));
    // No pool to take the buffer from: the target ends up empty.
    EXPECT_FALSE(file.ReadArchiveZipEntry(path_.c_str(), u"packed.bin", nullptr, 128));
    // Unlike a missing entry, a failed allocation drops the buffer left by the earlier reads.
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetSize(), 0u);
}

TEST_F(ArchiveFileTest, AFileThatIsAZipRecordIsInflatedWhole) {
    WriteFile(dir_ / "record", ZipRecord(packed_, {"r", {}, 8}));
    WriteFile(dir_ / "text", BytesOf("not a record"));
    const std::u16string record = (dir_ / "record").u16string();
    const std::u16string text = (dir_ / "text").u16string();
    CArcFile file;
    ASSERT_TRUE(file.ReadZipAll(record.c_str(), Temp(), 128));
    EXPECT_EQ(Bytes(file.GetData(), file.GetData() + file.GetSize()), packed_);
    // A file without the ZIP signature counts as success but leaves the object empty, so callers
    // have to look at the size as well as the result. The data from the previous read is gone too.
    EXPECT_TRUE(file.ReadZipAll(text.c_str(), Temp(), 128));
    EXPECT_EQ(file.GetSize(), 0u);
    Bytes bad = ZipRecord(packed_, {"r", {}, 8});
    // The header now promises 5 bytes while the stream yields 20000. Rewriting the same path works
    // because ReadZipAll reads the file anew.
    StoreU32At(&bad, 22, 5);
    WriteFile(dir_ / "record", bad);
    EXPECT_FALSE(file.ReadZipAll(record.c_str(), Temp(), 128));
}

}  // namespace
