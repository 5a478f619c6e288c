/*
 * Connects the player object to the in-game screen. It queues the player's resources and creates
 * the sprite once they are loaded, so AppendResources has to come before OnResourcesLoaded. Each
 * Input call gathers keys, pad, assignment and option into one frame for the player, while Status
 * and SaveBlock hand out copies of its state. RestoreSave goes the other way, through the player's
 * own block reader.
 */
#include "game/actors/player/player_screen_part.h"

#include <array>

#include "game/actors/objects/actor_sprite.h"
#include "runtime/input_devices.h"
#include "runtime/input_state.h"

namespace {

// The assignment the game starts with (examine, light, menu, use item, run; pause; decide,
// cancel; the five keys; the pause key).
constexpr int32_t kDefaultConfig[17] = {2, 4, 1, 8, 32, 0, 0, 0, 128, 28, 1, 44, 45, 46, 30, 57, 1};

}  // namespace

PlayerScreenPart::PlayerScreenPart(ActorSpriteSource* sprites, const int32_t* inputConfig,
                                   const int32_t* option)
    : sprites_(sprites), inputConfig_(inputConfig), option_(option) {}

void PlayerScreenPart::AppendResources(std::vector<TlLoaderNode*>& batch) {
    std::vector<TlLoaderNode*> project;
    if (sprites_)
        sprites_->QueueProject(project, kProjectPath, kProjectPackage);
    // The project's nodes are collected apart so that they join the batch after the ones the
    // player queues, although they are requested first.
    player_.QueueResources(links_, batch, nullptr);
    batch.insert(batch.end(), project.begin(), project.end());
}

void PlayerScreenPart::OnResourcesLoaded() {
    player_.Initialize(sprites_ ? sprites_->Create(player_anim::kPackName) : nullptr);
}

void PlayerScreenPart::StartScriptWalk(const Vector3& target, float speed) {
    player_.StartWalkTo(target, speed);
    // Zeroed only after the walk has started, so that any vertical speed left by the start is
    // dropped while x and z stay.
    Vector3 velocity = player_.Velocity();
    velocity.y = 0.0f;
    player_.SetVelocity(velocity);
}

void PlayerScreenPart::Input() {
    PlayerKeyConfig config{};
    // A given assignment is read for the full config size, so it must be that long. Without one,
    // the 17 defaults fill the front and the remaining entries keep the zero from the braces.
    for (size_t i = 0; i < config.size(); ++i) {
        if (inputConfig_)
            config[i] = inputConfig_[i];
        else if (i < std::size(kDefaultConfig))
            config[i] = kDefaultConfig[i];
    }
    PlayerInputFrame frame;
    frame.keys = &g_keyboardState;
    frame.pad = &g_padState;
    frame.config = &config;
    frame.option = option_ ? *option_ : 0;
    player_.Input(frame);
}

PlayerStatus PlayerScreenPart::Status() const {
    PlayerStatus status;
    status.hitPoints = player_.HitPoints();
    status.maxHitPoints = player_.MaxHitPoints();
    status.displayedHitPoints = player_.DisplayedHitPoints();
    status.stamina = player_.Stamina();
    status.maxStamina = PlayerObject::kFullStamina;
    status.battery = player_.Battery();
    status.lampOn = player_.IsLampOn();
    status.condition = player_.ConditionKind();
    status.conditionTimer = player_.ConditionTimer();
    status.conditionDuration = player_.ConditionDuration();
    return status;
}

void PlayerScreenPart::DrawHud(RenderContext& context, CameraManager& camera) {
    player_.DrawHud(context, camera, InputDevices::PadPresentKind() != kPadNone);
}

PlayerSaveBlock PlayerScreenPart::SaveBlock() const {
    PlayerSaveBlock block;
    block.facing = player_.GetDir();
    block.lampOn = player_.IsLampOn();
    block.controlLock = player_.GetControlLock();
    block.hitPoints = player_.HitPoints();
    block.battery = player_.Battery();
    return block;
}

void PlayerScreenPart::RestoreSave(const PlayerSaveBlock& block) {
    // Through the block reader, so a restored save is brought into range alike.
    std::array<uint8_t, PlayerObject::kSaveBlockBytes> bytes{};
    bytes[0] = block.facing ? 1 : 0;
    bytes[1] = block.lampOn ? 1 : 0;
    bytes[2] = block.controlLock ? 1 : 0;
    // Low byte first, as the reader expects: 300 hit points (0x12C) become 2C 01 00 00 in bytes 3
    // to 6, and the battery follows in 7 to 10.
    for (int i = 0; i < 4; ++i) {
        bytes[size_t(3 + i)] = uint8_t(uint32_t(block.hitPoints) >> (8 * i));
        bytes[size_t(7 + i)] = uint8_t(uint32_t(block.battery) >> (8 * i));
    }
    player_.ReadSaveBlock(bytes);
}
