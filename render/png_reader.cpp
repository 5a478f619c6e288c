/*
 * Decodes an in-memory PNG through libpng straight into one pixel block. The header is read and
 * judged first, so nothing is allocated for an image that is refused. libpng reports errors by
 * jumping to the jump point set last: the first one frees the libpng structures, the second one
 * the two pool blocks as well. On success the caller gets the pixel block and the row table is
 * freed.
 */
#include "render/png_reader.h"

#include <png.h>

#include <cstring>

#include "runtime/memory.h"

namespace {

struct MemorySource {
    const uint8_t* data;
    size_t length;
    size_t position;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count) {
    MemorySource* source = static_cast<MemorySource*>(png_get_io_ptr(png));
    // position stays at or below length, so the subtraction cannot wrap. png_error does not
    // return, so the copy is not reached on a short source.
    if (count > source->length - source->position) {
        png_error(png, "png_mem_read_func failed");
    }
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

// Errors end the decode through the jump buffer; nothing is printed.
void OnError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Largest image the decoder takes; keeps the pixel block well inside the pool's limits.
constexpr png_uint_32 kMaxDimension = 16384;

}  // namespace

bool HasPngSignature(const uint8_t* data, size_t length) {
    return data && length >= sizeof(kPngSignature) &&
           std::memcmp(data, kPngSignature, sizeof(kPngSignature)) == 0;
}

bool DecodePng(const uint8_t* data, size_t length, PngImage* out) {
    *out = PngImage{};
    if (!HasPngSignature(data, length))
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // The source starts at 0 although the signature was already compared, because libpng reads
    // those eight bytes itself.
    MemorySource source{data, length, 0};
    png_set_read_fn(png, &source, ReadFromMemory);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    size_t rowBytes = 0;
    // This path uses png and info alone; both were set before the jump point, so they hold their
    // values after a jump.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_read_info(png, info);
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    rowBytes = png_get_rowbytes(png, info);
    const bool accepted =
        (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA) &&
        bitDepth == 8 && width > 0 && height > 0 && width <= kMaxDimension &&
        height <= kMaxDimension;
    if (!accepted) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    // Both blocks exist before the second jump point and are not changed after it, so the
    // error path below sees them as they are.
    CMemory* texturePool = GetMemoryPool(MemoryPool::Texture);
    CMemory* tempPool = GetMemoryPool(MemoryPool::Temp);
    // At most 16384 x 16384 x 4 = 2^30 bytes, which also fits the 32-bit dataSize.
    const size_t pixelBytes = size_t(height) * rowBytes;
    uint8_t* const pixels = static_cast<uint8_t*>(texturePool->Alloc(pixelBytes, 128));
    png_bytep* const rows =
        static_cast<png_bytep*>(tempPool->Alloc(sizeof(png_bytep) * height, 16));
    const auto fail = [&] {
        void* p = pixels;
        void* r = rows;
        texturePool->Free(&p);
        tempPool->Free(&r);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    };
    if (!pixels || !rows)
        return fail();
    // Rows are packed without padding: an RGB image 100 wide has 300-byte rows, so row 2 starts at
    // byte 600.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = pixels + size_t(y) * rowBytes;
    if (setjmp(png_jmpbuf(png)))
        return fail();
    png_read_image(png, rows);
    // Reads on to the end of the file, so data cut off after the last row still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    {
        void* r = rows;
        tempPool->Free(&r);
    }
    out->pixels = pixels;
    out->width = int(width);
    out->height = int(height);
    out->channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    out->dataSize = uint32_t(pixelBytes);
    return true;
}
