#pragma once

// Archive images built byte by byte for the reader's tests: a directory of rows (offset,
// size, name hash, name crc) and ZIP local records. Written here by hand rather than with
// the pack tool, so the reader is checked against the format and not against the writer.
// Header-only: the tests that use it link the runtime and zlib themselves.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/archive.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

inline void PutU16(Bytes* out, uint16_t v) {
    out->push_back(static_cast<uint8_t>(v));
    out->push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutU32(Bytes* out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) {
        out->push_back(static_cast<uint8_t>(v >> s));
    }
}

// Overwrites four bytes in place, for images that lie about a field.
inline void StoreU32At(Bytes* bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        (*bytes)[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

inline Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

struct ArchiveRow {
    uint32_t offset, size, hash, crc;
};

// The directory alone: a count and one row per entry, with whatever values the rows hold.
inline Bytes ArchiveDirectoryImage(const std::vector<ArchiveRow>& rows) {
    Bytes out;
    PutU32(&out, static_cast<uint32_t>(rows.size()));
    for (const ArchiveRow& r : rows) {
        PutU32(&out, r.offset);
        PutU32(&out, r.size);
        PutU32(&out, r.hash);
        PutU32(&out, r.crc);
    }
    return out;
}

using ArchiveEntries = std::vector<std::pair<std::u16string, Bytes>>;

// A well-formed archive: the directory and then its entries' data, in order.
inline Bytes ArchiveImage(const ArchiveEntries& entries) {
    std::vector<ArchiveRow> rows;
    uint32_t offset = static_cast<uint32_t>(4 + 16 * entries.size());
    for (const auto& [name, data] : entries) {
        rows.push_back({offset, static_cast<uint32_t>(data.size()), ArchiveNameHash(name.c_str()),
                        ArchiveNameCrc(name.c_str())});
        offset += static_cast<uint32_t>(data.size());
    }
    Bytes out = ArchiveDirectoryImage(rows);
    for (const auto& entry : entries) {
        out.insert(out.end(), entry.second.begin(), entry.second.end());
    }
    return out;
}

struct ZipRecordLayout {
    std::string name;
    Bytes extra;
    uint16_t method = 8;  // 8 deflates the data, anything else stores it as it is
};

// One ZIP local record holding `data`.
inline Bytes ZipRecord(const Bytes& data, const ZipRecordLayout& layout = {}) {
    Bytes payload;
    if (layout.method == 8) {
        z_stream s{};
        if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK) {
            std::abort();
        }
        payload.resize(deflateBound(&s, data.size()));
        s.next_in = const_cast<Bytef*>(data.data());
        s.avail_in = static_cast<uInt>(data.size());
        s.next_out = payload.data();
        s.avail_out = static_cast<uInt>(payload.size());
        if (deflate(&s, Z_FINISH) != Z_STREAM_END) {
            std::abort();
        }
        payload.resize(s.total_out);
        deflateEnd(&s);
    } else {
        payload = data;
    }
    Bytes out;
    PutU32(&out, kZipLocalSignature);
    PutU16(&out, 20);  // version needed
    PutU16(&out, 0);   // flags
    PutU16(&out, layout.method);
    PutU16(&out, 0);  // time
    PutU16(&out, 0);  // date
    PutU32(&out, 0);  // crc
    PutU32(&out, static_cast<uint32_t>(payload.size()));
    PutU32(&out, static_cast<uint32_t>(data.size()));
    PutU16(&out, static_cast<uint16_t>(layout.name.size()));
    PutU16(&out, static_cast<uint16_t>(layout.extra.size()));
    out.insert(out.end(), layout.name.begin(), layout.name.end());
    out.insert(out.end(), layout.extra.begin(), layout.extra.end());
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testsupport
