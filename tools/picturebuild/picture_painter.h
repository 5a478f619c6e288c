#pragma once

// Paints the demo's pictures (logos, title backgrounds) from layered, readable sources
// (JSON, see picture_source.cpp): each picture is a canvas that starts transparent and gets
// its layers painted over it in order, with ordinary "over" compositing. The result is a PNG
// stored bottom row first, as the game's textures are.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace picturebuild {

struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Layer {
    enum class Kind { kGradient, kRect, kDisc, kRing, kPolygon, kText, kMist };
    Kind kind = Kind::kRect;
    // kGradient, kRect, kMist: the rectangle x, y, width, height.
    float rect[4] = {};
    // kGradient: the colour of the top row and of the bottom row.
    Colour top, bottom;
    // kRect, kDisc, kRing, kPolygon, kText; kMist: the colour (its alpha unused).
    Colour colour;
    // kDisc, kRing: the centre and radius; kRing: the width of the ring.
    float centre[2] = {};
    float radius = 0.0f;
    float width = 0.0f;
    // kPolygon: the corners, x and y in turn.
    std::vector<float> points;
    // kText: the text (UTF-8), the font's name, its pixel size, where it stands (the baseline
    // point, centred on x when centred), extra space between letters.
    std::string text;
    std::string font;
    float size = 0.0f;
    float at[2] = {};
    bool centred = false;
    float spacing = 0.0f;
    // kMist: cloudy alpha between these bytes, cells of this size, from this seed; over its
    // top `fade` rows the alpha rises from nothing.
    uint8_t alphaLow = 0, alphaHigh = 0;
    float cell = 16.0f;
    uint32_t seed = 1;
    float fade = 0.0f;
};

struct Picture {
    // Path of the output below the output folder, e.g. "002/logo.package/logo_a.dds".
    std::string file;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Layer> layers;
};

class Canvas {
public:
    Canvas(uint32_t width, uint32_t height);

    // Composites a colour over the pixel with the given coverage (0..1); outside does nothing.
    void Blend(int32_t x, int32_t y, Colour colour, float coverage);
    Colour At(uint32_t x, uint32_t y) const;
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // PNG bytes with the rows turned over (bottom row first).
    std::vector<uint8_t> EncodeFlipped() const;

private:
    uint32_t width_;
    uint32_t height_;
    std::vector<uint8_t> rgba_;  // rows from the top
};

// Font names to font files.
using FontTable = std::map<std::string, std::string>;

// Paints every layer; false with a reason (an unknown font, a font file that does not load).
bool Paint(const Picture& picture, const FontTable& fonts, Canvas* canvas, std::string* error);

}  // namespace picturebuild
