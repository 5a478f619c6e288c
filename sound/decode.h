#pragma once

#include <cstdint>

#include "platform/audio/pcm_format.h"
#include "runtime/memory.h"

// The decoder's view of one sound file held in memory, shared by every decoder type.
struct SoundSource {
    // PCM: the first sample of the "data" chunk; Ogg Vorbis and MML: the first byte of the file.
    const uint8_t* data = nullptr;
    // PCM: the RIFF size + 8 (never more than the entry); Ogg Vorbis: the entry size; MML 20624.
    uint32_t size = 0;
    // PCM: the "data" chunk size (never more than the bytes present); MML 20624; Ogg Vorbis 0.
    uint32_t data_size = 0;
    // Bytes consumed through the memory callbacks (Ogg Vorbis) or rendered (MML).
    uint32_t position = 0;
    // Offset of the PCM samples from the start of the file (PCM).
    uint32_t data_offset = 0;
    // Loop points in sample frames (Ogg Vorbis; 0 when absent). MML stores its length here.
    uint32_t loop_start = 0;
    uint32_t loop_end = 0;
    // "dpds" packet table of RIFF "XWMA" files.
    const uint8_t* packet_table = nullptr;
    uint32_t packet_count = 0;
    platform::audio::PcmFormat format;

    void Close() { *this = SoundSource(); }
};

enum SoundType : int32_t {
    kSoundTypePcm = 1,
    kSoundTypeOgg = 2,
    kSoundTypeMml = 3,
};

// The size of an MML block; a file of exactly this size that is not RIFF or Ogg is MML.
inline constexpr uint32_t kMmlBlockBytes = 20624;

// Base of the decoders; each is allocated from the Sound pool.
class CBaseDecode : public CMemorySound {
public:
    explicit CBaseDecode(SoundSource* source) : source_(source) {}
    virtual ~CBaseDecode() = default;
    CBaseDecode(const CBaseDecode&) = default;
    CBaseDecode& operator=(const CBaseDecode&) = delete;

    // Up to `bytes` bytes of 16-bit PCM; 0 (or less) at the end or on an error.
    virtual int32_t Read(void* destination, int32_t bytes) {
        (void)destination;
        (void)bytes;
        return 0;
    }

protected:
    SoundSource* source_;
};

// The decoder holder of a sound resource: finds the format from the first bytes (or the
// size) and presents every type the same way.
class CDecode {
public:
    CDecode() = default;
    virtual ~CDecode();
    CDecode(const CDecode&) = delete;
    CDecode& operator=(const CDecode&) = delete;

    // The type the data would be opened as: RIFF first, then Ogg Vorbis, then MML by size;
    // anything else stays PCM (and fails to open as such).
    static int32_t DetectType(const uint8_t* data, uint32_t size);

    bool OpenMemory(const void* data, uint32_t size);
    void Close();
    // Ogg Vorbis and MML; PCM data is read from source().data directly.
    int32_t Read(void* destination, int32_t bytes);
    // Bytes of PCM the whole sound decodes to, when the decoder can tell without decoding
    // it (Ogg Vorbis: the stream's length; MML: the rendered length); -1 otherwise.
    int64_t TotalPcmBytes();

    int32_t type() const { return type_; }
    SoundSource& source() { return source_; }
    const SoundSource& source() const { return source_; }
    bool IsOpen() const { return decoder_ != nullptr; }

private:
    SoundSource source_;
    int32_t type_ = kSoundTypePcm;
    CBaseDecode* decoder_ = nullptr;
};
