// Entry lookup and entry reads from an archive of 5000 entries.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/archive.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kEntries = 5000;
constexpr size_t kEntryBytes = 4096;

void PutU32(Bytes* out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) {
        out->push_back(static_cast<uint8_t>(v >> s));
    }
}

std::u16string EntryName(uint32_t i) {
    const std::string text = "field/room" + std::to_string(i) + ".fld";
    return std::u16string(text.begin(), text.end());
}

Bytes EntryData(uint32_t i) {
    Bytes data(kEntryBytes);
    for (size_t k = 0; k < data.size(); ++k) {
        data[k] = static_cast<uint8_t>((k * 31 + i) % 251 / 4);
    }
    return data;
}

Bytes ZipRecord(const Bytes& data) {
    Bytes payload(compressBound(data.size()));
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
        out.push_back(i == 4 ? 8 : 0);
    }
    PutU32(&out, static_cast<uint32_t>(payload.size()));
    PutU32(&out, static_cast<uint32_t>(data.size()));
    PutU32(&out, 0);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Even entries are plain, odd ones ZIP records.
struct Fixture {
    Fixture() {
        InitializeMemoryPools(kDefaultMemoryPoolSizes);
        CArchiveDirectionManager::GetInstance().Initialize();
        Bytes directory;
        Bytes body;
        PutU32(&directory, kEntries);
        const uint32_t start = 4 + 16 * kEntries;
        for (uint32_t i = 0; i < kEntries; ++i) {
            const Bytes data = i % 2 == 0 ? EntryData(i) : ZipRecord(EntryData(i));
            const std::u16string name = EntryName(i);
            PutU32(&directory, start + static_cast<uint32_t>(body.size()));
            PutU32(&directory, static_cast<uint32_t>(data.size()));
            PutU32(&directory, ArchiveNameHash(name.c_str()));
            PutU32(&directory, ArchiveNameCrc(name.c_str()));
            body.insert(body.end(), data.begin(), data.end());
        }
        image = directory;
        image.insert(image.end(), body.begin(), body.end());
        path = (dir / "resource").u16string();
        std::ofstream out(dir / "resource", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
    }
    testsupport::TempDir dir;
    std::u16string path;
    Bytes image;
};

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
BENCHMARK(BM_FindEntry)->Arg(0)->Arg(kEntries / 2)->Arg(kEntries - 1);

void BM_FindMissingEntry(benchmark::State& state) {
    Fixture& f = Shared();
    ArchiveDirectory directory;
    ArchiveDirectory::Open(f.image.data(), f.image.size(), &directory);
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindArchiveEntry(&directory, u"field/none.fld"));
    }
}
BENCHMARK(BM_FindMissingEntry);

void BM_ReadPlainEntry(benchmark::State& state) {
    Fixture& f = Shared();
    const std::u16string name = EntryName(kEntries - 2);
    CArcFile file;
    for (auto _ : state) {
        if (!file.ReadArchiveEntry(f.path.c_str(), name.c_str(), GetMemoryPool(MemoryPool::Temp),
                                   128)) {
            state.SkipWithError("read failed");
            break;
        }
        file.Close(true);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntryBytes);
}
BENCHMARK(BM_ReadPlainEntry);

void BM_ReadZipEntry(benchmark::State& state) {
    Fixture& f = Shared();
    const std::u16string name = EntryName(kEntries - 1);
    CArcFile file;
    for (auto _ : state) {
        if (!file.ReadArchiveZipEntry(f.path.c_str(), name.c_str(), GetMemoryPool(MemoryPool::Temp),
                                      128)) {
            state.SkipWithError("read failed");
            break;
        }
        file.Close(true);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kEntryBytes);
}
BENCHMARK(BM_ReadZipEntry);

}  // namespace
