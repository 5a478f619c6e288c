#pragma once

// The giant (enemy type 1, project "ene_000"): the slow seizer that walks, casts a large
// shadow, taunts a player it cannot reach and carries a flickering eye light. The flicker's
// two random numbers are drawn in the update, so a replay shows the same light whichever
// frames were drawn; a project without the part "light" shows none.

#include "game/actors/enemies/seizer.h"

class EnemyGiantObject : public EnemySeizerObject {
public:
    static constexpr int32_t kAnimationCount = 41;
    static constexpr const char* kLightPart = "light";

    EnemyGiantObject();

    void DrawBody(RenderContext& context, CameraManager& camera) override;

    static const SeizerKind& Table();
    float EyeAlpha() const { return eyeAlpha_; }
    float EyeSize() const { return eyeSize_; }

protected:
    void UpdateKind() override;

private:
    float eyeAlpha_ = 1.0f;
    float eyeSize_ = 18.0f;
};
