#pragma once

// Builders for the sound formats the game reads: RIFF WAVE images, MML blocks and Ogg Vorbis
// streams. The demo data generator writes its files with them and the sound tests make their
// fixtures with them, so both agree on one layout.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace soundgen {

void PutU16(std::vector<uint8_t>& v, uint16_t x);
void PutU32(std::vector<uint8_t>& v, uint32_t x);

// A RIFF WAVE image of interleaved 16-bit samples. `declared_data`, when not negative,
// replaces the data chunk's size field (for images that lie about their length).
std::vector<uint8_t> MakeWav(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate,
                             int64_t declared_data = -1);

// A 20624-byte MML block with up to five tracks of text (each cut to 4111 bytes).
std::vector<uint8_t> MakeMml(const std::vector<std::string>& tracks);

// Encodes interleaved 16-bit samples as Ogg Vorbis at the given VBR quality, with the given
// stream serial number and comments. Empty when the encoder refuses the settings.
std::vector<uint8_t> EncodeOgg(const std::vector<int16_t>& samples, int channels, long rate,
                               float quality, int serial, const std::vector<std::string>& comments);

}  // namespace soundgen
