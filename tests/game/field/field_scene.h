#pragma once

// One upper-screen frame of a field as the in-game screen draws its scene (depth test and
// writes on, back faces culled, the field program), over the whole test surface, with the
// camera snapped to look from `eye` at `target`. Where the clear colour shows, nothing was
// drawn.

#include <GLES2/gl2.h>

#include "game/field/action_field.h"
#include "game/field/camera.h"
#include "game/field/light_set.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "tests/render/render_fixture.h"

namespace fieldtest {

struct ClearColour {
    float r = 0, g = 0, b = 0;
};

inline void DrawFieldScene(ActionField& field, CameraManager& camera, LightSet& lights,
                           const Vector3& target, const Vector3& eye, ClearColour clear = {}) {
    RenderContext& context = GetRenderContext();
    glapi::Viewport(0, 0, rendertest::kSurfaceWidth, rendertest::kSurfaceHeight);
    glapi::ClearColor(clear.r, clear.g, clear.b, 1);
    ClearBuffers(3);
    UseFieldShader();
    CGraphic::GetInstance().SetDepthState(GL_LESS, true, true);
    glapi::Enable(GL_CULL_FACE);
    context.SetScreen(0);
    context.model.SetIdentity();
    context.SetLightingMode(1);
    context.UploadLightingFlag();
    context.SetContrast(2, 0, 0, 0);
    camera.snap = true;
    camera.Update(target, eye);
    camera.BuildMatrices();
    camera.Upload();
    lights.UploadView(camera.view);
    lights.SetEnables(false, true);
    field.DrawObjects(context);
    field.DrawMeshes(context);
    field.DrawFrontMeshes(context);
    glapi::Disable(GL_CULL_FACE);
    glapi::Finish();
}

}  // namespace fieldtest
