#pragma once

#include <cstdint>

class CSoundChannel;

// The sound words of the screen system's shared state block that the play helpers keep.
struct SoundStateWords {
    int32_t current_bgm = 0;
    float bgm_volume = 1.0f;
    float se_volume = 1.0f;
};

// One 132-byte record of "bgm.dat" / "se.dat".
struct SoundTableRecord {
    uint32_t reserved = 0;
    char16_t name[64] = {};
};
inline constexpr uint32_t kSoundTableRecordBytes = 132;

// The sound archive's path.
const char16_t* GetSoundArchivePath();

void CreateSoundTables();
void FreeSoundTables();
void LoadSoundTables();
// Parses one table image (records back to back; a short remainder is ignored) into the
// BGM (false) or SE (true) table. Used by LoadSoundTables.
void ParseSoundTable(bool se, const uint8_t* bytes, uint32_t size);

int32_t GetBgmCount();
int32_t GetSeCount();
// The record's name in a scratch string that the next lookup overwrites; null when the
// index has no record or its name is empty.
const char16_t* GetBgmName(int32_t index);
const char16_t* GetSeName(int32_t index);

int32_t PlaySeByName(CSoundChannel* channel, const char16_t* name);
int32_t PlayLoopByName(CSoundChannel* channel, const char16_t* name);
void PlaySe(int32_t index);
void PlayBgm(SoundStateWords& state, float volume, int32_t index);
void StopBgm(SoundStateWords& state, int32_t frames);
void SetBgmVolume(SoundStateWords& state, float volume);
void SetSeVolume(SoundStateWords& state, float volume);

// Start-up: every sound effect of the SE table, registered with ids 1, 2, 3 … and kept
// below the first mark as the resident set.
void LoadResidentSoundEffects();
