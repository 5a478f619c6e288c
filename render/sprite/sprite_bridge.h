#pragma once

// The program's side of the sprite-animation player: the loader node that registers a
// project, the file hook that reads ".ssbp" data from "resource/004", and the drawing of a
// player's parts with the renderer (render context, unit quad, texture units 0 and 1).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/sprite/sprite_state.h"
#include "runtime/loader_queue.h"

class RenderContext;
class TlShape;

namespace ss {
class Player;
class ResourceManager;
class TextureGetter;
}  // namespace ss

inline constexpr size_t kSpritePathCapacity = 256;

// Registers a project with the resource manager on the worker (AddProject); the project's
// name goes into the caller's buffer when one is given.
class SSResourceLoader : public TlLoaderNode {
public:
    SSResourceLoader(ss::ResourceManager* manager, const char* ssbpPath, const char* imageBaseName,
                     char* nameOut = nullptr, size_t nameCapacity = 0);
    void Execute() override;

private:
    ss::ResourceManager* manager_;
    char ssbpPath_[kSpritePathCapacity];
    char imageBaseName_[kSpritePathCapacity];
    char* nameOut_;
    size_t nameCapacity_;
};

// Reads the entry named by the lower-cased file name of path ("character/cha_00.ssbp" reads
// "cha_00.ssbp") from "resource/004" into *out. False when the entry is missing or the
// path is no valid code page 932 text.
bool OpenSpriteStudioFile(const char* path, std::vector<uint8_t>* out);

// Draws one player in its draw order: instance parts draw their child player (refreshed by
// 0 seconds first), effect parts their particles, other parts with a texture and visible
// through DrawSpritePart. The caller has chosen the program and cameras; quad is a unit quad
// (corners +-0.5, texture coordinates 0 to 1). Nothing without a current animation.
void DrawSpriteAnimation(ss::Player* player, RenderContext& context, TlShape& quad, float r,
                         float g, float b, float a);

// Draws one part: the cell's rectangle of its texture through the UV matrix (mirrored for
// flips), colour x opacity / 65025 as alpha, additive for blend type 2 (alpha blending again
// afterwards). A missing texture, or one without a size, draws untextured.
void DrawSpritePart(RenderContext& context, TlShape& quad, ss::TextureGetter* textures,
                    ss::State state, float r, float g, float b, float a);
