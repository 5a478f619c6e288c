#pragma once

// The main menu: the title picture on the upper screen, a column of image buttons on the lower
// one built from the save data (continue when there is an automatic save, the endings and the
// sound test once endings are cleared), and the title music. New game and continue fade to
// black and hand over to the in-game screen; the other rows open their screen on top and the
// title answers again when it closes.

#include <cstdint>
#include <vector>

#include "menus/options/menu_support.h"
#include "render/texture.h"
#include "render/texture_package.h"
#include "ui/screen_base.h"
#include "ui/widgets/select_list.h"

class CommonData;

class TitleScreen : public ScreenBase {
public:
    enum Row : int32_t {
        kNewGame = 0,
        kContinue = 1,
        kLoad = 2,
        kOptions = 3,
        kEndings = 4,
        kSoundTest = 5,
    };
    static constexpr int32_t kTitleBgm = 13;
    // The first description text; a row's is this plus its result.
    static constexpr int32_t kFirstDescriptionText = 1162;
    static constexpr float kFadeInStep = 0.05f;
    static constexpr float kFadeOutStep = 0.02f;
    static constexpr float kLogoAlphaStep = 0.015f;
    static constexpr int32_t kMusicFadeFrames = 60;
    // The rows after continue move up by this much when there is no continue row.
    static constexpr float kGapShift = -24.0f;

    // What the menu shows, from the save data.
    struct RowPlan {
        int32_t result;
        int32_t labelPart;
        int32_t highlightPart;
        float offsetY;
        bool special;
        bool operator==(const RowPlan&) const = default;
    };
    // The rows in list order and the index of the row focused first. A null record gives the
    // menu of a game without saves.
    static std::vector<RowPlan> PlanRows(const CommonData* saveData, int32_t* focus);

    explicit TitleScreen(ScreenSystem* system);
    ~TitleScreen() override;

    void Load() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawUpper(RenderContext& context, int32_t pass) override;
    void DrawLower(RenderContext& context) override;

    SelectList& Menu() { return menu_; }
    int32_t Chosen() const { return chosen_; }
    float Fade() const { return fade_; }
    float LogoAlpha() const { return logoAlpha_; }
    bool FadingOut() const { return fadingOut_; }
    // The focused row's result, -1 when no row is focused.
    int32_t Selection() const;

private:
    enum Texture { kUpperBackground, kLowerBackground, kLogo, kUpperOverlay, kTextureCount };

    void DrawTexturedQuad(RenderContext& context, Texture texture, float uScale, float vScale,
                          float vOffset, float x, float y, float width, float height);
    void DrawFadeCover(RenderContext& context);

    TextureImage textures_[kTextureCount];
    TexturePackage package_;
    SelectList menu_;
    int32_t chosen_ = -1;
    float logoAlpha_ = 0.0f;
    bool fadingOut_ = false;
    float fade_ = 1.0f;
};
