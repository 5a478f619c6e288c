#pragma once

// Shared set-up of the render tests and benchmarks: the memory pools, an off-screen GL context on
// llvmpipe made current for the whole test program, and a working folder holding the archives the
// renderer reads ("resource/001" packed from assets/001, plus what a test adds).

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "render/graphic.h"
#include "render/texture.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/memory.h"
#include "runtime/trig.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"
#include "tools/pack/archive_writer.h"

namespace rendertest {

inline constexpr int kSurfaceWidth = 800;
inline constexpr int kSurfaceHeight = 480;

inline void EnsurePools() {
    static const bool ready = [] {
        InitializeMemoryPools(kDefaultMemoryPoolSizes);
        InitializeTrigTables();
        return true;
    }();
    (void)ready;
}

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::filesystem::path SourceDir() {
    if (const char* dir = std::getenv("MORVESSA_SOURCE_DIR"))
        return dir;
#ifdef MORVESSA_TEST_SOURCE_DIR
    return MORVESSA_TEST_SOURCE_DIR;
#else
    return std::filesystem::current_path();  // benchmarks are started from the source tree
#endif
}

// The shader archive as the demo data builds it: every file of assets/001, the ones named
// in assets/001.zip.list stored as ZIP records.
inline std::vector<uint8_t> BuildShaderArchive() {
    const std::filesystem::path assets = SourceDir() / "assets";
    std::vector<std::string> zipped;
    {
        std::ifstream list(assets / "001.zip.list");
        for (std::string line; std::getline(list, line);) {
            if (!line.empty())
                zipped.push_back(line);
        }
    }
    ArchiveWriter writer;
    for (const auto& file : std::filesystem::directory_iterator(assets / "001")) {
        const std::string name = file.path().filename().string();
        const bool zip = std::find(zipped.begin(), zipped.end(), name) != zipped.end();
        std::u16string wide(name.begin(), name.end());
        writer.Add(wide, ReadFileBytes(file.path()), zip);
    }
    std::vector<uint8_t> image;
    writer.Build(&image);
    return image;
}

// A working folder with a "resource" folder; the process works in it while the object
// lives.
class ResourceFolder {
public:
    ResourceFolder() : previous_(std::filesystem::current_path()) {
        std::filesystem::create_directories(dir_.path() / "resource");
        std::filesystem::current_path(dir_.path());
    }
    ~ResourceFolder() { std::filesystem::current_path(previous_); }

    void Write(const std::string& archive, const std::vector<uint8_t>& bytes) {
        std::ofstream out(dir_.path() / "resource" / archive, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        out.close();
        // Directories are cached by path; a rewritten archive must be read afresh.
        CArchiveDirectionManager::GetInstance().Initialize();
    }

private:
    testsupport::TempDir dir_;
    std::filesystem::path previous_;
};

// The context and the started device, shared by every test of the program: built on first
// use, with programs 0 to 11.
struct RenderEnvironment {
    RenderEnvironment() = default;
    RenderEnvironment(RenderEnvironment&&) = default;
    ~RenderEnvironment() {
        // GL objects go while their context is still current.
        if (gl && gl->Ok()) {
            CTextureManager::GetInstance().Clear();
            CGraphic::GetInstance().Shutdown();
        }
        gl.reset();
    }
    std::unique_ptr<testsupport::GlContext> gl;
    std::unique_ptr<ResourceFolder> folder;
};

inline RenderEnvironment& Environment() {
    static RenderEnvironment env = [] {
        EnsurePools();
        RenderEnvironment e;
        e.gl = std::make_unique<testsupport::GlContext>(kSurfaceWidth, kSurfaceHeight);
        if (!e.gl->Ok())
            return e;
        e.folder = std::make_unique<ResourceFolder>();
        e.folder->Write("001", BuildShaderArchive());
        // Built before the environment, so they outlive its destructor.
        CTextureManager::GetInstance();
        CGraphic& device = CGraphic::GetInstance();
        device.Startup(float(kSurfaceWidth), float(kSurfaceHeight), 400.0f, 240.0f);
        device.AddShaderProgram(8, u"simple_shader_vsh", u"simple_shader_fsh");
        device.AddShaderProgram(9, u"field_shader_vsh", u"field_shader_fsh");
        device.AddShaderProgram(10, u"balloon_shader_vsh", u"balloon_shader_fsh");
        device.AddShaderProgram(11, u"lighting_shader_vsh", u"lighting_shader_fsh");
        return e;
    }();
    return env;
}

// A PNG image in memory through libpng (the fixtures of the decoder tests).
inline std::vector<uint8_t> MakePng(int width, int height, int colourType, int bitDepth,
                                    const std::vector<uint8_t>& rows,
                                    const std::vector<png_color>& palette = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    png_write_info(png, info);
    const size_t stride = rows.size() / size_t(height);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rows.data() + size_t(y) * stride));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace rendertest
