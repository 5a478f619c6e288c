#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace headless {

// An RGBA picture, top row first.
struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

// Reads the current GL read surface (bottom row first in GL) into a picture.
Picture ReadBackBuffer(int32_t width, int32_t height);
// Writes an 8-bit RGBA PNG; false (with `error` set) when the file cannot be written.
bool WritePng(const std::filesystem::path& path, const Picture& picture, std::string& error);
// "frame_000042.png"
std::string CaptureFileName(int64_t frame);

}  // namespace headless
