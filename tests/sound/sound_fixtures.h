#pragma once

// Test fixtures for sound data: RIFF WAVE images, MML blocks and Ogg Vorbis streams
// encoded on the spot, built with the demo data generator's writers.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/archive_directory_manager.h"
#include "sound/decode.h"
#include "tools/pack/archive_writer.h"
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

using ArchiveEntries = std::vector<std::pair<std::u16string, std::vector<uint8_t>>>;

// Writes `entries` as `dir`/resource/005, works from `dir` from then on (the folder worked
// from before goes to `*previous`) and starts the archive folder manager afresh over it.
// False, with nothing changed, when the archive cannot be built.
inline bool UseSoundArchive(const std::filesystem::path& dir, const ArchiveEntries& entries,
                            std::filesystem::path* previous) {
    ArchiveWriter w;
    for (const auto& [name, bytes] : entries) {
        if (!w.Add(name, bytes)) {
            return false;
        }
    }
    std::vector<uint8_t> image;
    if (!w.Build(&image)) {
        return false;
    }
    std::filesystem::create_directories(dir / "resource");
    std::ofstream(dir / "resource" / "005", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    *previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    CArchiveDirectionManager::GetInstance().Release();
    CArchiveDirectionManager::GetInstance().Initialize();
    return true;
}

// The whole decoded PCM of a sound file, read independently of any voice; false when the
// decoder does not take the file (`*out` then holds nothing).
inline bool DecodeAll(const std::vector<uint8_t>& bytes, std::vector<int16_t>* out) {
    CDecode d;
    out->clear();
    if (!d.OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()))) {
        return false;
    }
    std::vector<int16_t> buf(2048);
    for (int32_t n; (n = d.Read(buf.data(), 4096)) > 0;) {
        out->insert(out->end(), buf.begin(), buf.begin() + n / 2);
    }
    return true;
}

}  // namespace soundtest
