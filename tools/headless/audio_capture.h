#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/headless/headless_options.h"
#include "tools/headless/headless_runner.h"

namespace headless {

// A RIFF WAVE file of s16 stereo written as the frames arrive. The file appears under its
// name only once it is complete: it is written beside it, flushed, synced and renamed.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::filesystem::path& path, std::string& error);
    void Append(const int16_t* stereo, size_t frames, int rate);
    // Completes the header and puts the file in place; false (with `error`) on any failure.
    bool Finish(std::string& error);

    uint64_t frames() const { return frames_; }

private:
    std::filesystem::path path_;
    std::filesystem::path partial_;
    FILE* file_ = nullptr;
    uint64_t frames_ = 0;
    int rate_ = 0;
    bool failed_ = false;
    std::vector<uint8_t> block_;  // one frame's samples as file bytes, kept between frames
};

// The --audio-wav option: everything the game plays goes to the WAV file.
std::unique_ptr<RunExtension> MakeAudioCaptureRun(const HeadlessOptions& options);

}  // namespace headless
