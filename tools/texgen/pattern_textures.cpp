/*
 * Draws opaque two-colour checkers, with a flat image as the special case of equal colours, and
 * reads colours from hexadecimal text.
 */
#include "tools/texgen/pattern_textures.h"

namespace texgen {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void Put(RgbaImage& image, int x, int y, Rgb colour) {
    uint8_t* p = image.At(x, y);
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
    p[3] = 255;
}

}  // namespace

// Leaves out untouched on failure. "ff8000" gives 255, 128 and 0.
bool ParseRgb(const std::string& text, Rgb* out) {
    if (text.size() != 6)
        return false;
    uint8_t channels[3] = {};
    for (int i = 0; i < 3; ++i) {
        const int high = HexDigit(text[size_t(2 * i)]);
        const int low = HexDigit(text[size_t(2 * i + 1)]);
        if (high < 0 || low < 0)
            return false;
        channels[i] = uint8_t(high * 16 + low);
    }
    *out = {channels[0], channels[1], channels[2]};
    return true;
}

RgbaImage MakeChecker(int size, int cell, Rgb first, Rgb second) {
    RgbaImage image(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Integer division gives the square's column and row, so cell must not be 0. With cell
            // 8, pixel (9, 3) is in column 1, row 0; the odd sum selects second.
            Put(image, x, y, (x / cell + y / cell) % 2 == 0 ? first : second);
        }
    }
    return image;
}

RgbaImage MakeFlat(int size, Rgb colour) {
    // A cell as large as the image makes both divisions 0 throughout.
    return MakeChecker(size, size, colour, colour);
}

}  // namespace texgen
