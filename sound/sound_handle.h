#pragma once

#include <atomic>
#include <cstdint>

namespace platform::audio {
class SoundBuffer;
}
class CSoundResource;
class CSoundChannel;

// A linear fade of a float over a number of frames.
struct SoundFade {
    float current = 0.0f;
    float from = 0.0f;
    float to = 0.0f;
    int32_t frames = 0;
    int32_t counter = 0;

    void Step();
    void Set(float value);
};

// A volume from game code or a script kept within 0 .. 1 (not a number: 0).
float ClampSoundVolume(float v);

// The buffer volume of a voice volume v: (1 - v)² × -5000 hundredths of a decibel for
// v > 0, silence otherwise. v is kept within 0 .. 1 first: above 1 the curve turns up again.
int32_t SoundVolumeToBuffer(float v);

// One playing voice: a duplicate of its resource's buffer with a volume, a stop fade and a
// pan, and a small state machine advanced once per frame.
class CSoundHandle {
public:
    enum State : int32_t {
        kIdle = 0,
        kStarting = 1,
        kReady = 3,
        kPlaying = 4,
        kEnding = 6,
    };
    static constexpr uint32_t kFlagStopping = 1u << 2;
    static constexpr uint32_t kFlagLoop = 1u << 3;

    explicit CSoundHandle(CSoundChannel* owner = nullptr);
    virtual ~CSoundHandle();
    CSoundHandle(const CSoundHandle&) = delete;
    CSoundHandle& operator=(const CSoundHandle&) = delete;

    bool Play(CSoundResource* resource);
    bool Stop(int32_t frames);
    void Reset();
    void Update(float volume);
    bool IsFinished();
    // Sets up the loop-point repeat of the voice's buffer; false without a buffer.
    bool CreateNotification();

    void SetLoop() { flags_ |= kFlagLoop; }
    void SetVolumeNow(float volume);
    void SetPanNow(float pan);
    void Detach() { owner_ = nullptr; }

    int32_t state() const { return state_.load(std::memory_order_acquire); }
    uint32_t flags() const { return flags_; }
    int32_t play_key() const { return play_key_; }
    int32_t resource_id() const { return resource_id_; }
    CSoundResource* resource() const { return resource_; }
    platform::audio::SoundBuffer* buffer() const { return buffer_; }
    const SoundFade& volume() const { return volume_; }
    const SoundFade& stop_fade() const { return stop_; }
    const SoundFade& pan() const { return pan_; }
    // True while the voice waits for its sound's background fill.
    bool IsFilling() const { return filling_; }

private:
    void ApplyVolumeAndPan(float c);
    void StopFill();
    void SetState(int32_t s) { state_.store(s, std::memory_order_release); }

    CSoundChannel* owner_;
    CSoundResource* resource_ = nullptr;
    platform::audio::SoundBuffer* buffer_ = nullptr;
    bool notification_ = false;
    bool filling_ = false;
    SoundFade pan_;
    SoundFade volume_;
    SoundFade stop_;
    std::atomic<int32_t> state_{kIdle};
    uint32_t flags_ = 0;
    int32_t resource_id_ = 0;
    int32_t play_key_ = 0;
};

// A pool of voices with a channel volume.
class CSoundChannel {
public:
    CSoundChannel() = default;
    ~CSoundChannel();
    CSoundChannel(const CSoundChannel&) = delete;
    CSoundChannel& operator=(const CSoundChannel&) = delete;

    void Create(int32_t voices);
    void Destroy();
    int32_t Play(int32_t resource_id);
    int32_t PlayLoop(int32_t resource_id);
    bool StopAll(int32_t frames);
    void SetVolume(int32_t play_key, float volume);
    void SetHandlePan(int32_t play_key, float pan);
    void Update(float group_volume);

    CSoundHandle* Find(int32_t play_key);
    CSoundHandle* Voice(int32_t index) {
        return index >= 0 && index < count_ ? &voices_[index] : nullptr;
    }
    int32_t count() const { return count_; }

    SoundFade volume;

private:
    CSoundHandle* Start(int32_t resource_id);

    CSoundHandle* voices_ = nullptr;
    int32_t count_ = 0;
};

// Channels sharing one group volume.
class CSoundChannelGroup {
public:
    CSoundChannelGroup() = default;
    ~CSoundChannelGroup();
    CSoundChannelGroup(const CSoundChannelGroup&) = delete;
    CSoundChannelGroup& operator=(const CSoundChannelGroup&) = delete;

    void Create(int32_t channels, int32_t voices_per_channel);
    void Destroy();
    void Update(float master_volume);
    // Sets the group volume at once (clamped to 0 .. 1).
    void SetVolume(float volume);

    CSoundChannel* Channel(int32_t index) {
        return index >= 0 && index < channel_count_ ? &channels_[index] : nullptr;
    }
    int32_t channel_count() const { return channel_count_; }
    int32_t voices_per_channel() const { return voices_per_channel_; }

    SoundFade volume;

private:
    CSoundChannel* channels_ = nullptr;
    int32_t channel_count_ = 0;
    int32_t voices_per_channel_ = 0;
};

extern CSoundChannelGroup BgmGroup;
extern CSoundChannelGroup SeGroup;
extern CSoundChannelGroup AmbientGroup;
extern CSoundChannelGroup SituationGroup;

// The start-up settings of the four groups: BGM 1 × 2, SE 1 × 32, ambient 1 × 4,
// situation 1 × 4, each at volume 1.0.
void CreateSoundChannelGroups();
void DestroySoundChannelGroups();
void UpdateSoundChannelGroups();
