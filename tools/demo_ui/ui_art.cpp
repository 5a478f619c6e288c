#include "tools/demo_ui/ui_art.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "tools/output_file/output_file.h"
#include "tools/png/png_writer.h"
#include "tools/qvf/qvf_writer.h"
#include "ui/kit/ui_part_table.h"

namespace demoui {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// One shade per group, warm browns and greys that suit the game's captions.
Rgb GroupColour(int32_t group) {
    static constexpr Rgb kColours[] = {
        {92, 70, 48}, {70, 62, 54}, {84, 60, 44},    {60, 56, 66}, {74, 66, 50},  {66, 58, 52},
        {80, 72, 60}, {96, 78, 52}, {88, 64, 40},    {72, 58, 46}, {110, 36, 30}, {64, 70, 62},
        {76, 68, 58}, {82, 74, 64}, {200, 190, 170}, {70, 54, 60}, {90, 82, 70},  {100, 84, 56},
        {80, 80, 80}, {78, 70, 90}, {60, 66, 78},
    };
    return kColours[group % 21];
}

uint8_t Scale(uint8_t v, float k) {
    return static_cast<uint8_t>(std::clamp(v * k, 0.0f, 255.0f));
}

// A framed panel: a light rim, a darker inside with a soft vertical gradient.
void Panel(Image& image, int x, int y, int w, int h, Rgb c) {
    if (w <= 0 || h <= 0) {
        return;
    }
    image.Fill(x, y, w, h, Scale(c.r, 1.8f), Scale(c.g, 1.8f), Scale(c.b, 1.8f), 255);
    for (int row = 1; row < h - 1; ++row) {
        const float k = 1.1f - 0.4f * static_cast<float>(row) / static_cast<float>(h);
        image.Fill(x + 1, y + row, w - 2, 1, Scale(c.r, k), Scale(c.g, k), Scale(c.b, k), 235);
    }
}

// A frame over a faint glow, so that what lies under it shows: 3 texels top and bottom, 5
// at the sides (the cell is drawn about twice as tall as it is stored).
void Ring(Image& image, int x, int y, int w, int h, Rgb c) {
    image.Fill(x, y, w, h, c.r, c.g, c.b, 40);
    image.Fill(x, y, w, 3, c.r, c.g, c.b, 255);
    image.Fill(x, y + h - 3, w, 3, c.r, c.g, c.b, 255);
    image.Fill(x, y, 5, h, c.r, c.g, c.b, 255);
    image.Fill(x + w - 5, y, 5, h, c.r, c.g, c.b, 255);
}

qvf::Vertex V(float x, float y, float u, float v) {
    return qvf::Vertex{{x, y, 0.0f}, {0.0f, 0.0f, 1.0f}, {u, v}, {1.0f, 1.0f, 1.0f, 1.0f}};
}

// A rectangle of two triangles, uvs spanning the given range.
void AddRect(qvf::Shape& shape, float x0, float y0, float x1, float y1, float u0 = 0.0f,
             float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
    const qvf::Vertex a = V(x0, y0, u0, v0), b = V(x1, y0, u1, v0), c = V(x1, y1, u1, v1),
                      d = V(x0, y1, u0, v1);
    shape.vertices.insert(shape.vertices.end(), {a, b, c, a, c, d});
}

}  // namespace

void Image::Fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min<int>(x + w, static_cast<int>(width));
    const int y1 = std::min<int>(y + h, static_cast<int>(height));
    for (int yy = y0; yy < y1; ++yy) {
        for (int xx = x0; xx < x1; ++xx) {
            uint8_t* p = &rgba[(size_t(yy) * width + xx) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    }
}

std::vector<uint8_t> Image::EncodeFlipped() const {
    std::vector<uint8_t> flipped(rgba.size());
    const size_t row = size_t(width) * 4;
    for (uint32_t y = 0; y < height; ++y) {
        std::copy_n(rgba.begin() + ptrdiff_t(y * row), row,
                    flipped.begin() + ptrdiff_t((height - 1 - y) * row));
    }
    return pngwrite::EncodeRgba(width, height, flipped);
}

uint32_t AtlasSize(int32_t texture) {
    return texture == 1 ? 512 : 256;
}

Image DrawAtlas(int32_t texture) {
    const uint32_t size = AtlasSize(texture);
    Image image(size, size);
    const float s = static_cast<float>(size);
    for (int32_t g = 0; g < kUiPartGroupCount; ++g) {
        for (int32_t i = 0; i < kUiPartGroups[g].count; ++i) {
            const UiPart& part = kUiPartGroups[g].parts[i];
            if (part.texture != texture) {
                continue;
            }
            const float u0 = std::min(part.u, part.u + part.uSize);
            const float v0 = std::min(part.v, part.v + part.vSize);
            const int x = static_cast<int>(std::lround(u0 * s));
            const int y = static_cast<int>(std::lround(v0 * s));
            const int w = static_cast<int>(std::lround(std::fabs(part.uSize) * s));
            const int h = static_cast<int>(std::lround(std::fabs(part.vSize) * s));
            const int id = (g << 8) | i;
            // Parts drawn by cell get a row of cells, each a little brighter than the last
            // (the spinner's turn shows as a moving light spot).
            const int cells = id == 0xE02                    ? 4
                              : (id == 0x73F || id == 0x740) ? 5
                              : (id == 0xA02 || id == 0xA08) ? 2
                              : (id >= 0x311 && id <= 0x315) ? 8
                                                             : 1;
            for (int c = 0; c < cells; ++c) {
                Rgb colour = GroupColour(g);
                const float k = 1.0f + 0.15f * static_cast<float>(c);
                colour = {Scale(colour.r, k), Scale(colour.g, k), Scale(colour.b, k)};
                if (id >= 0x718 && id <= 0x71D) {
                    // The item menu's selected-slot ring lies over the slot and its icon.
                    Ring(image, x, y, w, h, {230, 200, 130});
                    continue;
                }
                Panel(image, x + c * w, y, w, h, colour);
                if (id == 0xE02) {
                    image.Fill(x + c * w + 2, y + 2, w / 3, h / 3, 255, 240, 200, 255);
                }
            }
        }
    }
    return image;
}

Image DrawItemTexture() {
    Image image(256, 256);
    // Strip cells: 4 x 4 cells of 64 texels.
    for (int k = 0; k < 12; ++k) {
        Panel(image, (k % 4) * 64, (k / 4) * 64, 64, 64, GroupColour(k));
    }
    // Icons: 24-texel cells, ten a row; items from row 0.71875, key items from 0.8125,
    // whose later rows wrap to the top of the image.
    const auto icon = [&image](int column, float rowStart, int row, Rgb colour) {
        const float d = std::fmod(rowStart + 0.09375f * static_cast<float>(row), 1.0f);
        const int y = static_cast<int>(std::lround(d * 256.0f));
        const int x = column * 24;
        image.Fill(x, y, 24, 24, 0, 0, 0, 0);
        image.Fill(x + 3, y + 3, 18, 18, colour.r, colour.g, colour.b, 255);
        image.Fill(x + 6, y + 6, 6, 6, 255, 255, 255, 200);
    };
    // Only the key items the item menu lists (its 17 rows) get icons: the later rows would
    // wrap over the strip cells of the first usable items, whose large pictures they are.
    for (int k = 0; k < 20; ++k) {
        icon(k % 10, 0.8125f, k / 10, {Scale(140, 1.0f), static_cast<uint8_t>(60 + k * 5), 70});
    }
    for (int k = 0; k < 16; ++k) {
        icon(k % 10, 0.71875f, k / 10, {70, static_cast<uint8_t>(90 + k * 8), 150});
    }
    return image;
}

Image DrawItemSymbolTexture() {
    // The blinking sign over a pick-up, added to the picture: a 3 x 3 sheet of 40-texel
    // cells (0.3125 of the side), cell 0 the resting glint and cells 1 to 8 a twinkle that
    // swells and fades, each a four-pointed star over a soft glow.
    Image image(128, 128);
    for (int k = 0; k < 9; ++k) {
        const float swell =
            k == 0 ? 0.55f : 0.55f + 0.45f * std::sin(3.14159265f * float(k) / 9.0f);
        const float ox = float((k % 3) * 40) + 20.0f;
        const float oy = float((k / 3) * 40) + 20.0f;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                const float dx = std::fabs(float((k % 3) * 40 + x) + 0.5f - ox) / 19.0f;
                const float dy = std::fabs(float((k / 3) * 40 + y) + 0.5f - oy) / 19.0f;
                const float glow = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy) / swell);
                const float star =
                    std::max(0.0f, 1.0f - (dx * dy) * 40.0f - std::max(dx, dy) / swell);
                const float a = std::min(1.0f, 0.5f * glow * glow + star);
                image.Fill((k % 3) * 40 + x, (k / 3) * 40 + y, 1, 1, 255, 240, 200,
                           static_cast<uint8_t>(a * 255.0f));
            }
        }
    }
    return image;
}

Image DrawWarningTexture() {
    // Drawn 0.0625 of its height at a time; a red veil fading towards the middle.
    Image image(512, 64);
    for (int y = 0; y < 64; ++y) {
        const uint8_t a = static_cast<uint8_t>(160 - std::min(y, 63 - y) * 4);
        image.Fill(0, y, 512, 1, 200, 20, 16, a);
    }
    return image;
}

Image DrawDialogTexture() {
    Image image(64, 64);
    image.Fill(0, 0, 64, 64, 194, 181, 159, 255);
    image.Fill(2, 2, 60, 60, 120, 100, 72, 255);
    image.Fill(4, 4, 56, 56, 0, 0, 0, 0);
    return image;
}

Image DrawEffectTexture() {
    Image image(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float dx = (x - 31.5f) / 32.0f, dy = (y - 31.5f) / 32.0f;
            const float a = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            image.Fill(x, y, 1, 1, 255, 230, 180, static_cast<uint8_t>(a * 255.0f));
        }
    }
    return image;
}

std::vector<uint8_t> DialogModel(int32_t dialog) {
    // Drawn at (160, 120) scaled by 10: the frame spans 260 x 120 units (dialog 1 a wider
    // 300 x 160). Shape 0 the dark body, shapes 1 and 2 the textured rim and its corners.
    const float hw = dialog == 0 ? 13.0f : 15.0f;
    const float hh = dialog == 0 ? 6.0f : 8.0f;
    qvf::Model model;
    model.materials = {
        {"", std::nullopt}, {"dialog_frame.tga", std::nullopt}, {"dialog_frame.tga", std::nullopt}};
    qvf::Mesh mesh;
    mesh.shapes.resize(3);
    AddRect(mesh.shapes[0], -hw, -hh, hw, hh);
    const float t = 0.3f;
    AddRect(mesh.shapes[1], -hw, -hh, hw, -hh + t, 0.25f, 0.0f, 0.75f, 0.05f);
    AddRect(mesh.shapes[1], -hw, hh - t, hw, hh, 0.25f, 0.0f, 0.75f, 0.05f);
    AddRect(mesh.shapes[1], -hw, -hh, -hw + t, hh, 0.0f, 0.25f, 0.05f, 0.75f);
    AddRect(mesh.shapes[1], hw - t, -hh, hw, hh, 0.0f, 0.25f, 0.05f, 0.75f);
    const float c = 0.8f;
    for (const float sx : {-1.0f, 1.0f}) {
        for (const float sy : {-1.0f, 1.0f}) {
            const float x = sx * hw, y = sy * hh;
            AddRect(mesh.shapes[2], std::min(x, x - sx * c), std::min(y, y - sy * c),
                    std::max(x, x - sx * c), std::max(y, y - sy * c), 0.0f, 0.0f, 0.25f, 0.25f);
        }
    }
    model.meshes.push_back(mesh);
    return qvf::Write(model);
}

std::vector<uint8_t> BalloonModel(int32_t balloon) {
    // Unit body (scaled to the balloon), its shadow, and the tails below and above.
    qvf::Model model;
    model.materials = {{"", std::nullopt}};
    const float corner = 0.08f * static_cast<float>(balloon);
    const auto body = [corner]() {
        qvf::Mesh mesh;
        mesh.shapes.resize(1);
        AddRect(mesh.shapes[0], -0.5f + corner, -0.5f, 0.5f - corner, 0.5f);
        AddRect(mesh.shapes[0], -0.5f, -0.5f + corner, 0.5f, 0.5f - corner);
        return mesh;
    };
    model.meshes.push_back(body());
    model.meshes.push_back(body());
    for (const float dir : {1.0f, -1.0f}) {
        qvf::Mesh tail;
        tail.shapes.resize(1);
        tail.shapes[0].vertices = {V(-0.5f, 0.0f, 0.0f, 0.0f), V(0.5f, 0.0f, 1.0f, 0.0f),
                                   V(0.0f, -dir, 0.5f, 1.0f)};
        model.meshes.push_back(tail);
    }
    return qvf::Write(model);
}

std::vector<uint8_t> EffectModel() {
    qvf::Model model;
    model.materials = {{"effect_glow.tga", std::nullopt}};
    for (int i = 0; i < 4; ++i) {
        qvf::Mesh mesh;
        mesh.shapes.resize(1);
        const float s = 0.5f + 0.25f * static_cast<float>(i);
        AddRect(mesh.shapes[0], -s, -s, s, s);
        model.meshes.push_back(mesh);
    }
    return qvf::Write(model);
}

bool WriteAll(const std::string& outDir, std::string* error) {
    const std::filesystem::path out(outDir);
    const char* kAtlasNames[kUiAtlasTextureCount] = {"ui_5551.dds", "ui_etc.dds",
                                                     "ui_buttonkey.dds"};
    for (int32_t t = 0; t < kUiAtlasTextureCount; ++t) {
        if (!tooloutput::WriteOutputFile(out / "002" / "ui.package" / kAtlasNames[t],
                                         DrawAtlas(t).EncodeFlipped(), error)) {
            return false;
        }
    }
    const std::filesystem::path common = out / "002" / "common.package";
    if (!tooloutput::WriteOutputFile(common / "item.dds", DrawItemTexture().EncodeFlipped(),
                                     error) ||
        !tooloutput::WriteOutputFile(common / "ui_itemsymbol.dds",
                                     DrawItemSymbolTexture().EncodeFlipped(), error) ||
        !tooloutput::WriteOutputFile(common / "ui_warning.dds",
                                     DrawWarningTexture().EncodeFlipped(), error) ||
        !tooloutput::WriteOutputFile(common / "dialog_frame.dds",
                                     DrawDialogTexture().EncodeFlipped(), error) ||
        !tooloutput::WriteOutputFile(out / "002" / "effect.package" / "effect_glow.dds",
                                     DrawEffectTexture().EncodeFlipped(), error)) {
        return false;
    }
    for (int32_t d = 0; d < 2; ++d) {
        if (!tooloutput::WriteOutputFile(out / "004" / ("dialog" + std::to_string(d) + ".qvf"),
                                         DialogModel(d), error)) {
            return false;
        }
    }
    for (int32_t b = 0; b < 4; ++b) {
        if (!tooloutput::WriteOutputFile(out / "004" / ("balloon" + std::to_string(b) + ".qvf"),
                                         BalloonModel(b), error)) {
            return false;
        }
    }
    return tooloutput::WriteOutputFile(out / "004" / "effect.qvf", EffectModel(), error);
}

}  // namespace demoui
