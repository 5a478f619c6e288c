#pragma once

// The game-over caption: the "ui_gameover" sprite project played once over the upper screen
// while the player lies dead, then the title follows.

#include <memory>

#include "game/ingame/ingame_links.h"

namespace ss {
class Player;
class ResourceManager;
}  // namespace ss

class SpriteGameOver : public GameOverAnimationLink {
public:
    static constexpr const char* kProject = "ui_gameover";

    // The project is looked up when the player is made (once it has loaded).
    explicit SpriteGameOver(ss::ResourceManager* manager);
    ~SpriteGameOver() override;

    // Makes the sprite player for the loaded project.
    void Prepare() override;
    void Play(const char* name) override;
    void Advance() override;
    // Also true without an animation to play: nothing holds the title back.
    bool AtLastFrame() const override;
    // In white, centred on the upper screen.
    void Draw(RenderContext& context, TlShape& quad) override;

private:
    ss::ResourceManager* manager_;
    std::unique_ptr<ss::Player> player_;
};
