/*
 * Keeps the process-wide sound output open and hands out the mixer, the play keys and the sound
 * lock. Create stores the window and opens the output, CreateIfMissing then opens or retries it
 * from the frame tick, and Release closes it until the next Create. The state sits in two
 * function-local statics, each built on first use.
 */
#include "sound/sound_device.h"

#include <mutex>

#include "platform/audio/audio_output.h"
#include "platform/services.h"

namespace {

struct SoundDeviceState {
    bool open = false;
    bool window_known = false;
    void* window = nullptr;
    std::atomic<int32_t> next_play_key{0};
};

SoundDeviceState& State() {
    static SoundDeviceState state;
    return state;
}

struct SoundLockState {
    std::mutex mutex;
    std::atomic<bool> enabled{true};
};

SoundLockState& SoundLockInstance() {
    static SoundLockState lock;
    return lock;
}

// The stored flag and the result can differ: with the silent sink the output is open although no
// device was made, and Device still returns the mixer.
bool OpenOutput() {
    platform::audio::AudioOutput& out = platform::audio::AudioOutput::Shared();
    bool device = out.Open(platform::Current().audio);
    State().open = out.IsOpen();
    return device;
}

}  // namespace

void CSoundDevice::Create(void* window) {
    SoundDeviceState& s = State();
    s.window = window;
    s.window_known = true;
    OpenOutput();
    EnableSoundLock();
}

void CSoundDevice::Recreate() {
    platform::audio::AudioOutput::Shared().Close();
    State().open = false;
    if (State().window_known) {
        OpenOutput();
    }
}

bool CSoundDevice::CreateIfMissing() {
    SoundDeviceState& s = State();
    platform::audio::AudioOutput& out = platform::audio::AudioOutput::Shared();
    bool made = false;
    if (!s.open && s.window_known) {
        made = OpenOutput();
    } else if (s.open) {
        made = out.RetryDevice();
    }
    out.Service();
    return made;
}

void CSoundDevice::Release() {
    platform::audio::AudioOutput::Shared().Close();
    SoundDeviceState& s = State();
    s.open = false;
    s.window_known = false;
    s.window = nullptr;
    DisableSoundLock();
}

platform::audio::Mixer* CSoundDevice::Device() {
    return State().open ? &platform::audio::Mixer::Shared() : nullptr;
}

bool CSoundDevice::HasAudioDevice() {
    return State().open && platform::audio::AudioOutput::Shared().HasDevice();
}

int32_t CSoundDevice::NextPlayKey() {
    std::atomic<int32_t>& key = State().next_play_key;
    int32_t next;
    int32_t current = key.load();
    do {
        // The sum is unsigned because signed overflow is undefined. A stored -1 gives 0, which
        // becomes 1, since a play key of 0 means no voice.
        next = static_cast<int32_t>(static_cast<uint32_t>(current) + 1u);
        if (next == 0) {
            next = 1;
        }
    } while (!key.compare_exchange_weak(current, next));
    return next;
}

bool LockSound() {
    SoundLockState& l = SoundLockInstance();
    if (!l.enabled.load(std::memory_order_acquire)) {
        return false;
    }
    l.mutex.lock();
    return true;
}

// Call this only after LockSound returned true. It ignores the enabled flag, so a lock taken
// before DisableSoundLock can still be given back.
void UnlockSound() {
    SoundLockInstance().mutex.unlock();
}

void EnableSoundLock() {
    SoundLockInstance().enabled.store(true, std::memory_order_release);
}

void DisableSoundLock() {
    SoundLockInstance().enabled.store(false, std::memory_order_release);
}
