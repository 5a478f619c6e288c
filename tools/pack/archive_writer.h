#pragma once

// Builds archive images in memory: the directory (count, then offset, size, name hash and
// name CRC per entry) followed by the entries' data, each stored plainly or as one ZIP
// local-file record (deflate). The same layout serves the resource archives and the packages
// held in memory (texture packages, the font package).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "runtime/text.h"

// UTF-8 to UTF-16; false for malformed UTF-8 (overlong forms, surrogates, bad bytes).
bool Utf8ToUtf16(std::string_view text, std::u16string* out);

struct ZipRecordOptions {
    // The name stored in the record (the lookup never reads it).
    std::string storedName;
    std::vector<uint8_t> extra;
    // 8 deflate; 0 stores the bytes as they are (which the engine refuses).
    uint16_t method = 8;
};

// One ZIP local-file record holding `data`.
std::vector<uint8_t> MakeZipLocalRecord(std::span<const uint8_t> data,
                                        const ZipRecordOptions& options = {});

class ArchiveWriter {
public:
    struct Entry {
        std::u16string name;
        std::vector<uint8_t> data;
        bool zip = false;
    };

    // Adds an entry. False for an empty name or a name whose hash and CRC equal those of an
    // entry already added (the second could never be found).
    bool Add(std::u16string name, std::vector<uint8_t> data, bool zip = false);
    bool Add(std::u16string_view name, std::span<const uint8_t> data, bool zip = false) {
        return Add(std::u16string(name), std::vector<uint8_t>(data.begin(), data.end()), zip);
    }
    // An entry added with zip false is stored byte for byte, so a ready-made ZIP record can
    // be placed as it is.
    size_t GetCount() const { return entries_.size(); }
    const std::vector<Entry>& GetEntries() const { return entries_; }

    // The archive image, entries in the order they were added. False (with a reason) when
    // an entry would start at 2 GB or beyond, where the engine can't seek.
    bool Build(std::vector<uint8_t>* image, std::string* error = nullptr) const;

private:
    std::vector<Entry> entries_;
    // Hash and CRC (hash in the high half) of every entry added, so a clash is found without
    // hashing every earlier name again.
    std::unordered_set<uint64_t> keys_;
};
