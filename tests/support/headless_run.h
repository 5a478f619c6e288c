#pragma once

// What the tests that run the built morvessa-headless on the packed demo data share: where the
// tool and the data are, the per-frame state trace read back into rows, and the captured
// pictures with the places logical units land in them.

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace headlessrun {

namespace fs = std::filesystem;

inline fs::path HeadlessTool() {
    return fs::path(MORVESSA_TEST_BINARY_DIR) / "tools/headless/morvessa-headless";
}
inline fs::path DemoResources() {
    return fs::path(MORVESSA_TEST_BINARY_DIR) / "demo/resource";
}

// One line of the state trace, or the state after the last frame: its rows by name.
using StateRows = std::map<std::string, std::string>;

// The trace's lines ("frame=N row=value ..."), one per frame.
inline std::vector<StateRows> ParseTrace(const std::string& text) {
    std::vector<StateRows> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        StateRows parsed;
        std::istringstream fields(line);
        std::string field;
        while (fields >> field) {
            const size_t eq = field.find('=');
            if (eq != std::string::npos) {
                parsed[field.substr(0, eq)] = field.substr(eq + 1);
            }
        }
        lines.push_back(std::move(parsed));
    }
    return lines;
}

// The first frame from `from` on whose row `name` reads `value`; -1 when none does.
inline int FirstFrame(const std::vector<StateRows>& trace, const std::string& name,
                      const std::string& value, int from = 0) {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < trace.size(); ++i) {
        const auto it = trace[i].find(name);
        if (it != trace[i].end() && it->second == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

inline bool ReadPng(const fs::path& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr) != 0;
}

// Where logical units land in the 960 x 544 picture of the headless window.
struct Layout {
    // One-screen layout: the 400 x 240 upper screen alone, fitted by height.
    static int OneX(double u) {
        return int((960.0 - 400.0 * 544.0 / 240.0) / 2.0 + u * 544.0 / 240.0);
    }
    static int OneY(double v) { return int(v * 544.0 / 240.0); }
    // Two-screen layout: 400 x 480, upper above lower, the lower 320 units centred.
    static constexpr double kUnit = 544.0 / 480.0;
    static int UpperX(double u) { return int((960.0 - 400.0 * kUnit) / 2.0 + u * kUnit); }
    static int UpperY(double v) { return int(v * kUnit); }
    static int LowerX(double u) { return int((960.0 - 400.0 * kUnit) / 2.0 + (40.0 + u) * kUnit); }
    static int LowerY(double v) { return int(272.0 + v * kUnit); }
};

// The sum of a pixel's colour channels.
inline int Brightness(const uint8_t* c) {
    return c[0] + c[1] + c[2];
}

}  // namespace headlessrun
