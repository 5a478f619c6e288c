#pragma once

// The music and volume calls of the menu screens. They go through this one small interface
// so that a test can record them; the default plays through the sound-table helpers.

#include <cstdint>

struct SoundStateWords;

class MenuMusic {
public:
    virtual ~MenuMusic() = default;

    // Stops whatever plays and starts the BGM table row from its beginning, looping, at full
    // voice volume; a row without a name leaves silence.
    virtual void Play(SoundStateWords& state, int32_t bgm);
    // Fades the music out over `frames` (0: at once); the current BGM index becomes 0.
    virtual void Stop(SoundStateWords& state, int32_t frames);
    // The group volumes of the music and of the effects (ambient and situation sounds go with
    // the effects).
    virtual void SetMusicVolume(SoundStateWords& state, float volume);
    virtual void SetEffectVolume(SoundStateWords& state, float volume);
};

// The sound-table helpers; what a screen given no MenuMusic uses.
MenuMusic& TableMusic();
