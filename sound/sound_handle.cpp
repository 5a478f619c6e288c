/*
 * Plays sounds through a tree of groups, channels and voices, where each voice plays its own
 * duplicate of a resource's mixer buffer. Starting a sound only claims an idle voice and gives it
 * a play key. UpdateSoundChannelGroups then passes the volumes down the tree and moves each voice
 * through its states until it resets to idle. A streamed sound is filled by SoundFillPool, to
 * which a voice attaches once it plays and from which Reset detaches it. Voice and resource point
 * at each other, so Reset must run before either goes away.
 */
#include "sound/sound_handle.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/audio/mixer.h"
#include "sound/fill_pool.h"
#include "sound/sound_device.h"
#include "sound/sound_resource.h"

CSoundChannelGroup BgmGroup;
CSoundChannelGroup SeGroup;
CSoundChannelGroup AmbientGroup;
CSoundChannelGroup SituationGroup;

namespace {

CMemory* SoundPool() {
    return GetMemoryPool(MemoryPool::Sound);
}

// Pans come from game code and scripts; one that is not a number is centred rather than
// carried into the buffer's integer setting.
float ClampPan(float pan) {
    return std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
}

}  // namespace

// ---- SoundFade -----------------------------------------------------------------------------

void SoundFade::Step() {
    if (frames <= 0) {
        return;
    }
    ++counter;
    // The last step assigns the target itself, so no rounding error can keep a stopped voice above
    // zero. A fade from 1 to 0 over 4 frames gives 0.75, 0.5, 0.25 and then 0.
    if (counter >= frames) {
        current = from = to;
        frames = counter = 0;
    } else {
        current =
            to + (from - to) * static_cast<float>(frames - counter) / static_cast<float>(frames);
    }
}

void SoundFade::Set(float value) {
    current = from = to = value;
    frames = counter = 0;
}

float ClampSoundVolume(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

int32_t SoundVolumeToBuffer(float v) {
    v = std::min(v, 1.0f);
    // The negated test also catches a NaN, which std::min passes through. A volume of 0.5 gives
    // 0.25 × -5000 = -1250, and 1 gives 0.
    if (!(v > 0.0f)) {
        return platform::audio::kVolumeSilent;
    }
    float a = 1.0f - v;
    return static_cast<int32_t>(a * a * -5000.0f);
}

// ---- CSoundHandle --------------------------------------------------------------------------

CSoundHandle::CSoundHandle(CSoundChannel* owner) : owner_(owner) {}

CSoundHandle::~CSoundHandle() {
    Reset();
}

// Only readies the voice; its buffer comes in the next Update. The flags are cleared here, so
// SetLoop has to follow Play. The new key stops keys of the voice's earlier sounds from matching.
bool CSoundHandle::Play(CSoundResource* resource) {
    if (resource == nullptr) {
        return false;
    }
    if (state() != kIdle || resource_ != nullptr) {
        Reset();
    }
    volume_.Set(1.0f);
    stop_.Set(1.0f);
    flags_ = 0;
    resource_ = resource;
    resource_id_ = resource->id;
    SetState(kStarting);
    play_key_ = CSoundDevice::NextPlayKey();
    resource->AddVoice(this);
    // The background fill of a streamed sound starts once the voice plays (its resource has a
    // buffer by then), in Update.
    return true;
}

// True just for the call that begins the stop. A later call can only shorten the fade, when it
// asks for fewer frames than the running fade's full length, and it still returns false.
bool CSoundHandle::Stop(int32_t frames) {
    if (state() == kIdle) {
        return false;
    }
    auto start_fade = [&]() {
        stop_.frames = frames;
        stop_.counter = 0;
        if (stop_.current == 0.0f) {
            stop_.frames = 0;
        }
        if (frames <= 0) {
            stop_.current = 0.0f;
            stop_.frames = 0;
        }
        // Starting from the current level avoids a jump when a fade is shortened: at 0.5, Stop(10)
        // goes on down by 0.05 a frame.
        stop_.from = stop_.current;
        stop_.to = 0.0f;
    };
    if (flags_ & kFlagStopping) {
        if (stop_.frames > frames) {
            start_fade();
        }
        return false;
    }
    flags_ |= kFlagStopping;
    start_fade();
    return true;
}

void CSoundHandle::StopFill() {
    if (filling_) {
        SoundFillPool::Shared().Detach(resource_, this);
        filling_ = false;
    }
}

// Brings the voice back to idle from any state; a second call finds nothing left to release.
// StopFill passes resource_ to the pool, so it must run before that pointer is cleared.
void CSoundHandle::Reset() {
    pan_ = SoundFade();
    volume_ = SoundFade();
    stop_ = SoundFade();
    flags_ = 0;
    resource_id_ = 0;
    play_key_ = 0;
    if (buffer_ != nullptr) {
        // Only a voice with a loop-point restart takes the lock. LockSound may refuse, so the
        // result is kept to decide whether to unlock.
        bool locked = notification_ && LockSound();
        buffer_->SetVolume(platform::audio::kVolumeSilent);
        buffer_->Stop();
        buffer_->SetCurrentPosition(0);
        StopFill();
        platform::audio::Mixer::Shared().Release(buffer_);
        buffer_ = nullptr;
        if (locked) {
            UnlockSound();
        }
    } else {
        StopFill();
    }
    notification_ = false;
    if (resource_ != nullptr) {
        resource_->RemoveVoice(this);
        resource_ = nullptr;
    }
    SetState(kIdle);
}

// No buffer counts as finished, a failed status query as still playing. A lost buffer is restored,
// but the answer rests on the status read before that.
bool CSoundHandle::IsFinished() {
    if (buffer_ == nullptr) {
        return true;
    }
    uint32_t status = 0;
    if (!buffer_->GetStatus(&status)) {
        return false;
    }
    if (status & platform::audio::kStatusBufferLost) {
        buffer_->Restore();
    }
    return (status & (platform::audio::kStatusPlaying | platform::audio::kStatusLooping)) == 0;
}

bool CSoundHandle::CreateNotification() {
    if (buffer_ == nullptr || resource_ == nullptr) {
        return false;
    }
    // The repeat from the loop start is done by the mixer at the exact end of the buffer.
    // A loop start outside the buffer leaves the voice silent after one pass, as a failed
    // repositioning would.
    notification_ = true;
    // The restart position is in bytes, four for each unit of loop_start: 1000 becomes byte 4000.
    buffer_->SetEndRestart(resource_->decode.source().loop_start * 4);
    return true;
}

void CSoundHandle::SetVolumeNow(float volume) {
    volume_.Set(ClampSoundVolume(volume));
}

void CSoundHandle::SetPanNow(float pan) {
    pan_.Set(pan);
}

void CSoundHandle::ApplyVolumeAndPan(float c) {
    if (buffer_ == nullptr) {
        return;
    }
    float v = ClampSoundVolume(stop_.current * volume_.current * c);
    buffer_->SetVolume(SoundVolumeToBuffer(v));
    buffer_->SetPan(static_cast<int32_t>(ClampPan(pan_.current) * 10000.0f));
}

// The state checks follow one another on purpose: a voice can go from kStarting to kPlaying in one
// call, or straight back to idle when it got no buffer.
void CSoundHandle::Update(float c) {
    if (owner_ == nullptr) {
        return;
    }
    pan_.Step();
    int32_t s = state();
    // Tests the state the frame began with, so a new voice is first heard at its starting volume
    // and its fades step from the next frame.
    if (s == kPlaying || s == kEnding) {
        volume_.Step();
        stop_.Step();
        ApplyVolumeAndPan(c);
    }
    if (s == kStarting) {
        CSoundResource* r = resource_;
        if (r->buffer == nullptr) {
            // Loaded while there was no device: the buffer comes now.
            r->CreateBuffer(0);
            // Only PCM is copied here; Ogg and MML data is decoded into the buffer by the fill.
            if (r->decode.type() == kSoundTypePcm &&
                r->Lock(0, 0, platform::audio::kLockEntireBuffer)) {
                r->CopyPcm();
                r->Unlock();
            }
        }
        platform::audio::Mixer* device = CSoundDevice::Device();
        if (device != nullptr && r->buffer != nullptr) {
            buffer_ = device->Duplicate(r->buffer);
        }
        if (r->has_loop_points) {
            CreateNotification();
        }
        s = kReady;
        SetState(s);
    }
    if (s == kReady) {
        if (buffer_ == nullptr) {
            s = kEnding;
            SetState(s);
        } else {
            ApplyVolumeAndPan(c);
            buffer_->Play((flags_ & kFlagLoop) ? platform::audio::kPlayLooping : 0);
            s = kPlaying;
            SetState(s);
            const int32_t type = resource_->decode.type();
            if ((type == kSoundTypeOgg || type == kSoundTypeMml) && !resource_->FillDone()) {
                filling_ = true;
                SoundFillPool::Shared().Attach(resource_, this);
            }
        }
    } else if (s == kPlaying && filling_ && !resource_->FillDone()) {
        // A fill that found no engine thread free goes on a pass per frame on the task
        // worker, and takes a thread again once one is free.
        SoundFillPool::Shared().Service();
    }
    if (s == kPlaying) {
        bool ended = buffer_ == nullptr;
        if (buffer_ != nullptr) {
            CSoundResource* r = resource_;
            if (r->decode.type() == kSoundTypeMml && (flags_ & kFlagLoop)) {
                uint32_t cursor = 0;
                buffer_->GetCurrentPosition(&cursor, nullptr);
                // Past the decoded bytes there is no music, so a looping MML voice goes back to
                // the start there instead of at the buffer's end.
                if (cursor >= static_cast<uint32_t>(r->bytes.load(std::memory_order_acquire))) {
                    buffer_->SetCurrentPosition(0);
                }
            }
            // A voice with loop points is not polled for its end, so it plays on until Stop is
            // called or its buffer is missing.
            if (!r->has_loop_points) {
                ended = ended || IsFinished();
            }
        }
        if ((flags_ & kFlagStopping) || ended) {
            s = kEnding;
            SetState(s);
        }
    }
    if (s == kEnding) {
        // Either factor at zero ends the voice, so a stopped voice that is already muted does not
        // wait for its fade.
        if (stop_.current * volume_.current <= 0.0f || buffer_ == nullptr || IsFinished()) {
            Reset();
        }
    }
}

// ---- CSoundChannel -------------------------------------------------------------------------

CSoundChannel::~CSoundChannel() {
    Destroy();
}

void CSoundChannel::Create(int32_t voices) {
    Destroy();
    volume.Set(1.0f);
    if (voices <= 0) {
        return;
    }
    // Raw pool memory: the voices are built in place below, so Destroy has to run their
    // destructors by hand before freeing the block.
    void* block = SoundPool()->Alloc(sizeof(CSoundHandle) * static_cast<size_t>(voices),
                                     alignof(CSoundHandle) > 16 ? alignof(CSoundHandle) : 16);
    if (block == nullptr) {
        return;
    }
    voices_ = static_cast<CSoundHandle*>(block);
    for (int32_t i = 0; i < voices; ++i) {
        ::new (&voices_[i]) CSoundHandle(this);
    }
    count_ = voices;
}

void CSoundChannel::Destroy() {
    if (voices_ != nullptr) {
        // Reset takes each voice off its resource's list, which would otherwise keep a pointer
        // into the freed block.
        for (int32_t i = 0; i < count_; ++i) {
            voices_[i].Detach();
            voices_[i].Reset();
        }
        for (int32_t i = 0; i < count_; ++i) {
            voices_[i].~CSoundHandle();
        }
        void* block = voices_;
        SoundPool()->Free(&block);
    }
    voices_ = nullptr;
    count_ = 0;
    volume = SoundFade();
}

CSoundHandle* CSoundChannel::Start(int32_t resource_id) {
    CSoundResource* r = CSoundResourceManager::GetInstance().FindById(resource_id);
    if (r == nullptr) {
        return nullptr;
    }
    // Playing voices are never cut off for a new sound. With two voices busy in a two-voice
    // channel, a third Play returns 0 until one is idle again.
    for (int32_t i = 0; i < count_; ++i) {
        if (voices_[i].state() == CSoundHandle::kIdle) {
            return voices_[i].Play(r) ? &voices_[i] : nullptr;
        }
    }
    return nullptr;
}

int32_t CSoundChannel::Play(int32_t resource_id) {
    CSoundHandle* v = Start(resource_id);
    return v != nullptr ? v->play_key() : 0;
}

int32_t CSoundChannel::PlayLoop(int32_t resource_id) {
    CSoundHandle* v = Start(resource_id);
    if (v == nullptr) {
        return 0;
    }
    v->SetLoop();
    return v->play_key();
}

bool CSoundChannel::StopAll(int32_t frames) {
    bool any = false;
    for (int32_t i = 0; i < count_; ++i) {
        // Stop stands before the || so that it runs for every voice; the other way round, the
        // first success would skip the rest.
        any = voices_[i].Stop(frames) || any;
    }
    return any;
}

CSoundHandle* CSoundChannel::Find(int32_t play_key) {
    // Idle voices hold key 0, so without this test a failed Play's result would match one of them.
    if (play_key == 0) {
        return nullptr;
    }
    for (int32_t i = 0; i < count_; ++i) {
        if (voices_[i].play_key() == play_key) {
            return &voices_[i];
        }
    }
    return nullptr;
}

void CSoundChannel::SetVolume(int32_t play_key, float v) {
    if (CSoundHandle* h = Find(play_key)) {
        h->SetVolumeNow(v);
    }
}

void CSoundChannel::SetHandlePan(int32_t play_key, float pan) {
    if (CSoundHandle* h = Find(play_key)) {
        h->SetPanNow(pan);
    }
}

void CSoundChannel::Update(float g) {
    volume.Step();
    // The product is handed to the voices, which multiply in their own volume and stop fade. Group
    // 0.5, channel 1 and voice 0.5 give 0.25, which is -2812 in the buffer.
    float c = g * volume.current;
    for (int32_t i = 0; i < count_; ++i) {
        voices_[i].Update(c);
    }
}

// ---- CSoundChannelGroup --------------------------------------------------------------------

CSoundChannelGroup::~CSoundChannelGroup() {
    Destroy();
}

void CSoundChannelGroup::Create(int32_t channels, int32_t voices_per_channel) {
    Destroy();
    volume.Set(1.0f);
    if (channels <= 0) {
        return;
    }
    void* block = SoundPool()->Alloc(sizeof(CSoundChannel) * static_cast<size_t>(channels));
    if (block == nullptr) {
        return;
    }
    channels_ = static_cast<CSoundChannel*>(block);
    for (int32_t i = 0; i < channels; ++i) {
        ::new (&channels_[i]) CSoundChannel();
        channels_[i].Create(voices_per_channel);
    }
    channel_count_ = channels;
    voices_per_channel_ = voices_per_channel;
}

void CSoundChannelGroup::Destroy() {
    if (channels_ != nullptr) {
        for (int32_t i = 0; i < channel_count_; ++i) {
            // The channel's destructor resets and frees its voices, so it has to run while the
            // channel block still exists.
            channels_[i].~CSoundChannel();
        }
        void* block = channels_;
        SoundPool()->Free(&block);
    }
    channels_ = nullptr;
    channel_count_ = 0;
    voices_per_channel_ = 0;
    volume.Set(1.0f);
}

void CSoundChannelGroup::Update(float master) {
    if (channel_count_ <= 0) {
        return;
    }
    volume.Step();
    float g = master * volume.current;
    for (int32_t i = 0; i < channel_count_; ++i) {
        channels_[i].Update(g);
    }
}

void CSoundChannelGroup::SetVolume(float v) {
    volume.Set(ClampSoundVolume(v));
}

void CreateSoundChannelGroups() {
    BgmGroup.Create(1, 2);
    SeGroup.Create(1, 32);
    AmbientGroup.Create(1, 4);
    SituationGroup.Create(1, 4);
    for (CSoundChannelGroup* g : {&BgmGroup, &SeGroup, &AmbientGroup, &SituationGroup}) {
        g->SetVolume(1.0f);
    }
}

void DestroySoundChannelGroups() {
    BgmGroup.Destroy();
    SeGroup.Destroy();
    AmbientGroup.Destroy();
    SituationGroup.Destroy();
    // Every voice is reset, so the fill thread has nothing left and is joined.
    SoundFillPool::Shared().JoinIdleThread();
}

// Fades count calls, not time, so calling this more than once a frame would shorten them.
void UpdateSoundChannelGroups() {
    BgmGroup.Update(1.0f);
    SeGroup.Update(1.0f);
    AmbientGroup.Update(1.0f);
    SituationGroup.Update(1.0f);
}
