/*
 * Connects the mixer to a device that pulls frames through Pull, or drains the mixer itself while
 * there is none. Open has to come first, as Service and RetryDevice do nothing before it; Close
 * returns to that state.
 */
#include "platform/audio/audio_output.h"

#include "platform/audio_backend.h"

namespace platform::audio {

AudioOutput::~AudioOutput() {
    Close();
}

AudioOutput& AudioOutput::Shared() {
    // Not deleted anywhere, so the destructor does not run at process exit.
    static AudioOutput* output = new AudioOutput(Mixer::Shared());
    return *output;
}

void AudioOutput::Pull(void* user, int16_t* stereo, size_t frames) {
    static_cast<Mixer*>(user)->Render(stereo, frames);
}

size_t AudioOutput::FramesPerGameFrame() const {
    return static_cast<size_t>(mixer_.OutputRate() / kGameFramesPerSecond);
}

bool AudioOutput::Open(AudioBackend* backend) {
    Close();
    backend_ = backend;
    // Set even when the device fails, so that Service still discards frames and RetryDevice can
    // try again.
    open_ = true;
    retry_countdown_ = 0;
    device_open_ = backend_ != nullptr && backend_->Open(mixer_.OutputRate(), &Pull, &mixer_);
    if (!device_open_) {
        retry_countdown_ = kRetryInterval;
    }
    return device_open_;
}

void AudioOutput::Close() {
    if (device_open_ && backend_ != nullptr) {
        backend_->Close();
    }
    device_open_ = false;
    open_ = false;
    backend_ = nullptr;
}

bool AudioOutput::RetryDevice() {
    if (!open_ || device_open_ || backend_ == nullptr) {
        return false;
    }
    // From 30, the first 29 calls only count down and the 30th tries the device.
    if (--retry_countdown_ > 0) {
        return false;
    }
    device_open_ = backend_->Open(mixer_.OutputRate(), &Pull, &mixer_);
    retry_countdown_ = device_open_ ? 0 : kRetryInterval;
    return device_open_;
}

void AudioOutput::Service() {
    if (!open_) {
        return;
    }
    if (device_open_) {
        backend_->Pump(FramesPerGameFrame());
    } else {
        mixer_.Discard(FramesPerGameFrame());
    }
}

}  // namespace platform::audio
