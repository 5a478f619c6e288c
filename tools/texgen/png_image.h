#pragma once

// An RGBA picture in memory (rows top first, 4 bytes per pixel, straight alpha) and its PNG
// encoding.

#include <cstdint>
#include <string>
#include <vector>

namespace texgen {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* At(int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    const uint8_t* At(int x, int y) const {
        return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
    }
    // Source-over of a straight-alpha colour with coverage 0 to 1.
    void Blend(int x, int y, const float rgba[4], float coverage);
};

// False when libpng refuses the picture (an empty one included).
bool EncodePng(const RgbaImage& image, std::vector<uint8_t>* out);
bool WritePng(const RgbaImage& image, const std::string& path);

}  // namespace texgen
