/*
 * Computes two square RGBA images pixel by pixel, without reading any file: random grey grain, and
 * a white mask whose alpha grows with the distance from the centre.
 */
#include "tools/texgen/effect_textures.h"

#include <algorithm>
#include <cmath>

namespace texgen {

RgbaImage MakeNoise(int size, uint32_t seed) {
    RgbaImage image(size, size);
    // Xorshift maps zero to zero, so a seed of 0 would give a black, transparent image; 1 takes
    // its place.
    uint32_t state = seed ? seed : 1u;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // xorshift32: small, fixed and the same on every platform.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const uint8_t v = uint8_t(state >> 24);
            uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = v;
            p[3] = v;
        }
    }
    return image;
}

RgbaImage MakeVignette(int size) {
    RgbaImage image(size, size);
    const float half = float(size) / 2.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - half) / half;
            const float dy = (float(y) + 0.5f - half) / half;
            // 0 inside 40 % of the way out, full at the corners, smooth between.
            const float r = std::clamp((std::sqrt(dx * dx + dy * dy) - 0.4f) / 1.0f, 0.0f, 1.0f);
            // Smoothstep has no slope at either end, so neither edge of the ramp shows. At
            // distance 1, r is 0.6 and a is 0.36 * 1.8 = 0.648, an alpha of 165.
            const float a = r * r * (3 - 2 * r);
            uint8_t* p = image.At(x, y);
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(a * 255.0f + 0.5f);
        }
    }
    return image;
}

}  // namespace texgen
