// The in-game frame as the game builds it: the screen on the demo hall with the real player,
// three enemies (dog, giant, crow), the effect pool, field objects and item menu, a script
// thread waiting in a loop, the object walk, the camera and the fades. Without drawing,
// reported as frames per second; with drawing on llvmpipe, in ms a frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include <memory>

#include "game/ingame/action_screen.h"
#include "game/ingame/game_parts.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/texture.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "runtime/trig.h"
#include "tests/game/ingame/ingame_fakes.h"
#include "tests/support/gl_context.h"
#include "tests/support/temp_dir.h"
#include "tools/osc/osc_builder.h"
#include "tools/pack/archive_writer.h"
#include "ui/screen_system.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kScript = R"(
function Init(event) {
    LoadField2 "demo_hall" "common"
    AddEnemy "Player" 100 0 0 2 "dog" 0
    AddEnemy "Player" -100 0 0 1 "giant" 0
    AddEnemy "Player" 200 0 0 3 "crow" 0
    parallel Watch
}
function Watch {
    while {
        #0 ++
        #1 = Distance "Player" "dog" 0
        sleep 33
    }
}
)";

// The packed demo data of the build this benchmark belongs to: MORVESSA_DEMO_DIR, or the
// build folder four levels above the program (tests/game/ingame/<program>).
fs::path DemoFolder() {
    if (const char* folder = std::getenv("MORVESSA_DEMO_DIR")) {
        return folder;
    }
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return program.parent_path().parent_path().parent_path().parent_path() / "demo";
}

bool CopyDemoArchive(const fs::path& to, const char* name) {
    const fs::path from = DemoFolder() / "resource" / name;
    std::error_code error;
    fs::copy_file(from, to / "resource" / name, fs::copy_options::overwrite_existing, error);
    return !error;
}

// A working folder with the demo archives and the script, the screen system and a running
// game on the demo room.
class InGameRun {
public:
    explicit InGameRun(benchmark::State& state) : previous_(fs::current_path()) {
        fs::create_directories(dir_.path() / "resource");
        fs::create_directories(dir_.path() / "data");
        fs::current_path(dir_.path());
        for (const char* archive : {"001", "002", "004"}) {
            if (!CopyDemoArchive(dir_.path(), archive)) {
                state.SkipWithError("the demo data is not built");
                return;
            }
        }
        std::string osc;
        std::string error;
        osc::BuildOsc(kScript, &osc, &error);
        ArchiveWriter writer;
        writer.Add(u"field4b.osc", std::vector<uint8_t>(osc.begin(), osc.end()));
        std::vector<uint8_t> archive;
        writer.Build(&archive);
        std::ofstream(dir_.path() / "resource" / "003", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()),
                   static_cast<std::streamsize>(archive.size()));
        CArchiveDirectionManager::GetInstance().Initialize();
        ok_ = true;
    }
    ~InGameRun() {
        if (system_ != nullptr) {
            system_->CloseAllScreens();
            system_->Update();
            GetLoaderQueue().Pump();
            system_->Update();
            system_->ForgetPool();
        }
        CArchiveDirectionManager::GetInstance().Release();
        fs::current_path(previous_);
    }

    // Pushes a new game and runs it until the demo room and the actors are in.
    bool Start() {
        if (!ok_) {
            return false;
        }
        system_ = std::make_unique<ScreenSystem>();
        system_->Init(GetMemoryPool(MemoryPool::Main));
        ActionScreen::Parts parts = MakeGameParts(system_.get());
        parts.saveRecord = &record_;
        screen_ = new ActionScreen(system_.get(), "field4b", "opening", ActionScreen::kNewGameSlot,
                                   std::move(parts));
        system_->PushScreen(screen_);
        for (int frame = 0; frame < 10; ++frame) {
            Frame();
        }
        return screen_->IsFieldLoaded() && screen_->Objects().ActiveCount() == 4;
    }
    void Frame() {
        system_->Update();
        GetLoaderQueue().Pump();
    }
    ScreenSystem& System() { return *system_; }

private:
    testsupport::TempDir dir_;
    fs::path previous_;
    bool ok_ = false;
    ingametest::FakeSaveRecord record_{dir_.path() / "data"};
    std::unique_ptr<ScreenSystem> system_;
    ActionScreen* screen_ = nullptr;
};

void BM_InGameUpdate(benchmark::State& state) {
    InitializeMemoryPools(kDefaultMemoryPoolSizes);
    {
        InGameRun run(state);
        if (!run.Start()) {
            state.SkipWithError("the demo room did not come in");
        } else {
            for (auto _ : state) {
                run.Frame();
            }
            state.counters["frames_per_second"] = benchmark::Counter(
                static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        }
    }
    FinalizeMemoryPools();
}
BENCHMARK(BM_InGameUpdate)->Unit(benchmark::kMicrosecond);

// Update and draw of both screens on llvmpipe at 960 x 544, finished before the next frame.
void BM_InGameUpdateAndDraw(benchmark::State& state) {
    InitializeMemoryPools(kDefaultMemoryPoolSizes);
    InitializeTrigTables();
    {
        testsupport::GlContext gl(960, 544);
        if (!gl.Ok()) {
            state.SkipWithError(gl.Error().c_str());
        } else {
            InGameRun run(state);
            CTextureManager::GetInstance();
            CGraphic& device = CGraphic::GetInstance();
            device.Startup(960.0f, 544.0f, 400.0f, 240.0f);
            device.AddShaderProgram(8, u"simple_shader_vsh", u"simple_shader_fsh");
            device.AddShaderProgram(9, u"field_shader_vsh", u"field_shader_fsh");
            device.AddShaderProgram(10, u"balloon_shader_vsh", u"balloon_shader_fsh");
            device.AddShaderProgram(11, u"lighting_shader_vsh", u"lighting_shader_fsh");
            GetRenderContext().twoScreen = 1;
            if (!run.Start()) {
                state.SkipWithError("the demo room did not come in");
            } else {
                for (auto _ : state) {
                    run.Frame();
                    device.Clear();
                    run.System().Draw();
                    glFinish();
                }
            }
            CTextureManager::GetInstance().Clear();
            device.Shutdown();
        }
    }
    FinalizeMemoryPools();
}
BENCHMARK(BM_InGameUpdateAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace
