/*
 * Turns named byte buffers into one archive image. Add gathers entries and turns away clashing
 * names; Build then lays out the count, one fixed-size row per entry and the data. Room for the
 * whole directory is made first and each row is filled just before its data is appended, so an
 * entry's offset is simply the image's size at that moment. Entries marked zip go through
 * MakeZipLocalRecord, which puts a local header in front of a raw deflate stream. Numbers are
 * written low byte first, one byte at a time, so the result doesn't depend on the host's byte
 * order.
 */
#include "tools/pack/archive_writer.h"

#include <zlib.h>

#include <climits>

#include "runtime/archive.h"

namespace {

void PutU16(std::vector<uint8_t>* out, uint16_t value) {
    out->push_back(static_cast<uint8_t>(value));
    out->push_back(static_cast<uint8_t>(value >> 8));
}

void PutU32(std::vector<uint8_t>* out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out->push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Overwrites four bytes that already exist, for the rows Build has made room for; 0x11223344
// becomes 44 33 22 11.
void StoreU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

std::vector<uint8_t> RawDeflate(std::span<const uint8_t> data) {
    z_stream stream{};
    // Raw deflate (negative window bits): a ZIP record carries no zlib header or trailer.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return {};
    }
    // deflateBound gives the worst-case size, so a single Z_FINISH call has room to reach the end
    // of the stream; the buffer is cut to the bytes really produced afterwards.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return {};
    }
    return out;
}

}  // namespace

// On false, `out` keeps the characters decoded before the bad one. The lead byte ranges already
// shut out 0xC0 and 0xC1, which could only start overlong two-byte forms, so the later overlong
// test needs to look at three and four bytes only.
bool Utf8ToUtf16(std::string_view text, std::u16string* out) {
    out->clear();
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<uint8_t>(text[i]);
        uint32_t code;
        size_t extra;
        if (lead < 0x80) {
            code = lead;
            extra = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            code = lead & 0x1F;
            extra = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            code = lead & 0x0F;
            extra = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            code = lead & 0x07;
            extra = 3;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a character cut off by the end of
        // the text is refused before it is read.
        if (i + extra >= text.size()) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = code << 6 | (next & 0x3F);
        }
        const bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        // Code points past 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
        // upper bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out->push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return true;
}

std::vector<uint8_t> MakeZipLocalRecord(std::span<const uint8_t> data,
                                        const ZipRecordOptions& options) {
    std::vector<uint8_t> payload;
    if (options.method == 8) {
        payload = RawDeflate(data);
    } else {
        payload.assign(data.begin(), data.end());
    }
    std::vector<uint8_t> record;
    record.reserve(kZipLocalHeaderBytes + options.storedName.size() + options.extra.size() +
                   payload.size());
    PutU32(&record, kZipLocalSignature);
    PutU16(&record, 20);              // version needed to extract
    PutU16(&record, 1u << 11);        // the stored name is UTF-8
    PutU16(&record, options.method);  // compression method
    PutU16(&record, 0);               // modification time
    PutU16(&record, 0x21);            // modification date: 1980-01-01
    // The CRC and the second size describe the data before compression; the first size is that of
    // the payload as stored.
    PutU32(&record, Crc32(data.data(), data.size()));
    PutU32(&record, static_cast<uint32_t>(payload.size()));
    PutU32(&record, static_cast<uint32_t>(data.size()));
    // The two length fields hold 16 bits while the name and extra bytes are appended whole, so
    // neither may be longer than 65535 bytes.
    PutU16(&record, static_cast<uint16_t>(options.storedName.size()));
    PutU16(&record, static_cast<uint16_t>(options.extra.size()));
    record.insert(record.end(), options.storedName.begin(), options.storedName.end());
    record.insert(record.end(), options.extra.begin(), options.extra.end());
    record.insert(record.end(), payload.begin(), payload.end());
    return record;
}

bool ArchiveWriter::Add(std::u16string name, std::vector<uint8_t> data, bool zip) {
    if (name.empty()) {
        return false;
    }
    const uint64_t key =
        uint64_t{ArchiveNameHash(name.c_str())} << 32 | ArchiveNameCrc(name.c_str());
    // The key is recorded only when it is new, so a refused name leaves both the keys and the
    // entries as they were.
    if (!keys_.insert(key).second) {
        return false;
    }
    entries_.push_back(Entry{std::move(name), std::move(data), zip});
    return true;
}

// `image` is assigned only on success. Entries are compressed here and not in Add, and they aren't
// changed, so Build can be called again after more are added.
bool ArchiveWriter::Build(std::vector<uint8_t>* image, std::string* error) const {
    const size_t directoryBytes = kArchiveHeaderBytes + kArchiveRowBytes * entries_.size();
    std::vector<uint8_t> out;
    out.reserve(directoryBytes);
    PutU32(&out, static_cast<uint32_t>(entries_.size()));
    out.resize(directoryBytes);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        // Declared outside the branch because `bytes` may point into it until the data is
        // appended.
        std::vector<uint8_t> stored;
        std::span<const uint8_t> bytes = entry.data;
        if (entry.zip) {
            ZipRecordOptions options;
            options.storedName = Utf16ToUtf8(entry.name);
            // Cut to what the record's 16-bit length can hold; the directory row still takes its
            // hash and CRC from the full name.
            if (options.storedName.size() > 0xFFFF) {
                options.storedName.resize(0xFFFF);
            }
            stored = MakeZipLocalRecord(entry.data, options);
            bytes = stored;
        }
        // Offsets are seeked as signed 32-bit values: nothing may start at 2 GB or beyond.
        const size_t offset = out.size();
        if (offset > static_cast<size_t>(INT32_MAX) || bytes.size() > UINT32_MAX) {
            if (error != nullptr) {
                *error = "archive too large: entry " + Utf16ToUtf8(entry.name) +
                         " would start beyond 2 GB";
            }
            return false;
        }
        // Taken afresh for each entry, and not used after the insert below, because growing `out`
        // may move its storage.
        uint8_t* row = out.data() + kArchiveHeaderBytes + kArchiveRowBytes * i;
        StoreU32(row, static_cast<uint32_t>(offset));
        StoreU32(row + 4, static_cast<uint32_t>(bytes.size()));
        StoreU32(row + 8, ArchiveNameHash(entry.name.c_str()));
        StoreU32(row + 12, ArchiveNameCrc(entry.name.c_str()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    *image = std::move(out);
    return true;
}
