#pragma once

// Builders of DDS and GXT file images, byte for byte, for test fixtures and demo data.

#include <cstdint>
#include <string>
#include <vector>

namespace imagegen {

struct DdsSpec {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipCount = 0;  // header field: 0 or 1 = one level
    std::string fourCc;     // "DXT1", "DXT3", "DXT5", or empty for a masked layout
    uint32_t bitCount = 0;  // masked layouts
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
};

// The 128-byte header followed by payload (all levels, as given).
std::vector<uint8_t> MakeDds(const DdsSpec& spec, const std::vector<uint8_t>& payload);

// Bytes of one S3TC level (8 per 4 x 4 block for DXT1, 16 for DXT3 and DXT5).
uint32_t DxtLevelBytes(const std::string& fourCc, uint32_t width, uint32_t height);

struct GxtSpec {
    uint32_t version = 0x10000003;
    uint32_t textureCount = 1;
    uint32_t formatWord = 0x95001000;  // 8-bit indices, s0..s3 = B, G, R, A
    uint16_t width = 0;
    uint16_t height = 0;
    bool swizzled = false;
    uint32_t palette16Count = 0;
    uint32_t palette256Count = 0;
};

// A GXT with one texture: header, image data, then the palettes at the end of the data
// area. image is in row order; with swizzled it is stored in the swizzled order (4-bit
// images are stored with the two pixels of each byte swapped, as the reader expects).
// palettes holds 64 bytes per 16-entry and 1024 per 256-entry palette.
std::vector<uint8_t> MakeGxt(const GxtSpec& spec, const std::vector<uint8_t>& image,
                             const std::vector<uint8_t>& palettes);

// The linear position (x + y * width) stored at swizzled index i.
uint32_t SwizzledToLinear(uint32_t i, uint32_t width, uint32_t height);

}  // namespace imagegen
