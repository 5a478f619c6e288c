// Sprite animation and the post effect on the off-screen llvmpipe context: a game frame of
// nine animated actors (the player and eight enemies of the demo projects, baked from their
// sources), decoding the largest real file, and the post effect at the scene's 1024 x 512.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "render/gl_api.h"
#include "render/post_effect.h"
#include "render/render_context.h"
#include "render/shape.h"
#include "render/sprite/sprite_bridge.h"
#include "render/sprite/sprite_player.h"
#include "render/sprite/ssbp_reader.h"
#include "render/texture_package.h"
#include "tests/render/render_env.h"
#include "tests/render/sprite/sprite_samples.h"
#include "tools/pack/archive_writer.h"
#include "tools/ssbake/cell_painter.h"
#include "tools/ssbake/sprite_source.h"
#include "tools/ssbake/ssbp_writer.h"

namespace {

// Records the reason on the state itself when there is no context, so a caller has only to return
// before it makes any GL call.
bool Ready(benchmark::State& state) {
    if (rendertest::Environment().gl->Ok())
        return true;
    state.SkipWithError("no GL context");
    return false;
}

// Fills a square of side 1 around the origin. The caller owns the shape and has to call Release on
// it, as the benchmarks do after their timed loop.
void MakeQuad(TlShape* quad) {
    quad->shapePool = GetMemoryPool(MemoryPool::Vertex);
    const float corners[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    quad->SetQuad(corners, uvs);
}

// Bakes a demo source with its painted images into manager; false when it is not found.
bool AddDemo(ss::ResourceManager& manager, const char* name) {
    std::ifstream in(rendertest::SourceDir() / "assets" / "sprites" /
                     (std::string(name) + ".json"));
    if (!in)
        return false;
    const std::string source((std::istreambuf_iterator<char>(in)), {});
    ss::Project project;
    std::vector<uint8_t> bytes;
    std::vector<ssbake::PaintedImage> images;
    // The order matters: writing the file needs the project that parsing fills in, and the first
    // step to fail stops the rest. Painting starts again from the source text, not from the parsed
    // project.
    if (!ssbake::ParseSpriteSource(source, &project, nullptr) ||
        !ssbake::WriteSsbp(project, &bytes, nullptr) ||
        !ssbake::PaintCellMaps(source, &images, nullptr))
        return false;
    // Builds the texture package in memory: the painted images become PNG entries of an archive,
    // whose bytes are then handed to the package.
    ArchiveWriter writer;
    for (const ssbake::PaintedImage& image : images) {
        std::vector<uint8_t> png;
        texgen::EncodePng(image.image, &png);
        // Widens the name one char at a time with no code page conversion, which is right for
        // ASCII names.
        writer.Add(std::u16string(image.entryName.begin(), image.entryName.end()), png);
    }
    std::vector<uint8_t> packageImage;
    writer.Build(&packageImage);
    TexturePackage package;
    package.data = new uint8_t[packageImage.size()];
    // The package gets an array of its own, since the vector's memory cannot be handed over to it.
    std::copy(packageImage.begin(), packageImage.end(), package.data);
    package.size = uint32_t(packageImage.size());
    // The result is kept so that the package is closed on success and failure alike. Whatever the
    // manager needs for drawing later must have been taken out of it during this call.
    const bool added = manager.AddProjectData(name, bytes, &package);
    package.Close();
    return added;
}

// Times one whole frame: clear, advance the nine players, draw them and wait for the result.
// Baking, loading and shader setup stay outside the timed loop.
void BM_AdvanceAndDrawNineActors(benchmark::State& state) {
    if (!Ready(state))
        return;
    ss::ResourceManager manager;
    // Six projects serve nine actors: ene_000, ene_010 and ene_030 are each shared by two players,
    // with a different animation for each player.
    const char* projects[] = {"cha_00", "ene_000", "ene_010", "ene_020", "ene_030", "ene_050"};
    for (const char* name : projects) {
        if (!AddDemo(manager, name)) {
            state.SkipWithError("demo sources not found (run from the source tree)");
            return;
        }
    }
    const std::pair<const char*, const char*> actors[] = {
        {"cha_00", "cha_00/0200_run"},      {"ene_000", "ene_000/0100_walk"},
        {"ene_000", "ene_000/2020_grasp"},  {"ene_010", "ene_010/0200_run"},
        {"ene_010", "ene_010/0000_idle"},   {"ene_030", "ene_030/0200_run"},
        {"ene_030", "ene_030/2010_attack"}, {"ene_020", "ene_020/0100_walk"},
        {"ene_050", "ene_050/0100_fly"},
    };
    // Declared after the manager, so the players are destroyed first; each of them holds a pointer
    // to it.
    std::vector<std::unique_ptr<ss::Player>> players;
    for (const auto& [project, animation] : actors) {
        players.push_back(std::make_unique<ss::Player>(&manager));
        players.back()->SelectProject(project);
        players.back()->Play(animation);
    }
    CGraphic::GetInstance().SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight,
                                          400, 240, 1, 1);
    UseSimpleShader();
    RenderContext context;
    context.Reset();
    context.SetScreen(0);
    context.UploadCameraMatrices();
    TlShape quad;
    MakeQuad(&quad);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (size_t i = 0; i < players.size(); ++i) {
            players[i]->Advance(1.0f / 30.0f);
            context.model.SetIdentity();
            // The actors stand 40 units apart, from x 40 for the first to 40 + 40 x 8 = 360 for
            // the ninth, all within the logical width of 400.
            context.Translate({40.0f + 40.0f * float(i), 200, 0});
            context.Scale({0.8f, 0.8f, 1});
            DrawSpriteAnimation(players[i].get(), context, quad, 1, 1, 1, 1);
        }
        // GL may queue its work, so waiting here charges the drawing to the iteration that asked
        // for it.
        glFinish();
    }
    quad.Release();
}
BENCHMARK(BM_AdvanceAndDrawNineActors)->Unit(benchmark::kMillisecond);

// Times the animation step alone. Its actors are one cha_00 and eight ene_010, a different mix
// from the drawn frame, so the difference between the two results is not exactly the cost of
// drawing.
void BM_AdvanceNineActorsWithoutDrawing(benchmark::State& state) {
    ss::ResourceManager manager;
    // The pools have to exist before AddDemo loads textures; this benchmark does not go through
    // Ready.
    rendertest::EnsurePools();
    if (!AddDemo(manager, "cha_00") || !AddDemo(manager, "ene_010")) {
        state.SkipWithError("demo sources not found (run from the source tree)");
        return;
    }
    std::vector<std::unique_ptr<ss::Player>> players;
    for (int i = 0; i < 9; ++i) {
        players.push_back(std::make_unique<ss::Player>(&manager));
        players.back()->SelectProject(i == 0 ? "cha_00" : "ene_010");
        players.back()->Play(i == 0 ? "cha_00/0200_run" : "ene_010/0200_run");
    }
    for (auto _ : state) {
        for (auto& player : players)
            player->Advance(1.0f / 30.0f);
    }
}
BENCHMARK(BM_AdvanceNineActorsWithoutDrawing)->Unit(benchmark::kMicrosecond);

// The largest real file (the oldest layout, 426,920 bytes), every animation decoded.
void BM_DecodeLargestSample(benchmark::State& state) {
    if (!spritetest::HaveSamples()) {
        state.SkipWithError("no sample files");
        return;
    }
    const std::vector<uint8_t> bytes = spritetest::SampleBytes(spritetest::kSamples[3]);
    // Lives outside the loop so the last count can be reported, and is set back to 0 in each pass
    // so that it describes one file and does not grow with the iterations.
    size_t records = 0;
    for (auto _ : state) {
        // A fresh project for each pass, so the time includes allocating the decoded data and
        // freeing it again.
        ss::Project project;
        if (!ss::ReadSsbp(bytes, &project, nullptr)) {
            state.SkipWithError("sample refused");
            return;
        }
        records = 0;
        for (const ss::AnimePack& pack : project.packs) {
            for (const ss::Animation& anim : pack.animations)
                records += anim.records.size();
        }
        // Makes the decoded data count as used, so the compiler cannot drop the work that produced
        // it.
        benchmark::DoNotOptimize(project.packs.data());
    }
    state.counters["records"] = double(records);
    // Turns the time into a throughput: 100 iterations over 426,920 bytes count as 42,692,000
    // bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_DecodeLargestSample)->Unit(benchmark::kMillisecond);

// The glow chain from a 1024 x 512 scene and the composite with every pass on.
void BM_PostEffectChain1024x512(benchmark::State& state) {
    if (!Ready(state))
        return;
    CGraphic::GetInstance().SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight,
                                          400, 240, 1, 1);
    UseSimpleShader();
    RenderContext context;
    context.Reset();
    context.SetScreen(0);
    TlShape quad;
    MakeQuad(&quad);
    PostEffect effect;
    // The effect hands out loader nodes for what it needs. They are run to the end here, before
    // Start and before any timing.
    std::vector<TlLoaderNode*> nodes;
    effect.AppendLoaders(&nodes);
    TlLoaderQueue queue;
    for (TlLoaderNode* node : nodes)
        queue.Append(node);
    while (!queue.Step()) {
    }
    effect.Start();
    TextureImage scene;
    scene.CreateBlank(1024, 512, GetMemoryPool(MemoryPool::Main));
    // Fills the 2,097,152 bytes with a fixed pattern, so each run filters the same varied picture.
    // A row is 4,096 bytes, so i >> 11 changes twice a row: byte 1 is 7 ^ 0 = 7, and byte 2048 is
    // 0 ^ 1 = 1.
    for (size_t i = 0; i < size_t(1024 * 512 * 4); ++i)
        scene.colourFile[i] = uint8_t((i * 7) ^ (i >> 11));
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        effect.BeginCapture(context, &scene, quad, 0.2f);
        // The capture was made with the off-screen framebuffer bound, so target, viewport, scissor
        // and screen are all set back before the composite is drawn to the full surface.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
        glScissor(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
        context.SetScreen(0);
        effect.Draw(context, &scene, quad, 1, true, true, 0.2f, 0.3f, 0.6f, 0, 0, 0.5f);
        glFinish();
    }
    // The GL object and the effect, scene and quad are let go after the loop, so freeing them is
    // not part of the measured time.
    glDeleteFramebuffers(1, &framebuffer);
    effect.Release();
    scene.Release();
    quad.Release();
}
BENCHMARK(BM_PostEffectChain1024x512)->Unit(benchmark::kMillisecond);

}  // namespace
