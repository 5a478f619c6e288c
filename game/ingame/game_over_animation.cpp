#include "game/ingame/game_over_animation.h"

#include "render/render_context.h"
#include "render/sprite/resource_manager.h"
#include "render/sprite/sprite_bridge.h"
#include "render/sprite/sprite_player.h"

SpriteGameOver::SpriteGameOver(ss::ResourceManager* manager) : manager_(manager) {}

SpriteGameOver::~SpriteGameOver() = default;

void SpriteGameOver::Prepare() {
    player_ = std::make_unique<ss::Player>(manager_);
    player_->SelectProject(kProject);
}

void SpriteGameOver::Play(const char* name) {
    if (player_ != nullptr) {
        player_->Play(name);
    }
}

void SpriteGameOver::Advance() {
    if (player_ != nullptr) {
        player_->Advance(1.0f / 30.0f);
    }
}

bool SpriteGameOver::AtLastFrame() const {
    if (player_ == nullptr || !player_->HasAnimation()) {
        return true;
    }
    return player_->GetFrame() >= static_cast<float>(player_->FrameCount() - 1);
}

void SpriteGameOver::Draw(RenderContext& context, TlShape& quad) {
    if (player_ == nullptr || !player_->HasAnimation()) {
        return;
    }
    context.PushMatrix();
    context.Translate({200.0f, 120.0f, 0.0f});
    DrawSpriteAnimation(player_.get(), context, quad, 1.0f, 1.0f, 1.0f, 1.0f);
    context.PopMatrix();
}
