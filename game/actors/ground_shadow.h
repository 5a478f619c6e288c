#pragma once

// The round shadow under an actor on the draw list's shadow pass: the shadow texture on a
// unit quad laid flat just above the ground point, size units across.

#include "runtime/matrix.h"

class RenderContext;
class TextureImage;
class TlShape;

// Nothing is drawn for a size that is not positive.
void DrawGroundShadow(RenderContext& context, TextureImage* shadowTexture, TlShape& quad,
                      const Vector3& ground, float size);
