#pragma once

// Test fixtures for sound data: RIFF WAVE images, MML blocks and Ogg Vorbis streams
// encoded on the spot, built with the demo data generator's writers.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/soundgen/sound_writer.h"

namespace soundtest {

using soundgen::MakeMml;
using soundgen::MakeWav;
using soundgen::PutU16;
using soundgen::PutU32;

// Encodes interleaved 16-bit samples as Ogg Vorbis with the given comments; a fixture the
// encoder refuses is a broken test, not a case to go on with.
inline std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& samples, int channels, long rate,
                                      const std::vector<std::string>& comments) {
    std::vector<uint8_t> out = soundgen::EncodeOgg(samples, channels, rate, 0.5f, 12345, comments);
    if (out.empty()) {
        std::abort();
    }
    return out;
}

// A tone of `frames` frames (every channel the same).
inline std::vector<int16_t> Tone(size_t frames, int channels, double hz, long rate,
                                 double amp = 12000) {
    std::vector<int16_t> v(frames * static_cast<size_t>(channels));
    for (size_t i = 0; i < frames; ++i) {
        int16_t s =
            static_cast<int16_t>(amp * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
        for (int c = 0; c < channels; ++c) {
            v[i * channels + c] = s;
        }
    }
    return v;
}

}  // namespace soundtest
