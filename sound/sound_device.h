#pragma once

#include <atomic>
#include <cstdint>

namespace platform::audio {
class Mixer;
}

// The one sound output of the game. The device is the process-wide mixer once its output
// has been opened; when no audio device can be opened the output is a silent sink and the
// device still exists, so every buffer keeps its cursor. The real device is tried again
// from the frame tick.
class CSoundDevice {
public:
    // Remembers the window and opens the output on the platform's audio back end.
    static void Create(void* window);
    // Closes the output and opens it again with the remembered window.
    static void Recreate();
    // Once per frame: opens the output when there is none but a window is known, retries a
    // missing audio device, and advances the output by one frame where it has no clock of
    // its own. True only when a device was made.
    static bool CreateIfMissing();
    // Shutdown: closes the output, forgets the window, so nothing re-creates it, and
    // disables the sound lock.
    static void Release();

    // Null while there is no device.
    static platform::audio::Mixer* Device();
    // True when a real audio device (not the silent sink) is open.
    static bool HasAudioDevice();
    // The next play key: pre-incremented, skipping 0.
    static int32_t NextPlayKey();
};

// The sound lock: serialises a voice's reset with the loop repositioning of its buffer.
// It exists from program load; shutdown disables it and no one takes it afterwards.
bool LockSound();  // false (nothing taken) while disabled
void UnlockSound();
void EnableSoundLock();
void DisableSoundLock();
