/*
 * Builds DDS and GXT file images in memory: a zeroed header is filled at fixed offsets through two
 * little-endian writers, and the data follows it as raw bytes. Dimensions and counts from the spec
 * go into the header as given, without a check against the data. For a swizzled GXT the image is
 * reordered first, by walking the stored positions and asking SwizzledToLinear which source pixel
 * belongs at each.
 */
#include "tools/imagegen/image_writer.h"

namespace imagegen {

namespace {

// Little-endian on any host: 0x20534444 is stored as 44 44 53 20, the text "DDS ". The vector must
// already reach at + 4, since nothing here grows it.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

void Put16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

// Morton order: bit b of x and y interleaved.
uint32_t Deinterleave(uint32_t v, int parity) {
    // For v = 6 (binary 0110), parity 0 takes bits 0 and 2 and gives 2, and parity 1 takes bits 1
    // and 3 and gives 1.
    uint32_t out = 0;
    for (int b = 0; b < 16; ++b)
        out |= ((v >> (2 * b + parity)) & 1u) << b;
    return out;
}

}  // namespace

uint32_t DxtLevelBytes(const std::string& fourCc, uint32_t width, uint32_t height) {
    // Sides round up to whole blocks: a 5 x 5 DXT1 level takes 2 * 2 * 8 = 32 bytes, and a 1 x 1
    // level still takes 8.
    const uint32_t block = fourCc == "DXT1" ? 8 : 16;
    return ((width + 3) / 4) * ((height + 3) / 4) * block;
}

std::vector<uint8_t> MakeDds(const DdsSpec& spec, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out(128, 0);
    Put32(out, 0, 0x20534444);
    Put32(out, 4, 124);
    Put32(out, 12, spec.height);
    Put32(out, 16, spec.width);
    Put32(out, 28, spec.mipCount);
    Put32(out, 76, 32);
    if (!spec.fourCc.empty()) {
        Put32(out, 80, 0x4);
        for (int i = 0; i < 4 && i < int(spec.fourCc.size()); ++i)
            out[84 + i] = spec.fourCc[i];
    } else {
        Put32(out, 80, 0x40);
        Put32(out, 88, spec.bitCount);
        Put32(out, 92, spec.redMask);
        Put32(out, 96, spec.greenMask);
        Put32(out, 100, spec.blueMask);
        Put32(out, 104, spec.alphaMask);
    }
    out.resize(128 + payload.size());
    for (size_t i = 0; i < payload.size(); ++i)
        out[128 + i] = payload[i];
    return out;
}

uint32_t SwizzledToLinear(uint32_t i, uint32_t width, uint32_t height) {
    const uint32_t m = width < height ? width : height;
    uint32_t k = 0;
    // Ends with k = log2(m) when m is a power of two, which the mask below relies on. Neither side
    // may be zero, because both branches divide by one of them.
    while ((2u << k) <= m)
        ++k;
    const uint32_t mask = m - 1;
    const uint32_t even = Deinterleave(i, 0), odd = Deinterleave(i, 1);
    // These bits number the m x m squares along the longer side. For 8 x 4, k is 2: i = 16 gives j
    // = 16, so x = 4 and y = 0, while i = 1 gives x = 0 and y = 1, linear position 8.
    const uint32_t high = i & ~((1u << (2 * k)) - 1u);
    uint32_t x, y;
    if (height < width) {
        const uint32_t j = high | ((odd & mask) << k) | (even & mask);
        x = j / height;
        y = j % height;
    } else {
        const uint32_t j = high | ((even & mask) << k) | (odd & mask);
        x = j % width;
        y = j / width;
    }
    return x + y * width;
}

std::vector<uint8_t> MakeGxt(const GxtSpec& spec, const std::vector<uint8_t>& image,
                             const std::vector<uint8_t>& palettes) {
    const bool fourBit = (spec.formatWord >> 16) == 0x9400;
    std::vector<uint8_t> stored = image;
    if (spec.swizzled) {
        std::vector<uint8_t> swizzled(image.size(), 0);
        const uint32_t w = spec.width, h = spec.height;
        uint32_t column = 0, row = 0;
        for (size_t s = 0; s < image.size(); ++s) {
            const uint32_t at = SwizzledToLinear(column + row * w, w, h);
            if (fourBit) {
                const uint8_t b = at / 2 < image.size() ? image[at / 2] : 0;
                swizzled[s] = uint8_t(b << 4 | b >> 4);
                column += 2;
            } else {
                swizzled[s] = at < image.size() ? image[at] : 0;
                column += 1;
            }
            if (column >= w) {
                column = 0;
                ++row;
            }
        }
        stored = swizzled;
    }
    const uint32_t header = 64;
    std::vector<uint8_t> out(header + stored.size() + palettes.size(), 0);
    for (size_t i = 0; i < stored.size(); ++i)
        out[header + i] = stored[i];
    for (size_t i = 0; i < palettes.size(); ++i)
        out[header + stored.size() + i] = palettes[i];
    Put32(out, 0, 0x00545847);
    Put32(out, 4, spec.version);
    Put32(out, 8, spec.textureCount);
    Put32(out, 12, header);
    Put32(out, 16, uint32_t(out.size() - header));
    Put32(out, 20, spec.palette16Count);
    Put32(out, 24, spec.palette256Count);
    // The texture entry starts here, right behind the file header. Its pixels open the data area,
    // so its offset is 64 too, but its size leaves out the palettes that the total at 16 includes.
    Put32(out, 32, header);
    Put32(out, 36, uint32_t(stored.size()));
    Put32(out, 48, spec.swizzled ? 0 : 1);
    Put32(out, 52, spec.formatWord);
    Put16(out, 56, spec.width);
    Put16(out, 58, spec.height);
    return out;
}

}  // namespace imagegen
