#include "platform/sdl/sdl_audio.h"

#include <SDL2/SDL.h>

#include <cstring>

namespace platform::sdl {

SdlAudio::~SdlAudio() {
    Close();
}

void SdlAudio::Callback(void* self, uint8_t* stream, int length) {
    auto* audio = static_cast<SdlAudio*>(self);
    size_t frames = static_cast<size_t>(length) / (2 * sizeof(int16_t));
    if (audio->pull_ == nullptr) {
        std::memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    // SDL hands a byte stream in the format we asked for (s16 in native order, stereo);
    // the buffer is suitably aligned for it.
    audio->pull_(audio->user_, reinterpret_cast<int16_t*>(stream), frames);
}

bool SdlAudio::Open(int rate, PullFn pull, void* user) {
    Close();
    if (pull == nullptr || rate <= 0) {
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return false;
    }
    subsystem_ = true;
    pull_ = pull;
    user_ = user;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudio::Callback;
    want.userdata = this;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the hardware wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        Close();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::Close() {
    if (device_ != 0) {
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    pull_ = nullptr;
    user_ = nullptr;
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystem_ = false;
    }
}

}  // namespace platform::sdl
