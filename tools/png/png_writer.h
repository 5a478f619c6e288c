#pragma once

// Encodes 8-bit RGBA images as PNG files (one IDAT chunk, filter 0 on every row).

#include <cstdint>
#include <vector>

namespace pngwrite {

// rgba holds width * height * 4 bytes, rows from the top. Empty for a zero size or a
// buffer of the wrong length.
std::vector<uint8_t> EncodeRgba(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

}  // namespace pngwrite
