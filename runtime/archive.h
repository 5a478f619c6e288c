#pragma once

// The hash-addressed archive format shared by the resource archives and the packages held in
// memory (texture packages, the font package):
//
//   u32 count N, then N rows of 16 bytes: u32 offset, u32 size, u32 name hash, u32 name CRC;
//   the entry data follow at the offsets given, counted from the start of the archive.
//
// Entry names are not stored: an entry is found by the first row whose hash and CRC both
// match those of the wanted UTF-16 name. Everything here reads the bytes field by field and
// checks every count, offset and size against the bytes that hold them.

#include <cstddef>
#include <cstdint>

#include "runtime/file_base.h"

// Additive hash of a UTF-16 name: each code unit's low and high byte, read as signed bytes,
// summed and shifted left by 8 * (index mod 4). Null or empty names give 0.
uint32_t ArchiveNameHash(const char16_t* name);

// CRC-32 of the name's code units as little-endian bytes, without the terminator.
// Null or empty names give 0.
uint32_t ArchiveNameCrc(const char16_t* name);

// The standard (zlib) CRC-32 of a byte buffer; 0 for length 0.
uint32_t Crc32(const void* data, size_t length);

// Bytes of the fixed parts of the format.
inline constexpr size_t kArchiveHeaderBytes = 4;
inline constexpr size_t kArchiveRowBytes = 16;

// The signature of a ZIP local-file record ("PK\3\4") and its fixed header length.
inline constexpr uint32_t kZipLocalSignature = 0x04034B50u;
inline constexpr size_t kZipLocalHeaderBytes = 30;

struct ArchiveEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t hash = 0;
    uint32_t crc = 0;
};

// A checked, non-owning view of a directory. `Open` accepts the bytes only when the count
// fits them (N <= (size - 4) / 16, in 64-bit arithmetic); rows are then read on demand.
class ArchiveDirectory {
public:
    ArchiveDirectory() = default;

    // False (and an empty view) for null bytes, fewer than 4 bytes or a count that does not
    // fit. `size` may be larger than the directory: the package or archive that holds it.
    static bool Open(const void* bytes, size_t size, ArchiveDirectory* out);

    uint32_t Count() const { return count_; }
    // Bytes the directory itself occupies: 4 + 16 * N (0 for an empty view).
    size_t DirectoryBytes() const {
        return bytes_ ? kArchiveHeaderBytes + kArchiveRowBytes * count_ : 0;
    }
    const uint8_t* Bytes() const { return bytes_; }

    // Row i; i must be below Count().
    ArchiveEntry Entry(uint32_t index) const;

    // Index of the first row with this hash and CRC, or -1.
    int32_t Find(uint32_t hash, uint32_t crc) const;
    int32_t Find(const char16_t* name) const;

private:
    const uint8_t* bytes_ = nullptr;
    uint32_t count_ = 0;
};

// Bytes of the directory that the count in the first four of `size` bytes announces,
// 4 + 16 * N in 64-bit arithmetic (it may be more than the bytes at hand); 0 for fewer than
// four bytes. What a reader must read, and a file must hold, before the directory opens.
uint64_t ArchiveDirectoryExtent(const void* bytes, size_t size);

// True when the entry's data, offset + size, lie wholly inside a container (an archive file
// or a package) of `containerSize` bytes.
bool ArchiveEntryFits(const ArchiveEntry& entry, uint64_t containerSize);

// Index of the first row matching the name, or -1 (also for no directory or count 0).
int32_t FindArchiveEntry(const ArchiveDirectory* directory, const char16_t* name);

// An entry of a package held in memory: the data pointer inside the package and its size.
// False when the package's directory is bad, the name is missing, or the entry's
// offset + size lies outside the package's `packageSize` bytes.
bool FindPackageEntry(const void* package, size_t packageSize, const char16_t* name,
                      const uint8_t** data, uint32_t* size);

// The data of the entry "font.dat" of a package in memory, or null; its size in *entrySize
// (when given). Applied to the image of the texture archive and again to the package found.
const uint8_t* FindFontDat(const void* package, size_t packageSize, uint32_t* entrySize);

// The header fields of a ZIP local-file record, read field by field.
struct ZipLocalRecord {
    uint16_t method = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint16_t nameLength = 0;
    uint16_t extraLength = 0;
    // Offset of the deflate data from the start of the record: 30 + name + extra.
    size_t DataOffset() const { return kZipLocalHeaderBytes + nameLength + extraLength; }
};

// True when the bytes begin with the ZIP local-file signature (and hold its 30-byte header);
// the header is stored in *out when given.
bool ReadZipLocalRecord(const void* record, size_t recordSize, ZipLocalRecord* out);

// Inflates one ZIP local-file record of `recordSize` bytes into `output` (room for
// `outputCapacity` bytes). Returns the uncompressed size, or 0 when the record is not a
// deflate record (method 8), its data run past `recordSize`, the output is too small, or the
// inflate does not produce exactly the uncompressed size. The record is not changed.
uint32_t InflateZipEntry(void* output, size_t outputCapacity, const void* record,
                         size_t recordSize);
