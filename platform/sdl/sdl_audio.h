#pragma once

#include <cstdint>

#include "platform/audio_backend.h"

namespace platform::sdl {

// The sound card through SDL2: a callback on SDL's audio thread pulls s16 stereo frames.
class SdlAudio final : public AudioBackend {
public:
    ~SdlAudio() override;

    bool Open(int rate, PullFn pull, void* user) override;
    void Close() override;
    bool IsOpen() const override { return device_ != 0; }

private:
    static void Callback(void* self, uint8_t* stream, int length);

    uint32_t device_ = 0;
    bool subsystem_ = false;
    PullFn pull_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace platform::sdl
