#include "tools/demo_ui/hud_art.h"
#include "tools/output_file/output_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace demoui {

namespace {

uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A soft disc of radius r (texels) at (cx, cy): alpha 1 inside r - edge, 0 beyond r.
float Disc(float x, float y, float cx, float cy, float r, float edge = 1.0f) {
    const float d = std::hypot(x - cx, y - cy);
    return std::clamp((r - d) / edge, 0.0f, 1.0f);
}

// Paints colour with coverage a over what is there (straight alpha).
void Blend(Image& image, int x, int y, uint8_t r, uint8_t g, uint8_t b, float a) {
    if (x < 0 || y < 0 || x >= int(image.width) || y >= int(image.height) || a <= 0.0f) {
        return;
    }
    uint8_t* p = &image.rgba[(size_t(y) * image.width + size_t(x)) * 4];
    const float below = p[3] / 255.0f;
    const float out = a + below * (1.0f - a);
    const auto mix = [&](uint8_t top, uint8_t under) {
        return static_cast<uint8_t>(
            std::lround((top * a + under * below * (1.0f - a)) / std::max(out, 1e-6f)));
    };
    p[0] = mix(r, p[0]);
    p[1] = mix(g, p[1]);
    p[2] = mix(b, p[2]);
    p[3] = Byte(out);
}

// One examine icon in the cell at (ox, oy): light strokes on a transparent ground.
void DrawIcon(Image& image, int cell, int ox, int oy) {
    constexpr uint8_t kR = 250, kG = 236, kB = 200;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            float a = 0.0f;
            switch (cell) {
                case 0: {  // look: an eye
                    const float ex = (px - 16.0f) / 13.0f;
                    const float ey = (py - 16.0f) / 7.0f;
                    const float e = ex * ex + ey * ey;
                    a = std::clamp((1.0f - e) * 6.0f, 0.0f, 1.0f) *
                        (1.0f - std::clamp((0.6f - e) * 6.0f, 0.0f, 1.0f));
                    a = std::max(a, Disc(px, py, 16.0f, 16.0f, 4.0f));
                    break;
                }
                case 1: {  // door: a frame with a knob
                    const bool frame = px >= 8 && px <= 24 && py >= 3 && py <= 29;
                    const bool inside = px >= 11 && px <= 21 && py >= 6 && py <= 29;
                    a = frame && !inside ? 1.0f : 0.0f;
                    a = std::max(a, Disc(px, py, 18.0f, 17.0f, 1.8f));
                    break;
                }
                case 2: {  // take: a hand's open palm, a rounded block with four fingers
                    const bool palm = px >= 8 && px <= 24 && py >= 15 && py <= 27;
                    bool finger = false;
                    for (int f = 0; f < 4; ++f) {
                        const float fx = 9.5f + 4.3f * float(f);
                        finger = finger || (px >= fx && px <= fx + 2.8f && py >= 5 && py <= 16);
                    }
                    a = palm || finger ? 1.0f : 0.0f;
                    break;
                }
                default: {  // a ring with one dot per cell number
                    const float d = std::hypot(px - 16.0f, py - 16.0f);
                    a = std::clamp(1.5f - std::fabs(d - 12.0f), 0.0f, 1.0f);
                    const int dots = std::min(cell, 12);
                    for (int i = 0; i < dots; ++i) {
                        const float t = 6.2831853f * float(i) / float(dots);
                        a = std::max(a, Disc(px, py, 16.0f + 6.0f * std::sin(t),
                                             16.0f - 6.0f * std::cos(t), 1.6f));
                    }
                    break;
                }
            }
            Blend(image, ox + x, oy + y, kR, kG, kB, a);
        }
    }
}

}  // namespace

Image DrawNaviIconTexture() {
    Image image(128, 128);
    for (int k = 0; k < 16; ++k) {
        DrawIcon(image, k, (k % 4) * 32, (k / 4) * 32);
    }
    return image;
}

Image DrawNaviIconBaseTexture() {
    Image image(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float a = Disc(float(x) + 0.5f, float(y) + 0.5f, 32.0f, 32.0f, 30.0f, 2.0f);
            Blend(image, x, y, 40, 32, 24, a * 0.8f);
        }
    }
    return image;
}

Image DrawCursorTexture() {
    // A downward wedge over the point it marks.
    Image image(32, 32);
    for (int y = 0; y < 32; ++y) {
        const float half = 14.0f * (1.0f - float(y) / 28.0f);
        for (int x = 0; x < 32; ++x) {
            const float a = std::clamp(half - std::fabs(float(x) + 0.5f - 16.0f), 0.0f, 1.0f);
            Blend(image, x, y, 250, 236, 200, y < 28 ? a : 0.0f);
        }
    }
    return image;
}

Image DrawCircleTexture() {
    Image image(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(float(x) + 0.5f - 32.0f, float(y) + 0.5f - 32.0f);
            Blend(image, x, y, 255, 255, 255, std::clamp(2.0f - std::fabs(d - 28.0f), 0.0f, 1.0f));
        }
    }
    return image;
}

Image DrawLampLightTexture() {
    // The lamp adds its light (one and one), so the colour is premultiplied by the coverage:
    // black where it gives none. The lamp sits at 0.22 across and 0.41 down (the beam's
    // offset from the lamp point); the beam opens from there to the right edge, with a
    // small glow around the lamp itself.
    Image image(128, 128);
    constexpr float kLampX = 0.22f * 128.0f;
    constexpr float kLampY = 0.41f * 128.0f;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const float px = float(x) + 0.5f;
            const float py = float(y) + 0.5f;
            const float along = (px - kLampX) / (128.0f - kLampX);
            float beam = 0.0f;
            if (along > 0.0f) {
                const float spread = 4.0f + 44.0f * along;
                const float across = std::clamp(1.0f - std::fabs(py - kLampY) / spread, 0.0f, 1.0f);
                beam = across * across * std::clamp(1.0f - along, 0.0f, 1.0f);
            }
            const float glow = Disc(px, py, kLampX, kLampY, 12.0f, 12.0f);
            const float a = std::max(beam, glow);
            image.Fill(x, y, 1, 1, Byte(a), Byte(a * 0.89f), Byte(a * 0.67f), Byte(a));
        }
    }
    return image;
}

Image DrawShadowTexture() {
    Image image(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float d = std::hypot(float(x) + 0.5f - 32.0f, float(y) + 0.5f - 32.0f) / 32.0f;
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            image.Fill(x, y, 1, 1, 0, 0, 0, Byte(a * a * 0.7f));
        }
    }
    return image;
}

Image DrawEyeLightTexture() {
    // Added to the picture: premultiplied, black where it gives no light.
    Image image(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const float d = std::hypot(float(x) + 0.5f - 16.0f, float(y) + 0.5f - 16.0f) / 16.0f;
            const float a = std::clamp(1.0f - d, 0.0f, 1.0f);
            const float k = a * a;
            image.Fill(x, y, 1, 1, Byte(k), Byte(k * 0.47f), Byte(k * 0.24f), Byte(k));
        }
    }
    return image;
}

bool WriteHudTextures(const std::string& outDir, std::string* error) {
    const std::filesystem::path common = std::filesystem::path(outDir) / "002" / "common.package";
    const struct {
        const char* name;
        Image (*draw)();
    } kTextures[] = {
        {"naviicon.dds", DrawNaviIconTexture}, {"naviiconbase.dds", DrawNaviIconBaseTexture},
        {"cursor.dds", DrawCursorTexture},     {"circle.dds", DrawCircleTexture},
        {"light.dds", DrawLampLightTexture},   {"shadow.dds", DrawShadowTexture},
        {"light_en.dds", DrawEyeLightTexture},
    };
    for (const auto& texture : kTextures) {
        if (!tooloutput::WriteOutputFile(common / texture.name, texture.draw().EncodeFlipped(),
                                         error)) {
            return false;
        }
    }
    return true;
}

}  // namespace demoui
