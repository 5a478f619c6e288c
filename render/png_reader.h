#pragma once

#include <cstddef>
#include <cstdint>

// A PNG decoded from memory: 8-bit RGB or RGBA rows, top row first, in a Texture-pool block
// (alignment 128) that the caller frees.
struct PngImage {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;  // 3 or 4
    uint32_t dataSize = 0;
};

inline constexpr uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

bool HasPngSignature(const uint8_t* data, size_t length);

// Decodes colour types 2 (RGB) and 6 (RGBA) of bit depth 8; anything else, and any libpng
// error (a truncated file included), gives false and no pixels.
bool DecodePng(const uint8_t* data, size_t length, PngImage* out);
