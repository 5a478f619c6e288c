#pragma once

// Plain opaque patterns for the demo rooms' surfaces: a checker and its flat normal map.

#include <cstdint>
#include <string>

#include "tools/texgen/png_image.h"

namespace texgen {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

// "RRGGBB" in hexadecimal; false for anything else.
bool ParseRgb(const std::string& text, Rgb* out);

// Squares of `cell` pixels, `first` in the top-left one and alternating along rows and
// columns.
RgbaImage MakeChecker(int size, int cell, Rgb first, Rgb second);

// Every pixel the one colour (a normal map facing straight out is 8080ff).
RgbaImage MakeFlat(int size, Rgb colour);

}  // namespace texgen
