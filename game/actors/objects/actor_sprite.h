#pragma once

// The sprite-animation player as the game's actors use it: the animation interface of the
// animation assistant, plus writing the frame directly, finding a part's place in the current
// frame and drawing the current frame with a quad and a colour. An ActorSpriteSource makes
// one player per project name; the sprite-animation module supplies the real ones and tests
// scripted ones. A source that has no project of the name gives null: the actor then plays
// and draws nothing, and every animation query reads as "no animation".

#include <cstdint>
#include <memory>
#include <vector>

#include "game/actors/animation_player.h"

class RenderContext;
class TlLoaderNode;
class TlShape;

class ActorSprite : public AnimationPlayer {
public:
    // Kept inside the current animation; no animation ignores it.
    virtual void SetFrame(float frame) = 0;
    // The part's position in the current frame (project units, y down) and whether it shows.
    // False, with the outputs untouched, when the animation has no part of that name.
    virtual bool FindPart(const char* name, float* x, float* y, bool* visible) const = 0;
    // The current frame with the caller's model matrix, the unit quad and an RGBA colour.
    virtual void Draw(RenderContext& context, TlShape& quad, const float colour[4]) = 0;
    // Overrides the part's keyed visibility until called again for it (the player's lamp
    // parts); a sprite without parts to switch ignores it.
    virtual void ShowPart(const char* name, bool visible) {
        (void)name;
        (void)visible;
    }
};

class ActorSpriteSource {
public:
    virtual ~ActorSpriteSource() = default;
    // Appends the loader nodes that register a project (".ssbp" path) with its texture
    // package to a screen's batch; nothing for a source that needs no loading.
    virtual void QueueProject(std::vector<TlLoaderNode*>& batch, const char* path,
                              const char* package) {
        (void)batch;
        (void)path;
        (void)package;
    }
    // A player bound to the project (registered earlier with the sprite resources), or null.
    virtual std::unique_ptr<ActorSprite> Create(const char* project) = 0;
};

// True once the player shows the last frame of its animation (or has none).
inline bool AtLastFrame(const AnimationPlayer& player) {
    return int32_t(player.CurrentFrame()) >= player.FrameCount() - 1;
}
