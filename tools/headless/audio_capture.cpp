/*
 * Streams the sound of a run into a WAV file. The extension's Start opens the writer and hooks a
 * listener into the audio service, each block the listener gets goes through Append, and Finish
 * unhooks it and completes the file. The header needs totals known only at the end, so Open
 * reserves its room and Finish seeks back to fill it in. A failed write is kept in failed_, which
 * stops further writing and makes Finish report it.
 */
#include "tools/headless/audio_capture.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/headless/headless_services.h"

namespace headless {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr int kDefaultRate = 48000;

// Shifting puts the low byte first whatever the machine's byte order: 0x1234 is stored as 34 12.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

class AudioCaptureRun final : public RunExtension {
public:
    explicit AudioCaptureRun(std::filesystem::path path) : path_(std::move(path)) {}

    bool Start(platform::headless::HeadlessServices& services, std::string& error) override {
        if (!writer_.Open(path_, error)) {
            return false;
        }
        audio_ = &services.audio();
        audio_->SetListener([this](const int16_t* stereo, size_t frames, int rate) {
            writer_.Append(stereo, frames, rate);
        });
        return true;
    }

    bool Finish(std::string& error) override {
        if (audio_ != nullptr) {
            // The listener writes through this object, so it comes off before the writer closes
            // its file.
            audio_->SetListener(nullptr);
        }
        return writer_.Finish(error);
    }

private:
    std::filesystem::path path_;
    WavWriter writer_;
    platform::headless::HeadlessAudio* audio_ = nullptr;
};

}  // namespace

WavWriter::~WavWriter() {
    // Finish clears file_, so it is still set here only when the capture was abandoned; the .part
    // file then goes too.
    if (file_ != nullptr) {
        std::fclose(file_);
        std::error_code ignored;
        std::filesystem::remove(partial_, ignored);
    }
}

bool WavWriter::Open(const std::filesystem::path& path, std::string& error) {
    path_ = path;
    partial_ = path;
    partial_ += ".part";
    file_ = std::fopen(partial_.c_str(), "wb");
    if (file_ == nullptr) {
        error = "cannot write " + partial_.string();
        return false;
    }
    uint8_t header[kHeaderBytes] = {};
    // The zeros hold the header's place, so the samples start at byte 44.
    failed_ = std::fwrite(header, 1, sizeof(header), file_) != sizeof(header);
    return !failed_;
}

void WavWriter::Append(const int16_t* stereo, size_t frames, int rate) {
    if (file_ == nullptr || failed_ || frames == 0) {
        return;
    }
    if (rate_ == 0) {
        rate_ = rate;
    }
    block_.resize(frames * 4);
    for (size_t i = 0; i < frames * 2; ++i) {
        Put16(&block_[2 * i], static_cast<uint16_t>(stereo[i]));
    }
    failed_ = std::fwrite(block_.data(), 1, block_.size(), file_) != block_.size();
    frames_ += frames;
}

bool WavWriter::Finish(std::string& error) {
    if (file_ == nullptr) {
        error = "no audio capture open";
        return false;
    }
    const uint64_t data_bytes = frames_ * 4;
    // The RIFF size field counts 36 header bytes plus the data and has 32 bits. The most that fits
    // is 1073741814 frames, or 4294967256 data bytes.
    if (data_bytes > 0xFFFFFFFFu - 36) {
        failed_ = true;
    }
    // A run without sound still gets a valid header, with the default rate and a data size of 0.
    const uint32_t rate = static_cast<uint32_t>(rate_ != 0 ? rate_ : kDefaultRate);
    uint8_t h[kHeaderBytes];
    std::memcpy(h, "RIFF", 4);
    Put32(h + 4, static_cast<uint32_t>(36 + data_bytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    Put16(h + 20, 1);
    Put16(h + 22, 2);
    Put32(h + 24, rate);
    Put32(h + 28, rate * 4);
    Put16(h + 32, 4);
    Put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    Put32(h + 40, static_cast<uint32_t>(data_bytes));
    bool ok = !failed_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(h, 1, sizeof(h), file_) == sizeof(h) && std::fflush(file_) == 0 &&
              fsync(fileno(file_)) == 0;
    // The close stands before ok so that it happens even after an earlier failure.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    std::error_code code;
    if (ok) {
        std::filesystem::rename(partial_, path_, code);
        ok = !code;
    }
    if (!ok) {
        std::filesystem::remove(partial_, code);
        error = "cannot write the audio capture " + path_.string();
    }
    return ok;
}

std::unique_ptr<RunExtension> MakeAudioCaptureRun(const HeadlessOptions& options) {
    if (options.audio_wav.empty()) {
        return nullptr;
    }
    // Relative to where the tool was started, not to the game's working folder.
    return std::make_unique<AudioCaptureRun>(std::filesystem::absolute(options.audio_wav));
}

}  // namespace headless
