/*
 * Passes the menus' music and volume calls on to the sound-table helpers, with Play adding the
 * fixed voice volume of 1.0.
 */
#include "menus/options/menu_music.h"

#include "sound/sound_tables.h"

void MenuMusic::Play(SoundStateWords& state, int32_t bgm) {
    PlayBgm(state, 1.0f, bgm);
}

void MenuMusic::Stop(SoundStateWords& state, int32_t frames) {
    StopBgm(state, frames);
}

void MenuMusic::SetMusicVolume(SoundStateWords& state, float volume) {
    SetBgmVolume(state, volume);
}

void MenuMusic::SetEffectVolume(SoundStateWords& state, float volume) {
    SetSeVolume(state, volume);
}

MenuMusic& TableMusic() {
    // Made at the first call and kept until the process ends.
    static MenuMusic music;
    return music;
}
