#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/audio_backend.h"

namespace platform::headless {

// An audio device without hardware: it renders only when pumped (once per game frame), so
// runs on the fake clock hear exactly one frame of sound per frame. What it renders goes
// to an optional listener (a WAV capture, a test) and is otherwise dropped.
class HeadlessAudio final : public AudioBackend {
public:
    using Listener = std::function<void(const int16_t* stereo, size_t frames, int rate)>;

    bool Open(int rate, PullFn pull, void* user) override;
    void Close() override;
    bool IsOpen() const override { return pull_ != nullptr; }
    void Pump(size_t frames) override;

    // Makes Open fail, as a machine without a sound device would.
    void SetAvailable(bool available) { available_ = available; }
    void SetListener(Listener listener) { listener_ = std::move(listener); }
    int rate() const { return rate_; }
    uint64_t frames_rendered() const { return frames_rendered_; }

private:
    PullFn pull_ = nullptr;
    void* user_ = nullptr;
    int rate_ = 0;
    bool available_ = true;
    uint64_t frames_rendered_ = 0;
    Listener listener_;
    std::vector<int16_t> block_;
};

}  // namespace platform::headless
