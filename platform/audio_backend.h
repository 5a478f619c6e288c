#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// An audio output device that pulls interleaved s16 stereo frames from the engine's mixer.
// The SDL back end pulls from its own audio thread; the headless back end pulls only when
// it is pumped, once per game frame, so its output is deterministic.
class AudioBackend {
public:
    // Fills `frames` stereo frames (2 × frames samples) at the rate the device was opened with.
    using PullFn = void (*)(void* user, int16_t* stereo, size_t frames);

    virtual ~AudioBackend() = default;

    // Opens the output at `rate` frames per second. False when there is no device; the
    // caller keeps working without one and may try again later.
    virtual bool Open(int rate, PullFn pull, void* user) = 0;
    // Stops pulling; when it returns the pull function is no longer running or called.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Called once per game frame with the frames one frame lasts. Devices with their own
    // clock ignore it; the headless device renders exactly that much here.
    virtual void Pump(size_t frames) { (void)frames; }
};

}  // namespace platform
