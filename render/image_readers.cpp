/*
 * Parses DDS and GXT images inside the caller's buffer. Each reader resets info, checks the
 * header, converts the pixels in place where needed and fills in the sizes and pointers last, so a
 * refused file leaves those at their defaults. The pointers lead into the caller's buffer, which
 * must outlive them. The header stays unchanged by a conversion, so a second read of the same
 * buffer would convert the pixels again.
 */
#include "render/image_readers.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "runtime/memory.h"

namespace {

constexpr uint32_t kDxt1 = 0x83F1;
constexpr uint32_t kDxt3 = 0x83F2;
constexpr uint32_t kDxt5 = 0x83F3;
// No GL ES implementation takes textures larger than this; refusing bigger headers keeps
// every size product far inside 64 bits.
constexpr uint32_t kMaxDimension = 65536;

// Reads byte by byte, so neither alignment nor the byte order of the machine matters: 78 56 34 12
// gives 0x12345678.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

bool IsFourCc(uint32_t v, const char* s) {
    return v == (uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 |
                 uint32_t(uint8_t(s[2])) << 16 | uint32_t(uint8_t(s[3])) << 24);
}

// Gathers the even bits of v into the low 16 bits: 27 (11011) gives 5 from bits 0, 2 and 4;
// shifted right once, it gives 3 from the odd bits.
uint32_t Pack16(uint32_t v) {
    uint32_t out = 0;
    for (int b = 0; b < 16; ++b)
        out |= ((v >> (2 * b)) & 1u) << b;
    return out;
}

}  // namespace

// Blocks cover 4 x 4 pixels and partial ones count whole: 10 x 6 takes 3 * 2 blocks, 48 bytes for
// kDxt1 and 96 otherwise.
uint64_t S3tcLevelSize(uint32_t format, int width, int height) {
    const uint64_t block = format == kDxt1 ? 8u : 16u;
    return uint64_t((width + 3) / 4) * uint64_t((height + 3) / 4) * block;
}

void ReadDds(uint8_t* data, size_t length, DdsImageInfo* info) {
    *info = DdsImageInfo{};
    info->type = GL_UNSIGNED_BYTE;
    if (!data || length < kDdsHeaderSize || Le32(data) != 0x20534444u)
        return;
    const uint32_t height = Le32(data + 12);
    const uint32_t width = Le32(data + 16);
    const uint32_t mipCount = Le32(data + 28);
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension)
        return;
    // Mip levels are kept in a byte; a count beyond that is no real chain.
    if (mipCount > 256)
        return;
    const int mipLevels = mipCount != 0 ? int(mipCount) - 1 : 0;
    const uint32_t fourCc = Le32(data + 84);
    const uint32_t bitCount = Le32(data + 88);
    const uint32_t redMask = Le32(data + 92);
    const uint32_t greenMask = Le32(data + 96);
    const uint32_t alphaMask = Le32(data + 104);
    uint8_t* pixels = data + kDdsHeaderSize;
    const uint64_t available = length - kDdsHeaderSize;

    // Stays 0 for a layout no branch below recognises; the sizes and pixels are filled in even
    // then, so callers have to look at the format.
    uint32_t format = 0;
    uint32_t type = GL_UNSIGNED_BYTE;
    if (IsFourCc(fourCc, "DXT1") || IsFourCc(fourCc, "DXT3") || IsFourCc(fourCc, "DXT5")) {
        format = IsFourCc(fourCc, "DXT1") ? kDxt1 : IsFourCc(fourCc, "DXT3") ? kDxt3 : kDxt5;
        // The whole chain the header announces must lie in the file: the upload reads
        // every level from it.
        uint64_t need = 0;
        int w = int(width), h = int(height);
        // Level 0 is the base image, hence <=. An 8 x 8 DXT1 image with a mip count of 4 needs 32
        // + 8 + 8 + 8 = 56 bytes.
        for (int level = 0; level <= mipLevels; ++level) {
            need += S3tcLevelSize(format, w, h);
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
        if (need > available)
            return;
    } else {
        const uint64_t count = uint64_t(width) * height;
        const uint32_t bytesPerPixel = bitCount / 8;
        if (bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32) {
            if (count * bytesPerPixel > available)
                return;
        }
        if (bitCount == 8) {
            format = alphaMask != 0 ? GL_ALPHA : GL_LUMINANCE;
        } else if (bitCount == 16) {
            if (greenMask == 0) {
                format = GL_LUMINANCE_ALPHA;
            } else if (greenMask == 0x00F0 || greenMask == 0x03E0) {
                const bool is4444 = greenMask == 0x00F0;
                format = GL_RGBA;
                type = is4444 ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_SHORT_5_5_5_1;
                // Alpha sits in the top bits of the file's pixel, while GL wants it in the lowest.
                // Rotating left moves it: 0xF123 becomes 0x123F in 4444, and 0xFC00 becomes 0xF801
                // in 5551.
                const int rot = is4444 ? 4 : 1;
                for (uint64_t i = 0; i < count; ++i) {
                    uint8_t* p = pixels + 2 * i;
                    const uint16_t v = Le16(p);
                    const uint16_t r = uint16_t(v << rot | v >> (16 - rot));
                    p[0] = uint8_t(r);
                    p[1] = uint8_t(r >> 8);
                }
            } else if (greenMask == 0x07E0) {
                format = GL_RGB;
                type = GL_UNSIGNED_SHORT_5_6_5;
            } else if (greenMask == 0x0F00) {
                format = GL_RGBA;
                type = GL_UNSIGNED_SHORT_4_4_4_4;
            }
        } else if (bitCount == 24 || bitCount == 32) {
            const uint32_t straight = 0x000000FF, swapped = 0x00FF0000;
            if (redMask == straight || redMask == swapped) {
                format = bitCount == 24 ? GL_RGB : GL_RGBA;
                if (redMask == swapped) {
                    for (uint64_t i = 0; i < count; ++i) {
                        uint8_t* p = pixels + bytesPerPixel * i;
                        // Blue comes first in memory here and GL wants red first; green and alpha
                        // keep their places.
                        std::swap(p[0], p[2]);
                    }
                }
            }
        }
    }
    info->format = format;
    info->type = type;
    info->width = int(width);
    info->height = int(height);
    info->pixels = pixels;
    info->mipLevels = mipLevels;
}

// Even bits of i give y and odd bits x within a square tile as wide as the shorter edge; the bits
// above pick the tile along the longer edge. The shorter edge must be a power of two, since mask
// relies on it. For 8 x 4 and i = 27, k is 2, ex gives 1, od gives 3 and high is 16, so j is 16 +
// 12 + 1 = 29, which is x = 7, y = 1.
void UnswizzleGxt(uint32_t i, int width, int height, int* x, int* y) {
    const uint32_t m = uint32_t(width < height ? width : height);
    uint32_t k = 0;
    while ((2u << k) <= m)
        ++k;  // floor(log2 m), exact for powers of two
    const uint32_t mask = m - 1;
    const uint32_t ex = Pack16(i);
    const uint32_t od = Pack16(i >> 1);
    // A 32-bit shift by 32 or more is undefined; with k that large no bits lie above the tile.
    const uint32_t high = 2 * k >= 32 ? 0 : i & ~((1u << (2 * k)) - 1u);
    if (height < width) {
        const uint32_t j = high | ((od & mask) << k) | (ex & mask);
        *x = int(j / uint32_t(height));
        *y = int(j % uint32_t(height));
    } else {
        const uint32_t j = high | ((ex & mask) << k) | (od & mask);
        *x = int(j % uint32_t(width));
        *y = int(j / uint32_t(width));
    }
}

void ReadGxt(uint8_t* data, size_t length, GxtImageInfo* info) {
    *info = GxtImageInfo{};
    constexpr size_t kHeaderSize = 60;
    if (!data || length < kHeaderSize || Le32(data) != 0x00545847u)
        return;
    if (Le32(data + 8) != 1)
        return;
    if (Le32(data + 4) != 0x10000003u)
        return;
    const uint32_t formatWord = Le32(data + 52);
    switch (formatWord) {
        case 0x94001000u:
        case 0x94004000u:
        case 0x94005000u:
        case 0x95001000u:
        case 0x95004000u:
        case 0x95005000u:
            break;
        default:
            return;
    }
    const int width = Le16(data + 56);
    const int height = Le16(data + 58);
    if (width == 0 || height == 0)
        return;

    // 64-bit copies keep the sums below from wrapping: 0xFFFFFFF0 + 0x20 would come out as 0x10 in
    // 32 bits and pass the check.
    const uint64_t dataOffset = Le32(data + 12);
    const uint64_t dataSize = Le32(data + 16);
    const uint64_t count16 = Le32(data + 20);
    const uint64_t count256 = Le32(data + 24);
    // The palette image holds 16 rows; more palettes of the kind used cannot be shown.
    const uint64_t used = count16 != 0 ? count16 : count256;
    if (used == 0 || used > kGxtMaxPalettes)
        return;
    if (dataOffset + dataSize > length)
        return;
    const uint64_t paletteBytes = 64 * count16 + 1024 * count256;
    if (paletteBytes > dataOffset + dataSize)
        return;
    // The palettes fill the end of the data block, 16-colour ones first, at 4 bytes an entry. Two
    // of those in a block ending at 8384 start at 8384 - 128 = 8256.
    const uint64_t paletteStart = dataOffset + dataSize - paletteBytes;

    const uint64_t imageOffset = Le32(data + 32);
    const uint64_t imageSize = Le32(data + 36);
    if (imageOffset + imageSize > length)
        return;
    const bool fourBit = GxtIs4Bit(formatWord);
    const uint64_t pixelCount = uint64_t(width) * height;
    const uint64_t needed = fourBit ? (pixelCount + 1) / 2 : pixelCount;
    if (imageSize < needed)
        return;
    uint8_t* image = data + imageOffset;

    if (Le32(data + 48) == 0) {
        CMemory* temp = GetMemoryPool(MemoryPool::Temp);
        // Reordering needs a second buffer, as a write could hit a byte not yet read. It is
        // zeroed, so places that receive nothing hold 0.
        uint8_t* out = static_cast<uint8_t*>(temp->AllocZero(size_t(imageSize)));
        if (!out)
            return;
        uint32_t column = 0, row = 0;
        const uint32_t step = fourBit ? 2 : 1;
        for (uint64_t s = 0; s < imageSize; ++s) {
            int x = 0, y = 0;
            UnswizzleGxt(column + row * uint32_t(width), width, height, &x, &y);
            const uint8_t b = image[s];
            if (fourBit) {
                const uint64_t at = (uint64_t(y) * width + x) / 2;
                if (x + 1 < width && y < height && at < imageSize) {
                    out[at] = uint8_t(b << 4 | b >> 4);
                }
            } else {
                // The image may hold more bytes than pixels; positions outside it are dropped. At
                // 8 x 4, byte 27 goes to 1 * 8 + 7 = 15.
                const uint64_t at = uint64_t(y) * width + x;
                if (x < width && y < height && at < imageSize)
                    out[at] = b;
            }
            column += step;
            if (column >= uint32_t(width)) {
                column = 0;
                ++row;
            }
        }
        // Copying back keeps the result in the caller's buffer, so the scratch block can return to
        // its pool.
        std::memcpy(image, out, imageSize);
        temp->Free(out);
    }

    info->width = width;
    info->height = height;
    info->image = image;
    info->imageSize = uint32_t(imageSize);
    info->palettes16 = count16 ? data + paletteStart : nullptr;
    info->palette16Count = uint32_t(count16);
    info->palettes256 = count256 ? data + paletteStart + 64 * count16 : nullptr;
    info->palette256Count = uint32_t(count256);
    info->formatWord = formatWord;
}
