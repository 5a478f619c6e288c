/*
 * Gives the menu screens their common draw state, quad and colour helpers, and their view of the
 * player's input assignment. The two press tests read their codes through InputConfigEntry, which
 * handles a null record and a bad index for them. The draw helpers change shared render state, so
 * their order among other draws matters.
 */
#include "menus/options/menu_support.h"

#include "menus/save_data/common_data.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/shape.h"
#include "render/text_sprite_list.h"
#include "runtime/input_devices.h"
#include "runtime/input_state.h"
#include "ui/screen_base.h"

void BeginFlatMenuDraw(RenderContext& context) {
    UseSimpleShader();
    context.UploadCameraMatrices();
    if (context.lightingMode != 0) {
        context.SetLightingMode(0);
        context.UploadLightingFlag();
    }
    glapi::Disable(GL_CULL_FACE);
    CGraphic::GetInstance().SetDepthState(GL_LESS, false, false);
}

void DrawBlackCover(RenderContext& context, TlShape& plane, float x, float y, float width,
                    float height, float alpha) {
    // The negated comparison also returns for an alpha that is not a number.
    if (!(alpha > 0.0f)) {
        return;
    }
    context.BindTexture(nullptr);
    context.SetUseTexture(0);
    context.SetColor(0.0f, 0.0f, 0.0f, alpha);
    context.PushMatrix();
    context.Translate({x, y, 0.0f});
    context.Scale({width, height, 1.0f});
    context.UploadModelMatrix();
    plane.Draw();
    context.PopMatrix();
    // Texturing and white are put back for the next draw, but the texture unbound above is not, so
    // a textured draw that follows has to bind its own.
    context.SetUseTexture(1);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void SetPictureTextureMatrix(float scaleU, float scaleV, float offsetU, float offsetV) {
    Matrix44 m;
    m.SetIdentity();
    // A coordinate u becomes u * scaleU + offsetU: with scale 0.5 and offset 0.25, the range 0 to
    // 1 maps to 0.25 to 0.75.
    m.m[0] = scaleU;
    m.m[5] = scaleV;
    m.m[12] = offsetU;
    m.m[13] = offsetV;
    SetUVMatrix(m);
}

void SetDrawerColour(TextSpriteList& drawer, const float colour[4], float alpha) {
    for (int i = 0; i < 3; ++i) {
        drawer.colour[i] = colour[i];
    }
    drawer.colour[3] = colour[3] * alpha;
}

bool InputDevicesHavePad() {
    return InputDevices::PadPresentKind() != kPadNone;
}

int32_t InputConfigEntry(const CommonData* record, int32_t index) {
    if (index < 0 || index >= InputConfig::kEntryCount) {
        return 0;
    }
    if (record == nullptr) {
        // The defaults cover only the first kDefaultedEntries entries; the test keeps later
        // indices from reading past the table.
        return index < InputConfig::kDefaultedEntries ? InputConfig::kDefaults[index] : 0;
    }
    return record->inputConfig.entries[index];
}

bool ConfigKeyPressed(const CommonData* record, int32_t index) {
    const int32_t key = InputConfigEntry(record, index);
    // The range is checked before the cast, which would otherwise wrap: 0x1C8 would be taken for
    // key 0xC8.
    return key >= 0 && key < 256 && g_keyboardState.IsPressed(static_cast<uint8_t>(key));
}

bool PauseButtonPressed(const CommonData* record) {
    const auto mask = static_cast<uint32_t>(InputConfigEntry(record, InputConfig::kPadPause));
    // One shared bit is enough, and an entry of 0 matches no pad button.
    return (g_padState.publishedPressed & mask) != 0 ||
           ConfigKeyPressed(record, InputConfig::kKeyPause);
}

bool LoadBatchDropped(const ScreenBase& screen) {
    // The finish node marks the screen before it is deleted, so a count of 0 seen here with
    // the flag still clear means the node never ran.
    return screen.PendingFinishNodes() == 0 && !screen.IsLoaded();
}
