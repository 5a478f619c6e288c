#pragma once

// The end of a game: the ending's picture on the upper screen alone, with the clear time and
// the completion rate. Loading it keeps the best clear time of the ending and unlocks the
// achievements of the result. When the player goes on, the continue save is given up and
// the slot list and the system settings are written under a wait box; both writes are made
// whatever the other's outcome, a failure is reported, and the screen fades out into a new
// title screen in every case.

#include <cstdint>
#include <functional>
#include <string>

#include "menus/save_data/save_data_loaders.h"
#include "render/texture.h"
#include "render/texture_package.h"
#include "ui/screen_base.h"

class MessageBoxScreen;

class ResultScreen : public ScreenBase {
public:
    using ScreenMaker = std::function<ScreenBase*()>;
    using AchievementUnlock = void (*)(int32_t number);
    enum State : int32_t { kFadeIn = 0, kWaiting = 1, kSaving = 2, kFadeOut = 3 };
    static constexpr float kFadeStep = 0.02f;
    static constexpr int32_t kClearTimeText = 1153;
    static constexpr int32_t kRateText = 1154;

    // `newTitle` makes the title screen that follows; a null unlock is the achievements
    // object's.
    ResultScreen(ScreenSystem* system, int32_t ending, uint32_t clearTimeMs,
                 int32_t completionPercent, ScreenMaker newTitle,
                 AchievementUnlock unlock = nullptr);

    void Load() override;
    void OnLoaded() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawUpper(RenderContext& context, int32_t pass) override;

    int32_t State() const { return state_; }
    float Fade() const { return fade_; }
    bool IsNewBest() const { return newBest_ != 0; }
    bool IsSaveFinished() const { return saveFinished_ != 0; }
    // The result codes of the two writes; SlotSaveReport::kPending before they ran.
    int32_t SlotListResult() const { return slotListReport_.Get(); }
    int32_t SystemResult() const { return systemReport_.Get(); }

    // "ui_u_resultbg_a.tga" to "…_d.tga" for endings 0 to 3 (an ending outside them shows a).
    static const char16_t* BackgroundName(int32_t ending);
    // The clear time as the result shows it: hours with a leading space, two-digit minutes.
    static std::u16string ClearTimeText(uint32_t ms);

private:
    void BeginSave();

    TextureImage background_;
    TexturePackage package_;
    int32_t state_ = kFadeIn;
    float fade_ = 1.0f;
    int32_t ending_;
    uint32_t clearTimeMs_;
    int32_t completionPercent_;
    uint8_t goOn_ = 0;
    uint8_t newBest_ = 0;
    uint8_t saveFinished_ = 0;
    MessageBoxScreen* box_ = nullptr;
    // Set while a failure notice is up, which the fade-out waits for.
    uint8_t noticeOpen_ = 0;
    ScreenMaker newTitle_;
    AchievementUnlock unlock_;
    SlotSaveReport slotListReport_;
    SlotSaveReport systemReport_;
};
