/*
 * Recognises a sound entry by its bytes and opens the matching decoder on it. The decoders share
 * the holder's source record: the PCM one fills it with the format and data range found in the
 * RIFF chunks, and the Ogg one also uses it as the read cursor of its callbacks. Both keep
 * pointers into the given bytes instead of copying them, so those bytes must outlive the open
 * decoder. CDecode picks the concrete class from type_, which therefore has to match decoder_
 * until Close is done.
 */
#include "sound/decode.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

#include "sound/mml_decode.h"

namespace {

// Assembles little-endian bytes at any alignment. The casts come before the shifts because a top
// byte of 0x80 or more would overflow a signed int.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Offset of `tag` found in 2-byte steps from `from` with its 8-byte chunk header inside
// `limit`, or -1.
int64_t ScanChunk(const uint8_t* data, uint64_t limit, uint64_t from, const char* tag) {
    // Steps through the bytes instead of following chunk lengths, so a tag inside another chunk's
    // contents would match as well; callers start past what they have already read. The 64-bit
    // position lets a start built from a huge claimed length simply find nothing instead of
    // wrapping.
    for (uint64_t pos = from; pos + 8 <= limit; pos += 2) {
        if (std::memcmp(data + pos, tag, 4) == 0) {
            return static_cast<int64_t>(pos);
        }
    }
    return -1;
}

// The bytes of the RIFF form that lie inside the entry.
uint64_t RiffLimit(const uint8_t* data, uint32_t size) {
    // The field leaves out the 8 bytes of tag and length before it: 36 means a form of 44 bytes.
    // The entry must hold at least 8 bytes, which callers check first.
    return std::min<uint64_t>(uint64_t{ReadU32(data + 4)} + 8, size);
}

// Only locates and describes the sample data; it adds no Read of its own.
class CPcmDecode : public CBaseDecode {
public:
    using CBaseDecode::CBaseDecode;

    bool OpenMemory(const uint8_t* data, uint32_t size) {
        if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0) {
            return false;
        }
        const uint64_t limit = RiffLimit(data, size);
        const bool xwma = std::memcmp(data + 8, "XWMA", 4) == 0;
        // Starting at 8 passes over the form tag in two-byte steps and still reaches the first
        // chunk at 12.
        uint64_t next = xwma ? 12 : 8;

        int64_t fmt = ScanChunk(data, limit, next, "fmt ");
        if (fmt < 0) {
            return false;
        }
        const uint64_t fmt_len = ReadU32(data + fmt + 4);
        // Fields that a short or cut-off chunk does not supply stay zero. The subtraction below
        // cannot go negative, because ScanChunk returns only headers that fit inside limit.
        uint8_t raw[18] = {};
        std::memcpy(raw, data + fmt + 8,
                    static_cast<size_t>(std::min<uint64_t>({fmt_len, 18, limit - (fmt + 8)})));
        platform::audio::PcmFormat& f = source_->format;
        f.format_tag = ReadU16(raw);
        f.channels = ReadU16(raw + 2);
        f.samples_per_second = ReadU32(raw + 4);
        f.avg_bytes_per_second = ReadU32(raw + 8);
        f.block_align = ReadU16(raw + 12);
        f.bits_per_sample = ReadU16(raw + 14);
        // The plain 16-byte chunk has no such field, so whatever follows it must not be read as
        // one.
        f.extra_size = fmt_len >= 18 ? ReadU16(raw + 16) : 0;
        next = fmt + 8 + fmt_len;

        if (xwma) {
            int64_t dpds = ScanChunk(data, limit, next, "dpds");
            if (dpds < 0) {
                return false;
            }
            // The table is clipped to the bytes present and counted in whole 4-byte entries, so 42
            // bytes give 10. The next search still starts from the claimed length.
            uint64_t len = std::min<uint64_t>(ReadU32(data + dpds + 4), limit - (dpds + 8));
            source_->packet_table = data + dpds + 8;
            source_->packet_count = static_cast<uint32_t>(len / 4);
            next = dpds + 8 + ReadU32(data + dpds + 4);
        }

        int64_t chunk = ScanChunk(data, limit, next, "data");
        if (chunk < 0) {
            return false;
        }
        const uint64_t offset = static_cast<uint64_t>(chunk) + 8;
        // A chunk that claims more than the file holds plays what is there.
        const uint64_t present = limit - offset;
        source_->data_size =
            static_cast<uint32_t>(std::min<uint64_t>(ReadU32(data + chunk + 4), present));
        source_->data = data + offset;
        // Measured from the start of the entry, whereas data already points at the samples. The
        // size stored next is the clipped RIFF length, not the sample length.
        source_->data_offset = static_cast<uint32_t>(offset);
        source_->size = static_cast<uint32_t>(limit);
        return true;
    }
};

// Memory callbacks of the Vorbis reader over the source record.
size_t OggRead(void* destination, size_t element, size_t count, void* user) {
    auto* src = static_cast<SoundSource*>(user);
    if (destination == nullptr || element == 0 || src->position >= src->size) {
        return 0;
    }
    // Works in whole elements like fread: with 10 bytes left, 4-byte elements and a count of 5, it
    // copies 8 bytes and returns 2.
    size_t k = std::min<size_t>(count, (src->size - src->position) / element);
    std::memcpy(destination, src->data + src->position, k * element);
    src->position += static_cast<uint32_t>(k * element);
    return k;
}

int OggSeek(void* user, ogg_int64_t offset, int whence) {
    auto* src = static_cast<SoundSource*>(user);
    int64_t base;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = src->position;
            break;
        case SEEK_END:
            base = src->size;
            break;
        default:
            return -1;
    }
    // Saturate so that hostile offsets cannot overflow.
    int64_t target = offset > INT64_MAX - base ? INT64_MAX : base + offset;
    // The base is never negative, so a very negative offset cannot overflow the sum. A target
    // outside the data moves the position to the nearer end and reports failure; a target equal to
    // size is valid, which a reader needs to find the length.
    if (target > static_cast<int64_t>(src->size)) {
        src->position = src->size;
        return -1;
    }
    if (target < 0) {
        src->position = 0;
        return -1;
    }
    src->position = static_cast<uint32_t>(target);
    return 0;
}

int OggClose(void* user) {
    (void)user;  // the source record is closed with the decoder holder
    return 0;
}

long OggTell(void* user) {
    return static_cast<long>(static_cast<SoundSource*>(user)->position);
}

// The integer after `key` in a comment of `length` bytes: at most 31 characters, read as
// a decimal with optional sign; false when the key is not in the comment.
bool FindCommentNumber(const char* comment, int length, const char* key, int64_t* value) {
    // The key may stand anywhere in the comment and its case matters. "LOOPSTART= 120x" gives 120;
    // a key with no digits after it still succeeds, with 0.
    const size_t key_len = std::strlen(key);
    if (comment == nullptr || length < 0 || static_cast<size_t>(length) < key_len) {
        return false;
    }
    for (size_t i = 0; i + key_len <= static_cast<size_t>(length); ++i) {
        if (std::memcmp(comment + i, key, key_len) != 0) {
            continue;
        }
        size_t start = i + key_len;
        // The window also covers leading blanks and the sign, and it keeps the scan inside a
        // comment that is delimited by its length.
        size_t end = std::min<size_t>(static_cast<size_t>(length), start + 31);
        size_t p = start;
        while (p < end && (comment[p] == ' ' || comment[p] == '\t')) {
            ++p;
        }
        bool negative = false;
        if (p < end && (comment[p] == '-' || comment[p] == '+')) {
            negative = comment[p] == '-';
            ++p;
        }
        int64_t v = 0;
        while (p < end && comment[p] >= '0' && comment[p] <= '9') {
            // Capping at 2 to the 40th keeps the next multiplication by ten far from overflow, and
            // a capped value is still too large to pass as a loop end.
            v = std::min<int64_t>(v * 10 + (comment[p] - '0'), INT64_C(1) << 40);
            ++p;
        }
        *value = negative ? -v : v;
        return true;
    }
    return false;
}

// The system's libvorbis takes no allocation hooks, so the stream state it builds lives on
// the C heap; the decoder object and the file image it reads are in the Sound pool.
class COggDecode : public CBaseDecode {
public:
    using CBaseDecode::CBaseDecode;
    COggDecode(const COggDecode&) = delete;
    ~COggDecode() override { Close(); }

    bool OpenMemory(const uint8_t* data, uint32_t size) {
        if (data == nullptr || size == 0) {
            return false;
        }
        source_->data = data;
        source_->size = size;
        source_->position = 0;
        ov_callbacks callbacks;
        callbacks.read_func = &OggRead;
        callbacks.seek_func = &OggSeek;
        callbacks.close_func = &OggClose;
        callbacks.tell_func = &OggTell;
        // Opening takes two steps: this one checks the headers, and ov_test_open completes it. A
        // failure here leaves nothing to clear, so open_ is still false.
        if (ov_test_callbacks(source_, &file_, nullptr, 0, callbacks) != 0) {
            return false;
        }
        // Set before the second step because file_ now owns state that Close must release even if
        // that step fails.
        open_ = true;
        if (ov_test_open(&file_) != 0) {
            Close();
            return false;
        }
        ReadLoopPoints();
        vorbis_info* info = ov_info(&file_, -1);
        // The rest handles only mono and stereo; the 16 bits set below match the sample width
        // requested in Read.
        if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
            Close();
            return false;
        }
        platform::audio::PcmFormat& f = source_->format;
        f = platform::audio::PcmFormat::Integer(static_cast<uint16_t>(info->channels),
                                                static_cast<uint32_t>(info->rate), 16);
        f.extra_size = 20;
        return true;
    }

    int32_t Read(void* destination, int32_t bytes) override {
        if (!open_ || destination == nullptr || bytes <= 0) {
            return 0;
        }
        // Requests little-endian, two-byte, signed samples. One call often returns fewer bytes
        // than asked for, so filling a buffer takes repeated calls.
        long n = ov_read(&file_, static_cast<char*>(destination), bytes, 0, 2, 1, &stream_);
        // The end of the stream and a decoding error both come back as 0.
        return n > 0 ? static_cast<int32_t>(n) : 0;
    }

    int64_t TotalPcmBytes() {
        if (!open_) {
            return -1;
        }
        ogg_int64_t frames = ov_pcm_total(&file_, -1);
        if (frames < 0) {
            return -1;
        }
        // 44100 frames with a block align of 4 make 176400 bytes.
        return frames * source_->format.block_align;
    }

    // May be called repeatedly: open_ ensures that ov_clear runs once per successful test, whether
    // the holder or the destructor gets here first.
    void Close() {
        if (open_) {
            ov_clear(&file_);
            open_ = false;
        }
        stream_ = 0;
    }

private:
    void ReadLoopPoints() {
        vorbis_comment* vc = ov_comment(&file_, -1);
        // The two loop values sit in separate comments, so fewer than two cannot describe a loop.
        if (vc == nullptr || vc->comments < 2) {
            return;
        }
        int64_t start = 0;
        int64_t end = 0;
        // LOOPSTART=1000 followed by LOOPLENGTH=5000 gives an end of 6000, one past the last
        // looped frame.
        for (int i = 0; i < vc->comments; ++i) {
            const char* text = vc->user_comments[i];
            int length = vc->comment_lengths ? vc->comment_lengths[i] : 0;
            int64_t v = 0;
            if (FindCommentNumber(text, length, "LOOPSTART=", &v)) {
                start = v;
            } else if (FindCommentNumber(text, length, "LOOPLENGTH=", &v)) {
                end = v + start;
            }
        }
        // Loop points are used as byte offsets of 4 per frame into a buffer of at most
        // 64 MiB: anything negative, past that, or a start not before the end is no loop.
        constexpr int64_t kMaxLoopFrames = 0x4000000 / 4;
        if (start < 0 || end < 0 || end > kMaxLoopFrames || (end != 0 && start >= end)) {
            start = 0;
            end = 0;
        }
        source_->loop_start = static_cast<uint32_t>(start);
        source_->loop_end = static_cast<uint32_t>(end);
    }

    OggVorbis_File file_{};
    bool open_ = false;
    int stream_ = 0;
};

}  // namespace

CDecode::~CDecode() {
    Close();
}

int32_t CDecode::DetectType(const uint8_t* data, uint32_t size) {
    // PCM is the fallback for anything unrecognised, null included; opening then fails because
    // CPcmDecode insists on a RIFF tag.
    if (data == nullptr) {
        return kSoundTypePcm;
    }
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 &&
        (std::memcmp(data + 8, "WAVE", 4) == 0 || std::memcmp(data + 8, "XWMA", 4) == 0)) {
        const uint64_t limit = RiffLimit(data, size);
        int64_t fmt = ScanChunk(data, limit, 12, "fmt ");
        if (fmt >= 0 && ScanChunk(data, limit, static_cast<uint64_t>(fmt) + 4, "data") >= 0) {
            return kSoundTypePcm;
        }
    }
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        // An Ogg container can carry other codecs, so the codec name has to appear somewhere after
        // the page tag.
        for (uint32_t i = 4; i + 6 <= size; ++i) {
            if (std::memcmp(data + i, "vorbis", 6) == 0) {
                return kSoundTypeOgg;
            }
        }
    }
    // This type is told by its exact size alone, so it is tested only after the formats that carry
    // tags.
    if (size == kMmlBlockBytes) {
        return kSoundTypeMml;
    }
    return kSoundTypePcm;
}

bool CDecode::OpenMemory(const void* data, uint32_t size) {
    // Must run before type_ is overwritten, since Close casts the old decoder according to the old
    // type.
    Close();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    type_ = DetectType(bytes, size);
    bool ok = false;
    switch (type_) {
        case kSoundTypeOgg: {
            auto* d = PoolNew<COggDecode>(&source_);
            decoder_ = d;
            ok = d != nullptr && d->OpenMemory(bytes, size);
            break;
        }
        case kSoundTypeMml: {
            auto* d = PoolNew<CMmlDecode>(&source_);
            decoder_ = d;
            ok = d != nullptr && d->Open(bytes, size);
            break;
        }
        default: {
            auto* d = PoolNew<CPcmDecode>(&source_);
            decoder_ = d;
            ok = d != nullptr && d->OpenMemory(bytes, size);
            break;
        }
    }
    // decoder_ is stored before opening is attempted, so this one call also cleans up a
    // half-opened decoder.
    if (!ok) {
        Close();
    }
    return ok;
}

void CDecode::Close() {
    // The decoder goes before the source record because it works through a pointer to source_.
    if (decoder_ != nullptr) {
        if (type_ == kSoundTypeOgg) {
            static_cast<COggDecode*>(decoder_)->Close();
        } else if (type_ == kSoundTypeMml) {
            static_cast<CMmlDecode*>(decoder_)->Clear();
        }
        PoolDelete(decoder_);
    }
    type_ = kSoundTypePcm;
    source_.Close();
}

int32_t CDecode::Read(void* destination, int32_t bytes) {
    if (decoder_ == nullptr) {
        return 0;
    }
    return decoder_->Read(destination, bytes);
}

int64_t CDecode::TotalPcmBytes() {
    if (decoder_ == nullptr) {
        return -1;
    }
    if (type_ == kSoundTypeOgg) {
        return static_cast<COggDecode*>(decoder_)->TotalPcmBytes();
    }
    if (type_ == kSoundTypeMml) {
        // Two bytes per sample; the count is widened to 64 bits before it is doubled.
        return int64_t{static_cast<CMmlDecode*>(decoder_)->MeasureSamples(0x4000000 / 2)} * 2;
    }
    // The stored size, clipped to the bytes present. For XWMA that is the packed data, not its
    // decoded length.
    return source_.data_size;
}
