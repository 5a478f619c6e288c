#pragma once

#include <cstdint>

#include "sound/decode.h"

// The five-voice tone synthesizer: a block of music-macro text rendered to mono s16 PCM
// at 48000 Hz, 2048 samples per block.
class CMmlDecode : public CBaseDecode {
public:
    static constexpr int kTracks = 5;
    static constexpr uint32_t kHeaderBytes = 64;
    static constexpr uint32_t kTrackBytes = 4112;
    static constexpr int kBlockSamples = 2048;
    static constexpr int kBlockBytes = kBlockSamples * 2;
    static constexpr int kRate = 48000;

    explicit CMmlDecode(SoundSource* source);
    CMmlDecode(const CMmlDecode&) = default;

    // False unless size is kMmlBlockBytes; else fills the source record, parses the tracks
    // and resets the channels.
    bool Open(const uint8_t* data, uint32_t size);
    // Exactly min(bytes, what is left) bytes; the rest of a rendered block waits for the
    // next call.
    int32_t Read(void* destination, int32_t bytes) override;
    // The next 2048 mixed samples, or null once every channel has ended.
    const int16_t* RenderBlock();
    void Clear();

    // Samples the whole piece renders to, found by running the commands without
    // synthesizing; counting stops at `limit` samples.
    uint32_t MeasureSamples(uint32_t limit) const;

    bool finished() const { return finished_; }
    int32_t tempo() const { return tempo_; }
    int active_channels() const;

private:
    struct Channel {
        int32_t sample_position;
        int32_t note_length;
        float carry;
        float frequency;
        int32_t waveform;
        int32_t note_ended;
        int32_t text_position;
        int32_t octave;
        float default_length;
        float default_dots;
        int32_t volume;
        int32_t next_waveform;
        int32_t ended;
        int32_t last_command;
        int32_t text_begin;  // segment of the combined text
        int32_t text_length;
        int64_t written;
        int64_t read;
        int16_t buffer[kBlockSamples];
    };

    void ResetChannel(int index);
    char At(const Channel& c, int32_t offset) const;
    int32_t ReadNumber(Channel& c, bool* present);
    float ReadDots(Channel& c);
    float Duration(float length, float dots) const;
    void Execute(Channel& c);
    void StartNote(Channel& c, int semitone);
    void StartDuration(Channel& c, float samples, bool rest);
    void FillChannel(Channel& c, bool synthesize);
    bool Mix(bool output);

    uint8_t block_[kMmlBlockBytes];
    Channel channels_[kTracks];
    char combined_[kTracks * (kTrackBytes + 1) + 1];
    int32_t combined_length_;
    int32_t tempo_;
    bool finished_;
    int32_t accumulator_[kBlockSamples];
    int16_t output_[kBlockSamples];
    // Part of the last block that Read has not handed out yet.
    int32_t held_offset_;
    int32_t held_bytes_;
    // The noise waveform's own generator, seeded from the piece at Open: the same piece
    // always sounds the same, and rendering on a decode thread draws nothing from the
    // game's generator.
    uint32_t noise_state_;
};
