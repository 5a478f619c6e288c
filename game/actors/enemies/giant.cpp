/*
 * Supplies the data and the eye light that set the giant apart from the shared seizer behaviour.
 * The constant tables go to the base class through the constructor. UpdateKind picks a new
 * brightness and size for the light, and DrawBody uses them after the base has drawn the body, so
 * the light lies over it.
 */
#include "game/actors/enemies/giant.h"

#include "game/actors/enemies/enemy_manager.h"
#include "game/field/camera.h"
#include "render/render_context.h"
#include "render/shape.h"

namespace {

// A row's position is its index, and follow-ups and the kind table refer to rows by that number,
// so inserting a row shifts them all. Row 19 leads to 20, which repeats itself; rows 1 and 2
// alternate. The row count must match kAnimationCount, as unfilled rows would have null names that
// the name search cannot compare.
constexpr EnemyAnimation kAnimations[EnemyGiantObject::kAnimationCount] = {
    {"0000_idle", 0},
    {"0100_walk", 2},
    {"0101_walk", 1},
    {"0110_walk_in", 2},
    {"0120_walk_out", 0},
    {"0121_walk_out", 0},
    {"0400_front", 6},
    {"0410_front_in", 6},
    {"0420_front_out", 0},
    {"0430_back", 9},
    {"0440_back_in", 9},
    {"0450_back_out", 0},
    {"0500_frontmove", 12},
    {"0510_frontmove_in", 12},
    {"0520_frontmove_out", 6},
    {"0530_backmove", 15},
    {"0540_backmove_in", 15},
    {"0550_backmove_out", 9},
    {"0900_turn", 0},
    {"2000_attack_in", 20},
    {"2020_grasp", 20},
    {"2030_grasp_win", 25},
    {"2040_grasp_lose", 22},
    {"2050_grasp_lose_in", 22},
    {"2060_grasp_lose_out", 0},
    {"2100_finish", 25},
    {"2110_finish_death", 26},
    {"2120_finish_death_in", 39},
    {"2130_finish_death_out", 0},
    {"2140_finish_miss", 29},
    {"2150_finish_miss_in", 29},
    {"2160_finish_miss_out", 0},
    {"3000_pull", 34},
    {"3010_pull_in", 32},
    {"3020_pull_out", 0},
    {"3200_damage", 35},
    {"3210_damage_in", 35},
    {"3220_damage_out", 0},
    {"3030_lost", 0},
    {"4000_taunt", 0},
    {"4100_kick", 0},
};

constexpr SoundCue kSounds[] = {
    {1, 5, CueFrame::kThird, 0, 22},    {8, 8, CueFrame::kThird, 0, 22},
    {11, 11, CueFrame::kThird, 0, 22},  {18, 18, CueFrame::kThird, 0, 22},
    {25, 25, CueFrame::kHalves, 0, 22}, {12, 12, CueFrame::kSixths, 0, 22},
    {15, 15, CueFrame::kSixths, 0, 22}, {19, 19, CueFrame::kPercent, 74, 60},
    {39, 39, CueFrame::kFixed, 56, 60}, {39, 39, CueFrame::kFixed, 66, 60},
    {23, 23, CueFrame::kFixed, 20, 86}, {21, 21, CueFrame::kFixed, 50, 100},
    {30, 30, CueFrame::kFixed, 49, 60}, {30, 30, CueFrame::kFixed, 53, 86},
    {27, 27, CueFrame::kFixed, 49, 60}, {27, 27, CueFrame::kFixed, 53, 94},
};

// Values are matched to the fields by position. Rows 12, 6, 15, 9, 22, 29 and 35 repeat themselves
// and never reach their closing animation through a follow-up, so it is named beside them here.
constexpr SeizerKind kGiantKind = {
    kAnimations,
    "ene_000",
    15.0f,
    -1,
    10.0f,
    {1, 2, 3},
    0.7f,
    {{-1, -1}, {-1, -1}},
    {{12, true, "0520_frontmove_out"},
     {6, false, "0420_front_out"},
     {15, true, "0550_backmove_out"},
     {9, false, "0450_back_out"}},
    -1,
    39,
    {{22, "2060_grasp_lose_out"}, {29, "2160_finish_miss_out"}, {35, "3220_damage_out"}},
    "4000_taunt",
    20,
    67,
    25,
    0.35f,
    34,
    18,
    0.7f,
    true,
    64,
    63,
    66,
    kSounds,
};

}  // namespace

EnemyGiantObject::EnemyGiantObject() : EnemySeizerObject(kGiantKind) {}

const SeizerKind& EnemyGiantObject::Table() {
    return kGiantKind;
}

void EnemyGiantObject::UpdateKind() {
    if (EnemyObjectManager* manager = Owner()) {
        // A draw of 0.5 gives an alpha of 0.95, and one of 0.5 for the size gives 18.5. Both come
        // from the generator the enemies share, so adding or dropping a draw changes later
        // results.
        eyeAlpha_ = 0.9f + 0.1f * manager->Random();
        eyeSize_ = 18.0f + manager->Random();
    }
}

void EnemyGiantObject::DrawBody(RenderContext& context, CameraManager& camera) {
    EnemySeizerObject::DrawBody(context, camera);
    float px = 0.0f, py = 0.0f;
    bool shown = false;
    // FindPart comes last because it needs the sprite; if the part is not found, the blend mode
    // and matrix are still untouched.
    if (!sprite_ || !quad_ || !Owner() || !sprite_->FindPart(kLightPart, &px, &py, &shown))
        return;
    context.BindTexture(&Owner()->LightTexture());
    context.SetBlendMode(1);
    context.SetColor(1.0f, 1.0f, 1.0f, eyeAlpha_);
    context.PushMatrix();
    context.Translate(position_);
    context.model.Multiply(camera.inverseViewRotation);
    Matrix44 r;
    r.SetRotation(rotation_.x, rotation_.y, rotation_.z);
    context.model.Multiply(r);
    // Repeats the body's mirroring and 0.1 scale so the light stays on its part: px 50 becomes 5
    // when facing_ is true and -5 otherwise. The z offset of 1 keeps the quad out of the body's
    // plane.
    context.Translate({px * (facing_ ? 0.1f : -0.1f), py * -0.1f, 1.0f});
    context.Scale({eyeSize_, eyeSize_, 1.0f});
    context.UploadModelMatrix();
    quad_->Draw();
    context.PopMatrix();
    // Puts the blend mode back so that later drawing does not inherit the light's.
    context.SetBlendMode(0);
}
