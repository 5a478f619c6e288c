// Decode and upload costs of the texture formats, and drawing many textured quads through
// the render context, on the off-screen llvmpipe context.
#include <benchmark/benchmark.h>

#include <random>

#include "render/gl_api.h"
#include "render/render_context.h"
#include "render/shape.h"
#include "render/texture.h"
#include "tests/render/render_env.h"
#include "tools/imagegen/image_writer.h"

namespace {

// The first call builds the shared environment, so its cost stays out of the timed loops. On false
// the benchmark is already marked as skipped, and the caller must return before it makes any GL
// call.
bool Ready(benchmark::State& state) {
    if (rendertest::Environment().gl->Ok())
        return true;
    state.SkipWithError("no GL context");
    return false;
}

void BM_DecodeUploadPng1024x512(benchmark::State& state) {
    if (!Ready(state))
        return;
    std::mt19937 random(1);
    std::vector<uint8_t> rows(1024 * 512 * 4);
    // i / 4 is the pixel index, so the four channels share one horizontal ramp, which wraps every
    // 256 columns. The noise alters only the low four bits: column 300 wraps to 44 and lands
    // between 32 and 47.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = uint8_t((i / 4 % 1024) ^ (random() & 15));
    const std::vector<uint8_t> png =
        rendertest::MakePng(1024, 512, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
    std::vector<uint8_t> buffer = png;
    for (auto _ : state) {
        CTexture texture;
        texture.Decode(buffer.data(), buffer.size(), true);
        // GL may queue the upload; waiting here puts its completion inside the measured time.
        glFinish();
        // Releasing inside the loop counts towards the time too.
        texture.ReleaseData();
    }
    // The rate counts decoded RGBA bytes, 2,097,152 per iteration, not the PNG's compressed size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rows.size()));
}
BENCHMARK(BM_DecodeUploadPng1024x512)->Unit(benchmark::kMillisecond);

void BM_DecodeUploadDxt5Dds1024(benchmark::State& state) {
    if (!Ready(state))
        return;
    std::mt19937 random(2);
    // DXT5 stores each 4 x 4 block in 16 bytes, so this level takes 1,048,576 bytes. Any bit
    // pattern is a valid block, so random bytes will do.
    std::vector<uint8_t> blocks(imagegen::DxtLevelBytes("DXT5", 1024, 1024));
    for (uint8_t& b : blocks)
        b = uint8_t(random());
    const std::vector<uint8_t> file = imagegen::MakeDds({1024, 1024, 1, "DXT5"}, blocks);
    std::vector<uint8_t> buffer = file;
    for (auto _ : state) {
        CTexture texture;
        texture.Decode(buffer.data(), buffer.size(), true);
        glFinish();
        texture.ReleaseData();
    }
    // Compressed bytes are counted here, one per texel, so this rate does not compare directly
    // with the PNG one.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(blocks.size()));
}
BENCHMARK(BM_DecodeUploadDxt5Dds1024)->Unit(benchmark::kMillisecond);

void BM_Draw2000TexturedQuads(benchmark::State& state) {
    if (!Ready(state))
        return;
    std::vector<uint8_t> rows(64 * 64 * 4, 180);
    const std::vector<uint8_t> png = rendertest::MakePng(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, rows);
    TextureImage image;
    image.pool = GetMemoryPool(MemoryPool::Main);
    image.texture.Decode(const_cast<uint8_t*>(png.data()), png.size(), false);
    TlShape quad;
    quad.shapePool = GetMemoryPool(MemoryPool::Vertex);
    quad.SetRect(0, 0, 0, 16, 16);
    CGraphic& device = CGraphic::GetInstance();
    device.SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight, 400, 480, 1, 1);
    RenderContext& context = GetRenderContext();
    context.Reset();
    context.SetScreen(0);
    UseSimpleShader();
    for (auto _ : state) {
        device.Clear();
        context.UploadCameraMatrices();
        context.SetBlendMode(0);
        for (int i = 0; i < 2000; ++i) {
            context.SetColor(1, 1, 1, 1);
            context.BindTexture(&image);
            context.SetUseTexture(1);
            context.PushMatrix();
            // Forty columns by fifty rows fill the 400 x 480 area: quad 41 goes to (10, 9.6), the
            // last to (390, 470.4). The push and pop around it keep the offsets from adding up.
            context.Translate({float(i % 40) * 10.0f, float(i / 40) * 9.6f, 0});
            context.UploadModelMatrix();
            quad.Draw();
            context.PopMatrix();
        }
        glFinish();
    }
    state.counters["quads/s"] =
        benchmark::Counter(2000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    quad.Release();
    image.Release();
}
BENCHMARK(BM_Draw2000TexturedQuads)->Unit(benchmark::kMillisecond);

}  // namespace
