/*
 * Brings up an off-screen GLES2 context through EGL and reads its frame back, as one pixel or as a
 * PNG encoded here by hand. The constructor stores each handle once it exists, so the destructor
 * can undo a setup that stopped half-way. A failed Probe dumps the frame through WritePng, which
 * builds the file from PutChunk, PutBe32 and Crc32. Reads go to whichever context is current on
 * the calling thread, so they need a setup that reached ok_.
 */
#include "tests/support/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace testsupport {

namespace {

// Minimal PNG writer with stored deflate blocks, so the fixture needs no image library.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    // Inverting here and again on return lets a caller pass an earlier result as crc to carry on
    // over more data.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The length counts the body alone, but the CRC covers type and body: an empty IEND has length 0
// and a CRC over its four letters.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
    PutBe32(out, uint32_t(body.size()));
    std::vector<uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    PutBe32(out, Crc32(typed.data(), typed.size()));
}

}  // namespace

GlContext::GlContext(int width, int height) : width_(width), height_(height) {
    // Prefer the surfaceless platform; llvmpipe renders without any display server.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay) {
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    // Reached when the extension function is missing as well as when it finds no display.
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        error_ = "no EGL display";
        return;
    }
    // Stored only after eglInitialize succeeds; the destructor takes a null display_ to mean there
    // is nothing to release.
    display_ = display;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                    EGL_PBUFFER_BIT,
                                    EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_ES2_BIT,
                                    EGL_RED_SIZE,
                                    8,
                                    EGL_GREEN_SIZE,
                                    8,
                                    EGL_BLUE_SIZE,
                                    8,
                                    EGL_ALPHA_SIZE,
                                    8,
                                    EGL_DEPTH_SIZE,
                                    16,
                                    EGL_STENCIL_SIZE,
                                    8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches, so count has to be checked too.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        error_ = "no EGL config with a pbuffer";
        return;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE) {
        error_ = "no pbuffer surface";
        return;
    }
    surface_ = surface;
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        error_ = "no GLES2 context";
        return;
    }
    context_ = context;
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error_ = "eglMakeCurrent failed";
        return;
    }
    glViewport(0, 0, width, height);
    ok_ = true;
}

GlContext::~GlContext() {
    if (!display_)
        return;
    EGLDisplay display = static_cast<EGLDisplay>(display_);
    // EGL puts off destroying a context or surface that is still current, so both are unbound
    // first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_)
        eglDestroyContext(display, static_cast<EGLContext>(context_));
    if (surface_)
        eglDestroySurface(display, static_cast<EGLSurface>(surface_));
    eglTerminate(display);
}

bool GlContext::HasExtension(const char* name) const {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list)
        return false;
    const size_t n = std::strlen(name);
    // strstr also hits inside longer names, so both ends must be a space or the list's edge.
    // GL_OES_texture_float found in GL_OES_texture_float_linear is followed by an underscore, and
    // the search moves on.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        const bool startOk = p == list || p[-1] == ' ';
        const bool endOk = p[n] == ' ' || p[n] == '\0';
        if (startOk && endOk)
            return true;
    }
    return false;
}

GlContext::Rgba GlContext::Pixel(int x, int y) const {
    // Stays transparent black if glReadPixels fails with a GL error.
    uint8_t px[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2], px[3]};
}

bool GlContext::Probe(int x, int y, Rgba expected, int tolerance, std::string* message) const {
    const Rgba got = Pixel(x, y);
    // The bounds are inclusive: expected 128 with tolerance 2 accepts 126 to 130.
    const bool ok =
        std::abs(got.r - expected.r) <= tolerance && std::abs(got.g - expected.g) <= tolerance &&
        std::abs(got.b - expected.b) <= tolerance && std::abs(got.a - expected.a) <= tolerance;
    if (ok)
        return true;
    char name[96];
    std::snprintf(name, sizeof(name), "probe_fail_%d_%d.png", x, y);
    std::filesystem::path dir = std::filesystem::current_path();
    // Without the variable the picture goes to the working directory.
    if (const char* bin = std::getenv("MORVESSA_BINARY_DIR"))
        dir = bin;
    const std::string path = (dir / name).string();
    WritePng(path);
    if (message) {
        char text[256];
        std::snprintf(text, sizeof(text),
                      "pixel (%d, %d) is (%d, %d, %d, %d), expected (%d, %d, %d, %d) +- %d; "
                      "frame written to %s",
                      x, y, got.r, got.g, got.b, got.a, expected.r, expected.g, expected.b,
                      expected.a, tolerance, path.c_str());
        *message = text;
    }
    return false;
}

bool GlContext::WritePng(const std::string& path) const {
    std::vector<uint8_t> pixels(size_t(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Raw scanlines, top row first, filter byte 0 each.
    std::vector<uint8_t> raw;
    const size_t stride = size_t(width_) * 4;
    // GL returns the bottom row first, so the rows are walked backwards. For a 3 x 2 frame the
    // stride is 12 and bytes 12 to 23 go out first.
    for (int y = height_ - 1; y >= 0; --y) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + y * stride, pixels.begin() + (y + 1) * stride);
    }
    // The zlib header, read as a big-endian number, must divide by 31: 0x7801 is 30721, or 31
    // times 991.
    std::vector<uint8_t> z = {0x78, 0x01};
    size_t pos = 0;
    do {
        // A stored block has a 16-bit length, so 70000 raw bytes become blocks of 65535 and 4465.
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        // The length is repeated inverted, low byte first: 4465 is written 71 11 8E EE in hex.
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 runs over the raw scanlines, not the block headers, and is stored high byte first,
    // unlike the block lengths.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBe32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> ihdr;
    PutBe32(ihdr, uint32_t(width_));
    PutBe32(ihdr, uint32_t(height_));
    // Eight bits per channel, colour type 6 (RGBA), then default compression and filtering, no
    // interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first so the file is closed even after a short write, and a failed final flush
    // also counts.
    return std::fclose(f) == 0 && ok;
}

}  // namespace testsupport
