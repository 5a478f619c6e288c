#pragma once

#include <cstdint>

namespace platform::audio {

constexpr uint16_t kFormatTagPcm = 1;

// The layout of the samples in a buffer, field for field as a RIFF "fmt " chunk has it.
struct PcmFormat {
    uint16_t format_tag = 0;
    uint16_t channels = 0;
    uint32_t samples_per_second = 0;
    uint32_t avg_bytes_per_second = 0;
    uint16_t block_align = 0;
    uint16_t bits_per_sample = 0;
    uint16_t extra_size = 0;

    // Integer PCM of this shape, with the block size and byte rate that follow from it.
    static PcmFormat Integer(uint16_t channels, uint32_t rate, uint16_t bits) {
        PcmFormat f;
        f.format_tag = kFormatTagPcm;
        f.channels = channels;
        f.samples_per_second = rate;
        f.bits_per_sample = bits;
        f.block_align = static_cast<uint16_t>(channels * bits / 8);
        f.avg_bytes_per_second = f.block_align * rate;
        return f;
    }

    // Only integer PCM of one or two channels, 8 or 16 bits, is mixed; anything else
    // (compressed tags, odd block sizes, absurd rates) is refused at buffer creation.
    bool IsPlayablePcm() const {
        return format_tag == kFormatTagPcm && (channels == 1 || channels == 2) &&
               (bits_per_sample == 8 || bits_per_sample == 16) &&
               block_align == channels * bits_per_sample / 8 && samples_per_second >= 100 &&
               samples_per_second <= 384000;
    }
};

}  // namespace platform::audio
