#pragma once

// The effect pool of the in-game screen, owned here since the screen holds its parts through
// links: the script's effects spawn from it, and the player and the enemies reach it
// directly for thrown items and splashes.

#include "game/actors/effects/effect_object_manager.h"
#include "game/ingame/ingame_links.h"

class EffectsPart : public EffectsLink {
public:
    EffectObjectManager& Manager() { return manager_; }

    void Spawn(int32_t type, const Vector3& point) override { manager_.Spawn(type, point); }

private:
    EffectObjectManager manager_;
};
