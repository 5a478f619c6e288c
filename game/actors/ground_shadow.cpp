/*
 * Draws an actor's shadow between a matrix push and pop, so the caller's model matrix comes back
 * unchanged.
 */
#include "game/actors/ground_shadow.h"

#include "render/render_context.h"
#include "render/shape.h"

namespace {

constexpr float kQuarterTurn = 1.5707964f;
// Lifted a little so the shadow does not fight the floor for depth.
constexpr float kLift = 0.5f;

}  // namespace

void DrawGroundShadow(RenderContext& context, TextureImage* shadowTexture, TlShape& quad,
                      const Vector3& ground, float size) {
    // Negating the test turns away a NaN size as well.
    if (!(size > 0.0f))
        return;
    context.BindTexture(shadowTexture);
    context.PushMatrix();
    context.Translate({ground.x, ground.y + kLift, ground.z});
    Matrix44 flat;
    flat.SetRotation(kQuarterTurn, 0.0f, 0.0f);
    context.model.Multiply(flat);
    // Scaling after the turn stretches the quad's own x and y, its width and depth on the floor.
    context.Scale({size, size, 1.0f});
    context.UploadModelMatrix();
    quad.Draw();
    context.PopMatrix();
}
