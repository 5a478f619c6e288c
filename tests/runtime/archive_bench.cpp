// Entry lookup and entry reads from an archive of 5000 entries.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/archive.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"
#include "tests/support/archive_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::Bytes;
constexpr uint32_t kEntries = 5000;
constexpr size_t kEntryBytes = 4096;

std::u16string EntryName(uint32_t i) {
    const std::string text = "field/room" + std::to_string(i) + ".fld";
    return std::u16string(text.begin(), text.end());
}

// Values follow ((k * 31 + i) % 251) / 4, so they stay within 0..62. For i = 1 and k = 10 that is
// 311 % 251 = 60, then 15.
Bytes EntryData(uint32_t i) {
    Bytes data(kEntryBytes);
    for (size_t k = 0; k < data.size(); ++k) {
        data[k] = static_cast<uint8_t>((k * 31 + i) % 251 / 4);
    }
    return data;
}

// Even entries are plain, odd ones ZIP records.
struct Fixture {
    // Pools come first because the manager takes the memory for its directories from one of them.
    Fixture() {
        InitializeMemoryPools(kDefaultMemoryPoolSizes);
        CArchiveDirectionManager::GetInstance().Initialize();
        testsupport::ArchiveEntries entries;
        for (uint32_t i = 0; i < kEntries; ++i) {
            entries.push_back(
                {EntryName(i), i % 2 == 0 ? EntryData(i) : testsupport::ZipRecord(EntryData(i))});
        }
        image = testsupport::ArchiveImage(entries);
        path = (dir / "resource").u16string();
        testsupport::WriteFile(dir / "resource", image);
    }
    testsupport::TempDir dir;
    std::u16string path;
    Bytes image;
};

// The static local is built on the first call and shared by later ones, so the 5000 entries are
// generated and written once, outside the timed loops.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

void BM_FindEntry(benchmark::State& state) {
    Fixture& f = Shared();
    ArchiveDirectory directory;
    ArchiveDirectory::Open(f.image.data(), f.image.size(), &directory);
    const std::u16string name = EntryName(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindArchiveEntry(&directory, name.c_str()));
    }
}
// First, middle and last rows (0, 2500 and 4999) show whether the cost of a lookup depends on the
// row's position.
BENCHMARK(BM_FindEntry)->Arg(0)->Arg(kEntries / 2)->Arg(kEntries - 1);

// No entry has this name, so this measures a lookup that ends without a match.
void BM_FindMissingEntry(benchmark::State& state) {
    Fixture& f = Shared();
    ArchiveDirectory directory;
    ArchiveDirectory::Open(f.image.data(), f.image.size(), &directory);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindArchiveEntry(&directory, u"field/none.fld"));
    }
}
BENCHMARK(BM_FindMissingEntry);

using EntryRead = bool (CArcFile::*)(const char16_t*, const char16_t*, CMemory*, uint32_t);

// Reads one entry over and over: `read` picks the plain or the ZIP path.
void ReadEntry(benchmark::State& state, uint32_t index, EntryRead read) {
    Fixture& f = Shared();
    const std::u16string name = EntryName(index);
    CArcFile file;
    // The path's first read also loads the directory into the manager's cache, and later
    // iterations find it there. Close is inside the loop, so its cost is timed too.
    for (auto _ : state) {
        if (!(file.*read)(f.path.c_str(), name.c_str(), GetMemoryPool(MemoryPool::Temp), 128)) {
            state.SkipWithError("read failed");
            break;
        }
        file.Close(true);
    }
    // Counts the 4096 unpacked bytes per iteration for both readers, so the ZIP figure is a rate
    // of output, not of compressed input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntryBytes);
}

void BM_ReadPlainEntry(benchmark::State& state) {
    // Entry 4998 is even and therefore plain. It sits next to the ZIP benchmark's entry 4999,
    // which keeps the lookup part of both comparable.
    ReadEntry(state, kEntries - 2, &CArcFile::ReadArchiveEntry);
}
BENCHMARK(BM_ReadPlainEntry);

void BM_ReadZipEntry(benchmark::State& state) {
    ReadEntry(state, kEntries - 1, &CArcFile::ReadArchiveZipEntry);
}
BENCHMARK(BM_ReadZipEntry);

}  // namespace
