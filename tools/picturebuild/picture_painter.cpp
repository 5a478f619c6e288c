/*
 * Paints a picture's layers onto an RGBA canvas in list order, each blended over what the earlier
 * ones left. Paint chooses by layer kind: gradients and mist work out a colour per pixel,
 * rectangles, discs, rings and polygons share one sampled inside test, and text is drawn from
 * FreeType glyph bitmaps. The painters all write through Canvas::Blend, which ignores points off
 * the canvas, so they need not clip for themselves. The canvas starts fully transparent, and
 * EncodeFlipped turns the finished pixels into a PNG with the bottom row first.
 */
#include "tools/picturebuild/picture_painter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>

#include "tools/png/png_writer.h"

namespace picturebuild {

namespace {

// Shapes are sampled 4 x 4 times per pixel for their edges.
constexpr int kSamples = 4;

// Clamped before narrowing, so 260 gives 255 and -3 gives 0 where a bare cast would wrap.
uint8_t ToByte(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// Paints a shape given as an inside test, over the pixels of its bounds.
template <typename Inside>
void FillShape(Canvas* canvas, Colour colour, float x0, float y0, float x1, float y1,
               Inside inside) {
    // The bounds grow to whole pixels and are then cut to the canvas. A shape wholly outside
    // leaves an empty range, and the loops don't run.
    const int32_t left = std::max(0, static_cast<int32_t>(std::floor(x0)));
    const int32_t top = std::max(0, static_cast<int32_t>(std::floor(y0)));
    const int32_t right =
        std::min(static_cast<int32_t>(canvas->width()), static_cast<int32_t>(std::ceil(x1)));
    const int32_t bottom =
        std::min(static_cast<int32_t>(canvas->height()), static_cast<int32_t>(std::ceil(y1)));
    for (int32_t y = top; y < bottom; ++y) {
        for (int32_t x = left; x < right; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 x 4 grid, at 0.125, 0.375, 0.625 and 0.875
                    // of the pixel. A vertical edge through the middle of a pixel takes in 8 of
                    // the 16, giving a coverage of 0.5.
                    const float px =
                        static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples;
                    const float py =
                        static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples;
                    hits += inside(px, py) ? 1 : 0;
                }
            }
            if (hits > 0) {
                canvas->Blend(x, y, colour, static_cast<float>(hits) / (kSamples * kSamples));
            }
        }
    }
}

// Even-odd rule over the polygon's edges.
bool InsidePolygon(const std::vector<float>& p, float x, float y) {
    bool inside = false;
    const size_t n = p.size() / 2;
    // Counts the edges crossed by a ray going right from the point; j trails i and starts at the
    // last point, which closes the outline. For the square (0,0) (4,0) (4,4) (0,4) and the point
    // (1,1), only the edge at x = 4 lies to the right, so one flip leaves it inside.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const float xi = p[2 * i], yi = p[2 * i + 1];
        const float xj = p[2 * j], yj = p[2 * j + 1];
        // An edge counts only when its ends lie on different sides of y. That skips level edges,
        // so the division never meets yj == yi, and a corner shared by two edges isn't counted
        // twice as the ray passes through.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

// A value in [0, 1) for a lattice point.
float Hash(uint32_t seed, int32_t x, int32_t y) {
    // Unsigned arithmetic wraps by definition, negative coordinates included, so a seed gives the
    // same pattern on every run.
    uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^
                 static_cast<uint32_t>(y) * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    // Keeps the top 24 bits, which a float holds exactly; the largest result is 16777215 /
    // 16777216, still below 1.
    return static_cast<float>(h >> 8) / 16777216.0f;
}

// Smooth value noise in [0, 1): two octaves of interpolated lattice values.
float Noise(uint32_t seed, float x, float y) {
    float sum = 0.0f;
    float weight = 0.0f;
    float amplitude = 1.0f;
    for (int octave = 0; octave < 2; ++octave) {
        const float fx = std::floor(x), fy = std::floor(y);
        const int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
        const float tx = x - fx, ty = y - fy;
        // Eases the position within the cell: 0.25 becomes 0.15625 and 0.5 stays 0.5. The slope is
        // zero at both ends, so neighbouring cells meet without a crease.
        const float sx = tx * tx * (3.0f - 2.0f * tx), sy = ty * ty * (3.0f - 2.0f * ty);
        const float a = Hash(seed, ix, iy), b = Hash(seed, ix + 1, iy);
        const float c = Hash(seed, ix, iy + 1), d = Hash(seed, ix + 1, iy + 1);
        // Blends along x on the cell's upper and lower edges, then between those two results along
        // y.
        sum += amplitude * ((a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy);
        weight += amplitude;
        amplitude *= 0.5f;
        // The second octave is twice as fine and half as strong, with another seed so it doesn't
        // repeat the first one's values. The weights add up to 1.5, and dividing by them brings
        // the sum back into range.
        x *= 2.0f;
        y *= 2.0f;
        seed += 101;
    }
    return sum / weight;
}

// The code points of UTF-8 text; a broken sequence gives U+FFFD.
std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        // The number of bytes that follow the lead; -1 marks a byte that can't start a character,
        // such as a stray continuation byte.
        const int extra = c < 0x80           ? 0
                          : (c >> 5) == 0x6  ? 1
                          : (c >> 4) == 0xE  ? 2
                          : (c >> 3) == 0x1E ? 3
                                             : -1;
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            valid = (static_cast<uint8_t>(text[i + k]) & 0xC0) == 0x80;
        }
        // Steps over one byte only, so decoding picks up again at the next good lead. The bytes E2
        // 82 at the end of the text give two U+FFFD.
        if (!valid) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The shift leaves the lead's payload bits: masks 0x1F, 0x0F and 0x07 for one, two and
        // three following bytes. E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        uint32_t code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            code = code << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
        }
        out.push_back(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

// Frees the face before the library it came from, on every way out of PaintText. Both start as
// null, so a load that stopped half-way is cleaned up too.
struct FontLibrary {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FontLibrary() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        if (library != nullptr) {
            FT_Done_FreeType(library);
        }
    }
};

// Runs over the text twice: once to add up its width, which centring needs before the first glyph
// is placed, and once to draw. at[0] is the left end or the middle of the text and at[1] is its
// baseline.
bool PaintText(const Layer& layer, const FontTable& fonts, Canvas* canvas, std::string* error) {
    const auto font = fonts.find(layer.font);
    if (font == fonts.end()) {
        *error = "no font named \"" + layer.font + "\" was given";
        return false;
    }
    FontLibrary lib;
    // The calls run left to right and stop at the first failure, as each needs the one before. A
    // width of 0 tells FreeType to use the height for both.
    if (FT_Init_FreeType(&lib.library) != 0 ||
        FT_New_Face(lib.library, font->second.c_str(), 0, &lib.face) != 0 ||
        FT_Set_Pixel_Sizes(lib.face, 0, static_cast<FT_UInt>(std::lround(layer.size))) != 0) {
        *error = "cannot load the font " + font->second;
        return false;
    }
    const std::vector<uint32_t> codes = CodePoints(layer.text);
    float advance = 0.0f;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (FT_Load_Char(lib.face, codes[i], FT_LOAD_DEFAULT) == 0) {
            // FreeType gives advances in 64ths of a pixel, so 640 means 10 pixels.
            advance += static_cast<float>(lib.face->glyph->advance.x) / 64.0f;
        }
        // Spacing counts only between characters; a trailing one would push centred text off its
        // middle.
        if (i + 1 < codes.size()) {
            advance += layer.spacing;
        }
    }
    float pen = layer.at[0] - (layer.centred ? advance / 2.0f : 0.0f);
    const int32_t baseline = static_cast<int32_t>(std::lround(layer.at[1]));
    for (const uint32_t code : codes) {
        if (FT_Load_Char(lib.face, code, FT_LOAD_RENDER) != 0) {
            continue;
        }
        const FT_GlyphSlot glyph = lib.face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        // The pen keeps its fraction and is rounded anew for each glyph, so rounding errors don't
        // add up along the line.
        const int32_t left = static_cast<int32_t>(std::lround(pen)) + glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline to the glyph's first row, while canvas rows
        // count downwards.
        const int32_t top = baseline - glyph->bitmap_top;
        for (uint32_t row = 0; row < bitmap.rows; ++row) {
            for (uint32_t column = 0; column < bitmap.width; ++column) {
                // pitch is the distance in bytes between rows, which may be more than the bitmap's
                // width.
                const uint8_t level =
                    bitmap.buffer[row * static_cast<uint32_t>(bitmap.pitch) + column];
                if (level != 0) {
                    canvas->Blend(left + static_cast<int32_t>(column),
                                  top + static_cast<int32_t>(row), layer.colour,
                                  static_cast<float>(level) / 255.0f);
                }
            }
        }
        pen += static_cast<float>(glyph->advance.x) / 64.0f + layer.spacing;
    }
    return true;
}

void PaintGradient(const Layer& layer, Canvas* canvas) {
    // Dividing by one less than the height makes the last row reach the bottom colour exactly:
    // five rows give t = 0, 0.25, 0.5, 0.75 and 1. The floor of 1 keeps a one-row gradient from
    // dividing by zero and gives it the top colour.
    const float height = std::max(1.0f, layer.rect[3] - 1.0f);
    for (int32_t y = 0; y < static_cast<int32_t>(layer.rect[3]); ++y) {
        const float t = static_cast<float>(y) / height;
        const auto mix = [t](uint8_t a, uint8_t b) {
            return ToByte(static_cast<float>(a) + (static_cast<float>(b) - a) * t);
        };
        const Colour c{mix(layer.top.r, layer.bottom.r), mix(layer.top.g, layer.bottom.g),
                       mix(layer.top.b, layer.bottom.b), mix(layer.top.a, layer.bottom.a)};
        for (int32_t x = 0; x < static_cast<int32_t>(layer.rect[2]); ++x) {
            canvas->Blend(static_cast<int32_t>(layer.rect[0]) + x,
                          static_cast<int32_t>(layer.rect[1]) + y, c, 1.0f);
        }
    }
}

void PaintMist(const Layer& layer, Canvas* canvas) {
    // The floor of 1 avoids a division by zero and keeps the lattice no finer than the pixels in
    // the first octave.
    const float cell = std::max(1.0f, layer.cell);
    for (int32_t y = 0; y < static_cast<int32_t>(layer.rect[3]); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(layer.rect[2]); ++x) {
            // Measured from the rectangle's corner, so moving the layer carries its pattern along.
            const float n =
                Noise(layer.seed, static_cast<float>(x) / cell, static_cast<float>(y) / cell);
            // Mist fades in from the top edge: with a fade of 40, row 0 is clear, row 10 has a
            // quarter of its strength and row 40 all of it. A fade of 0 turns this off.
            const float ramp =
                layer.fade > 0.0f ? std::min(1.0f, static_cast<float>(y) / layer.fade) : 1.0f;
            Colour c = layer.colour;
            // Replaces the alpha of the layer's colour. With 20 as low, 120 as high, noise 0.5 and
            // ramp 0.5, the result is 35.
            c.a = ToByte((static_cast<float>(layer.alphaLow) +
                          (static_cast<float>(layer.alphaHigh) - layer.alphaLow) * n) *
                         ramp);
            canvas->Blend(static_cast<int32_t>(layer.rect[0]) + x,
                          static_cast<int32_t>(layer.rect[1]) + y, c, 1.0f);
        }
    }
}

}  // namespace

Canvas::Canvas(uint32_t width, uint32_t height)
    : width_(width), height_(height), rgba_(size_t(width) * height * 4, 0) {}

// Source-over blending with colours that aren't premultiplied by alpha. `coverage` scales the
// colour's own alpha, which is how soft edges and glyph levels reach the canvas.
void Canvas::Blend(int32_t x, int32_t y, Colour colour, float coverage) {
    if (x < 0 || y < 0 || x >= static_cast<int32_t>(width_) || y >= static_cast<int32_t>(height_)) {
        return;
    }
    uint8_t* d = &rgba_[(size_t(y) * width_ + size_t(x)) * 4];
    const float sa = static_cast<float>(colour.a) / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
    const float da = static_cast<float>(d[3]) / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    // Nothing visible would result, and the division by `oa` below would be by zero.
    if (oa <= 0.0f) {
        return;
    }
    // Dividing by the resulting alpha keeps colours true on an empty canvas: white at half
    // strength stays 255 there, with alpha about one half. Over opaque black the same white gives
    // 128.
    const auto channel = [&](uint8_t s, uint8_t dst) {
        return ToByte((static_cast<float>(s) * sa + static_cast<float>(dst) * da * (1.0f - sa)) /
                      oa);
    };
    d[0] = channel(colour.r, d[0]);
    d[1] = channel(colour.g, d[1]);
    d[2] = channel(colour.b, d[2]);
    d[3] = ToByte(oa * 255.0f);
}

// Unlike Blend this doesn't check its range, so x and y must lie inside the canvas.
Colour Canvas::At(uint32_t x, uint32_t y) const {
    const uint8_t* p = &rgba_[(size_t(y) * width_ + size_t(x)) * 4];
    return Colour{p[0], p[1], p[2], p[3]};
}

// Works on a copy, so the canvas itself stays top row first; with three rows, 0 goes to 2, 1 stays
// and 2 goes to 0.
std::vector<uint8_t> Canvas::EncodeFlipped() const {
    std::vector<uint8_t> flipped(rgba_.size());
    const size_t row = size_t(width_) * 4;
    for (uint32_t y = 0; y < height_; ++y) {
        std::copy_n(rgba_.begin() + ptrdiff_t(y * row), row,
                    flipped.begin() + ptrdiff_t((height_ - 1 - y) * row));
    }
    return pngwrite::EncodeRgba(width_, height_, flipped);
}

// Only text layers can fail. Painting then stops with the earlier layers left on the canvas, and
// `error` must not be null because PaintText writes to it unchecked.
bool Paint(const Picture& picture, const FontTable& fonts, Canvas* canvas, std::string* error) {
    for (const Layer& layer : picture.layers) {
        switch (layer.kind) {
            case Layer::Kind::kGradient:
                PaintGradient(layer, canvas);
                break;
            case Layer::Kind::kRect: {
                const float x0 = layer.rect[0], y0 = layer.rect[1];
                const float x1 = x0 + layer.rect[2], y1 = y0 + layer.rect[3];
                // The right and bottom edges are left out, so a sample on the border of two
                // touching rectangles belongs to one of them only.
                FillShape(canvas, layer.colour, x0, y0, x1, y1,
                          [&](float x, float y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
                break;
            }
            case Layer::Kind::kDisc:
            case Layer::Kind::kRing: {
                const float cx = layer.centre[0], cy = layer.centre[1], r = layer.radius;
                // A ring's width is measured inwards: radius 10 and width 3 cover distances 7 to
                // 10. A disc uses -1, which no distance falls below, so the inner test always
                // passes.
                const float inner = layer.kind == Layer::Kind::kRing ? r - layer.width : -1.0f;
                FillShape(canvas, layer.colour, cx - r, cy - r, cx + r, cy + r,
                          [&](float x, float y) {
                              const float d = std::hypot(x - cx, y - cy);
                              return d <= r && d >= inner;
                          });
                break;
            }
            case Layer::Kind::kPolygon: {
                // The bounds start inside out, so the first point sets all four.
                float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
                for (size_t i = 0; i + 1 < layer.points.size(); i += 2) {
                    x0 = std::min(x0, layer.points[i]);
                    x1 = std::max(x1, layer.points[i]);
                    y0 = std::min(y0, layer.points[i + 1]);
                    y1 = std::max(y1, layer.points[i + 1]);
                }
                // Six numbers are three points, the fewest that enclose an area; a shorter list
                // paints nothing.
                if (layer.points.size() >= 6) {
                    FillShape(canvas, layer.colour, x0, y0, x1, y1,
                              [&](float x, float y) { return InsidePolygon(layer.points, x, y); });
                }
                break;
            }
            case Layer::Kind::kText:
                if (!PaintText(layer, fonts, canvas, error)) {
                    return false;
                }
                break;
            case Layer::Kind::kMist:
                PaintMist(layer, canvas);
                break;
        }
    }
    return true;
}

}  // namespace picturebuild
