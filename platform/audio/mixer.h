#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/pcm_format.h"

namespace platform {
class AutoResetEvent;
}

namespace platform::audio {

// Status bits of a buffer.
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusBufferLost = 0x2;
constexpr uint32_t kStatusLooping = 0x4;
// Lock flag: lock the whole buffer, ignoring offset and length.
constexpr uint32_t kLockEntireBuffer = 0x2;
// Play flag: wrap to the start at the end instead of stopping.
constexpr uint32_t kPlayLooping = 0x1;
// Volume in hundredths of a decibel, pan likewise (attenuation of the far side).
constexpr int32_t kVolumeSilent = -10000;
constexpr int32_t kVolumeFull = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kMinBufferBytes = 4;
constexpr uint32_t kMaxBufferBytes = 0x0FFFFFFF;

class Mixer;

// One playable buffer of PCM. Duplicates share the sample memory with their original
// but each has its own cursor, status, volume, pan and stop event. Every operation is
// safe from any thread. A lock hands out the buffer's own memory; while it is outstanding
// the output plays the locked span of the shared samples as silence (it never reads what a
// writer may be writing), so a writer never holds up the output while it fills.
class SoundBuffer {
public:
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // A region of `bytes` at `offset`; one that runs past the end continues at 0 in the
    // second region. Fails at an offset at or past the size, for 0 bytes or more than
    // the size, and while a lock of the same samples (this buffer's or a duplicate's) is
    // outstanding.
    bool Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
              uint32_t* len2, uint32_t flags);
    // Ends the last lock; the regions must be the ones it handed out, the lengths no more
    // than theirs. What was written there is heard from the next mix on.
    bool Unlock(void* ptr1, uint32_t len1, void* ptr2, uint32_t len2);

    bool Play(uint32_t flags);
    // Stops where it is (the cursor stays) and signals the stop event.
    bool Stop();
    bool SetCurrentPosition(uint32_t byte_offset);
    bool GetCurrentPosition(uint32_t* play_cursor, uint32_t* write_cursor) const;
    bool GetStatus(uint32_t* status) const;
    bool SetVolume(int32_t volume);
    bool GetVolume(int32_t* volume) const;
    bool SetPan(int32_t pan);
    bool GetPan(int32_t* pan) const;
    // Buffers are never lost here, so there is nothing to restore.
    bool Restore() { return true; }

    // Signalled whenever playback stops: at the natural end of a play without the
    // looping flag, and on Stop. Null removes it. The event must outlive its use here.
    void SetStopEvent(AutoResetEvent* event);
    // Loop-point continuation: a play without the looping flag that reaches the end goes
    // on at `byte_offset` (sample-exact) instead of stopping. Fails at or past the size.
    bool SetEndRestart(uint32_t byte_offset);
    void ClearEndRestart();

    uint32_t Bytes() const { return bytes_; }
    const PcmFormat& Format() const { return format_; }

private:
    friend class Mixer;
    // The sample memory shared by a buffer and its duplicates, with the lock over it.
    // Large blocks come straight from the system as untouched zero pages, so making a
    // buffer for a long track costs no time until its pages are written.
    struct Samples {
        static std::shared_ptr<Samples> Make(uint32_t size, uint8_t silence);
        Samples(uint8_t* memory, uint32_t size, bool mapped)
            : bytes(memory), size(size), mapped(mapped) {}
        ~Samples();
        Samples(const Samples&) = delete;
        Samples& operator=(const Samples&) = delete;

        uint8_t* const bytes;
        const uint32_t size;
        const bool mapped;
        // Guarded by the mixer's mutex: the locked span, as half-open byte ranges (the
        // second one starts at 0). The output reads neither while locked.
        bool locked = false;
        uint32_t lock_offset = 0;
        uint32_t lock_len1 = 0;
        uint32_t lock_len2 = 0;
    };

    SoundBuffer(Mixer* mixer, const PcmFormat& format, std::shared_ptr<Samples> samples);
    void StopLocked();
    void UpdateGainsLocked();

    Mixer* mixer_;
    const PcmFormat format_;
    const uint32_t bytes_;
    const uint32_t frames_;
    std::shared_ptr<Samples> samples_;

    // Guarded by the mixer's mutex.
    bool playing_ = false;
    bool looping_ = false;
    uint64_t position_ = 0;  // in frames, 32.32 fixed point
    int32_t volume_ = kVolumeFull;
    int32_t pan_ = 0;
    float gain_left_ = 1.0f;
    float gain_right_ = 1.0f;
    AutoResetEvent* stop_event_ = nullptr;
    bool has_restart_ = false;
    uint32_t restart_frame_ = 0;
};

// Sums every playing buffer, resampled to the output rate, into s16 stereo with clipping.
// Buffers belong to the mixer, not to the device that plays it, so they survive the
// output being closed and opened again.
class Mixer {
public:
    static constexpr int kDefaultRate = 48000;

    explicit Mixer(int output_rate = kDefaultRate);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // The process-wide mixer that the game's sound device uses.
    static Mixer& Shared();

    // A silent buffer; null for a format that is not playable PCM or a size outside
    // kMinBufferBytes .. kMaxBufferBytes (or when memory runs out).
    SoundBuffer* CreateBuffer(const PcmFormat& format, uint32_t bytes);
    // A second voice over the same samples, stopped at position 0.
    SoundBuffer* Duplicate(SoundBuffer* original);
    void Release(SoundBuffer* buffer);
    size_t BufferCount() const;

    // Mixes the next `frames` stereo frames of every playing buffer into `stereo`.
    void Render(int16_t* stereo, size_t frames);
    // Advances every playing buffer by `frames` as Render would, without output.
    void Discard(size_t frames);

    int OutputRate() const;
    void SetOutputRate(int rate);

private:
    friend class SoundBuffer;
    void MixVoice(SoundBuffer& voice, float* accumulator, size_t frames);

    mutable std::mutex mutex_;
    int rate_;
    std::vector<std::unique_ptr<SoundBuffer>> buffers_;
    std::vector<float> accumulator_;
    std::vector<int16_t> scratch_;
};

}  // namespace platform::audio
