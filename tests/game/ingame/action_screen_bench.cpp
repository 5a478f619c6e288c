// The in-game frame without drawing: the screen on the demo room with the player and three
// enemies (fakes stand in for their modules), a script thread waiting in a loop, the object
// walk, the camera and the fades. Reported as frames per second.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/ingame/action_screen.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "tests/game/ingame/ingame_fakes.h"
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

void BM_InGameUpdate(benchmark::State& state) {
    InitializeMemoryPools(kDefaultMemoryPoolSizes);
    testsupport::TempDir dir;
    const fs::path previous = fs::current_path();
    fs::create_directories(dir.path() / "resource");
    fs::create_directories(dir.path() / "data");
    fs::current_path(dir.path());
    if (!CopyDemoArchive(dir.path(), "002") || !CopyDemoArchive(dir.path(), "004")) {
        state.SkipWithError("the demo data is not built");
        fs::current_path(previous);
        FinalizeMemoryPools();
        return;
    }
    std::string osc;
    std::string error;
    osc::BuildOsc(kScript, &osc, &error);
    ArchiveWriter writer;
    writer.Add(u"field4b.osc", std::vector<uint8_t>(osc.begin(), osc.end()));
    std::vector<uint8_t> archive;
    writer.Build(&archive);
    std::ofstream(dir.path() / "resource" / "003", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.data()),
               static_cast<std::streamsize>(archive.size()));
    CArchiveDirectionManager::GetInstance().Initialize();

    {
        ScreenSystem system;
        system.Init(GetMemoryPool(MemoryPool::Main));
        ingametest::FakeSaveRecord record(dir.path() / "data");
        ActionScreen::Parts parts;
        parts.player = std::make_unique<ingametest::FakePlayer>();
        parts.enemies = std::make_unique<ingametest::FakeEnemies>();
        parts.fieldObjects = std::make_unique<ingametest::FakeFieldObjects>();
        parts.itemMenu = std::make_unique<ingametest::FakeItemMenu>();
        parts.areaMap = std::make_unique<ingametest::FakeAreaMap>();
        parts.saveRecord = &record;
        auto* screen = new ActionScreen(&system, "field4b", "opening", ActionScreen::kNewGameSlot,
                                        std::move(parts));
        system.PushScreen(screen);
        for (int frame = 0; frame < 10; ++frame) {
            system.Update();
            GetLoaderQueue().Pump();
        }
        if (!screen->IsFieldLoaded() || screen->Objects().ActiveCount() != 4) {
            state.SkipWithError("the demo room did not come in");
        } else {
            for (auto _ : state) {
                system.Update();
                GetLoaderQueue().Pump();
            }
            state.counters["frames_per_second"] = benchmark::Counter(
                static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        }
        system.CloseAllScreens();
        system.Update();
        GetLoaderQueue().Pump();
        system.Update();
        system.ForgetPool();
    }
    CArchiveDirectionManager::GetInstance().Release();
    fs::current_path(previous);
    FinalizeMemoryPools();
}
BENCHMARK(BM_InGameUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
