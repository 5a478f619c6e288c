/*
 * Looks up archive and package entries by name and unpacks those stored as ZIP records. A name
 * becomes a hash and a CRC, a directory view over checked bytes turns that pair into a row index,
 * and the row gives an offset and a size. Packages in memory are searched in place and yield
 * pointers into themselves. Archive files go through the directory cached by
 * CArchiveDirectionManager, then a range read, after which the CFileBase object takes over the
 * buffer and its pool.
 */
#include "runtime/archive.h"

#include <zlib.h>

#include <climits>
#include <cstring>

#include "runtime/archive_directory_manager.h"
#include "runtime/text.h"

namespace {

// Assembling the value byte by byte works at any alignment and on any host byte order. Each byte
// is widened before its shift, so p[3] << 24 never reaches a sign bit.
uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t LoadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr char16_t kFontDatName[] = u"font.dat";

}  // namespace

uint32_t ArchiveNameHash(const char16_t* name) {
    if (name == nullptr) {
        return 0;
    }
    uint32_t hash = 0;
    for (size_t i = 0; name[i] != 0; ++i) {
        const auto unit = static_cast<uint16_t>(name[i]);
        // Both bytes count as signed values: a byte 0xE3 adds -29.
        const int32_t lo = static_cast<int8_t>(static_cast<uint8_t>(unit & 0xFF));
        // For the unit 0x30E3 the low byte gives -29 and the high byte 48, so 19 is added.
        const int32_t hi = static_cast<int8_t>(static_cast<uint8_t>(unit >> 8));
        // The sum may be negative; made unsigned before the shift, it wraps modulo 2^32 instead of
        // shifting a negative number. "ab" gives 97 + (98 << 8) = 25185, and the fifth unit is
        // back at shift 0.
        hash += static_cast<uint32_t>(lo + hi) << (8 * (i % 4));
    }
    return hash;
}

uint32_t ArchiveNameCrc(const char16_t* name) {
    if (name == nullptr) {
        return 0;
    }
    const size_t n = WideLength(name);
    if (n == 0) {
        return 0;
    }
    // The CRC runs over the little-endian bytes of the code units, whatever the host order.
    uLong crc = crc32(0L, Z_NULL, 0);
    // The size must stay even: each unit adds two bytes, so `used` meets 256 exactly, after 128
    // units, and cannot step past the end.
    uint8_t chunk[256];
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto unit = static_cast<uint16_t>(name[i]);
        chunk[used++] = static_cast<uint8_t>(unit & 0xFF);
        chunk[used++] = static_cast<uint8_t>(unit >> 8);
        if (used == sizeof(chunk)) {
            crc = crc32(crc, chunk, static_cast<uInt>(used));
            used = 0;
        }
    }
    // Takes in the rest: a name of 200 units has 256 bytes summed in the loop and 144 here. With
    // nothing left over, a length of 0 leaves the CRC as it is.
    crc = crc32(crc, chunk, static_cast<uInt>(used));
    return static_cast<uint32_t>(crc);
}

uint32_t Crc32(const void* data, size_t length) {
    if (data == nullptr || length == 0) {
        return 0;
    }
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* bytes = static_cast<const Bytef*>(data);
    while (length > 0) {
        // zlib takes the length as a uInt, so a longer buffer goes in by parts, with the running
        // CRC carried from one to the next.
        const auto part = static_cast<uInt>(length > UINT_MAX ? UINT_MAX : length);
        crc = crc32(crc, bytes, part);
        bytes += part;
        length -= part;
    }
    return static_cast<uint32_t>(crc);
}

bool ArchiveDirectory::Open(const void* bytes, size_t size, ArchiveDirectory* out) {
    if (out == nullptr) {
        return false;
    }
    *out = ArchiveDirectory();
    if (bytes == nullptr || size < kArchiveHeaderBytes) {
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    const uint64_t count = LoadU32(p);
    // Dividing the room instead of multiplying the count avoids overflow, and the size test above
    // keeps the subtraction from going below zero. In 40 bytes there is room for (40 - 4) / 16 = 2
    // rows, so a count of 3 is refused.
    if (count > (static_cast<uint64_t>(size) - kArchiveHeaderBytes) / kArchiveRowBytes) {
        return false;
    }
    // The view borrows the bytes, so they must stay in place for as long as it is used.
    out->bytes_ = p;
    out->count_ = static_cast<uint32_t>(count);
    return true;
}

ArchiveEntry ArchiveDirectory::Entry(uint32_t index) const {
    ArchiveEntry entry;
    // A bad index gives an entry of zeros, not an error; callers pass an index that Find returned.
    if (bytes_ == nullptr || index >= count_) {
        return entry;
    }
    const uint8_t* row = bytes_ + kArchiveHeaderBytes + kArchiveRowBytes * index;
    entry.offset = LoadU32(row);
    entry.size = LoadU32(row + 4);
    entry.hash = LoadU32(row + 8);
    entry.crc = LoadU32(row + 12);
    return entry;
}

int32_t ArchiveDirectory::Find(uint32_t hash, uint32_t crc) const {
    if (bytes_ == nullptr) {
        return -1;
    }
    const uint8_t* row = bytes_ + kArchiveHeaderBytes;
    // Row indices are returned as s32; a directory that large cannot fit a reachable archive.
    const uint32_t limit = count_ > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : count_;
    // The hash is a plain sum, so swapping the units at positions 0 and 4 leaves it unchanged; the
    // CRC has to match too. With duplicate rows the earliest wins.
    for (uint32_t i = 0; i < limit; ++i, row += kArchiveRowBytes) {
        if (LoadU32(row + 8) == hash && LoadU32(row + 12) == crc) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

int32_t ArchiveDirectory::Find(const char16_t* name) const {
    return Find(ArchiveNameHash(name), ArchiveNameCrc(name));
}

uint64_t ArchiveDirectoryExtent(const void* bytes, size_t size) {
    if (bytes == nullptr || size < kArchiveHeaderBytes) {
        return 0;
    }
    // A count of 0xFFFFFFFF gives 68719476724 here, which 32 bits could not hold. The caller
    // compares the result with its own limit before reading.
    return kArchiveHeaderBytes +
           kArchiveRowBytes * static_cast<uint64_t>(LoadU32(static_cast<const uint8_t*>(bytes)));
}

bool ArchiveEntryFits(const ArchiveEntry& entry, uint64_t containerSize) {
    // The offset is widened before the addition: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits
    // and seem to fit.
    return static_cast<uint64_t>(entry.offset) + entry.size <= containerSize;
}

int32_t FindArchiveEntry(const ArchiveDirectory* directory, const char16_t* name) {
    // Accepting null lets LocateEntry pass on the manager's result without a test of its own.
    if (directory == nullptr) {
        return -1;
    }
    return directory->Find(name);
}

bool FindPackageEntry(const void* package, size_t packageSize, const char16_t* name,
                      const uint8_t** data, uint32_t* size) {
    ArchiveDirectory directory;
    if (!ArchiveDirectory::Open(package, packageSize, &directory)) {
        return false;
    }
    const int32_t index = directory.Find(name);
    if (index < 0) {
        return false;
    }
    const ArchiveEntry entry = directory.Entry(static_cast<uint32_t>(index));
    // Open checks that the rows fit, not where they point, so the entry's own range is tested
    // before a pointer is formed from it. Both outputs are optional and stay untouched on failure.
    if (!ArchiveEntryFits(entry, packageSize)) {
        return false;
    }
    if (data != nullptr) {
        *data = static_cast<const uint8_t*>(package) + entry.offset;
    }
    if (size != nullptr) {
        *size = entry.size;
    }
    return true;
}

const uint8_t* FindFontDat(const void* package, size_t packageSize, uint32_t* entrySize) {
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!FindPackageEntry(package, packageSize, kFontDatName, &data, &size)) {
        return nullptr;
    }
    if (entrySize != nullptr) {
        *entrySize = size;
    }
    return data;
}

bool ReadZipLocalRecord(const void* record, size_t recordSize, ZipLocalRecord* out) {
    if (record == nullptr || recordSize < kZipLocalHeaderBytes) {
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(record);
    if (LoadU32(p) != kZipLocalSignature) {
        return false;
    }
    if (out != nullptr) {
        // The 32-bit fields at 18 and 22 are not on 4-byte boundaries, hence the byte-wise loads.
        // The sizes are stored as the header declares them; InflateZipEntry compares them with the
        // real buffers.
        out->method = LoadU16(p + 8);
        out->compressedSize = LoadU32(p + 18);
        out->uncompressedSize = LoadU32(p + 22);
        out->nameLength = LoadU16(p + 26);
        out->extraLength = LoadU16(p + 28);
    }
    return true;
}

uint32_t InflateZipEntry(void* output, size_t outputCapacity, const void* record,
                         size_t recordSize) {
    ZipLocalRecord header;
    if (!ReadZipLocalRecord(record, recordSize, &header)) {
        return 0;
    }
    constexpr uint16_t kMethodDeflate = 8;
    if (header.method != kMethodDeflate) {
        return 0;
    }
    // With an 8-byte name, no extra field and 100 compressed bytes, the data start at 38 and end
    // at 138, so the record must hold at least 138 bytes.
    const uint64_t dataEnd = static_cast<uint64_t>(header.DataOffset()) + header.compressedSize;
    if (dataEnd > recordSize) {
        return 0;
    }
    const uint32_t expected = header.uncompressedSize;
    // An empty entry counts as a failure too, since 0 is the failure value of this function.
    if (expected == 0 || output == nullptr || outputCapacity < expected) {
        return 0;
    }

    // Raw deflate (negative window bits): the record needs no zlib header written into it,
    // so the caller's bytes stay as they are.
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        return 0;
    }
    // The cast only satisfies zlib's non-const input pointer; inflate reads the input and does not
    // write to it.
    stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(record) + header.DataOffset());
    stream.avail_in = static_cast<uInt>(header.compressedSize);
    stream.next_out = static_cast<Bytef*>(output);
    // The limit is the declared size, not the capacity, so inflate cannot write past what the
    // header promised even when the buffer is larger.
    stream.avail_out = static_cast<uInt>(expected);
    const int status = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    const bool inputUsed = stream.avail_in == 0;
    const bool ended = inflateEnd(&stream) == Z_OK;
    // A stream that ends, or whose input is used up exactly as the output fills, has given
    // what the record promised; anything else (short output, data left over) is damage.
    const bool complete =
        status == Z_STREAM_END || ((status == Z_OK || status == Z_BUF_ERROR) && inputUsed);
    // The byte count is tested even after a proper stream end: 900 bytes where 1000 were declared
    // is a failure. By then `output` may hold partial data, which ReadArchiveZipEntry clears.
    if (!complete || !ended || produced != expected) {
        return 0;
    }
    return expected;
}

// Reading entries into file objects. Both functions read through local file objects only, so
// they are thread-safe given the pools' locks.

namespace {

struct EntryLocation {
    // Tells a directory that could not be had from a name that is not in it; both leave offset and
    // size at 0.
    bool haveDirectory = false;
    uint32_t offset = 0;
    uint32_t size = 0;
};

EntryLocation LocateEntry(const char16_t* archivePath, const char16_t* entryName) {
    EntryLocation location;
    const ArchiveDirectory* directory =
        CArchiveDirectionManager::GetInstance().GetDirectory(archivePath);
    location.haveDirectory = directory != nullptr;
    const int32_t index = FindArchiveEntry(directory, entryName);
    if (index >= 0) {
        // The row is copied out, so the location no longer depends on the manager's cache.
        const ArchiveEntry entry = directory->Entry(static_cast<uint32_t>(index));
        location.offset = entry.offset;
        location.size = entry.size;
    }
    return location;
}

constexpr uint32_t kStagingAlignment = 128;

}  // namespace

bool CFileBase::ReadArchiveEntry(const char16_t* archivePath, const char16_t* entryName,
                                 CMemory* pool, uint32_t alignment) {
    const EntryLocation location = LocateEntry(archivePath, entryName);
    // A missing entry reads 0 bytes, which fails for want of a buffer.
    CArcFile local;
    if (!local.ReadRange(archivePath, location.size, pool, alignment, location.offset)) {
        return false;
    }
    SetData(entryName, local.GetData(), local.GetSize());
    pool_ = pool;
    // This object now holds the buffer that `local` read into `pool`, so `local` has to let go of
    // it without freeing it.
    allocation_ = local.GetAllocation();
    local.Close(false);
    return true;
}

bool CFileBase::ReadArchiveZipEntry(const char16_t* archivePath, const char16_t* entryName,
                                    CMemory* pool, uint32_t alignment) {
    const EntryLocation location = LocateEntry(archivePath, entryName);
    // Offset and size both 0 mean the name was not found. In this format entry data come after the
    // directory, so a stored entry does not start at 0.
    if (!location.haveDirectory || (location.offset == 0 && location.size == 0)) {
        return false;
    }
    CArcFile local;
    // The packed record is staged in the Temp pool; the caller's pool receives just the final
    // data.
    if (!local.ReadRange(archivePath, location.size, GetMemoryPool(MemoryPool::Temp),
                         kStagingAlignment, location.offset)) {
        return false;
    }
    const uint32_t alignTo = alignment == 0 ? 4 : alignment;
    ZipLocalRecord record;
    void* buffer = nullptr;
    uint32_t length = 0;
    bool result = false;
    if (ReadZipLocalRecord(local.GetData(), local.GetSize(), &record)) {
        length = record.uncompressedSize;
        // A null pool or a declared size of 0 leaves `buffer` null, and the call then returns
        // false.
        if (pool != nullptr && length != 0) {
            buffer = pool->Alloc(length, alignTo);
        }
        if (buffer != nullptr) {
            result = InflateZipEntry(buffer, length, local.GetData(), local.GetSize()) != 0;
            if (!result) {
                // The buffer stays attached; it holds nothing half-inflated.
                std::memset(buffer, 0, length);
            }
        }
    } else {
        // Without the ZIP signature the entry is taken as stored plainly and copied unchanged at
        // its full size.
        length = local.GetSize();
        if (pool != nullptr) {
            buffer = pool->Alloc(length, alignTo);
        }
        if (buffer != nullptr) {
            std::memcpy(buffer, local.GetData(), length);
            result = true;
        }
    }
    // The staging copy must last until here, because both branches above read from it.
    local.Close(true);
    // A failed allocation leaves the target empty rather than sized without data.
    SetData(entryName, buffer, buffer != nullptr ? length : 0);
    // pool_ and allocation_ are set or null together. After a failed inflate the call returns
    // false although a zeroed buffer is attached, so a buffer alone does not mean success.
    pool_ = buffer != nullptr ? pool : nullptr;
    allocation_ = buffer;
    return result;
}
