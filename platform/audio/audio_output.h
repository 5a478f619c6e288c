#pragma once

#include <cstddef>

#include "platform/audio/mixer.h"

namespace platform {
class AudioBackend;
}

namespace platform::audio {

// The output side of the mixer: a device back end that pulls mixed frames, or, while no
// device can be opened, a silent sink that still advances every cursor by one game frame
// per service call so that sounds end when they would have been heard to end.
class AudioOutput {
public:
    static constexpr int kGameFramesPerSecond = 30;
    // A failed device is tried again after this many service calls (about a second).
    static constexpr int kRetryInterval = 30;

    explicit AudioOutput(Mixer& mixer) : mixer_(mixer) {}
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts output on `backend` (null: silent sink only). True when a device opened.
    bool Open(AudioBackend* backend);
    void Close();
    // Tries to open the device again when there is none (throttled); true when it opened.
    bool RetryDevice();
    // Once per game frame.
    void Service();

    bool IsOpen() const { return open_; }
    bool HasDevice() const { return device_open_; }
    Mixer& mixer() { return mixer_; }

    // The process-wide output over Mixer::Shared().
    static AudioOutput& Shared();

private:
    static void Pull(void* user, int16_t* stereo, size_t frames);
    size_t FramesPerGameFrame() const;

    Mixer& mixer_;
    AudioBackend* backend_ = nullptr;
    bool open_ = false;
    bool device_open_ = false;
    int retry_countdown_ = 0;
};

}  // namespace platform::audio
