/*
 * Adds each playing voice into a float accumulator and turns the sum into s16 stereo. Render holds
 * the mixer's mutex throughout and calls MixVoice per playing buffer, which cuts the request into
 * runs that stop at the buffer's end and hands each to a MixSpan variant picked by sample format
 * and lock state. Buffer setters take the same mutex, so a change lands between two renders and
 * not within one. Duplicates share sample memory and its lock by reference count, while cursor,
 * gains and loop state belong to each voice.
 */
#include "platform/audio/mixer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/audio/auto_reset_event.h"

namespace platform::audio {

namespace {

// Cursors count frames in 32.32 fixed point, so 1.5 frames is kOne + kOne / 2 and the low half is
// the fraction between two frames.
constexpr uint64_t kOne = uint64_t{1} << 32;
constexpr uint64_t kFracMask = kOne - 1;

// Hundredths of a decibel to a linear factor; the bottom of the range is true silence.
float DecibelGain(int32_t hundredths) {
    if (hundredths <= kVolumeSilent) {
        return 0.0f;
    }
    // A factor of ten is 20 dB, or 2000 hundredths: -600 gives 10^-0.3, about 0.5.
    return std::pow(10.0f, static_cast<float>(hundredths) / 2000.0f);
}

// Blocks from this size on are mapped from the system rather than taken from the heap.
constexpr uint32_t kMappedSampleBytes = 0x10000;

// Both widths come out on the 16-bit scale: an 8-bit 128 becomes 0 and 255 becomes 32512. With one
// channel, kChannels - 1 is 0, so the same sample feeds both sides.
template <int kChannels, int kBits>
inline void FetchFrame(const uint8_t* data, uint32_t frame, float& left, float& right) {
    if constexpr (kBits == 16) {
        int16_t s[kChannels];
        std::memcpy(s, data + static_cast<size_t>(frame) * kChannels * 2, sizeof(s));
        left = s[0];
        right = s[kChannels - 1];
    } else {
        const uint8_t* p = data + static_cast<size_t>(frame) * kChannels;
        left = static_cast<float>((static_cast<int>(p[0]) - 128) * 256);
        right = static_cast<float>((static_cast<int>(p[kChannels - 1]) - 128) * 256);
    }
}

struct SpanParams {
    const uint8_t* data;
    uint32_t frames;
    int32_t wrap_frame;  // frame that follows the last one for interpolation, -1 to hold
    uint64_t step;
    float gain_left;
    float gain_right;
    // The locked frames, read as silence: [hole_begin, hole_end) and [0, hole2_end).
    uint32_t hole_begin;
    uint32_t hole_end;
    uint32_t hole2_end;
};

template <int kChannels, int kBits, bool kHoles>
inline void Fetch(const SpanParams& sp, uint32_t frame, float& left, float& right) {
    if constexpr (kHoles) {
        if (frame < sp.hole2_end || (frame >= sp.hole_begin && frame < sp.hole_end)) {
            left = right = 0.0f;
            return;
        }
    }
    FetchFrame<kChannels, kBits>(sp.data, frame, left, right);
}

// Mixes `count` output frames starting at `pos`, which stays inside the buffer throughout.
template <int kChannels, int kBits, bool kHoles>
void MixSpan(const SpanParams& sp, uint64_t& pos, float* acc, size_t count) {
    // At equal rates and a whole-frame cursor every output lands on a source frame, so
    // interpolation is skipped. The whole step keeps the fraction zero for the entire run.
    if (sp.step == kOne && (pos & kFracMask) == 0) {
        uint32_t frame = static_cast<uint32_t>(pos >> 32);
        for (size_t i = 0; i < count; ++i) {
            float l, r;
            Fetch<kChannels, kBits, kHoles>(sp, frame + static_cast<uint32_t>(i), l, r);
            acc[2 * i] += l * sp.gain_left;
            acc[2 * i + 1] += r * sp.gain_right;
        }
        pos += static_cast<uint64_t>(count) << 32;
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        uint32_t frame = static_cast<uint32_t>(pos >> 32);
        float frac = static_cast<float>(pos & kFracMask) * (1.0f / 4294967296.0f);
        float l0, r0, l1, r1;
        Fetch<kChannels, kBits, kHoles>(sp, frame, l0, r0);
        // Interpolation needs the following frame; past the last one it comes from the wrap point,
        // so a loop is interpolated across its seam, or the last frame is held when playback ends
        // there.
        if (frame + 1 < sp.frames) {
            Fetch<kChannels, kBits, kHoles>(sp, frame + 1, l1, r1);
        } else if (sp.wrap_frame >= 0) {
            Fetch<kChannels, kBits, kHoles>(sp, static_cast<uint32_t>(sp.wrap_frame), l1, r1);
        } else {
            l1 = l0;
            r1 = r0;
        }
        acc[2 * i] += (l0 + (l1 - l0) * frac) * sp.gain_left;
        acc[2 * i + 1] += (r0 + (r1 - r0) * frac) * sp.gain_right;
        pos += sp.step;
    }
}

using SpanFn = void (*)(const SpanParams&, uint64_t&, float*, size_t);

template <bool kHoles>
SpanFn PickSpanOf(const PcmFormat& f) {
    if (f.channels == 2) {
        return f.bits_per_sample == 16 ? MixSpan<2, 16, kHoles> : MixSpan<2, 8, kHoles>;
    }
    return f.bits_per_sample == 16 ? MixSpan<1, 16, kHoles> : MixSpan<1, 8, kHoles>;
}

SpanFn PickSpan(const PcmFormat& f, bool holes) {
    return holes ? PickSpanOf<true>(f) : PickSpanOf<false>(f);
}

// Rounds up to whole frames: 10 bytes at align 4 give 3. The 64-bit sum cannot wrap near the top
// of the range.
uint32_t FramesUpTo(uint32_t bytes, uint32_t align) {
    return static_cast<uint32_t>((static_cast<uint64_t>(bytes) + align - 1) / align);
}

}  // namespace

// ---- Samples ----------------------------------------------------------------------------

std::shared_ptr<SoundBuffer::Samples> SoundBuffer::Samples::Make(uint32_t size, uint8_t silence) {
    uint8_t* memory = nullptr;
    bool mapped = false;
    if (size >= kMappedSampleBytes) {
        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            return nullptr;
        }
        memory = static_cast<uint8_t*>(p);
        mapped = true;
    } else {
        memory = static_cast<uint8_t*>(std::calloc(size, 1));
        if (memory == nullptr) {
            return nullptr;
        }
    }
    // Fresh memory is zero, which is silence for 16-bit samples; 8-bit silence has to be
    // written.
    if (silence != 0) {
        std::memset(memory, silence, size);
    }
    // Until Samples exists nothing owns the memory, so a failed allocation here has to give it
    // back by hand, the way it was obtained.
    try {
        return std::make_shared<Samples>(memory, size, mapped);
    } catch (const std::bad_alloc&) {
        if (mapped) {
            munmap(memory, size);
        } else {
            std::free(memory);
        }
        return nullptr;
    }
}

SoundBuffer::Samples::~Samples() {
    if (mapped) {
        munmap(bytes, size);
    } else {
        std::free(bytes);
    }
}

// ---- SoundBuffer ------------------------------------------------------------------------

SoundBuffer::SoundBuffer(Mixer* mixer, const PcmFormat& format, std::shared_ptr<Samples> samples)
    : mixer_(mixer),
      format_(format),
      bytes_(samples->size),
      frames_(samples->size / format.block_align),
      samples_(std::move(samples)) {}

// A span past the end is split: in a 100-byte buffer, 50 bytes at 80 become 20 bytes at 80 and 30
// at 0. The mutex covers only the bookkeeping, so the caller fills the memory while mixing goes
// on.
bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
                       uint32_t* len2, uint32_t flags) {
    if (ptr1 == nullptr || len1 == nullptr) {
        return false;
    }
    if (flags & kLockEntireBuffer) {
        offset = 0;
        bytes = bytes_;
    }
    if (offset >= bytes_ || bytes == 0 || bytes > bytes_) {
        return false;
    }
    uint32_t first = std::min(bytes, bytes_ - offset);
    uint32_t second = bytes - first;
    if (second != 0 && (ptr2 == nullptr || len2 == nullptr)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mixer_->mutex_);
        Samples& s = *samples_;
        if (s.locked) {
            return false;
        }
        s.locked = true;
        s.lock_offset = offset;
        s.lock_len1 = first;
        s.lock_len2 = second;
    }
    *ptr1 = samples_->bytes + offset;
    *len1 = first;
    if (ptr2 != nullptr) {
        *ptr2 = second != 0 ? samples_->bytes : nullptr;
    }
    if (len2 != nullptr) {
        *len2 = second;
    }
    return true;
}

bool SoundBuffer::Unlock(void* ptr1, uint32_t len1, void* ptr2, uint32_t len2) {
    // Taking the mixer's mutex orders the writes before the next mix that reads them.
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    Samples& s = *samples_;
    // The caller may report fewer bytes than it was given, but the first pointer must match
    // exactly; the second matters only with a nonzero length. A mismatch leaves the lock in place.
    if (!s.locked || ptr1 != s.bytes + s.lock_offset || len1 > s.lock_len1 || len2 > s.lock_len2 ||
        (len2 != 0 && ptr2 != s.bytes)) {
        return false;
    }
    s.locked = false;
    s.lock_offset = s.lock_len1 = s.lock_len2 = 0;
    return true;
}

bool SoundBuffer::Play(uint32_t flags) {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    // The cursor is left alone, so playback resumes where Stop left it; on a buffer already
    // playing this only changes the looping state.
    playing_ = true;
    looping_ = (flags & kPlayLooping) != 0;
    return true;
}

// Needs the mixer's mutex held. The event is signalled even if the buffer was already stopped, and
// the cursor is not touched.
void SoundBuffer::StopLocked() {
    playing_ = false;
    looping_ = false;
    if (stop_event_ != nullptr) {
        stop_event_->Signal();
    }
}

bool SoundBuffer::Stop() {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    StopLocked();
    return true;
}

bool SoundBuffer::SetCurrentPosition(uint32_t byte_offset) {
    if (byte_offset >= bytes_) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    // Rounds down to a whole frame: byte 7 at align 4 is frame 1. An offset in a trailing partial
    // frame lands on the end, which MixVoice handles before it reads.
    position_ = static_cast<uint64_t>(byte_offset / format_.block_align) << 32;
    return true;
}

bool SoundBuffer::GetCurrentPosition(uint32_t* play_cursor, uint32_t* write_cursor) const {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    uint32_t play = static_cast<uint32_t>(position_ >> 32) * format_.block_align;
    if (play_cursor != nullptr) {
        *play_cursor = play;
    }
    if (write_cursor != nullptr) {
        *write_cursor = play;
    }
    return true;
}

bool SoundBuffer::GetStatus(uint32_t* status) const {
    if (status == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    *status = (playing_ ? kStatusPlaying : 0) | (playing_ && looping_ ? kStatusLooping : 0);
    return true;
}

// Pan attenuates only the far side: a pan to the right lowers the left, and the reverse.
void SoundBuffer::UpdateGainsLocked() {
    float gain = DecibelGain(volume_);
    // Pan 600 takes the left side down to about half and leaves the right at full gain. The
    // products are cached so that MixVoice needs no pow.
    gain_left_ = gain * (pan_ > 0 ? DecibelGain(-pan_) : 1.0f);
    gain_right_ = gain * (pan_ < 0 ? DecibelGain(pan_) : 1.0f);
}

bool SoundBuffer::SetVolume(int32_t volume) {
    if (volume < kVolumeSilent || volume > kVolumeFull) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    volume_ = volume;
    UpdateGainsLocked();
    return true;
}

bool SoundBuffer::GetVolume(int32_t* volume) const {
    if (volume == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    *volume = volume_;
    return true;
}

bool SoundBuffer::SetPan(int32_t pan) {
    if (pan < kPanLeft || pan > kPanRight) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    pan_ = pan;
    UpdateGainsLocked();
    return true;
}

bool SoundBuffer::GetPan(int32_t* pan) const {
    if (pan == nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    *pan = pan_;
    return true;
}

void SoundBuffer::SetStopEvent(AutoResetEvent* event) {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    // Signals are sent under this mutex, so once this returns no mix can still signal the previous
    // event.
    stop_event_ = event;
}

bool SoundBuffer::SetEndRestart(uint32_t byte_offset) {
    // The restart frame must be a whole frame of the buffer: a byte offset into the last,
    // partial frame would leave nothing to repeat.
    if (byte_offset / format_.block_align >= frames_) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    has_restart_ = true;
    // Being below frames_, it keeps total - start in MixVoice above zero, which the modulo there
    // needs.
    restart_frame_ = byte_offset / format_.block_align;
    return true;
}

void SoundBuffer::ClearEndRestart() {
    std::lock_guard<std::mutex> lock(mixer_->mutex_);
    has_restart_ = false;
    restart_frame_ = 0;
}

// ---- Mixer ------------------------------------------------------------------------------

Mixer::Mixer(int output_rate) : rate_(output_rate > 0 ? output_rate : kDefaultRate) {}

Mixer::~Mixer() = default;

Mixer& Mixer::Shared() {
    // Never destroyed: voices and resources released during exit may still reach it.
    static Mixer* mixer = new Mixer;
    return *mixer;
}

SoundBuffer* Mixer::CreateBuffer(const PcmFormat& format, uint32_t bytes) {
    if (!format.IsPlayablePcm() || bytes < kMinBufferBytes || bytes > kMaxBufferBytes ||
        bytes < format.block_align) {
        return nullptr;
    }
    std::shared_ptr<SoundBuffer::Samples> samples =
        SoundBuffer::Samples::Make(bytes, format.bits_per_sample == 8 ? 0x80 : 0);
    if (samples == nullptr) {
        return nullptr;
    }
    try {
        std::unique_ptr<SoundBuffer> buffer(new SoundBuffer(this, format, std::move(samples)));
        SoundBuffer* raw = buffer.get();
        std::lock_guard<std::mutex> lock(mutex_);
        buffers_.push_back(std::move(buffer));
        return raw;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

SoundBuffer* Mixer::Duplicate(SoundBuffer* original) {
    if (original == nullptr || original->mixer_ != this) {
        return nullptr;
    }
    try {
        std::lock_guard<std::mutex> lock(mutex_);
        std::unique_ptr<SoundBuffer> copy(
            new SoundBuffer(this, original->format_, original->samples_));
        // Volume and pan are copied with their gains under one lock, so they agree; looping, the
        // restart point and the stop event start unset.
        copy->volume_ = original->volume_;
        copy->pan_ = original->pan_;
        copy->gain_left_ = original->gain_left_;
        copy->gain_right_ = original->gain_right_;
        SoundBuffer* raw = copy.get();
        buffers_.push_back(std::move(copy));
        return raw;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Mixer::Release(SoundBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    // Declared outside the locked scope, so the buffer is destroyed, and its samples perhaps
    // unmapped, after the mutex is free. The samples go only with the last buffer sharing them.
    std::unique_ptr<SoundBuffer> doomed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find_if(buffers_.begin(), buffers_.end(),
                               [buffer](const auto& b) { return b.get() == buffer; });
        if (it == buffers_.end()) {
            return;
        }
        doomed = std::move(*it);
        *it = std::move(buffers_.back());
        buffers_.pop_back();
    }
}

size_t Mixer::BufferCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return buffers_.size();
}

int Mixer::OutputRate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rate_;
}

void Mixer::SetOutputRate(int rate) {
    // Zero would divide by zero in MixVoice, which picks up a new rate on the next Render.
    if (rate <= 0) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    rate_ = rate;
}

void Mixer::MixVoice(SoundBuffer& v, float* acc, size_t frames) {
    const uint64_t total = static_cast<uint64_t>(v.frames_) << 32;
    // A buffer shorter than one frame would make the modulo in at_end divide by zero.
    if (total == 0) {
        v.StopLocked();
        return;
    }
    SpanParams sp;
    const SoundBuffer::Samples& samples = *v.samples_;
    sp.data = samples.bytes;
    sp.frames = v.frames_;
    sp.wrap_frame = v.looping_ ? 0 : (v.has_restart_ ? static_cast<int32_t>(v.restart_frame_) : -1);
    // Source frames per output frame: 44100 into 48000 is 0.91875 of kOne. The floor of 100 in
    // IsPlayablePcm keeps this above zero for any positive int rate.
    sp.step =
        (static_cast<uint64_t>(v.format_.samples_per_second) << 32) / static_cast<uint64_t>(rate_);
    sp.gain_left = v.gain_left_;
    sp.gain_right = v.gain_right_;
    sp.hole_begin = sp.hole_end = sp.hole2_end = 0;
    if (samples.locked) {
        const uint32_t align = v.format_.block_align;
        // The start rounds down and the end up, so a frame touched by even one locked byte is
        // silent: bytes 6 to 9 at align 4 cover frames 1 and 2.
        sp.hole_begin = samples.lock_offset / align;
        sp.hole_end = FramesUpTo(samples.lock_offset + samples.lock_len1, align);
        sp.hole2_end = FramesUpTo(samples.lock_len2, align);
    }
    const bool silent = sp.gain_left == 0.0f && sp.gain_right == 0.0f;
    SpanFn span = PickSpan(v.format_, samples.locked);

    // At the end a looping play wraps, a play with a restart point goes on there, and any
    // other play stops at once, so its status shows the end as soon as it is reached.
    auto at_end = [&]() {
        // The overshoot is carried over, so timing does not drift: in 10 frames, 10.25 wraps to
        // 0.25, or to 4.25 with a restart at 4. The modulo covers a step longer than the loop.
        uint64_t over = v.position_ - total;
        if (v.looping_) {
            v.position_ = over % total;
        } else if (v.has_restart_) {
            uint64_t start = static_cast<uint64_t>(v.restart_frame_) << 32;
            v.position_ = start + over % (total - start);
        } else {
            v.StopLocked();
            // Unlike Stop, a natural end rewinds, so the next Play begins at the start.
            v.position_ = 0;
        }
    };
    size_t done = 0;
    while (done < frames && v.playing_) {
        if (v.position_ >= total) {
            at_end();
            continue;
        }
        // Output frames until the cursor reaches the end, rounded up: 10 frames at a step of 3
        // take 4, read at 0, 3, 6 and 9. This is what keeps MixSpan's reads inside the buffer.
        uint64_t until_end = (total - v.position_ + sp.step - 1) / sp.step;
        size_t count = static_cast<size_t>(std::min<uint64_t>(until_end, frames - done));
        // A silent voice still moves its cursor, so it ends on time and is in place when the
        // volume returns.
        if (silent) {
            v.position_ += sp.step * count;
        } else {
            span(sp, v.position_, acc + 2 * done, count);
        }
        done += count;
    }
    // A run that ends exactly with the block is settled now; otherwise the status and stop event
    // would lag until the next Render.
    if (v.playing_ && v.position_ >= total) {
        at_end();
    }
}

void Mixer::Render(int16_t* stereo, size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (accumulator_.size() < frames * 2) {
        accumulator_.resize(frames * 2);
    }
    float* acc = accumulator_.data();
    std::fill(acc, acc + frames * 2, 0.0f);
    for (auto& buffer : buffers_) {
        if (buffer->playing_) {
            MixVoice(*buffer, acc, frames);
        }
    }
    // Discard passes null: cursors have moved and stop events were signalled, with nothing to
    // write.
    if (stereo == nullptr) {
        return;
    }
    for (size_t i = 0; i < frames * 2; ++i) {
        // Clipping happens once, on the sum, so loud voices may cancel in the accumulator first;
        // 40000 becomes 32767.
        float s = std::clamp(acc[i], -32768.0f, 32767.0f);
        stereo[i] = static_cast<int16_t>(std::lrintf(s));
    }
}

void Mixer::Discard(size_t frames) {
    Render(nullptr, frames);
}

}  // namespace platform::audio
