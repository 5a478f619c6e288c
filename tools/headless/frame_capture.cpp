/*
 * Turns the drawn GL surface into a PNG file. ReadBackBuffer copies the pixels into a Picture with
 * the top row first, the order in which WritePng hands the rows to libpng. A Picture without a
 * size is the sign that nothing was read, and WritePng refuses it.
 */
#include "tools/headless/frame_capture.h"

#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace headless {

Picture ReadBackBuffer(int32_t width, int32_t height) {
    Picture picture;
    if (width <= 0 || height <= 0) {
        return picture;
    }
    picture.width = width;
    picture.height = height;
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> gl_rows(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, gl_rows.data());
    picture.rgba.resize(gl_rows.size());
    // GL's first row is the bottom one, so the rows are copied in reverse: with a height of 3, row
    // 0 comes from GL row 2.
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(picture.rgba.data() + static_cast<size_t>(y) * row,
                    gl_rows.data() + static_cast<size_t>(height - 1 - y) * row, row);
    }
    return picture;
}

bool WritePng(const std::filesystem::path& path, const Picture& picture, std::string& error) {
    // The row pointers below rely on this exact size; a 2x3 picture must hold 24 bytes.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4) {
        error = "empty picture";
        return false;
    }
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = "cannot open " + path.string();
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, &info);
        error = "out of memory";
        return false;
    }
    // Built before setjmp, since a longjmp must not skip the destructor of an object made after
    // it.
    std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
    for (int32_t y = 0; y < picture.height; ++y) {
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(picture.rgba.data() + static_cast<size_t>(y) * picture.width * 4);
    }
    // libpng reports an error by jumping back here, where setjmp then returns nonzero; the file is
    // closed by its unique_ptr.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "cannot write " + path.string();
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // The closing deleter drops its result, so buffered bytes that cannot be written are noticed
    // here.
    if (std::fflush(file.get()) != 0) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

std::string CaptureFileName(int64_t frame) {
    char name[48];
    // Six digits are a minimum, not a limit: frame 1234567 gives "frame_1234567.png".
    std::snprintf(name, sizeof(name), "frame_%06lld.png", static_cast<long long>(frame));
    return name;
}

}  // namespace headless
