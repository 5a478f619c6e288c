#include "app/game_system.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/area_map/area_map.h"
#include "menus/boot/initialize_screen.h"
#include "menus/save_data/common_data.h"
#include "render/font_map.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/sprite/resource_manager.h"
#include "render/texture.h"
#include "runtime/achievements.h"
#include "runtime/application.h"
#include "runtime/archive.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/async_task.h"
#include "runtime/file_base.h"
#include "runtime/file_loader.h"
#include "runtime/input_devices.h"
#include "runtime/input_state.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "runtime/random.h"
#include "runtime/thread.h"
#include "runtime/trig.h"
#include "sound/sound_device.h"
#include "sound/sound_handle.h"
#include "sound/sound_resource.h"
#include "sound/sound_tables.h"
#include "ui/screen_system.h"
#include "ui/text/text_table.h"
#include "ui/widgets/menu_input.h"

// Steps whose service is not built yet are named no-ops, so each list already stands in its
// final order and a service is wired in by filling its step.

namespace {

GameSystemStartup g_startup;

// ---- Start-up steps ----

// Draws made before the game starts (sounds decoded at load) come from a pinned seed as
// well; StartGame reseeds from the same clock.
void SeedRandomAtStartUpStep() {
    SeedRandom();
}
// A pool that cannot be carved leaves that service empty; start-up goes on.
void InitializeMemoryPoolsStep() {
    InitializeMemoryPools(kDefaultMemoryPoolSizes);
}
void InitializeTrigTablesStep() {
    InitializeTrigTables();
}
void InitializeArchiveCacheStep() {
    CArchiveDirectionManager::GetInstance().Initialize();
}
void InitializeThreadListStep() {
    InitializeThreadList();
}
void StartupGraphicStep() {
    CGraphic::GetInstance().Startup(g_startup.client_width, g_startup.client_height, 400.0f,
                                    240.0f);
}
void AddGameShaderProgramsStep() {
    CGraphic& graphic = CGraphic::GetInstance();
    graphic.AddShaderProgram(8, u"simple_shader_vsh", u"simple_shader_fsh");
    graphic.AddShaderProgram(9, u"field_shader_vsh", u"field_shader_fsh");
    graphic.AddShaderProgram(10, u"balloon_shader_vsh", u"balloon_shader_fsh");
    graphic.AddShaderProgram(11, u"lighting_shader_vsh", u"lighting_shader_fsh");
}
void ClearTextureManagerStep() {
    CTextureManager::GetInstance().Clear();
}
void LoadSoundTablesStep() {
    CreateSoundTables();
    LoadSoundTables();
}
void CreateSoundDeviceStep() {
    CSoundDevice::Create(reinterpret_cast<void*>(g_startup.native_window));
}
void ResetPadStateStep() {
    g_padState.repeatDelay = 16.0f;
    g_padState.repeatInterval = 8.0f;
    g_padState.deadZone = 512;
    g_padState.Reset();
}
void ResetKeyboardStateStep() {
    InputDevices::RawKeys().fill(0);
    g_keyboardState.repeatDelay = 16.0f;
    g_keyboardState.repeatInterval = 8.0f;
    g_keyboardState.Reset();
}
// The mouse maps through the graphics device's screen camera once the device has one.
bool GraphicScreenCamera(float, float, ScreenCameraProjection& out) {
    const RenderCamera* camera = CGraphic::GetInstance().GetScreenCamera();
    if (camera == nullptr) {
        return false;
    }
    const float* m = camera->projection.m;  // column-major: row r, column c at m[4c + r]
    out = ScreenCameraProjection{m[0], m[4], m[12], m[1], m[5], m[13]};
    return true;
}
void ResetTouchInputStep() {
    g_touchInput.Reset(TouchSettings{16.0f, 8.0f, 45.0f, 30.0f, 20.0f, 8.0f});
    InputDevices::SetScreenCameraSource(GraphicScreenCamera);
}
void CreateSoundChannelGroupsStep() {
    CreateSoundChannelGroups();
}
// The sound effects form the resident set that the later marks never release.
void LoadSoundEffectsStep() {
    LoadResidentSoundEffects();
}
// "resource/002" is read whole, on this thread, before anything needs it.
void ReadGraphicArchiveStep() {
    CResourceLoader& loader = CResourceLoader::GetInstance();
    loader.Start();
    loader.AddArchive(GetMemoryPool(MemoryPool::Graphic));
    loader.Service();
}
// "resource/002" holds the package "font.dat", whose own entry "font.dat" is the font.
// Without it the game runs, but shows no text.
void LoadFontMapStep() {
    const CResourceLoader& loader = CResourceLoader::GetInstance();
    uint32_t outerSize = 0, innerSize = 0;
    const uint8_t* outer =
        FindFontDat(loader.GetArchiveData(), loader.GetArchiveSize(), &outerSize);
    const uint8_t* inner = outer != nullptr ? FindFontDat(outer, outerSize, &innerSize) : nullptr;
    std::string error = "no font.dat in resource/002";
    if (inner == nullptr || !GetFontMap().Load(inner, innerSize, &error)) {
        std::fprintf(stderr, "font: %s; text will not show\n", error.c_str());
    }
}

void CreateAchievementsStep() {
    if (g_Achievements == nullptr) {
        g_Achievements = new CAchievements();
    }
}

void StartGameStep() {
    StartGame();
}
void StartTaskWorkerStep() {
    CAsynTask::Initialize();
}

// ---- Frame steps ----

bool g_tick_skipped = false;

void CheckGraphicActiveStep() {
    // While the graphics device is inactive the whole tick is skipped.
    g_tick_skipped = !CGraphic::GetInstance().IsReady();
}
void ReleaseInputWithoutFocusStep() {
    // Everything reads as released while the window is in the background.
    if (!WindowHasFocus) {
        InputDevices::Pad() = PadSnapshot();
        InputDevices::RawKeys().fill(0);
        g_keyboardState.Update();
    }
}
void CreateSoundDeviceIfMissingStep() {
    CSoundDevice::CreateIfMissing();
}
void UpdatePadStateStep() {
    g_padState.timeStep = 1.0f;
    g_padState.ReadDevice();
    g_padState.Update();
}
void SetKeyboardTimeStepStep() {
    g_keyboardState.timeStep = 1.0f;
}
void UpdateTouchInputStep() {
    g_touchInput.Update();
    for (TouchState& pointer : g_touchInput.pointers) {
        pointer.timeStep = 1.0f;
    }
}
void UpdateSoundChannelGroupsStep() {
    UpdateSoundChannelGroups();
}
void UpdateScreenSystemStep() {
    GetScreenSystem().Update();
}

void UpdateAchievementsStep() {
    if (g_Achievements != nullptr) {
        g_Achievements->Update();
    }
}

// ---- Shutdown steps ----

// Runs every task already posted, then stops the worker. A task that does not end would hold
// the quit for ever, and everything after this step is used by tasks: past the limit the
// process ends here, which leaves nothing half-released under the running task.
void FinalizeTaskWorkerStep() {
    if (!CAsynTask::Finalize(kShutdownTaskLimit)) {
        std::fprintf(stderr,
                     "Shutdown: a task on the worker has not finished after %lld ms; the program "
                     "ends without waiting for it.\n",
                     static_cast<long long>(kShutdownTaskLimit.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
}
// Nodes queued while no worker ran (a start-up that failed before the worker started) never
// ran; they and an open package go now, before the services they use.
void ClearLoaderQueueStep() {
    GetLoaderQueue().Clear();
}
void FinishGameStep() {
    FinishGame();
}

void DestroyAchievementsStep() {
    delete g_Achievements;
    g_Achievements = nullptr;
}

void ClearTouchInputStep() {
    g_touchInput.Clear();
}
void DestroySoundChannelGroupsStep() {
    DestroySoundChannelGroups();
}
// After this nothing re-creates the device.
void ReleaseSoundDeviceStep() {
    CSoundDevice::Release();
}
void ReleaseSoundResourcesStep() {
    CSoundResourceManager::GetInstance().ReleaseAll();
    FreeSoundTables();
}
void ReleaseFontMapStep() {
    GetFontMap().Release();
}
// The sprite projects a screen still lists go with the other textures, while GL and the
// pools are there: the manager itself only dies at exit, after the pools.
void ClearTexturesStep() {
    ss::ResourceManager::GetInstance().ReleaseAll();
    CTextureManager::GetInstance().Clear();
}
void ShutdownGraphicStep() {
    CGraphic::GetInstance().Shutdown();
}
void StopResourceLoaderStep() {
    CResourceLoader::GetInstance().Stop();
}
void FinalizeThreadListStep() {
    FinalizeThreadList();
}
void ReleaseArchiveCacheStep() {
    CArchiveDirectionManager::GetInstance().Release();
}
// A name the save-file object still holds goes back to the Main pool.
void CloseSaveFileStep() {
    GetSaveFileSystem().Close(true);
}
void FinalizeMemoryPoolsStep() {
    FinalizeMemoryPools();
}
void FreeTrigTablesStep() {
    FinalizeTrigTables();
}

// ---- Game steps ----

void SeedRandomFromClockStep() {
    SeedRandom();
}
void ResetRenderContextStep() {
    GetRenderContext().Reset();
}
// The shared save-data record lives with the screen system for the whole game (Init resets it
// and the boot screen loads it), over the save folder "data" of the working folder. The key
// assignment in it is the one the pause input and the menus read, so a change made to it
// takes effect at once.
void CreateSaveDataStep() {
    ScreenSystem& system = GetScreenSystem();
    SetInputConfig(nullptr);
    SetMenuInputConfig(nullptr);
    system.SetSaveData(std::make_unique<CommonData>());
    const int32_t* keys = system.GetSaveData()->inputConfig.entries.data();
    SetInputConfig(keys);
    SetMenuInputConfig(keys);
}
void InitializeScreenSystemStep() {
    ScreenSystem& screens = GetScreenSystem();
    screens.Init(GetMemoryPool(MemoryPool::Main));
    // The area maps outlive every screen: the boot screen loads them, the in-game screen and
    // the item menu use them.
    if (screens.GetAreaMap() == nullptr) {
        screens.SetAreaMap(std::make_unique<AreaMap>());
    }
}
void PushInitializeScreenStep() {
    ScreenSystem& system = GetScreenSystem();
    system.PushScreen(new InitializeScreen(&system));
}
void LoadTextTableStep() {
    if (!GetTextTable().Load()) {
        std::fprintf(stderr, "text: no text.csv in resource/004; texts will be empty\n");
    }
}

void ReleaseCommonUiStep() {
    GetScreenSystem().GetCommonUi().Release();
}
void ReleaseAreaMapsStep() {
    if (AreaMap* maps = GetScreenSystem().GetAreaMap()) {
        maps->Release();
    }
}
void ClearTextDrawerStep() {
    GetScreenSystem().GetTextDrawer().Clear();
}
// The plane itself comes with the shapes the screens draw; the pool is forgotten now.
void ReleaseScreenPlaneStep() {
    GetScreenSystem().ForgetPool();
}
void FreeTextTableStep() {
    GetTextTable().Free();
}

#define MORVESSA_STEP(name) \
    GameSystemStep {        \
#name, name         \
    }

constexpr GameSystemStep kInitializeSteps[] = {
    MORVESSA_STEP(SeedRandomAtStartUpStep),
    MORVESSA_STEP(InitializeMemoryPoolsStep),
    MORVESSA_STEP(InitializeTrigTablesStep),
    MORVESSA_STEP(InitializeArchiveCacheStep),
    MORVESSA_STEP(InitializeThreadListStep),
    MORVESSA_STEP(StartupGraphicStep),
    MORVESSA_STEP(AddGameShaderProgramsStep),
    MORVESSA_STEP(ClearTextureManagerStep),
    MORVESSA_STEP(LoadSoundTablesStep),
    MORVESSA_STEP(CreateSoundDeviceStep),
    MORVESSA_STEP(ResetPadStateStep),
    MORVESSA_STEP(ResetKeyboardStateStep),
    MORVESSA_STEP(ResetTouchInputStep),
    MORVESSA_STEP(CreateSoundChannelGroupsStep),
    MORVESSA_STEP(LoadSoundEffectsStep),
    MORVESSA_STEP(ReadGraphicArchiveStep),
    MORVESSA_STEP(LoadFontMapStep),
    MORVESSA_STEP(CreateAchievementsStep),
    MORVESSA_STEP(StartGameStep),
    // Last: every loader node queued before this point waits until the worker runs.
    MORVESSA_STEP(StartTaskWorkerStep),
};

constexpr GameSystemStep kUpdateSteps[] = {
    MORVESSA_STEP(CheckGraphicActiveStep),         MORVESSA_STEP(ReleaseInputWithoutFocusStep),
    MORVESSA_STEP(CreateSoundDeviceIfMissingStep), MORVESSA_STEP(UpdatePadStateStep),
    MORVESSA_STEP(SetKeyboardTimeStepStep),        MORVESSA_STEP(UpdateTouchInputStep),
    MORVESSA_STEP(UpdateSoundChannelGroupsStep),   MORVESSA_STEP(UpdateScreenSystemStep),
    MORVESSA_STEP(UpdateAchievementsStep),
};

constexpr GameSystemStep kFinalizeSteps[] = {
    // First: no loader node may run while the game globals go.
    MORVESSA_STEP(FinalizeTaskWorkerStep),
    MORVESSA_STEP(ClearLoaderQueueStep),
    MORVESSA_STEP(FinishGameStep),
    MORVESSA_STEP(DestroyAchievementsStep),
    MORVESSA_STEP(ClearTouchInputStep),
    MORVESSA_STEP(DestroySoundChannelGroupsStep),
    MORVESSA_STEP(ReleaseSoundDeviceStep),
    MORVESSA_STEP(ReleaseSoundResourcesStep),
    MORVESSA_STEP(ReleaseFontMapStep),
    MORVESSA_STEP(ClearTexturesStep),
    MORVESSA_STEP(ShutdownGraphicStep),
    MORVESSA_STEP(StopResourceLoaderStep),
    MORVESSA_STEP(FinalizeThreadListStep),
    MORVESSA_STEP(ReleaseArchiveCacheStep),
    // Just before the pools, which hold the save-file object's name.
    MORVESSA_STEP(CloseSaveFileStep),
    MORVESSA_STEP(FinalizeMemoryPoolsStep),
    MORVESSA_STEP(FreeTrigTablesStep),
};

constexpr GameSystemStep kStartGameSteps[] = {
    MORVESSA_STEP(SeedRandomFromClockStep),  MORVESSA_STEP(ResetRenderContextStep),
    MORVESSA_STEP(CreateSaveDataStep),       MORVESSA_STEP(InitializeScreenSystemStep),
    MORVESSA_STEP(PushInitializeScreenStep), MORVESSA_STEP(LoadTextTableStep),
};

constexpr GameSystemStep kFinishGameSteps[] = {
    MORVESSA_STEP(ReleaseCommonUiStep), MORVESSA_STEP(ReleaseAreaMapsStep),
    MORVESSA_STEP(ClearTextDrawerStep), MORVESSA_STEP(ReleaseScreenPlaneStep),
    MORVESSA_STEP(FreeTextTableStep),
};

#undef MORVESSA_STEP

void RunSteps(std::span<const GameSystemStep> steps) {
    for (const GameSystemStep& step : steps) {
        step.run();
    }
}

}  // namespace

bool InitializeGameSystem(uintptr_t native_window, float client_width, float client_height,
                          std::span<const GameSystemStep> steps) {
    g_startup = GameSystemStartup{native_window, client_width, client_height};
    RunSteps(steps);
    // Every load of every screen runs on the worker: without it the game would wait on its
    // first screen for ever.
    if (CAsynTask::Get() == nullptr) {
        std::fprintf(stderr, "Start-up failed: the task worker could not be started.\n");
        return false;
    }
    return true;
}

void UpdateGameSystem() {
    for (const GameSystemStep& step : kUpdateSteps) {
        step.run();
        if (g_tick_skipped) {
            return;
        }
    }
}

void FinalizeGameSystem() {
    RunSteps(kFinalizeSteps);
}

bool StartGame() {
    RunSteps(kStartGameSteps);
    return true;
}

void FinishGame() {
    RunSteps(kFinishGameSteps);
}

std::span<const GameSystemStep> InitializeGameSystemSteps() {
    return kInitializeSteps;
}
std::span<const GameSystemStep> UpdateGameSystemSteps() {
    return kUpdateSteps;
}
std::span<const GameSystemStep> FinalizeGameSystemSteps() {
    return kFinalizeSteps;
}
std::span<const GameSystemStep> StartGameSteps() {
    return kStartGameSteps;
}
std::span<const GameSystemStep> FinishGameSteps() {
    return kFinishGameSteps;
}

const GameSystemStartup& GetGameSystemStartup() {
    return g_startup;
}
