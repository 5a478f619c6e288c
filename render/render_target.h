#pragma once

#include "render/texture.h"

// An off-screen target of the post effect: a colour texture with its framebuffer and depth
// renderbuffer. The three GL names live in their own fields, so a renderbuffer name is never
// bound as a texture (the texture's name stays in its sub-texture).
struct RenderTarget {
    TextureImage colour;
    int framebuffer = -1;        // GL framebuffer name, -1 when none
    int depthRenderbuffer = -1;  // GL renderbuffer name, -1 when none
};
