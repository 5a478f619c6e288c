/*
 * Runs the main menu from loading to hand-over. PlanRows turns the save data into rows; Load makes
 * list items of them and queues the textures. From then on fade_ leads: it falls from 1 to 0,
 * Input opens only at 0, and new game or continue sends it back to 1 before the in-game screen is
 * pushed. Other choices push their screen at once and leave the title alive beneath. Both draw
 * methods lay a black cover of strength fade_ over the picture.
 */
#include "menus/title/title_screen.h"

#include <algorithm>

#include "game/debug/debug_chains.h"
#include "menus/save_data/common_data.h"
#include "menus/save_data/save_stamp.h"
#include "menus/screen_factory.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/loader_nodes.h"
#include "render/render_context.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "sound/sound_handle.h"
#include "sound/sound_tables.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"
#include "ui/text/text_table.h"
#include "ui/widgets/select_list_item.h"

namespace {

constexpr const char16_t* kPackageName = u"ui.ctpk";
// In the order of the Texture enum, since Load pairs name i with textures_[i].
constexpr const char16_t* kTextureNames[] = {u"ui_u_bg0.tga", u"ui_l_bg0.tga", u"ui_logo.tga",
                                             u"ui_u_bg0_sub.tga"};
constexpr int32_t kMenuMarkPart = 14;
constexpr int32_t kDescriptionAnchorPart = 7;
constexpr uint8_t kOverlayBlend = 6;

// The part ids of each row: label, highlight.
constexpr int32_t kLabelParts[] = {8, 9, 10, 11, 12, 13};
// Both tables are indexed by Row, so they must keep the enum's order: kLoad is 2 and takes label
// 10 and highlight 3.
constexpr int32_t kHighlightParts[] = {1, 2, 3, 4, 5, 6};

void PlainState(RenderContext& context) {
    UseSimpleShader();
    context.BindTexture(nullptr);
    context.UploadCameraMatrices();
    if (context.lightingMode != 0) {
        context.SetLightingMode(0);
        context.UploadLightingFlag();
    }
    glapi::Disable(GL_CULL_FACE);
    CGraphic::GetInstance().SetDepthState(GL_LESS, false, false);
}

// Maps v to v * vScale + vOffset. A negative vScale flips the picture vertically, and a scale
// below 1 shows just part of the texture: 0.9375 is 240/256.
void SetTextureScale(float uScale, float vScale, float vOffset) {
    Matrix44 m;
    m.SetIdentity();
    m.m[0] = uScale;
    m.m[5] = vScale;
    m.m[13] = vOffset;
    SetUVMatrix(m);
}

}  // namespace

// Without saves the list is new game, load and options. One cleared ending adds kEndings, and
// kEndingCount of them add kSoundTest below it; with continue as well that makes six rows.
std::vector<TitleScreen::RowPlan> TitleScreen::PlanRows(const CommonData* saveData,
                                                        int32_t* focus) {
    const bool hasContinue =
        saveData != nullptr && saveData->summaries[kContinueSlot].stamp != kEmptySlotStamp;
    int32_t cleared = 0;
    if (saveData != nullptr) {
        for (const int32_t time : saveData->bestTimes) {
            cleared += time != 0 ? 1 : 0;
        }
    }
    const float shift = hasContinue ? 0.0f : kGapShift;
    std::vector<RowPlan> rows;
    const auto add = [&rows](int32_t result, float offsetY) {
        rows.push_back(RowPlan{result, kLabelParts[result], kHighlightParts[result], offsetY,
                               result == kNewGame});
    };
    add(kNewGame, 0.0f);
    if (hasContinue) {
        add(kContinue, 0.0f);
    }
    add(kLoad, shift);
    add(kOptions, shift);
    if (cleared > 0) {
        add(kEndings, shift);
    }
    if (cleared == kEndingCount) {
        add(kSoundTest, shift);
    }
    // An index into rows, not a Row value; continue is second whenever it is there.
    if (focus != nullptr) {
        *focus = hasContinue ? 1 : 0;
    }
    return rows;
}

TitleScreen::TitleScreen(ScreenSystem* system) : ScreenBase(system) {}

TitleScreen::~TitleScreen() {
    menu_.DeleteAllItems();
}

void TitleScreen::Load() {
    ScreenSystem* system = GetSystem();
    CMemory* main = GetMemoryPool(MemoryPool::Main);
    std::vector<TlLoaderNode*> batch;
    // The order of the batch matters: the package comes first, then the textures read from it,
    // then its closing, and the finish node for this screen last.
    batch.push_back(new TlTexturePackageLoader(&package_, kPackageName));
    for (int32_t i = 0; i < kTextureCount; ++i) {
        batch.push_back(new TlTextureLoader(&textures_[i], &package_, kTextureNames[i], main));
    }
    batch.push_back(new TlLoaderPacageCloseNode());
    batch.push_back(new ScreenLoadFinishLoader(this));
    system->GetLoaderQueue()->PushBatch(batch);

    logoAlpha_ = 0.0f;
    fadingOut_ = false;
    fade_ = 1.0f;
    chosen_ = -1;

    menu_.Init(system->GetSharedState(), 0);
    int32_t focus = 0;
    for (const RowPlan& row : PlanRows(system->GetSaveData(), &focus)) {
        menu_.AddItem(new SelectListItemPaneA(row.result, &system->GetCommonUi(), row.labelPart,
                                              row.highlightPart, UiPoint{0.0f, row.offsetY},
                                              row.special));
    }
    menu_.SetFocus(focus);
    BuildTitleScreenDebugItems(*this);

    if (SharedState* shared = system->GetSharedState()) {
        PlayBgm(shared->sound, 1.0f, kTitleBgm);
    }
    if (CSoundChannel* ambient = AmbientGroup.Channel(0)) {
        ambient->StopAll(0);
    }
}

void TitleScreen::Unload() {
    ScreenBase::Unload();
    menu_.DeleteAllItems();
    for (TextureImage& texture : textures_) {
        texture.Release();
    }
}

void TitleScreen::Input(CApplication* application) {
    (void)application;
    // The exact comparison works because Update clamps fade_ at 0.0f, so the fade-in ends on that
    // very value. Input stays shut during both fades.
    if (ready == 0 || fade_ != 0.0f) {
        return;
    }
    menu_.Input(true, true, true);
    menu_.TouchInput(true);
}

// Gives the row's result, which can differ from its index: without a continue row, index 1 is
// kLoad with result 2.
int32_t TitleScreen::Selection() const {
    const SelectListItem* item = menu_.FocusedItem();
    return item != nullptr ? item->result : -1;
}

void TitleScreen::Update() {
    // A title closed from outside (the screens all closed at once) opens nothing more.
    if (ready == 0 || alive == 0) {
        return;
    }
    ScreenSystem* system = GetSystem();
    // Once chosen_ is set the menu is no longer updated, so the choice cannot change during the
    // fade-out.
    if (chosen_ == -1 && menu_.Update()) {
        const SelectListItem* item = menu_.FocusedItem();
        const int32_t choice = item != nullptr ? item->result : 0;
        switch (choice) {
            case kNewGame:
            case kContinue:
                // These two rows only note the choice and start the fades; the push waits below
                // until the screen is black.
                chosen_ = choice;
                fadingOut_ = true;
                if (CSoundChannel* music = BgmGroup.Channel(0)) {
                    music->StopAll(kMusicFadeFrames);
                }
                if (SharedState* shared = system->GetSharedState()) {
                    shared->sound.current_bgm = 0;
                }
                break;
            case kLoad:
                system->PushScreen(MakeLoadScreen(system));
                break;
            case kOptions:
                system->PushScreen(MakeOptionScreen(system));
                break;
            case kEndings:
                system->PushScreen(MakeEndingListScreen(system));
                break;
            case kSoundTest:
                system->PushScreen(MakeSoundTestScreen(system));
                break;
            default:
                break;
        }
        // The menu answers again once a sub-screen has closed.
        menu_.ResetDecision();
    }
    // Tested before fade_ is stepped: the update that brings it to 1 leaves the title alive, and
    // the push follows on the next one. alive then goes to 0, so the check at the top prevents a
    // second push.
    if (chosen_ >= 0 && fade_ >= 1.0f) {
        system->PushScreen(chosen_ == kNewGame
                               ? MakeGameScreen(system, "field4b", "opening", -1)
                               : MakeGameScreen(system, nullptr, nullptr, kContinueSlot));
        alive = 0;
        result = 0;
    }
    // Steps of 0.02 take about 50 updates to reach black, the fade-in's 0.05 about 20.
    if (fadingOut_) {
        fade_ = std::min(1.0f, fade_ + kFadeOutStep);
    } else {
        fade_ = std::max(0.0f, fade_ - kFadeInStep);
    }
    // The logo waits for the fade-in, then needs 67 updates at 0.015. It keeps rising through a
    // fade-out, so an early choice does not freeze it half visible.
    if (fade_ == 0.0f || fadingOut_) {
        logoAlpha_ = std::min(1.0f, logoAlpha_ + kLogoAlphaStep);
    }
}

// x and y are the quad's centre: 200, 120 with 400 by 240 spans 0 to 400 and 0 to 240. The texture
// matrix is set on each call, so no scale is left over from the quad before.
void TitleScreen::DrawTexturedQuad(RenderContext& context, Texture texture, float uScale,
                                   float vScale, float vOffset, float x, float y, float width,
                                   float height) {
    context.SetUseTexture(1);
    context.BindTexture(&textures_[texture]);
    SetTextureScale(uScale, vScale, vOffset);
    context.PushMatrix();
    context.Translate({x, y, 0.0f});
    context.Scale({width, height, 1.0f});
    context.UploadModelMatrix();
    GetSystem()->GetPlane().Draw();
    context.PopMatrix();
}

// Has to come after the picture it darkens. The colour ends as white so that later draws are not
// blackened.
void TitleScreen::DrawFadeCover(RenderContext& context) {
    if (fade_ <= 0.0f) {
        return;
    }
    context.BindTexture(nullptr);
    context.SetUseTexture(0);
    context.SetColor(0.0f, 0.0f, 0.0f, fade_);
    context.PushMatrix();
    context.Translate({200.0f, 120.0f, 0.0f});
    context.Scale({400.0f, 240.0f, 1.0f});
    context.UploadModelMatrix();
    GetSystem()->GetPlane().Draw();
    context.PopMatrix();
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void TitleScreen::DrawUpper(RenderContext& context, int32_t pass) {
    (void)pass;
    if (ready == 0 || alive == 0) {
        return;
    }
    PlainState(context);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    DrawTexturedQuad(context, kUpperBackground, 0.78125f, -0.9375f, 0.0f, 200.0f, 120.0f, 400.0f,
                     240.0f);
    // While the logo's alpha rounds down to 0 the overlay is left out too. The first step, 0.015 *
    // 255 = 3.8, already gives 3.
    if (static_cast<int32_t>(logoAlpha_ * 255.0f) > 0) {
        // The logo settles from 1 % larger to its size while it fades in.
        const float grow = 1.0f + (1.0f - logoAlpha_) * 0.01f;
        context.SetColor(1.0f, 1.0f, 1.0f, logoAlpha_);
        DrawTexturedQuad(context, kLogo, 1.0f, -0.546875f, 0.0f, 200.0f, 120.0f, 512.0f * grow,
                         140.0f * grow);
        // The strip under the logo comes from the same texture: its offset 0.546875 is 140/256,
        // where the part shown by the first quad ends. It keeps its size while the logo settles.
        DrawTexturedQuad(context, kLogo, 1.0f, -0.15625f, -0.546875f, 200.0f, 220.0f, 512.0f,
                         40.0f);
        context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        // The overlay keeps only its pixels at least as opaque as the logo: it clears away
        // while the logo comes in.
        context.SetBlendMode(kOverlayBlend);
        SetAlphaTest(static_cast<uint8_t>(logoAlpha_ * 255.0f));
        DrawTexturedQuad(context, kUpperOverlay, 0.78125f, -0.9375f, 0.0f, 200.0f, 120.0f, 400.0f,
                         240.0f);
        // Blending and alpha test are put back before the fade cover, which would otherwise be
        // drawn with the overlay's settings.
        context.SetBlendMode(0);
        SetAlphaTest(1);
    }
    DrawFadeCover(context);
}

void TitleScreen::DrawLower(RenderContext& context) {
    if (ready == 0 || alive == 0) {
        return;
    }
    ScreenSystem* system = GetSystem();
    PlainState(context);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    DrawTexturedQuad(context, kLowerBackground, 0.703125f, -0.9375f, 0.0f, 180.0f, 120.0f, 360.0f,
                     240.0f);
    const bool onTop = system->GetTop() == this;
    if (onTop) {
        menu_.Draw(context);
        system->GetCommonUi().DrawPartAtOrigin(context, kMenuMarkPart);
    }
    DrawFadeCover(context);
    if (fade_ == 0.0f) {
        TextSpriteList& drawer = system->GetTextDrawer();
        drawer.scale = 1.0f;
        drawer.Clear();
        std::copy(std::begin(kMenuTextColour), std::end(kMenuTextColour), drawer.colour);
        const TextTable* texts = system->GetTextTable();
        const UiPart* anchor = system->GetCommonUi().GetPart(kDescriptionAnchorPart);
        const int32_t row = Selection();
        // Selection gives -1 without a focused row. The text goes by result, so options, 3, shows
        // 1162 + 3 = 1165.
        if (onTop && texts != nullptr && anchor != nullptr && row >= 0) {
            drawer.AddPlainText(static_cast<int32_t>(anchor->x), static_cast<int32_t>(-anchor->y),
                                kTextAlignCentreV, texts->Get(kFirstDescriptionText + row));
        }
    }
}
