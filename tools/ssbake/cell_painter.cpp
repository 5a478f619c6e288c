/*
 * Paints sprite cells from JSON shape lists into one RGBA image per cell map. Each shape becomes a
 * signed distance function, which is sampled on a grid inside every pixel of its cell and blended
 * over what earlier shapes left there. The checking helpers throw a PaintError that names the
 * place in the source, and PaintCellMaps turns it into a false return with a message. Shapes share
 * no state but the image, so their order in the list decides what ends up on top.
 */
#include "tools/ssbake/cell_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>

namespace ssbake {

namespace {

using json = nlohmann::json;

// Not derived from std::exception, so it has to be caught by its own type, as PaintCellMaps does.
struct PaintError {
    std::string message;
};

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw PaintError{where + ": " + what};
}

// The limit of 100000 either way keeps the later conversions to int and the sums in the distance
// functions well inside their ranges.
float Number(const json& v, const std::string& where) {
    if (!v.is_number())
        Fail(where, "is not a number");
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e5)
        Fail(where, "is out of range");
    return float(d);
}

std::vector<float> Numbers(const json& v, size_t count, const std::string& where) {
    if (!v.is_array() || v.size() != count)
        Fail(where, "is not a list of " + std::to_string(count) + " numbers");
    std::vector<float> out;
    for (const json& n : v)
        out.push_back(Number(n, where));
    return out;
}

// "#RRGGBB" or "#AARRGGBB" to straight-alpha floats.
std::array<float, 4> Colour(const json& v, const std::string& where) {
    if (!v.is_string())
        Fail(where, "is not a colour");
    const std::string text = v.get<std::string>();
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
        Fail(where, "is not a colour \"#RRGGBB\" or \"#AARRGGBB\"");
    // At most eight hex digits get this far, so the value fits 32 bits. Six digits have no alpha
    // and are made opaque: "#FF0000" becomes 0xFFFF0000 and is returned as 1, 0, 0, 1, with alpha
    // last.
    const uint32_t v32 = uint32_t(std::stoul(text.substr(1), nullptr, 16));
    const uint32_t argb = text.size() == 7 ? (0xFF000000u | v32) : v32;
    return {float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
            float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f};
}

// A 5 x 7 block font for captions: one row per byte, bit 4 the leftmost column.
const uint8_t* Glyph(char c) {
    static const uint8_t kLetters[26][7] = {
        {14, 17, 17, 31, 17, 17, 17}, {30, 17, 17, 30, 17, 17, 30}, {14, 17, 16, 16, 16, 17, 14},
        {30, 17, 17, 17, 17, 17, 30}, {31, 16, 16, 30, 16, 16, 31}, {31, 16, 16, 30, 16, 16, 16},
        {14, 17, 16, 23, 17, 17, 15}, {17, 17, 17, 31, 17, 17, 17}, {14, 4, 4, 4, 4, 4, 14},
        {7, 2, 2, 2, 2, 18, 12},      {17, 18, 20, 24, 20, 18, 17}, {16, 16, 16, 16, 16, 16, 31},
        {17, 27, 21, 21, 17, 17, 17}, {17, 17, 25, 21, 19, 17, 17}, {14, 17, 17, 17, 17, 17, 14},
        {30, 17, 17, 30, 16, 16, 16}, {14, 17, 17, 17, 21, 18, 13}, {30, 17, 17, 30, 20, 18, 17},
        {15, 16, 16, 14, 1, 1, 30},   {31, 4, 4, 4, 4, 4, 4},       {17, 17, 17, 17, 17, 17, 14},
        {17, 17, 17, 17, 17, 10, 4},  {17, 17, 17, 21, 21, 21, 10}, {17, 17, 10, 4, 10, 17, 17},
        {17, 17, 10, 4, 4, 4, 4},     {31, 1, 2, 4, 8, 16, 31},
    };
    if (c >= 'A' && c <= 'Z')
        return kLetters[c - 'A'];
    if (c >= 'a' && c <= 'z')
        return kLetters[c - 'a'];
    // The caller shows a character without a glyph, such as a space or a digit, as a blank of
    // normal width.
    return nullptr;
}

// A shape as a signed distance (negative inside) at a point of the cell, with its bounds.
struct Shape {
    // Holds copies of the shape's numbers, so it stays usable after the locals of MakeShape are
    // gone. Zero counts as inside.
    std::function<float(float, float)> distance;
    // Vertical extent, used for the shading gradient and not for clipping.
    float top = 0, bottom = 1;
};

// Tests the kinds in a fixed order, so an object with both "rect" and "text" is a rect. Each
// branch checks its numbers before building the distance function, which then has no way to fail.
Shape MakeShape(const json& s, const std::string& where) {
    Shape shape;
    if (s.contains("rect")) {
        const std::vector<float> r = Numbers(s["rect"], 4, where + ".rect");
        const float radius =
            s.contains("radius") ? std::max(0.0f, Number(s["radius"], where + ".radius")) : 0.0f;
        const float cx = r[0] + r[2] / 2, cy = r[1] + r[3] / 2;
        const float hx = r[2] / 2, hy = r[3] / 2;
        // A radius beyond half the shorter side is cut to that half, which turns the rect into a
        // pill instead of folding its corners over.
        const float rr = std::min({radius, hx, hy});
        // Measures against the rect shrunk by the radius, then takes the radius off. For [0, 0,
        // 10, 6] with radius 2, the centre gives qx -3 and qy -1, so -1 - 2 = -3, its depth below
        // the top edge. The corner (0, 0) gives qx and qy 2, so about 2.83 - 2 = 0.83, outside the
        // rounding.
        shape.distance = [=](float x, float y) {
            const float qx = std::fabs(x - cx) - (hx - rr), qy = std::fabs(y - cy) - (hy - rr);
            const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
            return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0f) - rr;
        };
        shape.top = r[1];
        shape.bottom = r[1] + r[3];
    } else if (s.contains("ellipse")) {
        const std::vector<float> e = Numbers(s["ellipse"], 4, where + ".ellipse");
        // The floor keeps the distance function from dividing by a zero radius.
        const float rx = std::max(e[2], 0.01f), ry = std::max(e[3], 0.01f);
        shape.distance = [=](float x, float y) {
            // k is 1 on the edge, so the sign is exact, but the depth is measured in units of the
            // smaller radius. With radii 10 and 5 and an outline of 1, the outline covers k above
            // 0.8: one pixel at the top and two at the sides.
            const float k = std::hypot((x - e[0]) / rx, (y - e[1]) / ry);
            return (k - 1.0f) * std::min(rx, ry);
        };
        shape.top = e[1] - ry;
        shape.bottom = e[1] + ry;
    } else if (s.contains("poly")) {
        const json& list = s["poly"];
        if (!list.is_array() || list.size() < 3 || list.size() > 256)
            Fail(where + ".poly", "is not a list of 3 to 256 points");
        std::vector<std::pair<float, float>> points;
        for (const json& p : list) {
            const std::vector<float> xy = Numbers(p, 2, where + ".poly");
            points.push_back({xy[0], xy[1]});
        }
        shape.top = shape.bottom = points[0].second;
        for (const auto& p : points) {
            shape.top = std::min(shape.top, p.second);
            shape.bottom = std::max(shape.bottom, p.second);
        }
        // Even-odd rule: each edge crossed to the right of the point flips inside, so areas that a
        // self-crossing outline covers twice become holes. The size of the distance is that to the
        // nearest edge.
        shape.distance = [points](float x, float y) {
            bool inside = false;
            float nearest = 1e9f;
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const auto [xi, yi] = points[i];
                const auto [xj, yj] = points[j];
                // Counting one end of an edge and not the other keeps a shared corner from
                // flipping twice. It also skips level edges, for which the division by yj - yi
                // would be by zero.
                if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
                    inside = !inside;
                const float ex = xj - xi, ey = yj - yi;
                const float len = ex * ex + ey * ey;
                // Position of the nearest point along the edge, held to its ends. Two equal points
                // in a row have length 0 and are measured as a single point.
                const float t =
                    len > 0 ? std::clamp(((x - xi) * ex + (y - yi) * ey) / len, 0.0f, 1.0f) : 0;
                nearest = std::min(nearest, std::hypot(x - (xi + t * ex), y - (yi + t * ey)));
            }
            return inside ? -nearest : nearest;
        };
    } else if (s.contains("text")) {
        if (!s["text"].is_string())
            Fail(where + ".text", "is not a text");
        const std::string text = s["text"].get<std::string>();
        // Counts bytes, so a character outside ASCII takes several of the 64.
        if (text.size() > 64)
            Fail(where + ".text", "is longer than 64 letters");
        const std::vector<float> at =
            s.contains("at") ? Numbers(s["at"], 2, where + ".at") : std::vector<float>{0, 0};
        const float scale = s.contains("scale")
                                ? std::clamp(Number(s["scale"], where + ".scale"), 1.0f, 64.0f)
                                : 1.0f;
        // Each letter takes 6 columns, 5 for the glyph and 1 for the gap. At scale 2, x = 13 from
        // the start is column 6, the first column of the second letter. The result is just -1 or
        // 1, not a true distance: an outline of width 1 or less does not show, and a wider one
        // covers the letters whole.
        shape.distance = [=](float x, float y) {
            const int column = int(std::floor((x - at[0]) / scale));
            const int row = int(std::floor((y - at[1]) / scale));
            if (column < 0 || row < 0 || row >= 7)
                return 1.0f;
            const size_t letter = size_t(column / 6);
            const int bit = column % 6;
            if (letter >= text.size() || bit >= 5)
                return 1.0f;
            const uint8_t* glyph = Glyph(text[letter]);
            return glyph && (glyph[row] >> (4 - bit) & 1) ? -1.0f : 1.0f;
        };
        shape.top = at[1];
        shape.bottom = at[1] + 7 * scale;
    } else {
        Fail(where, "is no rect, ellipse, poly or text");
    }
    return shape;
}

void PaintShape(texgen::RgbaImage& image, const json& s, int cellX, int cellY, int cellW, int cellH,
                const std::string& where) {
    if (!s.is_object())
        Fail(where, "is not an object");
    const Shape shape = MakeShape(s, where);
    const std::array<float, 4> fill =
        s.contains("fill") ? Colour(s["fill"], where + ".fill") : std::array<float, 4>{1, 1, 1, 1};
    const bool outlined = s.contains("outline");
    const std::array<float, 4> outline =
        outlined ? Colour(s["outline"], where + ".outline") : std::array<float, 4>{};
    const float width =
        s.contains("width") ? std::clamp(Number(s["width"], where + ".width"), 0.0f, 64.0f) : 1.0f;
    const float shade =
        s.contains("shade") ? std::clamp(Number(s["shade"], where + ".shade"), 0.0f, 1.0f) : 0.0f;
    // At least 1, so that a flat shape does not divide by zero in the gradient.
    const float height = std::max(shape.bottom - shape.top, 1.0f);
    constexpr int kSamples = 4;
    // Walks the whole cell for every shape, with 16 distance calls per pixel. Staying within cellW
    // and cellH is what clips a shape to its cell.
    for (int py = 0; py < cellH; ++py) {
        for (int px = 0; px < cellW; ++px) {
            float sum[4] = {0, 0, 0, 0};
            int covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit in the middle of their sixteenths, at 0.125, 0.375, 0.625 and
                    // 0.875 of the pixel.
                    const float x = float(px) + (float(sx) + 0.5f) / kSamples;
                    const float y = float(py) + (float(sy) + 0.5f) / kSamples;
                    const float d = shape.distance(x, y);
                    if (d > 0)
                        continue;
                    ++covered;
                    std::array<float, 4> c;
                    if (outlined && d > -width) {
                        c = outline;
                    } else {
                        const float t = std::clamp((y - shape.top) / height, 0.0f, 1.0f);
                        // With shade 1 the factor runs from 1.35 at the top of the shape to 0.25
                        // at the bottom, and a shade of 0 leaves the fill as it is. The outline is
                        // not shaded.
                        const float k = 1.0f + shade * (0.35f - 1.1f * t);
                        c = {std::clamp(fill[0] * k, 0.0f, 1.0f),
                             std::clamp(fill[1] * k, 0.0f, 1.0f),
                             std::clamp(fill[2] * k, 0.0f, 1.0f), fill[3]};
                    }
                    // Colours are summed weighted by alpha, so a nearly transparent sample does
                    // not tint the pixel as much as a solid one.
                    for (int i = 0; i < 3; ++i)
                        sum[i] += c[size_t(i)] * c[3];
                    sum[3] += c[3];
                }
            }
            // Also leaves out pixels whose samples are fully transparent, which would divide by
            // zero below.
            if (covered == 0 || sum[3] <= 0)
                continue;
            // Alpha is averaged over the covered samples alone and coverage is passed separately,
            // so neither is counted twice. Eight samples of alpha 0.5 give alpha 4 / 8 = 0.5 and
            // coverage 8 / 16 = 0.5.
            const float colour[4] = {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3],
                                     sum[3] / float(covered)};
            image.Blend(cellX + px, cellY + py, colour, float(covered) / (kSamples * kSamples));
        }
    }
}

}  // namespace

// A source without cell maps is valid and gives an empty list. On failure the list is emptied
// again, so the caller does not see the images painted before the error.
bool PaintCellMaps(std::string_view source, std::vector<PaintedImage>* out, std::string* error) {
    out->clear();
    try {
        // The last argument lets the source contain comments.
        const json root = json::parse(source.begin(), source.end(), nullptr, true, true);
        if (!root.is_object() || !root.contains("cellMaps"))
            return true;
        const json& maps = root["cellMaps"];
        if (!maps.is_array())
            Fail("cellMaps", "is not a list");
        for (size_t m = 0; m < maps.size(); ++m) {
            const std::string where = "cell map " + std::to_string(m);
            const json& map = maps[m];
            // The checks come before the lookups because operator[] on a const JSON object must
            // not be given a missing key.
            if (!map.is_object() || !map.contains("image") || !map["image"].is_string())
                Fail(where, "has no image");
            // A missing size becomes null, which Numbers then reports as malformed.
            const std::vector<float> size = Numbers(map.value("size", json()), 2, where + ".size");
            if (size[0] < 1 || size[1] < 1 || size[0] > 4096 || size[1] > 4096)
                Fail(where + ".size", "is out of range");
            PaintedImage painted;
            const std::string image = map["image"].get<std::string>();
            const size_t dot = image.rfind('.');
            painted.entryName = (dot == std::string::npos ? image : image.substr(0, dot)) + ".dds";
            painted.image = texgen::RgbaImage(int(size[0]), int(size[1]));
            if (map.contains("cells") && map["cells"].is_array()) {
                for (size_t c = 0; c < map["cells"].size(); ++c) {
                    const json& cell = map["cells"][c];
                    const std::string cellWhere = where + " cell " + std::to_string(c);
                    if (!cell.is_object() || !cell.contains("paint"))
                        continue;
                    const std::vector<float> rect =
                        Numbers(cell.value("rect", json()), 4, cellWhere + ".rect");
                    // x and y are clamped first because the room left for w and h depends on them.
                    // In an image 64 wide, a rect at x 60 with width 10 is cut to width 4.
                    const int x = std::clamp(int(rect[0]), 0, painted.image.width);
                    const int y = std::clamp(int(rect[1]), 0, painted.image.height);
                    const int w = std::clamp(int(rect[2]), 0, painted.image.width - x);
                    const int h = std::clamp(int(rect[3]), 0, painted.image.height - y);
                    const json& paint = cell["paint"];
                    if (!paint.is_array())
                        Fail(cellWhere + ".paint", "is not a list");
                    for (size_t s = 0; s < paint.size(); ++s)
                        PaintShape(painted.image, paint[s], x, y, w, h,
                                   cellWhere + " shape " + std::to_string(s));
                }
            }
            out->push_back(std::move(painted));
        }
        return true;
    } catch (const PaintError& e) {
        if (error)
            *error = e.message;
    } catch (const json::exception& e) {
        if (error)
            *error = std::string("not valid JSON: ") + e.what();
    }
    out->clear();
    return false;
}

}  // namespace ssbake
