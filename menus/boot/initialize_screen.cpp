/*
 * Drives the boot as a state machine that does its slow work through the loader queue. SetState
 * enters a state and queues its nodes; Update finds the same state again once the queue is empty
 * and picks the next one, so a case in SetState starts work and the matching case in Update
 * follows it up. States that need no nodes are assigned to state_ directly. The logo state
 * differs: its frame counter runs while loading is still under way, and it is left only when both
 * have finished. Input merely latches a skip request, which the logo timing consumes, and
 * DrawUpper reads the same counters.
 */
#include "menus/boot/initialize_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/area_map/area_map.h"
#include "menus/boot/save_folder_host.h"
#include "menus/save_data/common_data.h"
#include "menus/save_data/save_data_loaders.h"
#include "menus/title/title_screen.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/loader_nodes.h"
#include "render/render_context.h"
#include "runtime/file_base.h"
#include "runtime/input_state.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "sound/sound_tables.h"
#include "ui/message_box_screen.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"
#include "ui/text/text_table.h"
#include "ui/widgets/menu_input.h"

namespace {

constexpr const char16_t* kLogoPackage = u"logo.ctpk";
constexpr const char16_t* kLogoNames[InitializeScreen::kLogoCount] = {
    u"logo_kestrune.tga", u"logo_brimlark.tga", u"logo_tolvane.tga"};
// The key entries that skip a logo: decide, cancel and the first four action keys.
constexpr int32_t kFirstSkipKeyEntry = 9;
constexpr int32_t kLastSkipKeyEntry = 14;
// Pad buttons 0 to 3.
constexpr uint32_t kSkipPadMasks[] = {0x1, 0x2, 0x4, 0x8};
constexpr int32_t kFileNotFound = 1;

void SetNearest(SamplerState& sampler) {
    sampler.magFilter = GL_NEAREST;
    sampler.minFilter = GL_NEAREST;
}

}  // namespace

// A null `folders` is replaced here by the host's implementation, so the folder check in Update
// can use folders_ without testing it.
InitializeScreen::InitializeScreen(ScreenSystem* system, SaveFolderHost* folders)
    : ScreenBase(system), folders_(folders != nullptr ? folders : &HostSaveFolder()) {}

InitializeScreen::InitializeScreen() : InitializeScreen(&GetScreenSystem()) {}

InitializeScreen::~InitializeScreen() = default;

CommonData* InitializeScreen::SaveData() const {
    return GetSystem()->GetSaveData();
}

void InitializeScreen::Load() {
    if (RenderContext* context = GetSystem()->GetRenderContext()) {
        context->twoScreen = 0;
    }
    // The logos are drawn texel for texel.
    for (TextureImage& logo : logos_) {
        SetNearest(logo.texture.colour.sampler);
        SetNearest(logo.texture.second.sampler);
    }
    SetState(kLoadLogos);
}

// The plane is set up only when loading finishes in the logo state, because that is the state
// whose batch brings in the UI kit. Later states queue finish nodes of their own and must not
// repeat this.
void InitializeScreen::OnLoaded() {
    ScreenBase::OnLoaded();
    if (state_ == kLogos) {
        SetKitPlane();
    }
}

// Undoes Load: the logo textures are released and the two-screen layout comes back, whichever
// state the boot had reached.
void InitializeScreen::Unload() {
    ScreenBase::Unload();
    for (TextureImage& logo : logos_) {
        logo.Release();
    }
    // A box still open goes with the screens that closed this one.
    messageBox_ = nullptr;
    if (RenderContext* context = GetSystem()->GetRenderContext()) {
        context->twoScreen = 1;
    }
}

// Latches one request per logo. Once it is set, further presses are ignored until RunLogoTiming
// clears it at the end of the current logo. Without a save record the default key bindings are
// consulted, so skipping works before any settings have been read.
void InitializeScreen::Input(CApplication* application) {
    (void)application;
    if (skipRequest_ != 0) {
        return;
    }
    const CommonData* data = SaveData();
    for (int32_t entry = kFirstSkipKeyEntry; entry <= kLastSkipKeyEntry; ++entry) {
        const int32_t key =
            data != nullptr ? data->inputConfig.entries[entry] : InputConfig::kDefaults[entry];
        if (IsConfiguredKeyPressed(key)) {
            skipRequest_ = 1;
            return;
        }
    }
    for (const uint32_t mask : kSkipPadMasks) {
        if (g_padState.IsPressed(mask)) {
            skipRequest_ = 1;
            return;
        }
    }
}

void InitializeScreen::QueueAfterFinish(std::initializer_list<TlLoaderNode*> nodes) {
    // The finish node goes first: the screen waits for the whole queue to run empty, and the
    // node must not be thrown away with the rest when a data node fails.
    std::vector<TlLoaderNode*> batch;
    batch.push_back(new ScreenLoadFinishLoader(this));
    batch.insert(batch.end(), nodes.begin(), nodes.end());
    GetSystem()->GetLoaderQueue()->PushBatch(batch);
}

void InitializeScreen::SetState(int32_t state) {
    state_ = state;
    ScreenSystem& system = *GetSystem();
    TlLoaderQueue& queue = *system.GetLoaderQueue();
    CommonData* data = SaveData();
    switch (state) {
        case kLoadLogos: {
            CMemory* main = GetMemoryPool(MemoryPool::Main);
            std::vector<TlLoaderNode*> batch;
            batch.push_back(new TlTexturePackageLoader(&logoPackage_, kLogoPackage));
            for (int32_t i = 0; i < kLogoCount; ++i) {
                batch.push_back(
                    new TlTextureLoader(&logos_[i], &logoPackage_, kLogoNames[i], main));
            }
            // Queued behind the three textures because they are read out of the package that this
            // node closes.
            batch.push_back(new TlLoaderPacageCloseNode());
            queue.PushBatch(batch);
            logoFrame_ = 0;
            logoIndex_ = 0;
            break;
        }
        case kLogos: {
            // The kit's own nodes close its packages; the six area maps and the finish node
            // follow, so the screen is marked loaded once both are in.
            system.GetCommonUi().Load(queue, this);
            auto* finish = new ScreenLoadFinishLoader(this);
            if (AreaMap* maps = system.GetAreaMap()) {
                maps->QueueLoad(queue, finish);
            } else {
                // Without area maps the finish node is queued alone, so the screen is still marked
                // loaded.
                queue.PushBatch({finish});
            }
            break;
        }
        case kDeleteSaves: {
            auto* files = dynamic_cast<TlFileSystem*>(system.GetFileObject());
            QueueAfterFinish({new InitSaveDataLoader(
                files, data != nullptr ? data->GetFolder() : SaveFolder())});
            OpenWaitBox(kPreparingText);
            break;
        }
        // The box opened here stays up through the slot list state as well, and Update closes it
        // when that state is done.
        case kLoadSystem:
            QueueAfterFinish({new SystemDataLoadLoader(data)});
            OpenWaitBox(kLoadingText);
            break;
        case kLoadSlotList:
            QueueAfterFinish({new SlotListLoadLoader(data)});
            // Coming from kLoadSystem the loading box is already open; a second one would
            // overwrite messageBox_, and the first could then no longer be closed from here.
            if (messageBox_ == nullptr) {
                OpenWaitBox(kLoadingText);
            }
            break;
        // Opens no box of its own: on a first run the preparing box from kDeleteSaves is still
        // showing, and it stays until both files are written.
        case kWriteDefaults:
            QueueAfterFinish({new SlotListSaveLoader(data), new SystemDataSaveLoader(data)});
            break;
        default:
            break;
    }
}

// Advances the current logo by one update. Unskipped, a logo takes 90 updates; with a skip
// requested before frame 15 it takes 30: the counter reaches 15, jumps to 75 and runs on to 90.
void InitializeScreen::RunLogoTiming() {
    if (logoIndex_ < kLogoCount) {
        ++logoFrame_;
        // Brightness is 15 at frame 15 and also at frame 75, so the jump causes no visible step. A
        // request made at frame 80 changes nothing, since the logo is already fading, and it is
        // cleared with that logo instead of shortening the next one.
        if (skipRequest_ != 0 && logoFrame_ >= kSkipFrom && logoFrame_ < kSkipTo) {
            logoFrame_ = kSkipTo;
        }
        if (logoFrame_ >= kLogoFrames) {
            logoFrame_ = 0;
            ++logoIndex_;
            skipRequest_ = 0;
        }
    }
}

void InitializeScreen::SetKitPlane() {
    SetUiPlaneQuad(GetSystem()->GetCommonUi().Plane());
    kitPlaneSet_ = true;
}

void InitializeScreen::Update() {
    // A boot closed from outside starts nothing more.
    if (alive == 0) {
        return;
    }
    ScreenSystem& system = *GetSystem();
    const TlLoaderQueue& queue = *system.GetLoaderQueue();
    if (state_ == kLogos) {
        RunLogoTiming();
        // If loading takes longer than the logos, the state stays here with logoIndex_ at 3, and
        // DrawUpper draws nothing meanwhile.
        if (logoIndex_ >= kLogoCount && queue.IsEmpty()) {
            // The kit's batch has run; whether its OnLoaded came before this update depends
            // on when the worker got there, so the plane is made sure of here.
            if (!kitPlaneSet_) {
                SetKitPlane();
            }
            state_ = kCheckFolder;
        }
        return;
    }
    // Both tests are needed: QueueAfterFinish puts the finish node ahead of the data nodes, so the
    // screen can be marked loaded while data is still being read or written.
    if (ready == 0 || !queue.IsEmpty()) {
        return;
    }
    CommonData* data = SaveData();
    switch (state_) {
        case kLoadLogos:
            SetState(kLogos);
            break;
        // Passed twice on a first run. The first pass makes the folder and goes to kDeleteSaves;
        // the second finds the folder and, with writeInitialData_ now set, goes to kWriteDefaults.
        // On a later run the folder exists at once and the flag is 0, so the stored files are
        // loaded.
        case kCheckFolder: {
            const std::string folder = FilePathToHost(
                (data != nullptr ? data->GetFolder() : SaveFolder()).GetPath().c_str());
            if (folders_->IsFolder(folder)) {
                SetState(writeInitialData_ != 0 ? kWriteDefaults : kLoadSystem);
                break;
            }
            const int error = folders_->MakeFolder(folder);
            if (error != 0) {
                RefuseSaving(error);
                break;
            }
            if (auto* files = dynamic_cast<TlFileSystem*>(system.GetFileObject())) {
                files->SetFolderState(1);
            }
            SetState(kDeleteSaves);
            break;
        }
        // The flag has to be set before the folder is checked again, otherwise the new, empty
        // folder would be treated as one with files to load.
        case kDeleteSaves:
            writeInitialData_ = 1;
            state_ = kFreshStart;
            break;
        case kFolderRefused:
            // With kNoticeFrames at 90, the notice closes on the 90th update that gets past the
            // ready and queue test above. The volumes are applied here because this path skips the
            // states that would otherwise do it.
            if (++noticeFrames_ >= kNoticeFrames) {
                CloseMessageBox();
                ApplyVolumes();
                state_ = kIdle;
            }
            break;
        case kFreshStart:
            state_ = kCheckFolder;
            break;
        case kLoadSystem:
            // A missing settings file keeps the defaults; anything else applies what the
            // record holds now.
            if (queue.GetLastResult() != kFileNotFound) {
                // The result is looked at before SetState queues the slot list, while it still
                // belongs to the settings load. Either way the boot carries on to the slot list.
                ApplyVolumes();
            }
            SetState(kLoadSlotList);
            break;
        case kLoadSlotList:
            CloseMessageBox();
            state_ = kIdle;
            break;
        case kWriteDefaults:
            CloseMessageBox();
            ApplyVolumes();
            state_ = kIdle;
            break;
        case kIdle:
            state_ = kLastIdle;
            break;
        case kLastIdle:
            state_ = kToTitle;
            break;
        case kToTitle:
            // Clearing alive makes the check at the top of Update return from now on, so the title
            // screen is pushed only once.
            system.PushScreen(new TitleScreen(&system));
            alive = 0;
            result = 0;
            break;
        default:
            break;
    }
}

// `error` is an errno value, as strerror turns it into the printed reason. Saving is disabled on
// the shared record's folder, so the setting outlasts this screen.
void InitializeScreen::RefuseSaving(int error) {
    CommonData* data = SaveData();
    const std::string folder =
        FilePathToHost((data != nullptr ? data->GetFolder() : SaveFolder()).GetPath().c_str());
    if (data != nullptr) {
        data->GetFolder().DisableSaving();
    }
    std::fprintf(stderr,
                 "Save data: the folder \"%s\" could not be made (%s); the game goes on with the "
                 "default settings and saves nothing.\n",
                 folder.c_str(), std::strerror(error));
    std::fflush(stderr);
    // The boxes are drawn on the lower screen, which the one-screen layout does not show.
    if (RenderContext* context = GetSystem()->GetRenderContext()) {
        context->twoScreen = 1;
    }
    OpenWaitBox(kSavingDisabledText);
    noticeFrames_ = 0;
    state_ = kFolderRefused;
}

// Remembers the box so that CloseMessageBox can end it later. No other box may be open at the
// call, because messageBox_ holds just one. Without a text table the box shows an empty text.
void InitializeScreen::OpenWaitBox(int32_t textId) {
    ScreenSystem& system = *GetSystem();
    const TextTable* texts = system.GetTextTable();
    auto* box = new MessageBoxScreen(&system, texts != nullptr ? texts->Get(textId) : u"",
                                     MessageBoxScreen::kWait);
    system.PushScreen(box);
    messageBox_ = box;
}

// Ends the box by clearing its alive flag rather than deleting it, then forgets the pointer.
// Calling it with no box open does nothing.
void InitializeScreen::CloseMessageBox() {
    if (messageBox_ != nullptr) {
        messageBox_->alive = 0;
        messageBox_->result = 0;
        messageBox_ = nullptr;
    }
}

// Copies the record's music and effect volumes into the shared sound state; without a record or
// shared state the volumes stay as they are.
void InitializeScreen::ApplyVolumes() {
    const CommonData* data = SaveData();
    SharedState* shared = GetSystem()->GetSharedState();
    if (data == nullptr || shared == nullptr) {
        return;
    }
    SetBgmVolume(shared->sound, data->bgmVolume);
    SetSeVolume(shared->sound, data->seVolume);
}

// The smallest of the frames elapsed, the frames left and 15. Frame 5 gives 5, frame 40 gives 15
// and frame 80 gives 10.
int32_t InitializeScreen::LogoBrightness() const {
    return std::min({logoFrame_, kLogoFrames - logoFrame_, kFadeFrames});
}

void InitializeScreen::DrawUpper(RenderContext& context, int32_t pass) {
    (void)pass;
    // The index test also keeps logos_ from being read past its end while the state waits for the
    // queue after the third logo.
    if (state_ != kLogos || logoIndex_ >= kLogoCount) {
        return;
    }
    UseSimpleShader();
    context.BindTexture(nullptr);
    context.UploadCameraMatrices();
    if (context.lightingMode != 0) {
        context.SetLightingMode(0);
        context.UploadLightingFlag();
    }
    glapi::Disable(GL_CULL_FACE);
    CGraphic::GetInstance().SetDepthState(GL_LESS, false, false);

    // The fade scales the colour and leaves alpha at 1: frame 5 gives a level of 5 / 15, about
    // 0.33.
    const float level = static_cast<float>(LogoBrightness()) / static_cast<float>(kFadeFrames);
    context.SetColor(level, level, level, 1.0f);
    context.SetUseTexture(1);
    context.BindTexture(&logos_[logoIndex_]);
    // The logo is the top-left 400 x 240 texels of its texture.
    Matrix44 uv;
    uv.SetIdentity();
    // These are the used shares of a 512 x 256 texture: 400 / 512 = 0.78125 and 240 / 256 =
    // 0.9375. The minus sign flips the image vertically.
    uv.m[0] = 0.78125f;
    uv.m[5] = -0.9375f;
    SetUVMatrix(uv);
    context.PushMatrix();
    context.Translate({200.0f, 120.0f, 0.0f});
    context.Scale({400.0f, 240.0f, 0.0f});
    context.UploadModelMatrix();
    GetSystem()->GetPlane().Draw();
    context.PopMatrix();
    // Back to white, so the fade level does not tint what is drawn next with this context.
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}
