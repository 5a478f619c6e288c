#pragma once

#include <cstddef>
#include <cstdint>

// Readers for the two image kinds the renderer parses itself. Both work on the file data in
// place: DDS layouts GL ES does not take are converted where they lie, and a swizzled GXT
// image is put in row order inside its own image data. Every field read from a file is
// checked against the bytes that hold it; a damaged file yields no image (width 0).

struct DdsImageInfo {
    uint32_t format = 0;  // GL format; 0 = none
    int width = 0;
    int height = 0;
    uint32_t type = 0;  // GL type
    uint8_t* pixels = nullptr;
    int mipLevels = 0;  // levels after the first
};

struct GxtImageInfo {
    int width = 0;
    int height = 0;
    uint8_t* image = nullptr;
    uint32_t imageSize = 0;
    const uint8_t* palettes16 = nullptr;
    uint32_t palette16Count = 0;
    const uint8_t* palettes256 = nullptr;
    uint32_t palette256Count = 0;
    uint32_t formatWord = 0;
};

inline constexpr size_t kDdsHeaderSize = 128;
inline constexpr uint32_t kGxtMaxPalettes = 16;

// Fills info from DDS file data; info.width == 0 when the data is no usable DDS. An
// unsupported layout keeps format 0 with its size filled, as the texture decoder expects.
void ReadDds(uint8_t* data, size_t length, DdsImageInfo* info);

// Fills info from GXT file data; a swizzled image is unswizzled in place.
void ReadGxt(uint8_t* data, size_t length, GxtImageInfo* info);

// The position of the pixel with linear source index i in a swizzled width x height image.
void UnswizzleGxt(uint32_t i, int width, int height, int* x, int* y);

// Bytes of one level of an S3TC image (format is one of the three DXT formats); 64 bits, as
// a level of the largest accepted size holds 2^32 bytes.
uint64_t S3tcLevelSize(uint32_t format, int width, int height);

// Whether a GXT format word holds 4-bit indices (else 8-bit).
inline bool GxtIs4Bit(uint32_t formatWord) {
    return (formatWord >> 16) == 0x9400;
}
