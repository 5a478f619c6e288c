// The in-game screen's two pictures. The world is drawn once into the 1024 x 512 scene
// texture, composited onto the upper screen by the post effect, and overlaid in 2D; the lower
// screen shows the status panel. Drawing reads the state the update left and changes nothing
// but the render state.

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "game/ingame/action_screen.h"
#include "game/ingame/overlay_values.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "render/shader_program.h"
#include "render/text_sprite_list.h"
#include "runtime/input_devices.h"
#include "ui/kit/common_ui.h"
#include "ui/screen_system.h"
#include "ui/text/text_table.h"

namespace {

// The depth buffer, the viewport and the scissor of the scene capture take this size, so it has to
// match the scene texture they are used with.
constexpr int kSceneWidth = 1024;
constexpr int kSceneHeight = 512;
// Overlay positions are in these units, not in window pixels: the window rectangle comes from the
// layout, and DrawUpper sets it as the viewport.
constexpr float kUpperWidth = 400.0f;
// The lower screen has the same height, so DrawLower uses this value as well.
constexpr float kUpperHeight = 240.0f;
constexpr float kLowerWidth = 320.0f;
constexpr float kLetterboxGrey = 0.04f;
// The colour of the play time and the objective.
constexpr Colour4 kInfoColour{0.61f, 0.52f, 0.32f, 1.0f};
// Where they stand: the play time under the pause parts, the objective along the bottom of
// the lower screen.
constexpr UiPoint kPlayTimePoint{200.0f, 200.0f};
constexpr UiPoint kObjectivePoint{160.0f, 224.0f};
// The objective number is added to this to get its text: objective 5 reads text 1317.
constexpr int32_t kObjectiveTextBase = 1312;
constexpr uint32_t kCentred = 0x110;
constexpr int32_t kBalloonWindow = 3;
constexpr int32_t kBalloonPlain = 0;

// The framebuffer calls of the scene capture, counted like every other GL call.
void GenFramebuffer(GLuint* name) {
    ++glapi::g_callCount;
    glGenFramebuffers(1, name);
}
// Name 0 is the default framebuffer, which is how DrawUpper leaves the scene texture again.
void BindFramebuffer(GLuint name) {
    ++glapi::g_callCount;
    glBindFramebuffer(GL_FRAMEBUFFER, name);
}
// Works on the framebuffer bound at the time, so BindFramebuffer has to come first. Texture 0
// detaches the colour image.
void AttachColour(GLuint texture) {
    ++glapi::g_callCount;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}
void MakeDepthBuffer(GLuint* name, GLsizei width, GLsizei height) {
    // Three GL calls follow, so the counter goes up by three at once.
    glapi::g_callCount += 3;
    glGenRenderbuffers(1, name);
    glBindRenderbuffer(GL_RENDERBUFFER, *name);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
}
void AttachDepth(GLuint name) {
    ++glapi::g_callCount;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, name);
}

// The field program's colour rate, in all four channels. It stays at full: the room's
// sub-light rate is the weight of its second light layers, which the field applies to those
// layers itself; as a colour rate it would leave every room black until a script raised it.
void SendColourRate(float rate) {
    // The uniform goes to whichever program is current, so the field shader has to be in use
    // before this is called. Without a program, or with one lacking the uniform, nothing is sent.
    const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    if (program != nullptr && program->HasUniform(kUniformGColorRate)) {
        glapi::Uniform4f(program->GetUniformLocation(kUniformGColorRate), rate, rate, rate, rate);
    }
}

// The actors' colours already carry the room's light where they stand (the field's light at
// their point, or their own colour times it); the motion light adds to that. Lit by the
// glow record alone they would be black wherever the lamp is off or beside them, so for the
// actor pass the glow record takes a white ambient term, given back to 0 afterwards.
constexpr int kColourTermC = 2;
void SetActorAmbient(LightSet& lights, float level) {
    float* term = lights.records[LightSet::kMotionGlow].v[kColourTermC];
    // The fourth float of the term is left as it was.
    term[0] = term[1] = term[2] = level;
}

// The camera's matrices for drawing into the scene texture. The texture is read as a picture
// in row order (its first row at the top of the screen), while a framebuffer fills from its
// bottom row: the projection's y is turned so the scene lands the right way up, and the
// caller turns the front faces with it.
void UploadSceneCamera(CameraManager& camera) {
    // The plain upload goes first, so that the turned projection is the last one written to the
    // program.
    camera.Upload();
    // A copy is turned and the camera keeps its own matrices. DrawMessageWindow projects with the
    // camera's unturned matrix and so gets upright screen positions.
    Matrix44 turned = camera.projection;
    // In column order, elements 1, 5, 9 and 13 make up the row that gives clip y. Negating all
    // four turns y over whatever the point is: a clip y of 0.5 becomes -0.5, while x, z and w stay
    // the same.
    turned.m[1] = -turned.m[1];
    turned.m[5] = -turned.m[5];
    turned.m[9] = -turned.m[9];
    turned.m[13] = -turned.m[13];
    const ShaderProgram* program = CGraphic::GetInstance().GetCurrentProgram();
    if (program != nullptr && program->HasUniform(kUniformMtxPrj)) {
        glapi::UniformMatrix4fv(program->GetUniformLocation(kUniformMtxPrj), 1, GL_FALSE, turned.m);
    }
}

// An untextured rectangle of the current 2D screen, by its top-left corner and size.
void FillRect(RenderContext& context, TlShape& plane, float x, float y, float width, float height,
              const Colour4& colour) {
    // Texture use and colour are put back to textured and white at the end, not to what the caller
    // had. A caller that needs another colour afterwards must set it again.
    context.SetUseTexture(0);
    context.SetColor(colour.r, colour.g, colour.b, colour.a);
    context.PushMatrix();
    // The plane is placed by its centre, hence the half sizes: a full upper screen of 400 x 240 at
    // corner 0, 0 is moved to 200, 120.
    context.Translate({x + width * 0.5f, y + height * 0.5f, 0.0f});
    context.Scale({width, height, 1.0f});
    context.UploadModelMatrix();
    plane.Draw();
    context.PopMatrix();
    context.SetUseTexture(1);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

// Back to plain 2D drawing on the screen being drawn.
void Begin2D(RenderContext& context) {
    UseSimpleShader();
    context.UploadCameraMatrices();
    CGraphic::GetInstance().SetDepthState(GL_LESS, false, false);
    CGraphic::GetInstance().SetCulling(false);
    context.SetBlendMode(0);
    context.model.SetIdentity();
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

// Deletes the two GL objects that CaptureScene makes on first use. The value -1 means there is
// none, so a second call does nothing and the next capture makes new ones. The scene's colour
// texture is not touched. The GL context that owns the objects has to be current.
void ActionScreen::ReleaseSceneTarget() {
    if (sceneDepthBuffer_ != -1) {
        const GLuint name = static_cast<GLuint>(sceneDepthBuffer_);
        ++glapi::g_callCount;
        glDeleteRenderbuffers(1, &name);
        sceneDepthBuffer_ = -1;
    }
    if (sceneFramebuffer_ != -1) {
        const GLuint name = static_cast<GLuint>(sceneFramebuffer_);
        ++glapi::g_callCount;
        glDeleteFramebuffers(1, &name);
        sceneFramebuffer_ = -1;
    }
}

// Readies the scene texture as the drawing target and clears it. It runs even while no room is
// loaded, so the post effect then gets a cleared picture. On return the scene framebuffer is still
// bound with its large viewport, and DrawUpper has to set both back.
void ActionScreen::CaptureScene(RenderContext& context) {
    UseSimpleShader();
    context.BindTexture(nullptr);
    context.UploadCameraMatrices();
    UploadSceneCamera(camera_);
    UseFieldShader();
    // While a room loads the worker fills the light set: its records are left alone until
    // the room is in.
    if (fieldLoaded_ != 0) {
        lights_.UploadView(camera_.view);
    }
    // The framebuffer is made once and kept, but its attachments are set again on each capture, so
    // a colour texture that has been given a new GL name is picked up.
    if (sceneFramebuffer_ == -1) {
        GLuint name = 0;
        GenFramebuffer(&name);
        sceneFramebuffer_ = static_cast<int32_t>(name);
    }
    BindFramebuffer(static_cast<GLuint>(sceneFramebuffer_));
    STextureBase& colour = sceneTexture_.texture.colour;
    // The upload comes before the name is read, because a texture without a GL name holds -1. That
    // value is turned into 0, which attaches nothing, rather than cast to a huge name.
    colour.Upload();
    AttachColour(colour.glName == -1 ? 0 : static_cast<GLuint>(colour.glName));
    if (sceneDepthBuffer_ == -1) {
        GLuint name = 0;
        MakeDepthBuffer(&name, kSceneWidth, kSceneHeight);
        sceneDepthBuffer_ = static_cast<int32_t>(name);
    }
    AttachDepth(static_cast<GLuint>(sceneDepthBuffer_));
    glapi::Viewport(0, 0, kSceneWidth, kSceneHeight);
    // A GL clear is limited by the scissor box and the depth mask, so both are opened for the
    // whole target before the buffers are cleared.
    glapi::Scissor(0, 0, kSceneWidth, kSceneHeight);
    context.SetViewportSize(1, kSceneWidth, kSceneHeight);
    CGraphic::GetInstance().SetDepthState(GL_LESS, true, true);
    ClearBuffers(1 | 2 | 4);
}

// Draws in a fixed order: the room, the actors, the room's front meshes, then the player's light.
// GL uniforms belong to a program, so each change of shader is followed by sending the camera
// again, and the passes that are lit set their own lights and lighting mode. A new pass has to do
// the same.
void ActionScreen::DrawField(RenderContext& context) {
    CGraphic& device = CGraphic::GetInstance();
    const float* contrast = postEffect_.GetFieldContrast();
    context.model.SetIdentity();
    device.SetDepthState(GL_LESS, true, true);
    device.SetCulling(true);
    // Turning the projection's y mirrors the picture and so reverses the winding of each triangle.
    // Clockwise therefore counts as front until the end of this method; without it, culling would
    // remove the wrong sides.
    glapi::FrontFace(GL_CW);

    UseFieldShader();
    UploadSceneCamera(camera_);
    SendColourRate(1.0f);
    lights_.SetEnables(false, true);
    context.SetLightingMode(1);
    context.UploadLightingFlag();
    // Hiding the background leaves out the room's objects and both sets of its meshes, while the
    // actors and the player's light are still drawn.
    if (!hideBackground_) {
        context.SetContrast(2, contrast[0], contrast[1], contrast[2]);
        field_.DrawObjects(context);
        field_.DrawMeshes(context);
        // The contrast is meant for the room alone, so it is reset before the actors are drawn.
        context.SetContrast(0, 0.0f, 0.0f, 0.0f);
    }

    // This depth state is not set again for the front meshes and the player's light, so changing
    // it here can affect them too.
    device.SetDepthState(GL_LESS, true, false);
    UseLightingShader();
    UploadSceneCamera(camera_);
    SetActorAmbient(lights_, 1.0f);
    // The two enables are swapped against the room passes, and swapped back for the front meshes.
    lights_.SetEnables(true, false);
    context.SetLightingMode(2);
    context.UploadLightingFlag();
    device.SetCulling(false);
    drawList_.Draw(context, camera_, &shadowTexture_);
    SetActorAmbient(lights_, 0.0f);

    UseFieldShader();
    UploadSceneCamera(camera_);
    SendColourRate(1.0f);
    lights_.SetEnables(false, true);
    context.SetLightingMode(1);
    context.UploadLightingFlag();
    device.SetCulling(true);
    // These meshes come after the actors because they have to be laid over them. They use the same
    // contrast as the first room pass.
    if (!hideBackground_) {
        context.SetContrast(2, contrast[0], contrast[1], contrast[2]);
        field_.DrawFrontMeshes(context);
        context.SetContrast(0, 0.0f, 0.0f, 0.0f);
    }

    // Lighting is switched off before the simple shader draws the player's light, and it stays off
    // for the 2D drawing that follows.
    context.SetLightingMode(0);
    context.UploadLightingFlag();
    UseSimpleShader();
    UploadSceneCamera(camera_);
    device.SetCulling(false);
    if (parts_.player != nullptr) {
        parts_.player->DrawLight(context, camera_);
    }
    device.SetDepthTest(false);
    // Gives back the winding used outside the scene texture, where the projection is not turned.
    glapi::FrontFace(GL_CCW);
}

// Draws from back to front: scene, post effect, overlays, texts, then the fades and screens that
// cover them. The loading and skip indicators come last and outside the ready check, so they also
// show while there is no scene to draw.
void ActionScreen::DrawUpper(RenderContext& context, int32_t pass) {
    (void)pass;
    ScreenSystem* system = GetSystem();
    if (system == nullptr) {
        return;
    }
    TextSpriteList& drawer = system->GetTextDrawer();
    CommonUi& kit = system->GetCommonUi();
    // The text drawer is shared with the other drawing code and keeps its colour and scale, so it
    // is put in a known state here and returned to white after each coloured text.
    drawer.colour[0] = drawer.colour[1] = drawer.colour[2] = drawer.colour[3] = 1.0f;
    drawer.scale = 1.0f;

    if (ready != 0 && alive != 0) {
        CaptureScene(context);
        if (fieldLoaded_ != 0) {
            DrawField(context);
        }
        postEffect_.BeginCapture(context, &sceneTexture_, sceneQuad_, darkFade_);
        BindFramebuffer(0);
        const PixelRect& upper = system->GetLayout().upper;
        // CaptureScene left the viewport and scissor at the scene texture's size. Both have to be
        // set to the upper screen's rectangle before the composite is drawn.
        glapi::Viewport(upper.x, upper.y, upper.width, upper.height);
        glapi::Scissor(upper.x, upper.y, upper.width, upper.height);
        context.SetScreen(0);

        // Ranges from the item menu's openness up to a full 1 in a pause, which wins over the
        // menu. DrawOverlays turns it into black at three quarters strength: a pause gives 0.75, a
        // menu half open gives 0.375.
        const float darkening =
            paused_ != 0 ? 1.0f : (parts_.itemMenu != nullptr ? parts_.itemMenu->Openness() : 0.0f);
        // Without a player the condition keeps its default values, and the look is still worked
        // out from the pulse and the dark flag.
        ConditionView condition;
        if (parts_.player != nullptr) {
            const PlayerStatus status = parts_.player->Status();
            condition = {status.condition, status.conditionTimer, status.conditionDuration};
        }
        const PostEffectLook look =
            ComputePostEffectLook(alertPulse_.Phase(), darkFlags_[1] != 0, condition);
        postEffect_.Draw(context, &sceneTexture_, sceneQuad_, look.strength, noise_, bloom_,
                         darkFade_, darkening, look.tint.r, look.tint.g, look.tint.b, look.tint.a);

        DrawOverlays(context, darkening);

        drawer.Clear();
        MessageTextLink* message = parts_.message.get();
        // The text waits until the window is fully open, which needs the openness to arrive at
        // exactly 1. DrawOverlays has to run before this, because DrawMessageWindow sets the
        // corner used here.
        if (openness_ == 1.0f && message != nullptr) {
            message->Draw(static_cast<int32_t>(messageCorner_.x),
                          static_cast<int32_t>(messageCorner_.y));
        }
        if (paused_ == 0) {
            if (parts_.itemMenu != nullptr) {
                parts_.itemMenu->DrawTexts(context, drawer);
            }
        } else {
            for (int i = 0; i < 4; ++i) {
                // Reads the colour as four floats in a row, so r, g, b and a must stay in that
                // order and next to each other in Colour4.
                drawer.colour[i] = (&kInfoColour.r)[i];
            }
            const std::string time = PlayTimeText(playClock_.Ms());
            // Each char becomes one UTF-16 unit, which is correct only as long as the time text is
            // plain ASCII.
            const std::u16string wide(time.begin(), time.end());
            drawer.AddPlainText(static_cast<int32_t>(kPlayTimePoint.x),
                                static_cast<int32_t>(kPlayTimePoint.y), kCentred, wide.c_str());
            drawer.colour[0] = drawer.colour[1] = drawer.colour[2] = drawer.colour[3] = 1.0f;
        }

        Begin2D(context);
        if (eventSkip_.Fade() > 0.0f) {
            FillRect(context, system->GetPlane(), 0.0f, 0.0f, kUpperWidth, kUpperHeight,
                     {0.0f, 0.0f, 0.0f, eventSkip_.Fade() + 0.1f});
        }
        if (gameOver_ != 0 && parts_.gameOver != nullptr) {
            parts_.gameOver->Draw(context, spriteQuad_);
        }
        if (introFade_ > 0.0f) {
            kit.DrawWarningOverlay(context, introFade_);
        }
    }

    Begin2D(context);
    if (ready == 0 || fieldChanging_ != 0 || spriteProjectLoading_ != 0) {
        DrawIndicator(context, 0x1202);
    }
    if (IsEventSkipActive()) {
        DrawIndicator(context, 0x1302);
    }
}

// The base part is drawn first, then up to three dots from the part numbers after it. With 0x1202
// and two dots the parts are 0x1202, 0x1203 and 0x1204. The limit of three keeps the loop from
// running into other parts. The screen system must exist, which DrawUpper has checked.
void ActionScreen::DrawIndicator(RenderContext& context, int32_t firstPart) {
    CommonUi& kit = GetSystem()->GetCommonUi();
    kit.DrawPartAtOrigin(context, firstPart);
    const int32_t dots = LoadingDots(GetSystem()->GetFrameCounter());
    for (int32_t i = 0; i < dots && i < 3; ++i) {
        kit.DrawPartAtOrigin(context, firstPart + 1 + i);
    }
}

// There is no depth test in 2D, so the order of the blocks decides what covers what. The darkening
// and the wipe cover the smoke and the player's display, while the skip prompt, pause parts,
// message window and item menu are drawn later and stay visible over them.
void ActionScreen::DrawOverlays(RenderContext& context, float darkening) {
    ScreenSystem* system = GetSystem();
    CommonUi& kit = system->GetCommonUi();
    TlShape& plane = system->GetPlane();
    Begin2D(context);

    if (smoke_.Amount() > 0.0f && fogModel_.meshCount > 0) {
        Matrix44 offset = Matrix44::GetIdentity();
        // Elements 12 and 13 are the translation, so the smoke moves by shifting its texture
        // coordinates and not its model. A scroll of 0.25 gives a vertical shift of 0.75.
        offset.m[12] = smoke_.Parallax();
        offset.m[13] = 1.0f - smoke_.Scroll();
        SetUVMatrix(offset);
        context.SetColor(1.0f, 1.0f, 1.0f, smoke_.Amount());
        context.PushMatrix();
        context.Translate({200.0f, 240.0f, 0.0f});
        // The 2D screen's y runs downwards, so the negative scale stands the model upright on the
        // middle of the bottom edge, with ten screen units to one model unit. The mirroring does
        // no harm because Begin2D has turned culling off.
        context.Scale({10.0f, -10.0f, 1.0f});
        context.UploadModelMatrix();
        for (int i = 0; i < fogModel_.meshCount; ++i) {
            fogModel_.meshes[i].Draw(context);
        }
        context.PopMatrix();
        // Textures drawn afterwards would be shifted as well if this were left out.
        SetUVMatrix(Matrix44::GetIdentity());
        context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (parts_.player != nullptr && fieldLoaded_ != 0) {
        parts_.player->DrawHud(context, camera_);
        Begin2D(context);
    }
    if (darkening > 0.0f) {
        FillRect(context, plane, 0.0f, 0.0f, kUpperWidth, kUpperHeight,
                 {0.0f, 0.0f, 0.0f, 0.75f * darkening});
    }
    if (controlLockFade_ > 0.0f) {
        const float bar = LetterboxBarHeight(controlLockFade_);
        const Colour4 grey{kLetterboxGrey, kLetterboxGrey, kLetterboxGrey, 1.0f};
        FillRect(context, plane, 0.0f, 0.0f, kUpperWidth, bar, grey);
        // The second bar grows up from the bottom edge: with a height of 24 the bars cover 0 to 24
        // and 216 to 240.
        FillRect(context, plane, 0.0f, kUpperHeight - bar, kUpperWidth, bar, grey);
    }
    if (wipe_.Value() > 0.0f) {
        FillRect(context, plane, 0.0f, 0.0f, kUpperWidth, kUpperHeight,
                 {0.0f, 0.0f, 0.0f, wipe_.Value()});
    }
    // The prompt shows only while this screen is the top one, so it does not appear under another
    // screen. With a pad it is one part, without a pad two.
    if (eventSkip_.IsArmed() && system->GetTop() == this) {
        if (InputDevices::PadPresentKind() != kPadNone) {
            kit.DrawPartAtOrigin(context, 0x0D02);
        } else {
            kit.DrawPartAtOrigin(context, 0x0D03);
            kit.DrawPartAtOrigin(context, 0x0D04);
        }
    }
    if (paused_ != 0) {
        for (int32_t part : {0x1002, 0x1003, 0x1004}) {
            kit.DrawPartAtOrigin(context, part);
        }
    }
    if (openness_ > 0.0f) {
        DrawMessageWindow(context);
    }
    if (paused_ == 0 && parts_.itemMenu != nullptr) {
        parts_.itemMenu->DrawUpper(context);
        Begin2D(context);
    }
}

// Finds the place and size of the message, draws its balloon and stores the corner for the text
// that DrawUpper adds later. The object is looked up on each draw, so the balloon follows it as it
// or the camera moves.
void ActionScreen::DrawMessageWindow(RenderContext& context) {
    CommonUi& kit = GetSystem()->GetCommonUi();
    MessageTextLink* message = parts_.message.get();
    // Without an object to stand over, the message shows in a window in the middle.
    const FoundObject target =
        balloonTarget_.Empty() ? FoundObject{} : FindObject(balloonTarget_.Text());
    const bool window = balloonTarget_.Empty();
    UiPoint anchor{200.0f, 120.0f};
    if (!window) {
        const Vector3 position = target.Position();
        const Vector3 point{position.x + balloonOffset_.x, position.y + balloonOffset_.y,
                            position.z + balloonOffset_.z};
        const std::optional<ScreenPoint> projected =
            ProjectToUpperScreen(camera_.projectionView, point);
        if (!projected.has_value()) {
            // Behind the camera: the balloon has no place on the screen this frame.
            return;
        }
        anchor = {projected->x, projected->y};
    }
    // Only the window gets the extra 16 units of width, 8 on each side of the centre. A message
    // 184 wide and 40 high gives a window of 200 x 40 whose corner is at 100, 100.
    const float width =
        static_cast<float>(message != nullptr ? message->Width() : 0) + (window ? 16.0f : 0.0f);
    const float height = static_cast<float>(message != nullptr ? message->Height() : 0);
    UiPoint corner{anchor.x - width * 0.5f, anchor.y - height * 0.5f};
    // The corner is handed over by address and stored only after the call, so a change made to it
    // by the kit also moves the text.
    kit.DrawBalloon(context, window ? kBalloonWindow : kBalloonPlain, anchor, {width, height},
                    openness_, window ? 0u : 1u, &corner);
    messageCorner_ = corner;
    Begin2D(context);
}

// Draws the background, the status panel, the light view and then the black layers over them.
// Nothing is drawn until the screen is ready and alive.
void ActionScreen::DrawLower(RenderContext& context) {
    ScreenSystem* system = GetSystem();
    if (system == nullptr || ready == 0 || alive == 0) {
        return;
    }
    CommonUi& kit = system->GetCommonUi();
    TextSpriteList& drawer = system->GetTextDrawer();
    TlShape& plane = system->GetPlane();
    Begin2D(context);

    // A nonzero displayA_ selects the common background and also leaves out the whole status panel
    // below. The light view, the pause shade and the fade still apply.
    TextureImage& background = displayA_ != 0 ? lowerCommonBackground_ : lowerBackground_;
    context.BindTexture(&background);
    context.SetUseTexture(1);
    context.PushMatrix();
    context.Translate({kLowerWidth * 0.5f, kUpperHeight * 0.5f, 0.0f});
    context.Scale({kLowerWidth, kUpperHeight, 1.0f});
    context.UploadModelMatrix();
    spriteQuad_.Draw();
    context.PopMatrix();

    if (displayA_ == 0) {
        const PlayerStatus status =
            parts_.player != nullptr ? parts_.player->Status() : PlayerStatus{};
        // The alert chooses the part, and the pulse counter chooses which cell of its row is
        // shown.
        kit.DrawPartCellAtOrigin(
            context, alert_ != 0 ? 0x73F : 0x740,
            {static_cast<float>(ConditionFrameIndex(alertPulse_.Counter())), 0.0f});
        // A maximum of zero, as can happen without a player, is replaced by 1 so that the gauges
        // do not divide by zero. With 30 of 120 points the gauge is filled to 0.25.
        const float maxHp = status.maxHitPoints > 0 ? static_cast<float>(status.maxHitPoints) : 1;
        kit.DrawPartGaugeAtOrigin(context, 0x701, static_cast<float>(status.hitPoints) / maxHp);
        // The pulsing colour applies to the displayed hit points alone, which are drawn over the
        // actual ones. White is set again before the stamina gauge.
        if (status.condition == kConditionExhausted) {
            const Colour4 pulse = ExhaustedGaugeColour(status.conditionTimer);
            context.SetColor(pulse.r, pulse.g, pulse.b, pulse.a);
        }
        kit.DrawPartGaugeAtOrigin(context, 0x702,
                                  static_cast<float>(status.displayedHitPoints) / maxHp);
        context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        const float maxStamina =
            status.maxStamina > 0 ? static_cast<float>(status.maxStamina) : 1.0f;
        const float stamina = static_cast<float>(status.stamina) / maxStamina;
        kit.DrawPartGaugeAtOrigin(context, 0x703, stamina);
        // The extra layer is left out at full stamina. It needs its own blend mode, which has to
        // be set back for the parts after it.
        if (stamina < 1.0f) {
            context.SetBlendMode(1);
            kit.DrawPartGaugeAtOrigin(context, 0x704, stamina);
            context.SetBlendMode(0);
        }
        kit.DrawPartAtOrigin(context, 0x70D);
        const std::array<bool, 4> segments =
            BatterySegments(status.battery, status.lampOn, system->GetFrameCounter());
        for (int i = 0; i < 4; ++i) {
            if (segments[static_cast<size_t>(i)]) {
                // The four segments are consecutive parts, 0x70E to 0x711, so segment 2 is part
                // 0x710.
                kit.DrawPartAtOrigin(context, 0x70E + i);
            }
        }
        if (parts_.itemMenu != nullptr) {
            parts_.itemMenu->DrawLowerStatus(context);
            Begin2D(context);
        }
        // Both tests are needed: without an objective there is no text number to form, and without
        // a table there is nothing to read it from.
        if (objective_ != kNoObjective && system->GetTextTable() != nullptr) {
            for (int i = 0; i < 4; ++i) {
                drawer.colour[i] = (&kInfoColour.r)[i];
            }
            drawer.AddPlainText(static_cast<int32_t>(kObjectivePoint.x),
                                static_cast<int32_t>(kObjectivePoint.y), kCentred,
                                system->GetTextTable()->Get(kObjectiveTextBase + objective_));
            drawer.colour[0] = drawer.colour[1] = drawer.colour[2] = drawer.colour[3] = 1.0f;
        }
    }
    if (lightView_.IsOn()) {
        lightView_.DrawLower(drawer, camera_.fieldOfView);
        drawer.colour[0] = drawer.colour[1] = drawer.colour[2] = drawer.colour[3] = 1.0f;
    }
    if (paused_ != 0) {
        FillRect(context, plane, 0.0f, 0.0f, kLowerWidth, kUpperHeight, {0.0f, 0.0f, 0.0f, 0.5f});
    }
    // The stronger of the two fades is drawn once, so they do not add up. With 0.3 and 0.8 the
    // screen gets 0.8, where two layers would give 0.86.
    const float black = std::max(displayFade_, wipe_.Second());
    if (black > 0.0f) {
        FillRect(context, plane, 0.0f, 0.0f, kLowerWidth, kUpperHeight, {0.0f, 0.0f, 0.0f, black});
    }
}
