/*
 * Runs the pull function and then the listener on the thread that calls Pump, with no thread of
 * its own.
 */
#include "platform/headless/headless_audio.h"

namespace platform::headless {

bool HeadlessAudio::Open(int rate, PullFn pull, void* user) {
    if (!available_ || pull == nullptr || rate <= 0) {
        return false;
    }
    pull_ = pull;
    user_ = user;
    rate_ = rate;
    return true;
}

void HeadlessAudio::Close() {
    pull_ = nullptr;
    user_ = nullptr;
}

void HeadlessAudio::Pump(size_t frames) {
    if (pull_ == nullptr || frames == 0) {
        return;
    }
    // Sized before the pull, which writes two samples per frame: 800 frames need 1600.
    block_.resize(frames * 2);
    pull_(user_, block_.data(), frames);
    frames_rendered_ += frames;
    if (listener_) {
        listener_(block_.data(), frames, rate_);
    }
}

}  // namespace platform::headless
