#pragma once

// The actors' sprite players over the sprite-animation module: ProjectSprite plays one
// loaded project, ProjectSpriteSource makes them for the projects the resource manager holds
// and queues the loader nodes that register new ones.

#include <memory>
#include <vector>

#include "game/actors/objects/actor_sprite.h"
#include "render/sprite/sprite_player.h"

namespace ss {
class ResourceManager;
}

class ProjectSprite : public ActorSprite {
public:
    ProjectSprite(ss::ResourceManager* manager, const char* project);

    void Play(const char* fullName) override { player_.Play(fullName); }
    void SetLoopCount(int32_t loops) override { player_.SetLoop(loops); }
    void Advance(float seconds) override { player_.Advance(seconds); }
    float CurrentFrame() const override { return player_.GetFrame(); }
    int32_t FrameCount() const override { return player_.FrameCount(); }
    bool IsPlaying() const override { return player_.IsPlaying(); }
    void SetFrame(float frame) override { player_.SetFrame(frame); }
    bool FindPart(const char* name, float* x, float* y, bool* visible) const override;
    void Draw(RenderContext& context, TlShape& quad, const float colour[4]) override;
    void ShowPart(const char* name, bool visible) override { player_.ShowPart(name, visible); }

    ss::Player& Player() { return player_; }

private:
    ss::Player player_;
};

class ProjectSpriteSource : public ActorSpriteSource {
public:
    // manager null: the process-wide one.
    explicit ProjectSpriteSource(ss::ResourceManager* manager = nullptr) : manager_(manager) {}

    // Null while the project is not loaded.
    std::unique_ptr<ActorSprite> Create(const char* project) override;
    void QueueProject(std::vector<TlLoaderNode*>& batch, const char* path,
                      const char* package) override;

private:
    ss::ResourceManager& Manager() const;

    ss::ResourceManager* manager_;
};
