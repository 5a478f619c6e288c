// Hostile archive directories and packages: lookups and entry reads stay inside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/archive.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/memory.h"

namespace {

bool SetUpOnce() {
    InitializeMemoryPools(kDefaultMemoryPoolSizes);
    CArchiveDirectionManager::GetInstance().Initialize();
    return true;
}

// The last name has a code unit above 0x7F, so lookups also cover names outside ASCII.
const char16_t* const kNames[] = {u"font.dat", u"abc", u"character/cha_00.ssbp", u"\u65E5"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A static initializer runs once per process, so the pools are not set up again for each
    // input.
    static const bool ready = SetUpOnce();
    (void)ready;
    // A private copy, so reads past the input show up as heap overflows.
    std::vector<uint8_t> bytes(data, data + size);

    ArchiveDirectory directory;
    if (ArchiveDirectory::Open(bytes.data(), bytes.size(), &directory)) {
        // A directory that opened must fit in the input. The trap ends the process, which the
        // fuzzer reports as a crash.
        if (directory.DirectoryBytes() > bytes.size()) {
            __builtin_trap();
        }
        uint64_t sum = 0;
        for (uint32_t i = 0; i < directory.Count(); ++i) {
            const ArchiveEntry entry = directory.Entry(i);
            sum += entry.offset ^ entry.size;
            // Find returns the first match, so searching for row i's own hash and CRC may give an
            // earlier duplicate but not a later row.
            if (directory.Find(entry.hash, entry.crc) > static_cast<int32_t>(i)) {
                __builtin_trap();
            }
        }
        (void)sum;
    }
    for (const char16_t* name : kNames) {
        const uint8_t* entry = nullptr;
        uint32_t entrySize = 0;
        if (FindPackageEntry(bytes.data(), bytes.size(), name, &entry, &entrySize)) {
            // Being volatile, this forces a real read of each byte, so an entry reaching past the
            // buffer is caught.
            volatile uint8_t touch = 0;
            for (uint32_t i = 0; i < entrySize; ++i) {
                touch = touch ^ entry[i];
            }
        }
    }
    uint32_t packageSize = 0;
    if (const uint8_t* package = FindFontDat(bytes.data(), bytes.size(), &packageSize)) {
        uint32_t innerSize = 0;
        // The result is fed back in, as for a package nested in an archive.
        FindFontDat(package, packageSize, &innerSize);
    }
    // The cache copies exactly the directory's bytes.
    CArchiveDirectionManager& manager = CArchiveDirectionManager::GetInstance();
    if (const ArchiveDirectory* cached =
            manager.CacheDirectory(u"fuzz", bytes.data(), bytes.size())) {
        for (const char16_t* name : kNames) {
            FindArchiveEntry(cached, name);
        }
    }
    // A path keeps its first copy, so the manager is started afresh. Otherwise later inputs would
    // get the directory cached for an earlier one.
    manager.Initialize();
    return 0;
}
