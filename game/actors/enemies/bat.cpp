/*
 * Runs a swarm anchored at position_ while sixteen sprites circle a drawn centre that slides
 * towards the player and back. Setup gives the bats random orbits; Update picks one of three
 * phases (scattered, ready to attack, cooling down), moves the centre by closeness_, recomputes
 * the offsets and queues one draw node per bat. Draw and GetSortKey read those offsets, so they
 * show what the last Update left. Damage only raises scattered_, which the next Update acts on.
 */
#include "game/actors/enemies/bat.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/actors/enemies/enemy_manager.h"
#include "game/actors/enemies/enemy_target.h"
#include "game/field/camera.h"
#include "render/render_context.h"
#include "runtime/trig.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

float OrbitSin(float phase) {
    return TableSin(RadiansToTableSteps(kTwoPi * phase));
}

// Advances a phase in [0, 1) by its speed, wrapping past 1.
void Advance(float& phase, float speed) {
    phase += speed;
    if (phase > 1.0f)
        phase -= 1.0f;
}

// A node holds a reference to its owner and has no default constructor, so the array is built in
// one go by expanding the indexes.
template <typename Node, typename Owner, size_t... I>
std::array<Node, sizeof...(I)> MakeNodes(Owner& owner, std::index_sequence<I...>) {
    return {Node(owner, int32_t(I))...};
}

}  // namespace

EnemyBatObject::EnemyBatObject()
    : nodes_(MakeNodes<MinionDrawNode>(*this, std::make_index_sequence<kBatCount>())) {}

void EnemyBatObject::Setup(EnemyObjectManager& manager) {
    EnemyObject::Setup(manager);
    cooldown_ = 0;
    closeness_ = 0.0f;
    flutterCounter_ = scatterCounter_ = 0;
    scattered_ = false;
    shadowSize_ = 0.0f;
    ActorSpriteSource* source = manager.GetLinks().sprites;
    for (Bat& bat : bats_) {
        // With draws in [0, 1), the radii fall in 2 to 8, 8 to 14 and 8 to 16, and the speeds in
        // -0.05 to 0.05 turns per update; a bat at 0.05 circles in 20 updates, and a negative
        // speed runs it backwards.
        const float rx = manager.Random(), ry = manager.Random(), rz = manager.Random();
        bat.radius = {2.0f + 6.0f * rx, 8.0f + 6.0f * ry, 8.0f + 8.0f * rz};
        const float px = manager.Random(), py = manager.Random(), pz = manager.Random();
        bat.phase = {px, py, pz};
        const float sx = manager.Random(), sy = manager.Random(), sz = manager.Random();
        bat.speed = {(sx - 0.5f) * 0.1f, (sy - 0.5f) * 0.1f, (sz - 0.5f) * 0.1f};
        bat.offset = {0, 0, 0};
        bat.sprite = source ? source->Create(kProject) : nullptr;
        // Each bat starts at its own frame so that the wings do not beat in step.
        const uint32_t draw = manager.RandomBits();
        if (bat.sprite) {
            bat.sprite->Play(kAnimation);
            bat.sprite->SetLoopCount(0);
            const int32_t frames = bat.sprite->FrameCount();
            bat.sprite->SetFrame(frames > 0 ? float(draw % uint32_t(frames)) : 0.0f);
        }
    }
}

void EnemyBatObject::ReleaseResources() {
    enabled_ = false;
    for (Bat& bat : bats_)
        bat.sprite.reset();
}

void EnemyBatObject::Damage() {
    scattered_ = true;
}

bool EnemyBatObject::CanBeDamaged(const EffectObject& effect) const {
    (void)effect;
    return !scattered_;
}

float EnemyBatObject::Spread() const {
    return float(scatterCounter_) / float(kScatterUpdates) * 8.0f + 1.0f;
}

void EnemyBatObject::Attack() {
    EnemyTarget& player = *Player();
    player.StartSwarm(player.Position().x > position_.x);
    player.Damage(kDamage);
    cooldown_ = kCooldown;
    CallScript(hookNames_[2]);
}

void EnemyBatObject::Update(DrawList& drawList, CameraManager& camera) {
    EnemyObject::Update(drawList, camera);
    EnemyTarget* player = Player();
    if (scattered_) {
        if (scatterCounter_ == 0)
            camera.PlaySound3D(kScatterSound, position_);
        // The counter is tested before it is raised, so updates with 0 to 29 only spread the bats
        // and the hook first runs on the 31st.
        if (scatterCounter_ >= kScatterUpdates)
            RunHook0();
        ++scatterCounter_;
    } else if (cooldown_ <= 0) {
        if (player) {
            const Vector3 p = player->Position();
            const float dx = p.x - position_.x, dz = p.z - position_.z;
            // Height is ignored, and the distance is taken from position_, not from the drawn
            // bats: dx 6 and dz 8 give exactly 10, which is still out of range.
            if (std::sqrt(dx * dx + dz * dz) < kAttackRange)
                Attack();
        }
        closeness_ = std::max(closeness_ - 0.02f, 0.0f);
    } else {
        --cooldown_;
        // Full closeness takes about 20 of the 60 cooldown updates; fading afterwards takes about
        // 50.
        closeness_ = std::min(closeness_ + 0.05f, 1.0f);
    }
    Vector3 centre{0.0f, 15.0f, 0.0f};
    if (player) {
        const Vector3 p = player->Position();
        centre = {(p.x - position_.x) * closeness_, (p.y - position_.y) * closeness_ + 15.0f,
                  (p.z - position_.z) * closeness_};
    }
    if (!scattered_ && ++flutterCounter_ >= kFlutterPeriod) {
        flutterCounter_ = 0;
        camera.PlaySound3D(kFlutterSound, position_);
    }
    const float v = Spread();
    // The orbits tighten to 70% around the player, and the scatter widens x and z only: radius.x 8
    // reaches 5.6 at full closeness, or 72 with Spread at 9 and closeness 0.
    const float k = 1.0f - 0.3f * closeness_;
    for (int32_t i = 0; i < kBatCount; ++i) {
        Bat& bat = bats_[size_t(i)];
        Advance(bat.phase.x, bat.speed.x);
        Advance(bat.phase.y, bat.speed.y);
        Advance(bat.phase.z, bat.speed.z);
        bat.offset = {OrbitSin(bat.phase.x) * bat.radius.x * k * v + centre.x,
                      OrbitSin(bat.phase.y) * bat.radius.y * k + centre.y,
                      OrbitSin(bat.phase.z) * bat.radius.z * k * v + centre.z};
        if (bat.sprite)
            bat.sprite->Advance(kFrameSeconds);
        drawList.Add(&nodes_[size_t(i)]);
    }
}

void EnemyBatObject::MinionDrawNode::Draw(RenderContext& context, CameraManager& camera) {
    const Bat& bat = owner_.bats_[size_t(index_)];
    if (!bat.sprite || !owner_.quad_)
        return;
    context.PushMatrix();
    context.Translate({owner_.position_.x + bat.offset.x, owner_.position_.y + bat.offset.y,
                       owner_.position_.z + bat.offset.z});
    // Undoing the camera's rotation keeps the sprite turned to the viewer; the swarm's own
    // rotation is applied on top.
    context.model.Multiply(camera.inverseViewRotation);
    Matrix44 r;
    r.SetRotation(owner_.rotation_.x, owner_.rotation_.y, owner_.rotation_.z);
    context.model.Multiply(r);
    context.Scale({owner_.facing_ ? 0.1f : -0.1f, -0.1f, 0.1f});
    context.UploadModelMatrix();
    static constexpr float kSilhouette[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    bat.sprite->Draw(context, *owner_.quad_, kSilhouette);
    context.PopMatrix();
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

float EnemyBatObject::MinionDrawNode::GetSortKey() const {
    return owner_.position_.z + owner_.bats_[size_t(index_)].offset.z;
}
