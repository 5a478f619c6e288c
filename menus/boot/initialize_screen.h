#pragma once

// The first screen. It shows three logo splashes in the one-screen layout while the UI kit and
// the area maps load in the background, then makes sure the save folder holds save data: on
// the first run it creates the folder and writes the default files, on later runs it reads
// them into the shared record and applies the stored volumes. Then it hands over to the title
// screen. Everything it reads or writes goes through the loader queue; it only queues the
// nodes and waits until the queue has run empty.
//
// A save folder that cannot be made (a read-only working folder, a file in its place) does not
// stop the game: it goes on with the default settings and saving disabled, and says so once,
// on the standard error and in a message box.

#include <cstdint>

#include "render/texture.h"
#include "render/texture_package.h"
#include "ui/screen_base.h"

class CommonData;
class MessageBoxScreen;
class SaveFolderHost;
class TlLoaderNode;

class InitializeScreen : public ScreenBase {
public:
    enum State : int32_t {
        kLoadLogos = 0,
        kLogos = 1,
        kCheckFolder = 2,
        kDeleteSaves = 3,
        // The save folder could not be made: the notice shows, then the title follows.
        kFolderRefused = 4,
        kFreshStart = 5,
        kLoadSystem = 6,
        kLoadSlotList = 7,
        kWriteDefaults = 10,
        kIdle = 11,
        kLastIdle = 12,
        kToTitle = 14,
    };
    static constexpr int32_t kLogoCount = 3;
    static constexpr int32_t kLogoFrames = 90;
    // Each logo fades in over its first 15 frames and out over its last 15.
    static constexpr int32_t kFadeFrames = 15;
    // A skip in [15, 75) jumps to the fade-out; an earlier one waits for frame 15.
    static constexpr int32_t kSkipFrom = 15;
    static constexpr int32_t kSkipTo = 75;
    static constexpr int32_t kPreparingText = 1224;
    static constexpr int32_t kLoadingText = 1216;
    static constexpr int32_t kSavingDisabledText = 1217;
    // How long the saving-disabled notice stays before the title comes.
    static constexpr int32_t kNoticeFrames = 90;

    // `folders` answers the folder questions; null: the host's calls.
    explicit InitializeScreen(ScreenSystem* system, SaveFolderHost* folders = nullptr);
    InitializeScreen();
    ~InitializeScreen() override;

    void Load() override;
    void OnLoaded() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawUpper(RenderContext& context, int32_t pass) override;

    // Enters a state and queues its loader nodes.
    void SetState(int32_t state);

    int32_t GetState() const { return state_; }
    int32_t LogoIndex() const { return logoIndex_; }
    int32_t LogoFrame() const { return logoFrame_; }
    bool SkipRequested() const { return skipRequest_ != 0; }
    bool WritesInitialData() const { return writeInitialData_ != 0; }
    // The UI kit's plane has been set up for this boot.
    bool KitPlaneSet() const { return kitPlaneSet_; }
    const MessageBoxScreen* OpenMessageBox() const { return messageBox_; }
    // The brightness of the current logo, 0 to 15.
    int32_t LogoBrightness() const;

private:
    void RunLogoTiming();
    void SetKitPlane();
    void QueueAfterFinish(std::initializer_list<TlLoaderNode*> nodes);
    void OpenWaitBox(int32_t textId);
    void CloseMessageBox();
    void ApplyVolumes();
    // The folder could not be made: defaults, no saving, one notice.
    void RefuseSaving(int error);
    CommonData* SaveData() const;

    SaveFolderHost* folders_;
    int32_t state_ = kLoadLogos;
    TextureImage logos_[kLogoCount];
    TexturePackage logoPackage_;
    MessageBoxScreen* messageBox_ = nullptr;
    uint8_t writeInitialData_ = 0;
    uint8_t skipRequest_ = 0;
    int32_t logoFrame_ = 0;
    int32_t logoIndex_ = 0;
    bool kitPlaneSet_ = false;
    int32_t noticeFrames_ = 0;
};
