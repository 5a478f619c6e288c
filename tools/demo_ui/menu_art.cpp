/*
 * Paints the result backgrounds and the sheet of ending pictures pixel by pixel, then writes them
 * as .dds files. Both drawings take their colours from kScenes, so a change there shows in a
 * background and in its small picture alike. Each pixel starts as sky and is overwritten by
 * whatever lies nearer, which makes the order of the steps the depth order. Rows count downwards
 * from the top while drawing; EncodeFlipped is applied only on writing.
 */
#include "tools/demo_ui/menu_art.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace demoui {

namespace {

// Channels run 0..255 but stay floats, so mixing keeps fractions until Byte cuts them off.
struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

void Put(Image& image, int x, int y, Rgb c, uint8_t a = 255) {
    image.Fill(x, y, 1, 1, Byte(c.r), Byte(c.g), Byte(c.b), a);
}

// One look per ending: the sky at the top and at the horizon, the light in it, the land.
struct Scene {
    Rgb skyTop, skyLow, light, land;
    // In pixels of the 512 x 256 background; the small pictures put their light at a fixed place
    // instead.
    float lightX, lightY, lightRadius;
};

constexpr Scene kScenes[4] = {
    {{18, 22, 60}, {230, 140, 80}, {255, 230, 170}, {24, 20, 26}, 300, 150, 26},   // dawn
    {{60, 30, 70}, {220, 120, 140}, {255, 210, 220}, {30, 20, 32}, 110, 110, 20},  // dusk
    {{40, 52, 50}, {120, 140, 120}, {230, 240, 220}, {20, 26, 22}, 210, 70, 14},   // grey
    {{30, 4, 6}, {90, 20, 16}, {200, 60, 40}, {8, 4, 4}, 200, 190, 40},            // dark
};

// The house on the hill: the same silhouette in every picture.
bool InHouse(int x, int y) {
    const bool walls = x >= 60 && x < 140 && y >= 150 && y < 200;
    // Multiplies before dividing, as 50 / 40 alone would be 1 in integers. Row 110 is one pixel
    // wide; row 149 gives 39 * 50 / 40 = 48, so the eaves span 52..148, past the walls.
    const bool roof = y >= 110 && y < 150 && std::abs(x - 100) <= (y - 110) * 50 / 40;
    const bool tower = x >= 118 && x < 132 && y >= 96 && y < 130;
    return walls || roof || tower;
}

bool InWindow(int x, int y) {
    return y >= 165 && y < 180 && ((x >= 76 && x < 88) || (x >= 112 && x < 124));
}

}  // namespace

Image DrawResultBackground(int ending) {
    // Keeps the index inside the table: -1 picks scene 0 and 7 picks scene 3.
    const Scene& s = kScenes[std::clamp(ending, 0, 3)];
    Image image(512, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const float t = std::min(1.0f, static_cast<float>(y) / 200.0f);
            // Squaring holds the top colour longer: at row 100 t is 0.5, but only a quarter of the
            // horizon colour is mixed in.
            Rgb c = Mix(s.skyTop, s.skyLow, t * t);
            const float d =
                std::hypot(static_cast<float>(x) - s.lightX, static_cast<float>(y) - s.lightY);
            if (d < s.lightRadius) {
                c = s.light;
            } else if (d < s.lightRadius * 3.0f) {
                // Fades from the light at its rim to plain sky at three radii, so neither edge
                // shows a step. With radius 26 the halo ends at 78 and is half sky at 52.
                c = Mix(s.light, c, (d - s.lightRadius) / (s.lightRadius * 2.0f));
            }
            // Moves between rows 182 and 218. Under the house it stays above row 200, so the foot
            // of the walls merges into the land.
            const float hill = 200.0f - 18.0f * std::sin(static_cast<float>(x) / 70.0f);
            if (static_cast<float>(y) > hill || InHouse(x, y)) {
                c = s.land;
            }
            if (InWindow(x, y)) {
                // Must follow the land, which would cover the windows. The weight is the share of
                // land: 0.9 leaves a faint glow, 0.3 a bright pane.
                c = Mix(s.light, s.land, ending == 3 ? 0.9f : 0.3f);
            }
            // The band the clear time and rate are written on.
            if (y >= 196 && y < 236 && x >= 180 && x < 390) {
                // Comes last so that it darkens sky and land alike, keeping 45% of each channel:
                // 200 becomes 90.
                c = Mix(c, Rgb{0, 0, 0}, 0.55f);
            }
            Put(image, x, y, c);
        }
    }
    return image;
}

Image DrawEndingPictures() {
    Image image(256, 256);
    for (int cell = 0; cell < 5; ++cell) {
        // Cells run three to a row: cell 4 starts at x 72, y 96.
        const int x0 = (cell % 3) * 72;
        const int y0 = (cell / 3) * 96;
        const bool locked = cell == 4;
        // The locked cell has no scene of its own, and index 4 would run past the table; its
        // branch does not use s.
        const Scene& s = kScenes[locked ? 0 : cell];
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 72; ++x) {
                Rgb c;
                if (locked) {
                    c = {40, 38, 36};
                    // A padlock: the shackle and the body.
                    const float d =
                        std::hypot(static_cast<float>(x) - 36.0f, static_cast<float>(y) - 42.0f);
                    // Only the half ring above row 42 counts, so it ends where the body begins.
                    const bool shackle = y < 42 && d >= 9.0f && d < 14.0f;
                    const bool body = x >= 20 && x < 52 && y >= 42 && y < 66;
                    if (shackle || body) {
                        c = {110, 104, 96};
                    }
                } else {
                    const float t = static_cast<float>(y) / 96.0f;
                    c = Mix(s.skyTop, s.skyLow, t);
                    const float d =
                        std::hypot(static_cast<float>(x) - 36.0f, static_cast<float>(y) - 40.0f);
                    if (d < 10.0f) {
                        c = s.light;
                    }
                    // The cast drops the fraction, so the land's edge moves in whole rows around
                    // row 70.
                    if (y > 70 - static_cast<int>(6.0f * std::sin(x / 12.0f))) {
                        c = s.land;
                    }
                }
                // A light frame round every picture.
                if (x < 2 || y < 2 || x >= 70 || y >= 94) {
                    c = {194, 181, 159};
                }
                Put(image, x0 + x, y0 + y, c);
            }
        }
    }
    return image;
}

bool WriteMenuArt(const std::string& outDir, std::string* error) {
    const std::filesystem::path package = std::filesystem::path(outDir) / "002" / "ui.package";
    // The directories have to exist first, because ofstream does not create them.
    std::filesystem::create_directories(package);
    const auto write = [&](const std::string& name, const Image& image) {
        const std::vector<uint8_t> bytes = image.EncodeFlipped();
        std::ofstream out(package / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A file that could not be opened also leaves the stream failed, so it is reported here
        // too.
        if (!out) {
            *error = "cannot write " + (package / name).string();
            return false;
        }
        return true;
    };
    static constexpr const char* kBackgrounds[4] = {"ui_u_resultbg_a.dds", "ui_u_resultbg_b.dds",
                                                    "ui_u_resultbg_c.dds", "ui_u_resultbg_d.dds"};
    // The index picks both the file name and the scene, so the two tables must keep the same
    // order. The first failure ends the run; files already written stay.
    for (int ending = 0; ending < 4; ++ending) {
        if (!write(kBackgrounds[ending], DrawResultBackground(ending))) {
            return false;
        }
    }
    return write("ui_ending.dds", DrawEndingPictures());
}

}  // namespace demoui
