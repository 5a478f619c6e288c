#pragma once

// The hood (enemy type 4, project "ene_010"): the seizer that runs, laughs at a player it
// cannot reach and gives footsteps of its own. By its numbers it closes in more slowly than
// the giant walks (0.5 against 0.7 a frame) and reaches only half as far.

#include "game/actors/enemies/seizer.h"

class EnemyHoodObject : public EnemySeizerObject {
public:
    static constexpr int32_t kAnimationCount = 46;

    EnemyHoodObject();

    static const SeizerKind& Table();
};
