/*
 * Blends colours into an RGBA image held in memory and turns such an image into PNG bytes through
 * libpng. WritePng puts the bytes from EncodePng into a file.
 */
#include "tools/texgen/png_image.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

namespace texgen {

void RgbaImage::Blend(int x, int y, const float rgba[4], float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0)
        return;
    uint8_t* p = At(x, y);
    const float a = std::clamp(rgba[3] * coverage, 0.0f, 1.0f);
    const float da = float(p[3]) / 255.0f;
    // Source-over with colours not multiplied by alpha, hence the division by oa, which is 0 when
    // both alphas are. White at half coverage over opaque black gives 0.5, stored as 128.
    const float oa = a + da * (1 - a);
    for (int c = 0; c < 3; ++c) {
        const float d = float(p[c]) / 255.0f;
        const float v = oa > 0 ? (rgba[c] * a + d * da * (1 - a)) / oa : 0;
        p[c] = uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    p[3] = uint8_t(oa * 255.0f + 0.5f);
}

bool EncodePng(const RgbaImage& image, std::vector<uint8_t>* out) {
    out->clear();
    if (image.width <= 0 || image.height <= 0)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null if either creation failed, so one test covers both.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by jumping back here, so a failure in any later call frees both
    // structs and drops the partial output.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        out->clear();
        return false;
    }
    png_set_write_fn(
        png, out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.At(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePng(const RgbaImage& image, const std::string& path) {
    std::vector<uint8_t> bytes;
    // Encoding comes first, so a failure there leaves an existing file as it was.
    if (!EncodePng(image, &bytes))
        return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that it runs even after a short write; buffered data may also fail to
    // reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

}  // namespace texgen
