/*
 * Turns a frame's input into the player's motion, animation, sounds and contact with objects.
 * Input leaves flags and a move vector; Update then plays follow-ups, settles turning and ledges,
 * looks for objects, steps the current mode and refreshes camera and light. Collision moves report
 * back through SetPosition and the contact callbacks, whose ledge and ceiling notes serve the next
 * update. SetLinks resets the state, so it comes before loading and Initialize. Scripts and
 * enemies step in through the operations near the end, which switch mode_ and the struggle
 * counters.
 */
#include "game/actors/player/player_object.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/enemies/enemy.h"
#include "game/actors/objects/field_object.h"
#include "game/actors/objects/script_hooks.h"
#include "game/actors/player/player_math.h"
#include "game/field/action_field.h"
#include "game/field/camera.h"
#include "render/loader_nodes.h"
#include "runtime/input_state.h"
#include "runtime/memory.h"
#include "sound/sound_tables.h"

using player_math::Add;
using player_math::HorizontalDistance;
using player_math::Normalized;
using player_math::Scale;
using player_math::Sub;

namespace {

// The arrow keys are fixed; the action keys come from the configuration.
constexpr uint8_t kKeyUp = 200;
constexpr uint8_t kKeyLeft = 203;
constexpr uint8_t kKeyRight = 205;
constexpr uint8_t kKeyDown = 208;

// Accepted for struggling whatever pad button is assigned to examine.
constexpr uint32_t kPadDecide = 0x2;
constexpr uint32_t kPadRightBit = 1u << 20;
constexpr uint32_t kPadLeftBit = 1u << 21;
constexpr uint32_t kPadUpBit = 1u << 22;
constexpr uint32_t kPadDownBit = 1u << 23;

// An action number finds both assignments: use item, 3, has its pad mask in entry 3 and its key in
// entry 11 + 3 = 14.
constexpr int kActionExamine = 0;
constexpr int kActionLight = 1;
constexpr int kActionMenu = 2;
constexpr int kActionUseItem = 3;
constexpr int kActionRun = 4;
constexpr int kDecideKeyEntry = 9;
constexpr int kFirstActionKeyEntry = 11;

constexpr int32_t kMenuSound = 49;
constexpr int32_t kClimbSound = 39;
constexpr int32_t kTripSound = 14;

// The keyboard and pad states read when a frame brings none (nothing held).
const KeyboardState& NoKeys() {
    static const KeyboardState keys;
    return keys;
}

const PadState& NoPad() {
    static const PadState pad;
    return pad;
}

// Key codes outside 1..255 (an unassigned or damaged entry) are never on.
bool KeyHeld(const KeyboardState& keys, int32_t code) {
    return code > 0 && code < 256 && keys.IsHeld(uint8_t(code));
}

bool KeyPressed(const KeyboardState& keys, int32_t code) {
    return code > 0 && code < 256 && keys.IsPressed(uint8_t(code));
}

// Holds references, so it must not outlive the frame's states; the methods here build it as a
// local.
struct InputView {
    const KeyboardState& keys;
    const PadState& pad;
    const PlayerKeyConfig& config;

    bool ActionPressed(int action) const {
        return pad.IsPressed(uint32_t(config[size_t(action)])) ||
               KeyPressed(keys, config[size_t(kFirstActionKeyEntry + action)]);
    }
    bool ActionHeld(int action) const {
        return pad.IsHeld(uint32_t(config[size_t(action)])) ||
               KeyHeld(keys, config[size_t(kFirstActionKeyEntry + action)]);
    }
    // Keyboard alone; callers that accept the pad's decide button test it themselves.
    bool DecidePressed() const { return KeyPressed(keys, config[kDecideKeyEntry]); }
};

// Replaces missing parts by static empty ones, so readers need no null tests and the references
// stay valid.
InputView ViewOf(const PlayerInputFrame& input) {
    static const PlayerKeyConfig kNoConfig{};
    return {input.keys ? *input.keys : NoKeys(), input.pad ? *input.pad : NoPad(),
            input.config ? *input.config : kNoConfig};
}

}  // namespace

// Both members are handed the player itself, which ties them to this object.
PlayerObject::PlayerObject() : drawNode_(this), enemyTarget_(*this) {}

PlayerObject::~PlayerObject() {
    ReleaseResources();
}

// --- Resources and life cycle ---

void PlayerObject::SetLinks(const PlayerLinks& links) {
    links_ = links;
    ResetState();
}

// The loaders fill members of the player, so it has to stay alive until the batch has run. The
// package comes before the textures taken from it and is closed after the last of them.
void PlayerObject::AppendResources(std::vector<TlLoaderNode*>& batch, TlLoaderNode* spriteProject) {
    CMemory* graphic = GetMemoryPool(MemoryPool::Graphic);
    CMemory* texture = GetMemoryPool(MemoryPool::Texture);
    batch.push_back(new TlShapeLoader(&baseQuad_, graphic));
    batch.push_back(new TlShapeLoader(&centredQuad_, graphic));
    batch.push_back(new TlShapeLoader(&mirroredQuad_, graphic));
    batch.push_back(new TlTexturePackageLoader(&commonPackage_, u"common.ctpk"));
    batch.push_back(new TlTextureLoader(&iconTexture_, &commonPackage_, u"naviicon.tga", texture));
    batch.push_back(new TlTextureLoader(&cursorTexture_, &commonPackage_, u"cursor.tga", texture));
    batch.push_back(new TlTextureLoader(&circleTexture_, &commonPackage_, u"circle.tga", texture));
    batch.push_back(new TlTextureLoader(&lightTexture_, &commonPackage_, u"light.tga", texture));
    batch.push_back(
        new TlTextureLoader(&iconBaseTexture_, &commonPackage_, u"naviiconbase.tga", texture));
    batch.push_back(new TlLoaderPacageCloseNode());
    if (spriteProject)
        batch.push_back(spriteProject);
}

void PlayerObject::QueueResources(const PlayerLinks& links, std::vector<TlLoaderNode*>& batch,
                                  TlLoaderNode* spriteProject) {
    SetLinks(links);
    AppendResources(batch, spriteProject);
}

// Pointers to the thrown item and the holder are just dropped, without touching the objects;
// OnFieldReset is the one that disables a held item. The sprite is left as it is, so animeIndex_
// stays -1 until something plays.
void PlayerObject::ResetState() {
    animeIndex_ = -1;
    queuedIndex_ = -1;
    position_ = velocity_ = moveVector_ = lampPosition_ = {0.0f, 0.0f, 0.0f};
    // Facing and path direction agree with facing_ being true, the pairing SetDir keeps.
    facingVector_ = lampDirection_ = {-1.0f, 0.0f, 0.0f};
    pathDirection_ = {-1.0f, 0.0f, 0.0f};
    lampIntensity_ = runFactor_ = verticalInput_ = 0.0f;
    horizontalInput_ = 0;
    turning_ = false;
    facing_ = true;
    grounded_ = true;
    runHeld_ = crouchWanted_ = lightPressed_ = examinePressed_ = strugglePressed_ = false;
    // Stands for no ceiling, so crouching is not forced before the first move.
    ceiling_ = kHighestFloat;
    mode_ = kModeFree;
    controlLock_ = crouched_ = menuPending_ = false;
    menuAllowed_ = true;
    lampOn_ = lampShown_ = lampDisabled_ = false;
    lampCarried_ = true;
    alert_ = false;
    shadowShown_ = true;
    ranThisUpdate_ = false;
    ladderCounter_ = 0;
    std::fill(spriteColour_, spriteColour_ + 4, 1.0f);
    pathIndex = -1;
    lastValidCell_ = -1;
    lastValidGeneration_ = 0;
    thrown_ = nullptr;
    throwSlot_ = -1;
    hitPoints_ = maxHitPoints_ = displayedHitPoints_ = kMaxHitPoints;
    battery_ = kFullBattery;
    stamina_ = kFullStamina;
    exhausted_ = false;
    strugglePresses_ = struggleTarget_ = struggleCounter_ = pressFlash_ = 0;
    promptState_ = kPromptNone;
    swarmCountdown_ = 0;
    lampSwing_ = 0.0f;
    modeTarget_ = {0.0f, 0.0f, 0.0f};
    walkSpeed_ = 0.0f;
    ledgeRecord_ = -1;
    ledgePoint_ = {0.0f, 0.0f, 0.0f};
    ledgeMode_ = 0;
    objectInReach_ = nullptr;
    checkResult_ = 0;
    iconAlpha_ = iconPulse_ = 0.0f;
    obstacleLatch_ = false;
    eye_ = lookAt_ = {0.0f, 0.0f, 0.0f};
    std::memset(triggerName_, 0, sizeof triggerName_);
    conditionKind_ = kConditionNone;
    conditionTimer_ = conditionDuration_ = 0;
    holder_ = nullptr;
    holdKind_ = 0;
}

void PlayerObject::Initialize(std::unique_ptr<ActorSprite> sprite) {
    static constexpr float kUvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    // The base quad stands on its origin, y from 0 to 1, while the other two are centred on it.
    // The mirrored one swaps the signs of x under the same uvs, which flips the picture left to
    // right.
    static constexpr float kBase[12] = {0.5f, 0, 0, -0.5f, 0, 0, -0.5f, 1, 0, 0.5f, 1, 0};
    static constexpr float kCentred[12] = {-0.5f, -0.5f, 0, 0.5f,  -0.5f, 0,
                                           0.5f,  0.5f,  0, -0.5f, 0.5f,  0};
    static constexpr float kMirrored[12] = {0.5f,  -0.5f, 0, -0.5f, -0.5f, 0,
                                            -0.5f, 0.5f,  0, 0.5f,  0.5f,  0};
    baseQuad_.SetQuad(kBase, kUvs);
    centredQuad_.SetQuad(kCentred, kUvs);
    mirroredQuad_.SetQuad(kMirrored, kUvs);
    quadsBuilt_ = true;
    sprite_ = std::move(sprite);
    // The base gets a plain pointer while sprite_ owns the object. This comes before
    // PlayAnimeIndex, which starts an animation only when a sprite is there.
    SetPlayer(sprite_.get());
    SetPackName(player_anim::kPackName);
    PlayAnimeIndex(0);
    ShowLightParts(!lampOn_, lampOn_);
    lampShown_ = lampOn_;
}

// Also run by the destructor; quadsBuilt_ keeps the quads from being released a second time.
void PlayerObject::ReleaseResources() {
    if (quadsBuilt_) {
        baseQuad_.Release();
        centredQuad_.Release();
        mirroredQuad_.Release();
        quadsBuilt_ = false;
    }
    for (TextureImage* texture :
         {&iconTexture_, &cursorTexture_, &circleTexture_, &lightTexture_, &iconBaseTexture_}) {
        texture->Release();
    }
    // The plain pointer is cleared before the sprite it refers to is destroyed.
    SetPlayer(nullptr);
    sprite_.reset();
}

// Lets go of what belongs to the old field: the object in reach, the ledge, the thrown item, the
// holder and the path cells.
void PlayerObject::OnFieldReset() {
    objectInReach_ = nullptr;
    checkResult_ = 0;
    iconAlpha_ = iconPulse_ = 0.0f;
    obstacleLatch_ = false;
    ledgeRecord_ = -1;
    ledgeMode_ = 0;
    if (thrown_) {
        // The object list is emptied with the field: an item left held would stay enabled
        // in the pool and never be updated again.
        thrown_->SetEnable(false);
        thrown_ = nullptr;
    }
    // Without its item the throw cannot go on, so the player returns to idle.
    if (mode_ == kModeThrow) {
        mode_ = kModeFree;
        PlayAnimeIndex(0);
    }
    Release(true);
    pathIndex = -1;
    lastValidCell_ = -1;
}

void PlayerObject::ForgetHolder(const EnemyObject* enemy) {
    // The null test matters: with no holder, a null enemy would otherwise match.
    if (enemy && holder_ == enemy)
        Release(true);
}

// The modes that cannot run without a holder. Swarm, getting up and dying are not among them and
// go on when the enemy disappears.
bool PlayerObject::HeldBySeizure() const {
    return mode_ == kModeGuard || mode_ == kModeStruggle || mode_ == kModeLost ||
           mode_ == kModeDown || mode_ == kModeHauled;
}

// The holder is forgotten in any mode, but mode, velocity and struggle are reset only during a
// seizure, so a player getting up or dying is not interrupted.
void PlayerObject::Release(bool playIdle) {
    holder_ = nullptr;
    holdKind_ = 0;
    if (!HeldBySeizure())
        return;
    mode_ = kModeFree;
    velocity_ = {0.0f, 0.0f, 0.0f};
    strugglePresses_ = struggleTarget_ = struggleCounter_ = pressFlash_ = 0;
    promptState_ = kPromptNone;
    if (playIdle)
        PlayAnimeIndex(0);
}

// --- Input ---

void PlayerObject::ReadDirections(const PlayerInputFrame& input, bool withMoveVector) {
    const InputView in = ViewOf(input);
    // An option outside 0..2 reads as 0, as the settings file reader cleans it.
    const int32_t option = input.option >= 0 && input.option <= 2 ? input.option : 0;
    const bool arrowsAndStick = option == 0 || option == 1;
    const bool padButtons = option == 0 || option == 2;
    const bool left = arrowsAndStick && KeyHeld(in.keys, kKeyLeft);
    const bool right = arrowsAndStick && KeyHeld(in.keys, kKeyRight);
    const float stickX = arrowsAndStick ? in.pad.publishedLeftX : 0.0f;
    // A held key overrules the stick pushed the other way. With both directions held, left wins,
    // because its test excludes right here and comes second.
    if ((!left && (right || stickX > 0.2f)) || (padButtons && in.pad.IsHeld(kPadRightBit))) {
        horizontalInput_ = 1;
        if (withMoveVector)
            moveVector_ = pathDirection_;
    }
    if (left || (!right && stickX < -0.2f) || (padButtons && in.pad.IsHeld(kPadLeftBit))) {
        horizontalInput_ = -1;
        // Reverses x and z but keeps y, as SetDir does for the opposite facing.
        if (withMoveVector)
            moveVector_ = {-pathDirection_.x, pathDirection_.y, -pathDirection_.z};
    }
    if (!withMoveVector)
        return;
    const bool up = arrowsAndStick && KeyHeld(in.keys, kKeyUp);
    const bool down = arrowsAndStick && KeyHeld(in.keys, kKeyDown);
    const float stickY = arrowsAndStick ? in.pad.publishedLeftY : 0.0f;
    verticalInput_ = 0.0f;
    // Negative stick values are up. The threshold is 0.5 against 0.2 sideways, so a slightly
    // slanted push does not crouch or climb. Down is tested last and wins over up.
    if ((!down && (up || stickY < -0.5f)) || (padButtons && in.pad.IsHeld(kPadUpBit))) {
        crouchWanted_ = false;
        verticalInput_ = 1.0f;
    }
    if (down || (!up && stickY > 0.5f) || (padButtons && in.pad.IsHeld(kPadDownBit))) {
        crouchWanted_ = true;
        verticalInput_ = -1.0f;
    }
}

// Clears the flags of the last frame first, so a press counts once. Update reads the results, so
// this has to run before it.
void PlayerObject::Input(const PlayerInputFrame& input) {
    moveVector_ = {0.0f, 0.0f, 0.0f};
    horizontalInput_ = 0;
    runHeld_ = false;
    lightPressed_ = examinePressed_ = strugglePressed_ = false;
    // Without up or down the posture stays as it is.
    crouchWanted_ = crouched_;
    if (controlLock_ || menuPending_) {
        ReadDirections(input, false);
    } else {
        ReadDirections(input, true);
        const InputView in = ViewOf(input);
        if (in.ActionPressed(kActionUseItem) && (IsUprightAnime() || animeIndex_ == 52))
            UseItem();
        runHeld_ = in.ActionHeld(kActionRun);
        examinePressed_ = in.ActionPressed(kActionExamine) || in.DecidePressed();
        strugglePressed_ = in.pad.IsPressed(kPadDecide) || in.DecidePressed();
        lightPressed_ = in.ActionPressed(kActionLight);
        if (in.ActionPressed(kActionMenu) && mode_ == kModeFree && menuAllowed_) {
            if (!menuPending_)
                PlayFlat(kMenuSound);
            // The menu waits for an idle animation. Until then the branch above leaves the move
            // vector at zero, which brings a walking player to a stop.
            menuPending_ = true;
        }
        Examine();
    }
    // Tested after the input, so a player already idle gets the menu in the same frame.
    if (menuPending_ && (animeIndex_ == 0 || animeIndex_ == 41 || animeIndex_ == 121)) {
        menuPending_ = false;
        if (links_.itemMenu)
            links_.itemMenu->OpenFromPlayer();
    }
}

void PlayerObject::Examine() {
    if ((mode_ != kModeFree && mode_ != kModeLadder) || !examinePressed_ || !objectInReach_)
        return;
    // Results that need no press are left out: 1 starts by itself and 12 is the obstacle, both
    // handled in ExamineSurroundings.
    if (checkResult_ <= 1 || checkResult_ == 12 || !IsUprightAnime())
        return;
    iconAlpha_ = 1.0f;
    iconPulse_ = 1.0f;
    // The target is cleared before its hook starts, so the script does not run with the same event
    // still on offer; the local keeps the object for the call.
    FieldObject* object = objectInReach_;
    checkResult_ = 0;
    objectInReach_ = nullptr;
    if (links_.hooks)
        object->StartEventHook(*links_.hooks);
}

// --- Update ---

void PlayerObject::Update(DrawList& drawList, CameraManager& camera) {
    updateCamera_ = &camera;
    const int32_t footstep = links_.field ? links_.field->FootstepKind() : -1;
    const bool assistantPlaying = AnimationAssistant::Update(position_, &camera, footstep);
    FollowUp(assistantPlaying);
    UpdateTurning(camera);
    StartLedge();
    ExamineSurroundings();
    UpdateIcon();
    StepMode(camera);
    UpdateStamina();
    UpdateBattery();
    UpdatePrompt();
    UpdateCameraTarget(position_, camera);
    // Taken after the camera has followed the new position; the next input and SetDir use it.
    pathDirection_ = camera.PathDirection();
    UpdateLight();
    if (links_.field) {
        // Sampled 8 units above the feet rather than at the ground.
        const std::array<float, 4> light = links_.field->LightAt(Add(position_, {0, 8, 0}));
        std::copy(light.begin(), light.end(), spriteColour_);
    }
    PlayFrameSounds(camera);
    if (conditionKind_ == kConditionExhausted && conditionTimer_ % 20 == 0)
        PlayAtPlayer(84);
    // A fixed thirtieth of a second an update, after the mode step, so the frame tests above refer
    // to the frame reached last time.
    if (sprite_)
        sprite_->Advance(1.0f / 30.0f);
    // The last cell that existed is kept with its generation for when the player has none.
    if (pathIndex != -1) {
        lastValidCell_ = pathIndex;
        lastValidGeneration_ = pathGeneration;
    }
    drawList.Add(&drawNode_);
}

void PlayerObject::FollowUp(bool assistantPlaying) {
    if (assistantPlaying || queuedIndex_ == -1)
        return;
    // Switches on the last frame: an animation of 20 frames gives way at frame 19.
    if (CurrentFrame() < FrameCountNow() - 1)
        return;
    switch (animeIndex_) {
        case 51:
        case 52:
        case 70:
        case 79:
        case 94:
            // These animations show a turn, so the facing flips as they end. A ledge noted before
            // belongs to the old direction and is dropped.
            SetDir(!facing_);
            ledgeRecord_ = -1;
            break;
        default:
            break;
    }
    PlayAnimeIndex(queuedIndex_);
}

void PlayerObject::UpdateTurning(const CameraManager& camera) {
    if (player_math::IsZeroVector(moveVector_)) {
        turning_ = false;
        return;
    }
    const Vector3 n = Normalized({moveVector_.x, 0.0f, moveVector_.z});
    const Vector3& c = camera.direction;
    // The sign of the cross product tells which side of the view the move goes to. With the camera
    // looking along +z, a move to -x gives -1, which matches facing_ true; a move to +x gives 1
    // and asks for a turn.
    turning_ = facing_ != (n.x * c.z - c.x * n.z < 0.0f);
}

// Takes the ledge noted by the last move, provided the player keeps pressing towards where they
// face.
void PlayerObject::StartLedge() {
    if (ledgeRecord_ == -1 || mode_ != kModeFree || crouched_ || animeIndex_ == 52)
        return;
    if (player_math::IsZeroVector(moveVector_) || turning_)
        return;
    modeTarget_ = ledgePoint_;
    // Cleared before the mode starts, so one contact leads to one climb or drop.
    ledgeRecord_ = -1;
    walkSpeed_ = 0.3f;
    velocity_.y = 0.0f;
    crouched_ = false;
    SetMode(ledgeMode_);
    ledgeMode_ = 0;
}

void PlayerObject::ExamineSurroundings() {
    if ((mode_ != kModeFree && mode_ != kModeLadder) || controlLock_ || !links_.field)
        return;
    FieldObject* answer =
        links_.field->FindCheckTarget(Add(position_, facingVector_), objectInReach_, GetRadius());
    // The check hook runs when the target changes; for the same object the earlier answer stays in
    // use.
    if (answer != objectInReach_) {
        obstacleLatch_ = false;
        checkResult_ = answer && links_.hooks ? answer->CallCheckHook(*links_.hooks) : 0;
    }
    objectInReach_ = answer;
    if (!objectInReach_)
        return;
    // A result of 1 starts the event without a press. With the target cleared, an object still in
    // reach is asked again at the next search.
    if (checkResult_ == 1) {
        FieldObject* object = objectInReach_;
        checkResult_ = 0;
        objectInReach_ = nullptr;
        if (links_.hooks)
            object->StartEventHook(*links_.hooks);
        return;
    }
    if (checkResult_ != 12 || !IsUprightAnime() || obstacleLatch_)
        return;
    if (player_math::Length(Sub(position_, objectInReach_->Position())) > 5.0f)
        return;
    // In the dark, or with an empty battery, the player trips, by 88 when running and 85
    // otherwise. With light a runner clears the obstacle, and a walker passes without an
    // animation.
    if (!lampOn_ || battery_ < 1) {
        PlayAtPlayer(kTripSound);
        PlayAnimeIndex(runHeld_ ? 88 : 85);
    } else if (runHeld_) {
        PlayAtPlayer(kClimbSound);
        PlayAnimeIndex(91);
    }
    // Set even when nothing was played, so the obstacle acts once until the target changes.
    obstacleLatch_ = true;
}

void PlayerObject::UpdateIcon() {
    if (objectInReach_) {
        // Fades in over three updates, 0.4, 0.8 and 1.0, but disappears at once.
        iconAlpha_ = std::min(iconAlpha_ + 0.4f, 1.0f);
    } else {
        iconAlpha_ = 0.0f;
        iconPulse_ = 0.0f;
    }
    if (iconPulse_ > 0.0f) {
        // After an examine the pulse goes 1.0, 0.6, 0.2, 0. Reaching 0 drops the target, so the
        // next search calls its check hook again.
        iconPulse_ = std::max(iconPulse_ - 0.4f, 0.0f);
        if (iconPulse_ == 0.0f)
            objectInReach_ = nullptr;
    }
}

void PlayerObject::UpdatePrompt() {
    if (promptState_ == kPromptNone)
        return;
    ++struggleCounter_;
    pressFlash_ = std::max(pressFlash_ - 1, 0);
    // A finished prompt stays for 20 updates; a running one has no time limit here.
    if ((promptState_ == kPromptWon || promptState_ == kPromptLost) && struggleCounter_ > 19) {
        strugglePresses_ = struggleTarget_ = struggleCounter_ = pressFlash_ = 0;
        promptState_ = kPromptNone;
    }
}

// --- Collision ---

void PlayerObject::SetPosition(const Vector3& position, int32_t cell, bool grounded) {
    position_ = position;
    pathIndex = cell;
    if (cell != -1) {
        lastValidCell_ = cell;
        lastValidGeneration_ = pathGeneration;
    }
    grounded_ = grounded;
    if (grounded)
        velocity_.y = 0.0f;
}

void PlayerObject::OnFlatContact(float height) {
    // Several contacts may come in one move; the lowest decides whether the player can stand up.
    ceiling_ = std::min(ceiling_, height);
}

// Looks for ledges at both ends of the wall record and notes one for StartLedge; a later match
// replaces an earlier one.
void PlayerObject::OnWallContact(const CollisionRecord& record, int32_t index,
                                 const Vector3& position) {
    if (mode_ != kModeFree || controlLock_)
        return;
    const float r = GetRadius();
    const float feet = position.y;
    const Vector3 reach = Add(position, Scale(facingVector_, r));
    const Vector3* ends[2] = {&record.a, &record.b};
    for (int i = 0; i < 2; ++i) {
        const Vector3& e = *ends[i];
        const Vector3 d = Normalized(Sub(*ends[1 - i], e));
        const float along = facingVector_.x * d.x + facingVector_.y * d.y + facingVector_.z * d.z;
        // Keeps the end from which the wall runs on in the facing direction.
        if (!(along > 0.0f))
            continue;
        // A drop: the end lies 5 to 40 below the feet, right under the player. With feet at 50
        // that is 10 to 45. The target is set one radius further on, beyond the edge.
        if (e.y >= feet - 40.0f && e.y <= feet - 5.0f && HorizontalDistance(e, position) <= 0.1f) {
            ledgeRecord_ = index;
            ledgeMode_ = 2;
            ledgePoint_ = Add(e, Scale(facingVector_, r));
            continue;
        }
        if (crouched_)
            continue;
        // A climb: the end lies 5 to 45 above the feet, measured one radius ahead. On level ground
        // with feet at 50 that is 55 to 95.
        const float t = feet + facingVector_.y * r + 5.0f;
        if (e.y >= t && e.y <= t + 40.0f && HorizontalDistance(e, reach) <= 0.1f) {
            ledgeRecord_ = index;
            ledgePoint_ = e;
            ledgeMode_ = 1;
        }
    }
}

const CollisionManager* PlayerObject::Collision() const {
    return links_.field ? &links_.field->Collision() : nullptr;
}

// For positions set without a collision move. The generation is stored along with the index
// because the cell belongs to that state of the collision data.
void PlayerObject::LookUpCell() {
    const CollisionManager* collision = Collision();
    if (!collision) {
        pathIndex = -1;
        return;
    }
    pathIndex = collision->FindPath(position_);
    pathGeneration = collision->Generation();
}

float PlayerObject::GroundBelow(const Vector3& point) const {
    const CollisionManager* collision = Collision();
    const CollisionRecord* record =
        collision ? collision->Record(collision->FindPath(point)) : nullptr;
    // The lowest value loses against any real height in the std::max of StepClimb.
    if (!record)
        return kLowestFloat;
    const Vector3 e = Sub(record->b, record->a);
    const float lengthSq = e.x * e.x + e.z * e.z;
    const float along =
        lengthSq > 0.0f ? ((point.x - record->a.x) * e.x + (point.z - record->a.z) * e.z) / lengthSq
                        : 0.0f;
    // Interpolates along the path piece: from height 10 to 20 over 10 units, a point 4 units in
    // gives 14. The clamp keeps points past an end at that end's height.
    return record->a.y + std::clamp(along, 0.0f, 1.0f) * e.y;
}

void PlayerObject::MoveWithCollision() {
    // Reset before the move, whose contacts then lower it; otherwise a ceiling passed earlier
    // would still count.
    ceiling_ = kHighestFloat;
    // The ledge record describes the last move only, so a ledge seen before a script walk,
    // a seizure or a lock is never taken later from somewhere else.
    ledgeRecord_ = -1;
    const CollisionManager* collision = Collision();
    if (collision)
        collision->Move(position_, velocity_, pathIndex, *this, false);
}

// The ladder's move: the same resets, but MoveAlong instead of Move.
void PlayerObject::MoveAlongPath() {
    ceiling_ = kHighestFloat;
    ledgeRecord_ = -1;
    const CollisionManager* collision = Collision();
    if (collision)
        collision->MoveAlong(position_, velocity_, pathIndex, *this);
}

// --- Animation ---

void PlayerObject::PlayAnime(const char* name, int32_t loop) {
    animeIndex_ = player_anim::IndexOf(name);
    queuedIndex_ = -1;
    UpdateLightParts();
    AnimationAssistant::PlayAnime(name, loop);
}

void PlayerObject::PlayAnimeIndex(int32_t index) {
    // Just the first twelve indices have alert variants. The shift comes before the follow-up
    // lookup, so that lookup uses the shifted index.
    if (alert_ && index >= 0 && index <= 11)
        index += player_anim::kAlertOffset;
    animeIndex_ = index;
    queuedIndex_ = player_anim::FollowUp(index);
    const player_anim::Entry* entry = player_anim::Find(index);
    if (sprite_ && entry) {
        char full[64];
        std::snprintf(full, sizeof full, "%s/%s", player_anim::kPackName, entry->name);
        sprite_->Play(full);
        // Plays once; repeating animations continue through their follow-ups.
        sprite_->SetLoopCount(1);
    }
    UpdateLightParts();
}

void PlayerObject::Queue(int32_t index) {
    // Requests made during a script animation are dropped, so a caller that depends on one has to
    // ask again, as StepSwarm does.
    if (!IsPlaying())
        queuedIndex_ = index;
}

// Sets flag and vector together; movement uses the vector and the comparisons use the flag, so
// they must agree.
void PlayerObject::SetDir(bool facing) {
    facing_ = facing;
    facingVector_ =
        facing ? pathDirection_ : Vector3{-pathDirection_.x, pathDirection_.y, -pathDirection_.z};
}

int32_t PlayerObject::CurrentFrame() const {
    return sprite_ ? int32_t(std::trunc(sprite_->CurrentFrame())) : 0;
}

float PlayerObject::CurrentFrameF() const {
    return sprite_ ? sprite_->CurrentFrame() : 0.0f;
}

int32_t PlayerObject::FrameCountNow() const {
    return GetFrameCount();
}

float PlayerObject::FrameRatio() const {
    return player_math::SafeRatio(CurrentFrameF(), FrameCountNow());
}

Vector3 PlayerObject::PartPoint(const char* part, bool* visible) const {
    float x = 0.0f;
    float y = 0.0f;
    bool shown = false;
    const bool found = sprite_ && sprite_->FindPart(part, &x, &y, &shown);
    if (visible)
        *visible = found && shown;
    if (!found)
        x = y = 0.0f;
    // Sprite units are a tenth of a world unit, with y pointing down. A part at (20, -80) lies 2
    // to the -x side and 8 above the feet when facing_ is true. A part not found gives the feet.
    const float s = facing_ ? -0.1f : 0.1f;
    return {position_.x + s * x, position_.y - 0.1f * y, position_.z - 1.0f};
}

// --- Operations of scripts and enemies ---

void PlayerObject::SetMode(int32_t mode) {
    mode_ = mode;
    if (mode == kModeClimb) {
        PlayAnimeIndex(13);
        PlayAtPlayer(kClimbSound);
    } else if (mode == kModeDrop) {
        PlayAnimeIndex(17);
    }
}

void PlayerObject::SetControlLock(bool lock) {
    controlLock_ = lock;
    if (lock) {
        crouched_ = false;
        return;
    }
    // A script may have moved or animated the player during the lock, so cell, facing vector and
    // follow-up are worked out anew.
    LookUpCell();
    SetDir(facing_);
    queuedIndex_ = player_anim::FollowUp(animeIndex_);
}

// Lowers the points to 0 at least and starts the hurt condition over, replacing one already
// running; it does not change the mode.
void PlayerObject::Damage(int32_t amount) {
    hitPoints_ = std::max(hitPoints_ - amount, 0);
    conditionKind_ = kConditionHurt;
    conditionTimer_ = 0;
    conditionDuration_ = 26;
}

void PlayerObject::SetGrabber(EnemyObject* enemy) {
    holder_ = enemy;
    // A null enemy keeps the last kind, which ResolveFinish still uses to pick its animation.
    if (enemy)
        holdKind_ = enemy->GetType();
}

void PlayerObject::StartStruggle(int32_t target, int32_t promptState) {
    struggleTarget_ = target;
    strugglePresses_ = 0;
    struggleCounter_ = 0;
    promptState_ = promptState;
    pressFlash_ = 0;
}

// Decides the second struggle: too few presses mean dying and true, otherwise the player gets up.
bool PlayerObject::ResolveFinish() {
    velocity_ = {0.0f, 0.0f, 0.0f};
    if (strugglePresses_ < struggleTarget_) {
        strugglePresses_ = struggleTarget_ = struggleCounter_ = pressFlash_ = 0;
        promptState_ = kPromptLost;
        mode_ = kModeDying;
        PlayAnimeIndex(holdKind_ == EnemyObject::kGiant ? 71 : 80);
        return true;
    }
    mode_ = kModeGetUp;
    // Pressing the way the player faces keeps the facing. Pressing the other way or nothing picks
    // 70 or 79, which FollowUp turns around at their end.
    const bool forwards = (moveVector_.x < 0.0f && facing_) || (moveVector_.x > 0.0f && !facing_);
    if (holdKind_ == EnemyObject::kGiant)
        PlayAnimeIndex(forwards ? 69 : 70);
    else
        PlayAnimeIndex(forwards ? 78 : 79);
    return false;
}

bool PlayerObject::StartSwarm(bool facing) {
    if (mode_ != kModeFree)
        return false;
    SetDir(facing);
    mode_ = kModeSwarm;
    swarmCountdown_ = 60;
    // The struggle waits for the current animation to end, while the countdown of 60 updates
    // starts now.
    Queue(82);
    return true;
}

// Called once the position has been set elsewhere. The camera is moved first because the path
// direction and the facing are read from it.
void PlayerObject::Relocate(CameraManager& camera) {
    LookUpCell();
    lastValidCell_ = pathIndex;
    lastValidGeneration_ = pathGeneration;
    runFactor_ = 0.0f;
    camera.lean = 0.0f;
    UpdateCameraTarget(position_, camera);
    // A scripted walk ends here without reaching its target, which would pull the player back.
    if (mode_ == kModeWalkTo) {
        velocity_ = {0.0f, 0.0f, 0.0f};
        mode_ = kModeFree;
        ladderCounter_ = 0;
        grounded_ = true;
        walkSpeed_ = 0.0f;
    }
    pathDirection_ = camera.PathDirection();
    SetDir(facing_);
    // What was in reach or at hand belongs to where the player was before.
    objectInReach_ = nullptr;
    checkResult_ = 0;
    obstacleLatch_ = false;
    ledgeRecord_ = -1;
    ledgeMode_ = 0;
}

// Translates a script's state number into a mode; other numbers change nothing.
void PlayerObject::ApplyScriptState(int32_t state) {
    switch (state) {
        case 0:
            mode_ = kModeFree;
            break;
        case 1:
            mode_ = kModeLadder;
            break;
        case 2:
            mode_ = kModeWait;
            SetLight(false);
            break;
        case 3:
            mode_ = kModeThrow;
            PlayAnimeIndex(60);
            break;
        default:
            break;
    }
}

// Speed is in units per update. StepWalkTo does the moving, and the animation is left to the
// caller.
void PlayerObject::StartWalkTo(const Vector3& target, float speed) {
    mode_ = kModeWalkTo;
    modeTarget_ = target;
    walkSpeed_ = speed;
}

bool PlayerObject::SetTriggerEvent(int32_t hook, const char* function) {
    if (hook != 0)
        return false;
    // Clearing the buffer and copying one byte less keeps the name terminated, cutting long ones.
    // A null function leaves it empty, and StepWait then calls nothing.
    std::memset(triggerName_, 0, sizeof triggerName_);
    if (function)
        std::strncpy(triggerName_, function, sizeof triggerName_ - 1);
    return true;
}

int32_t PlayerObject::GraspStruggleTarget() const {
    if (maxHitPoints_ <= 0)
        return 55;
    // The weaker the player, the more presses: 5 at full hit points, 30 at half, 55 at none. The
    // product is taken in 64 bits so that it cannot overflow.
    return int32_t(55 - int64_t(50) * hitPoints_ / maxHitPoints_);
}

int32_t PlayerObject::DownStruggleTarget() const {
    if (maxHitPoints_ <= 0)
        return 20;
    // The same scheme with a narrower span, from 10 presses at full hit points to 20 at none.
    return int32_t(20 - int64_t(10) * hitPoints_ / maxHitPoints_);
}

// --- Sounds ---

void PlayerObject::PlayAt(int32_t se, const Vector3& position) {
    // Prefers the camera of the latest update and falls back to the linked one before the first;
    // with neither, the sound is skipped.
    CameraManager* camera = updateCamera_ ? updateCamera_ : links_.camera;
    if (camera)
        camera->PlaySound3D(se, position);
}

void PlayerObject::PlayFlat(int32_t se) {
    if (links_.flatSounds)
        links_.flatSounds->PlaySe(se);
    else
        ::PlaySe(se);
}
