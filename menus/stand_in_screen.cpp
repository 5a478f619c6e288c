/*
 * Takes a screen's place in one of two ways: one lifetime ends itself on its first Update and
 * draws nothing, the other does not close itself and fills both screens with one colour. Both draw
 * methods go through DrawPlainFrame, which sets its own render state before it draws.
 */
#include "menus/stand_in_screen.h"

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "ui/screen_system.h"

namespace {

// A flat quad over a whole logical screen of the given width, in the frame's colour.
void DrawPlainFrame(RenderContext& context, TlPlane& plane, float width) {
    UseSimpleShader();
    context.UploadCameraMatrices();
    context.BindTexture(nullptr);
    context.SetUseTexture(0);
    glapi::Disable(GL_CULL_FACE);
    CGraphic::GetInstance().SetDepthState(GL_LESS, false, false);
    context.SetColor(StandInScreen::kFrameColour[0] / 255.0f,
                     StandInScreen::kFrameColour[1] / 255.0f,
                     StandInScreen::kFrameColour[2] / 255.0f, 1.0f);
    context.PushMatrix();
    // The plane is moved to the middle and stretched there: width 400 gives the centre 200, 120
    // and the size 400 by 240.
    context.Translate({width / 2.0f, 120.0f, 0.0f});
    context.Scale({width, 240.0f, 1.0f});
    context.UploadModelMatrix();
    plane.Draw();
    context.PopMatrix();
    // White again, so that what is drawn next is not tinted by the frame's colour.
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

StandInScreen::StandInScreen(ScreenSystem* system, std::string name, Lifetime lifetime)
    : ScreenBase(system), name_(std::move(name)), lifetime_(lifetime) {}

void StandInScreen::Update() {
    if (lifetime_ == Lifetime::kClosesAtOnce) {
        result = 0;
        alive = 0;
    }
}

void StandInScreen::DrawUpper(RenderContext& context, int32_t) {
    if (lifetime_ == Lifetime::kStays) {
        DrawPlainFrame(context, GetSystem()->GetPlane(), 400.0f);
    }
}

void StandInScreen::DrawLower(RenderContext& context) {
    if (lifetime_ == Lifetime::kStays) {
        DrawPlainFrame(context, GetSystem()->GetPlane(), 400.0f);
    }
}
