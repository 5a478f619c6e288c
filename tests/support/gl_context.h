#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// An off-screen GLES2 context on Mesa's surfaceless platform (llvmpipe), made current on
// the calling thread for as long as the object lives. Render tests run the real GL code
// against it and read the frame back.
class GlContext {
public:
    GlContext(int width, int height);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    // False when no display or context could be made; the reason is in Error().
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Whether the context lists the GL extension name.
    bool HasExtension(const char* name) const;

    // Reads the pixel at (x, y), measured from the lower-left corner as GL does.
    struct Rgba {
        int r, g, b, a;
    };
    Rgba Pixel(int x, int y) const;

    // Compares a pixel with a colour within tolerance per channel. On a mismatch it writes
    // the whole frame to a PNG under the test binary folder (named after the probe) and
    // returns false with the message filled.
    bool Probe(int x, int y, Rgba expected, int tolerance, std::string* message) const;

    // Writes the current frame as an RGBA PNG, top row first.
    bool WritePng(const std::string& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    bool ok_ = false;
    std::string error_;
    void* display_ = nullptr;
    void* surface_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace testsupport
