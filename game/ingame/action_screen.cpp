/*
 * Runs the game itself: loads its resources, feeds input to the player and menu, advances script,
 * field and actors, and handles saves and changes of room. Loading work goes to the loader queue
 * in batches that carry a finish node, and a pending flag tells OnLoaded which batch has ended.
 * Update drives UpdateGamePart, which runs UpdatePass as often as the event skip asks. Requests
 * for a script, a room or a camera move are noted first and acted on by the passes. The load flags
 * gate all of this, so they must be raised and cleared in step with the batches.
 */
#include "game/ingame/action_screen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "game/actors/action_object.h"
#include "game/debug/debug_chains.h"
#include "game/field/field_loaders.h"
#include "game/ingame/area_map_state.h"
#include "game/ingame/game_over_animation.h"
#include "game/ingame/message_text.h"
#include "render/loader_nodes.h"
#include "render/render_context.h"
#include "render/sprite/resource_manager.h"
#include "render/sprite/sprite_bridge.h"
#include "runtime/achievements.h"
#include "runtime/input_state.h"
#include "runtime/loader_queue.h"
#include "runtime/memory.h"
#include "sound/sound_handle.h"
#include "sound/sound_tables.h"
#include "ui/screen_load_finish_loader.h"
#include "ui/screen_system.h"
#include "ui/shared_state.h"

namespace {

constexpr int32_t kAchievementEventSkip = 7;
constexpr int32_t kAchievementGameOver = 8;
constexpr int32_t kSpinnerFrames = 20;
constexpr int32_t kDecideSound = 49;
// Sound effects of the situation sounds a message asks for (its s values 0 to 4).
constexpr int32_t kSituationSounds[] = {42, 43, 44, 45, 69};
// Where the camera stands behind a point it glides to.
constexpr Vector3 kGlideEyeOffset{0.0f, 6.0f, -66.0f};

// Pad buttons by number, and the entries of the key assignment the screen reads.
constexpr uint32_t PadButton(int n) {
    return 1u << n;
}
constexpr int kDecideKeyEntry = 9;
constexpr int kCancelKeyEntry = 10;
constexpr int32_t kDefaultDecideKey = 28;
constexpr int32_t kDefaultCancelKey = 1;

float Distance(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

CSoundChannel* FirstChannel(CSoundChannelGroup& group) {
    return group.Channel(0);
}

void StopChannel(CSoundChannelGroup& group, int32_t frames) {
    if (CSoundChannel* channel = FirstChannel(group)) {
        channel->StopAll(frames);
    }
}

}  // namespace

// An object that has no position reads as the origin, so callers can do arithmetic on the result
// without a null test; the enemy and field-object versions below do the same.
Vector3 PlayerLink::Position() {
    const Vector3* p = Object().GetPosition();
    return p != nullptr ? *p : Vector3{0, 0, 0};
}

Vector3 EnemyLink::Position() {
    const Vector3* p = Object().GetPosition();
    return p != nullptr ? *p : Vector3{0, 0, 0};
}

Vector3 FieldObjectLink::Position() {
    const Vector3* p = Object().GetPosition();
    return p != nullptr ? *p : Vector3{0, 0, 0};
}

// Also covers a name that matched nothing: object is null then and the origin is returned, which
// ObjectPositionOrZero relies on.
Vector3 ActionScreen::FoundObject::Position() const {
    const Vector3* p = object != nullptr ? object->GetPosition() : nullptr;
    return p != nullptr ? *p : Vector3{0, 0, 0};
}

ActionScreen::ActionScreen(ScreenSystem* system, const char* scriptName, const char* scriptArgument,
                           int32_t slot, Parts parts)
    : ScreenBase(system),
      parts_(std::move(parts)),
      saveStage_(std::make_shared<GameSaveStage>()),
      slot_(slot) {
    shared_ = system != nullptr ? system->GetSharedState() : nullptr;
    // Parts the caller left empty get the standard ones. The message text and the area map need
    // the system and stay null without it, which is why later uses of them test for null.
    if (parts_.message == nullptr && system != nullptr) {
        parts_.message =
            std::make_unique<MessageLayoutText>(system->GetTextTable(), &system->GetTextDrawer());
    }
    if (parts_.gameOver == nullptr) {
        parts_.gameOver = std::make_unique<SpriteGameOver>(&ss::ResourceManager::GetInstance());
    }
    if (parts_.areaMap == nullptr && system != nullptr && system->GetAreaMap() != nullptr) {
        parts_.areaMap = std::make_unique<AreaMapState>(*system->GetAreaMap());
    }
    if (parts_.binder != nullptr) {
        parts_.binder->Bind(*this);
    }
    // With any other slot the script name stays empty and nothing is pending; the first update
    // pass then reads the save, which supplies both names.
    if (slot == kNewGameSlot) {
        scriptName_.Assign(scriptName);
        scriptArgument_.Assign(scriptArgument);
        scriptPending_ = 1;
        newGame_ = 1;
    }
}

ActionScreen::~ActionScreen() {
    interpreter_.Clear();
}

// Submitting and the tests for an empty queue both go through here, so they look at the same
// queue.
TlLoaderQueue* ActionScreen::Queue() const {
    TlLoaderQueue* queue = GetSystem() != nullptr ? GetSystem()->GetLoaderQueue() : nullptr;
    return queue != nullptr ? queue : &GetLoaderQueue();
}

void ActionScreen::SubmitBatch(std::vector<TlLoaderNode*> batch) {
    Queue()->PushBatch(batch);
}

// Takes ownership: without a system to receive it the screen is deleted, and null is ignored.
void ActionScreen::PushScreen(ScreenBase* screen) {
    if (screen != nullptr && GetSystem() != nullptr) {
        GetSystem()->PushScreen(screen);
    } else {
        delete screen;
    }
}

void ActionScreen::ReturnToTitle() {
    // The first call wins, so two causes in the same frame cannot push two title screens.
    if (alive == 0) {
        return;
    }
    if (parts_.flow != nullptr) {
        PushScreen(parts_.flow->NewTitleScreen());
    }
    alive = 0;
}

bool ActionScreen::KeyPressed(int entry, int32_t fallback) const {
    const int32_t key = parts_.inputConfig != nullptr ? parts_.inputConfig[entry] : fallback;
    // The assignment comes from the save file: a code outside the key table presses nothing.
    return key >= 0 && key < 256 && g_keyboardState.IsPressed(static_cast<uint8_t>(key));
}

void ActionScreen::Load() {
    CMemory* main = GetMemoryPool(MemoryPool::Main);
    std::vector<TlLoaderNode*> batch;
    batch.push_back(new TlShapeLoader(&sceneQuad_, main));
    batch.push_back(new TlShapeLoader(&spriteQuad_, main));
    batch.push_back(new TlModelLoader(&fogModel_, u"ui_moya.qvf", u"common.ctpk", 0, main));
    if (parts_.player != nullptr) {
        parts_.player->AppendResources(batch);
    }
    if (parts_.enemies != nullptr) {
        parts_.enemies->AppendResources(batch);
    }
    batch.push_back(new ActionFieldCommonLoader(&field_));
    interpreter_.ClearGlobals();
    interpreter_.SetProvider(&commands_);
    commands_.SetOwner(this, shared_);
    if (parts_.itemMenu != nullptr) {
        parts_.itemMenu->AppendResources(batch);
    }
    batch.push_back(new TlTextureCreateLoader(&sceneTexture_, 1024, 512, main));
    postEffect_.AppendLoaders(&batch);
    // Textures are read from a package between the node that opens it and the close node, so their
    // order in the batch matters.
    batch.push_back(new TlTexturePackageLoader(&uiPackage_, u"ui.ctpk"));
    batch.push_back(new TlTextureLoader(&lowerBackground_, &uiPackage_, u"ui_l_bg1.tga", main));
    batch.push_back(
        new TlTextureLoader(&lowerCommonBackground_, &uiPackage_, u"ui_l_commonbg.tga", main));
    batch.push_back(new TlLoaderPacageCloseNode());
    batch.push_back(new TlTexturePackageLoader(&commonPackage_, u"common.ctpk"));
    batch.push_back(new TlTextureLoader(&shadowTexture_, &commonPackage_, u"shadow.tga", main));
    batch.push_back(new TlLoaderPacageCloseNode());
    batch.push_back(
        new SSResourceLoader(&ss::ResourceManager::GetInstance(), "ui_gameover.ssbp", "ui.ctpk"));
    // The finish node comes last, so OnLoaded runs only after the nodes before it are done.
    batch.push_back(new ScreenLoadFinishLoader(this));
    SubmitBatch(std::move(batch));

    lights_.SetDefault();
    camera_.Setup();
    objectManager_.InitPools();
    objectManager_.SetCamera(&camera_);
    // Its 256 nodes: without them no actor, shadow or effect ever reaches the picture.
    drawList_.InitPool();
    drawList_.SetUseLock(true);
    field_.Init(nullptr, &camera_, &lights_);
    if (parts_.areaMap != nullptr) {
        parts_.areaMap->Reset();
    }
    // OnLoaded tells batches apart by the load flags; with them down, the first batch reaches its
    // final branch, the one-time set-up.
    fieldChanging_ = fieldLoaded_ = continueSaveRequested_ = 0;
    scriptLoading_ = scriptReady_ = relocateRequest_ = 0;
    smokeFlag_ = 0;
    smoke_.Reset();
    paused_ = gameOver_ = alert_ = areaIndex_ = 0;
    wipe_.Reset();
    objective_ = kNoObjective;
    musicIndex_ = -1;
    footstepKind_ = kDefaultFootstep;
    operationMode_ = -1;
    shownText_ = kNoText;
    controlLockFade_ = 1.0f;
    SetDarkFade(0.0f, false, false);
    displayFade_ = 0.0f;
    displayA_ = displayB_ = 0;
    BuildDebugItems();
}

void ActionScreen::BuildDebugItems() {
    // Sets the three picture switches as the chain wants them (bloom on, the others off).
    BuildActionScreenDebugItems(*this, {interpreter_, gameFlags_, scriptReload_, hideBackground_,
                                        aberration_, noise_, bloom_, lights_, lightView_});
}

// The batches share one type of finish node, so the pending flag decides what is completed here,
// in a fixed order and one branch per call. A flag left up would make the next batch be taken for
// this one.
void ActionScreen::OnLoaded() {
    ScreenBase::OnLoaded();
    if (saveLoading_ != 0) {
        // The save read follows the finish node; Update applies it once the worker is done.
    } else if (scriptLoading_ != 0) {
        // A glide left over from the previous script must not move the camera under the new one.
        cameraMoveTarget_ = {0, 0, 0};
        cameraMoveSpeed_ = 0.0f;
        scriptLoading_ = 0;
        scriptReady_ = 1;
    } else if (fieldChanging_ != 0) {
        if (parts_.player != nullptr) {
            // ResetField emptied the object manager, so the player has to be entered again for
            // each room.
            objectManager_.Add(&parts_.player->Object());
        }
        if (GetSystem() != nullptr) {
            field_.AttachItemSymbols(&sceneQuad_, &GetSystem()->GetCommonUi().ItemSymbolTexture());
        }
        // The player's and the hood's projects stay loaded with the screen: field objects
        // drawn as either get their sprite at once.
        field_.AttachSpriteAnimation("cha_00", spriteSource_, &spriteQuad_);
        field_.AttachSpriteAnimation("ene_010", spriteSource_, &spriteQuad_);
        relocateRequest_ = 1;
        fieldChanging_ = 0;
        fieldLoaded_ = 1;
        continueSaveRequested_ = 0;
        // The new game's first room is in, so from here on introFade_ sinks back to 0 in Update.
        newGame_ = 0;
        field_.SetFootstepKind(footstepKind_);
        // The room's post-effect record, taken here on the game thread rather than by the
        // worker while the last room's picture may still be drawn with the old one.
        postEffect_.ReadParams(field_.PostEffectParams());
        if (AreaMapLink* map = parts_.areaMap.get()) {
            // Read before SetCurrentRoom replaces the room, since the comparison below needs the
            // map being left.
            const int32_t previousMap = map->MapIndexOf(map->CurrentRoom());
            const int32_t room = map->FindRoom(scriptName_.Text());
            map->SetCurrentRoom(room);
            if (parts_.itemMenu != nullptr) {
                if (map->MapIndexOf(room) == previousMap) {
                    parts_.itemMenu->MoveRoomMarker(room);
                } else {
                    parts_.itemMenu->PlaceRoomMarker(room);
                }
            }
        }
    } else if (spriteProjectLoading_ != 0) {
        if (spriteProjectCount_ > 0) {
            // LoadSpriteProject has already counted the slot, so the project just loaded is the
            // one at count - 1.
            const char* project = spriteProjects_[size_t(spriteProjectCount_ - 1)].data();
            if (project[0] != '\0') {
                field_.AttachSpriteAnimation(project, spriteSource_, &spriteQuad_);
            }
        }
        spriteProjectLoading_ = 0;
    } else {
        sceneQuad_.SetRect(0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
        const float corners[] = {-0.5f, -0.5f, 0.0f, 0.5f,  -0.5f, 0.0f,
                                 0.5f,  0.5f,  0.0f, -0.5f, 0.5f,  0.0f};
        const float uvs[] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
        spriteQuad_.SetQuad(corners, uvs);
        postEffect_.Start();
        if (parts_.gameOver != nullptr) {
            parts_.gameOver->Prepare();
        }
        if (parts_.player != nullptr) {
            parts_.player->OnResourcesLoaded();
        }
        if (parts_.enemies != nullptr) {
            parts_.enemies->OnResourcesLoaded();
        }
        if (parts_.itemMenu != nullptr) {
            parts_.itemMenu->OnResourcesLoaded();
        }
    }
    camera_.snap = true;
}

void ActionScreen::Unload() {
    // The lists first: clearing them touches every listed object, enemies included.
    objectManager_.Release();
    drawList_.ReleasePool();
    if (parts_.player != nullptr) {
        parts_.player->ReleaseResources();
    }
    if (parts_.enemies != nullptr) {
        parts_.enemies->DeleteAll();
        parts_.enemies->ReleaseResources();
    }
    if (parts_.itemMenu != nullptr) {
        parts_.itemMenu->ReleaseResources();
    }
    field_.Release();
    interpreter_.Clear();
    fogModel_.Release();
    sceneQuad_.Release();
    spriteQuad_.Release();
    sceneTexture_.Release();
    lowerBackground_.Release();
    lowerCommonBackground_.Release();
    shadowTexture_.Release();
    postEffect_.Release();
    ReleaseSceneTarget();
    // The names must not outlive the projects, which ReleaseAll drops next.
    spriteProjectCount_ = 0;
    ss::ResourceManager::GetInstance().ReleaseAll();
}

void ActionScreen::Input(CApplication* application) {
    (void)application;
    // Cleared before any early return, so a press counts for one frame and a paused screen sees
    // none.
    decidePressed_ = 0;
    if (ready == 0 || fieldLoaded_ == 0 || paused_ != 0) {
        return;
    }
    PlayerLink* player = parts_.player.get();
    ItemMenuLink* itemMenu = parts_.itemMenu.get();
    if (gameOver_ == 0) {
        if (displayA_ == 0 && displayB_ == 0 && itemMenu != nullptr) {
            itemMenu->Input();
        }
        // The light and viewpoint editor takes the controls while it is on.
        if (player != nullptr && !lightView_.IsOn() &&
            (itemMenu == nullptr || !itemMenu->IsOpen())) {
            player->Input();
        }
    }
    if (g_padState.IsPressed(PadButton(1)) || KeyPressed(kDecideKeyEntry, kDefaultDecideKey)) {
        decidePressed_ = 1;
    }
    const bool cancel =
        g_padState.IsPressed(PadButton(2)) || KeyPressed(kCancelKeyEntry, kDefaultCancelKey);
    // Only operation mode 0 is answered by cancel; UpdatePass takes the answer and ends the
    // operation.
    if (operationMode_ == 0 && cancel) {
        operationAnswered_ = 1;
    }
    const bool pause = IsPausePressed();
    // While a skip is allowed the pause button belongs to it, so no pause screen can open from
    // here then.
    if (!eventSkip_.IsAllowed()) {
        const bool locked = player != nullptr && player->GetControlLock();
        if (pause && !locked && gameOver_ == 0 && !IsEventSkipActive()) {
            PlaySe(kDecideSound);
            if (player != nullptr) {
                player->SetMenuPending(false);
            }
            paused_ = 1;
            if (parts_.flow != nullptr) {
                PushScreen(parts_.flow->NewPauseScreen(*this, alert_ == 0));
            }
        }
    } else {
        InputEventSkip(pause, cancel);
    }
    InputLightView();
}

void ActionScreen::InputEventSkip(bool pause, bool cancel) {
    EventSkip::Buttons buttons;
    buttons.pause = pause;
    buttons.cancel = cancel;
    buttons.padButton0 = g_padState.IsPressed(PadButton(0));
    buttons.padButton3 = g_padState.IsPressed(PadButton(3));
    // Acts on the start alone, so the achievement and the sound stop come once for a skip and not
    // on each frame it lasts.
    if (eventSkip_.Input(buttons) == EventSkip::InputResult::kStarted) {
        UnlockAchievement(kAchievementEventSkip);
        StopChannel(SituationGroup, 0);
    }
    // An active skip holds decide down, which lets UpdateMessageWindow run through the messages
    // unattended.
    if (eventSkip_.IsActive()) {
        decidePressed_ = 1;
    }
}

void ActionScreen::InputLightView() {
    if (!lightView_.IsOn()) {
        return;
    }
    PlayerCameraPoints points;
    if (PlayerLink* player = parts_.player.get()) {
        points = {player->EyePoint(), player->LookAtPoint(), player->Position()};
    }
    lightView_.Input(ReadLightViewInput(), points, camera_);
}

void ActionScreen::Update() {
    // Comes first because a failed save ends the screen, and a successful one must be applied
    // before the passes run.
    FinishSaveLoad();
    if (alive == 0) {
        return;
    }
    // A batch of this screen whose node failed never reaches its finish node: the queue has
    // run empty without the screen being marked loaded. The game cannot go on from there.
    const bool waiting =
        ready == 0 || fieldChanging_ != 0 || scriptLoading_ != 0 || spriteProjectLoading_ != 0;
    if (waiting && !IsLoaded() && Queue()->IsEmpty() && PendingFinishNodes() == 0) {
        ReturnToTitle();
        return;
    }
    if (scriptReload_) {
        // The debug page's reload: the script starts again from its "Init" with the same
        // argument, which loads its field afresh.
        scriptReload_ = false;
        if (slot_ == kNewGameSlot && saveLoading_ == 0 && !scriptName_.Empty()) {
            scriptPending_ = 1;
        }
    }
    // A script load is not in this condition: the game keeps running and UpdatePass only holds the
    // interpreter.
    if (ready != 0 && fieldChanging_ == 0 && spriteProjectLoading_ == 0) {
        UpdateGamePart();
        if (alive == 0) {
            return;
        }
    }
    // The clock stands still while paused and while a save is restored into the game.
    playClock_.Step(paused_ != 0 || saveLoading_ != 0);
    // Re-armed on each frame, so the countdown starts to run out only when the room is in and the
    // flag is down.
    if (continueSaveRequested_ != 0 && GetSystem() != nullptr) {
        GetSystem()->SetSpinnerCountdown(kSpinnerFrames);
    }
    // Rises in 50 frames during a new game's first load and falls in 40.
    introFade_ =
        newGame_ != 0 ? std::min(introFade_ + 0.02f, 1.0f) : std::max(introFade_ - 0.025f, 0.0f);
    // A switch fades to 1 in 20 steps, changes displayA_ at the peak and then fades back, so the
    // change itself is covered.
    if (displayA_ != displayB_) {
        displayFade_ = StepToward(displayFade_, 1.0f, 0.05f);
        if (displayFade_ >= 1.0f) {
            displayA_ = displayB_;
            if (parts_.player != nullptr) {
                parts_.player->SetMenuAllowed(displayB_ == 0);
            }
        }
    } else {
        displayFade_ = StepToward(displayFade_, 0.0f, 0.05f);
    }
}

void ActionScreen::FinishSaveLoad() {
    // The save node is behind the finish node, so an empty queue, not OnLoaded, shows that its
    // result is there.
    if (saveLoading_ == 0 || !Queue()->IsEmpty()) {
        return;
    }
    saveLoading_ = 0;
    // Acquire order keeps the reads of data and image below from moving ahead of this one.
    const int32_t result = saveStage_->result.load(std::memory_order_acquire);
    if (result != 0) {
        // Nothing to continue from (a missing, newer or unreadable save): starting the empty
        // script would leave a black screen for ever.
        ReturnToTitle();
        return;
    }
    ApplyGameSave(saveStage_->data, saveStage_->image);
    // ApplyGameSave has put the saved index in musicIndex_, and PlayMusic ignores an index equal
    // to it. The index is taken aside and replaced by -1 so that the saved music does start.
    const int32_t music = musicIndex_;
    scriptPending_ = 1;
    // From now on the screen acts like a new game with the saved script; otherwise the next pass
    // would read the save again.
    slot_ = kNewGameSlot;
    musicIndex_ = -1;
    PlayMusic(music, musicVolume_);
    if (shared_ != nullptr) {
        shared_->soundFilterLevel = static_cast<float>(soundFilterLevel_) / 3.0f;
    }
}

void ActionScreen::UpdateGamePart() {
    const int32_t passes = eventSkip_.PassesThisFrame();
    if (parts_.enemies != nullptr) {
        parts_.enemies->FrameStep();
    }
    PlayerLink* player = parts_.player.get();
    const bool locked = player != nullptr && player->GetControlLock();
    // An open menu freezes the world: no pass runs and the camera stands, only the menu itself
    // advances.
    if (parts_.itemMenu != nullptr && parts_.itemMenu->IsOpen()) {
        parts_.itemMenu->Update(locked);
        return;
    }
    if (paused_ != 0) {
        return;
    }
    UpdateGameOver();
    if (alive == 0) {
        return;
    }
    // The event skip sets the number of passes. What follows the loop, such as the lock fade and
    // the camera, steps once a frame whatever that number is.
    for (int32_t pass = 0; pass < passes; ++pass) {
        UpdatePass();
    }
    if (eventSkip_.StepFade()) {
        camera_.soundEnabled = false;
    }
    alertPulse_.Step(alert_ != 0);
    smoke_.Step(smokeFlag_ != 0);
    const bool lockedNow = player != nullptr && player->GetControlLock();
    controlLockFade_ = StepToward(controlLockFade_, lockedNow ? 1.0f : 0.0f, 0.05f);
    // With the orbit on, the light and viewpoint editor has already set the camera, and this would
    // override it.
    if (!orbitCamera_) {
        camera_.Update(cameraDesiredTarget_, cameraDesiredEye_);
    }
    camera_.BuildMatrices();
    if (player != nullptr) {
        player->UpdateCondition();
    }
}

void ActionScreen::UpdateGameOver() {
    PlayerLink* player = parts_.player.get();
    if (gameOver_ == 0) {
        if (player != nullptr && player->GetMode() == PlayerLink::kModeDead) {
            gameOver_ = 1;
            if (shared_ != nullptr) {
                StopBgm(shared_->sound, 60);
            }
            StopChannel(AmbientGroup, 60);
            if (parts_.gameOver != nullptr) {
                parts_.gameOver->Play("gameover/gameover");
            }
            UnlockAchievement(kAchievementGameOver);
        }
        return;
    }
    if (parts_.gameOver != nullptr) {
        parts_.gameOver->Advance();
    }
    if (parts_.gameOver == nullptr || parts_.gameOver->AtLastFrame()) {
        ReturnToTitle();
    }
}

void ActionScreen::UpdatePass() {
    // Each pass lists the draw nodes anew, so without this a second pass in the frame would list
    // them twice.
    drawList_.Clear();
    // The script is held while a load is pending, so its next command finds the room or project in
    // place.
    if (scriptReady_ != 0 && scriptLoading_ == 0 && fieldChanging_ == 0 &&
        spriteProjectLoading_ == 0) {
        interpreter_.Update();
    }
    // Cleared after the interpreter has run, which gives the script this pass to see the answer.
    if (operationAnswered_ != 0) {
        operationMode_ = -1;
        operationAnswered_ = 0;
    }
    // Asks for a point cameraMoveSpeed_ nearer the goal: at distance 10 and speed 2, k is 0.2.
    // Within one step it lands on the goal exactly, which also avoids dividing by a distance of 0.
    // The speed stays set afterwards, so the camera keeps to the goal until it is given a new one
    // or speed 0.
    if (cameraMoveSpeed_ > 0.0f) {
        const Vector3 from = camera_.target;
        const float d = Distance(from, cameraMoveTarget_);
        Vector3 point = cameraMoveTarget_;
        if (d > cameraMoveSpeed_) {
            const float k = cameraMoveSpeed_ / d;
            point = {from.x + (cameraMoveTarget_.x - from.x) * k,
                     from.y + (cameraMoveTarget_.y - from.y) * k,
                     from.z + (cameraMoveTarget_.z - from.z) * k};
        }
        camera_.snap = true;
        cameraDesiredTarget_ = point;
        cameraDesiredEye_ = {point.x + kGlideEyeOffset.x, point.y + kGlideEyeOffset.y,
                             point.z + kGlideEyeOffset.z};
    }
    PlayerLink* player = parts_.player.get();
    if (fieldLoaded_ != 0) {
        const float cameraXBefore = camera_.target.x;
        // While this is up LoadField only notes its request: ResetField would otherwise free
        // objects in the middle of their own update.
        updatingObjects_ = 1;
        field_.Update(drawList_, camera_);
        objectManager_.Update(drawList_, camera_);
        updatingObjects_ = 0;
        if (fieldChangeDeferred_ != 0) {
            fieldChangeDeferred_ = 0;
            LoadField(deferredField_.Text(), deferredPackage_.Text());
        }
        // Tested again because the deferred LoadField just above clears it, and the player's
        // points belong to the old room then.
        if (fieldLoaded_ != 0 && player != nullptr) {
            // The editor's orbit, once set, holds the camera; the screen's own rule applies
            // only without it.
            if (lightView_.UpdateCamera(camera_, player->Position())) {
                orbitCamera_ = true;
            } else if (cameraMoveSpeed_ == 0.0f) {
                orbitCamera_ = false;
                cameraDesiredTarget_ = player->LookAtPoint();
                cameraDesiredEye_ = player->EyePoint();
            } else {
                orbitCamera_ = false;
            }
            smoke_.FollowCamera(camera_.target.x - cameraXBefore);
            lights_.SetMotionLight(lightView_.LampPosition(player->LampPosition()),
                                   player->LampDirection(), player->LampIntensity());
        }
    }
    drawList_.Sort();
    if (parts_.itemMenu != nullptr) {
        parts_.itemMenu->Update(player != nullptr && player->GetControlLock());
    }
    wipe_.Step(gameOver_ != 0);
    UpdateMessageWindow();
    darkFade_ = StepToward(darkFade_, darkFlags_[0] != 0 ? 1.0f : 0.0f, 0.01f);
    // The second test matters while a save is being read: the slot is still the save's, and
    // without it each pass would queue the read again.
    if (slot_ == kNewGameSlot || saveLoading_ != 0) {
        QueueScriptLoad();
    } else {
        QueueSaveLoad();
    }
}

void ActionScreen::UpdateMessageWindow() {
    // Opens in five passes. The test for exactly 1 below depends on StepToward stopping on its
    // target.
    openness_ = StepToward(openness_, messageOpen_ != 0 ? 1.0f : 0.0f, 0.2f);
    MessageTextLink* message = parts_.message.get();
    if (openness_ == 1.0f && message != nullptr) {
        const int32_t s = message->CurrentSValue();
        // Acts on a change only, so a sound is not restarted on each pass. During a skip the
        // change is not noted either, and is picked up when the skipping stops.
        if (s != situationSound_ && !eventSkip_.IsSkipping()) {
            situationSound_ = s;
            if (s == -1) {
                StopChannel(SituationGroup, 0);
            } else if (s >= 0 && s < static_cast<int32_t>(std::size(kSituationSounds))) {
                // Here s is an index into the table: 4 plays effect 69. Values above 4 are noted
                // but play nothing.
                CSoundChannel* channel = FirstChannel(SituationGroup);
                const char16_t* name = GetSeName(kSituationSounds[s]);
                if (channel != nullptr && name != nullptr) {
                    const int32_t key = PlaySeByName(channel, name);
                    channel->SetVolume(key, 1.0f);
                }
            }
        }
        // Judged before Update handles the press, so a press that completes the text does not also
        // dismiss it in this pass.
        if (message->IsComplete() && decidePressed_ != 0) {
            textDone_ = 1;
        }
        message->Update(decidePressed_ != 0);
    }
    if (openness_ > 0.0f) {
        // The timer wraps about every 100 passes, and each wrap counts one blink.
        blinkTimer_ += 0.02f;
        if (blinkTimer_ >= 2.0f) {
            blinkTimer_ = 0.0f;
            ++blinkCount_;
        }
    }
}

// The first match wins: the name "Player", then enemies, then field objects. The pointers are
// borrowed and go stale when ResetField clears the enemies and the field, so a result is for use
// at once and not for keeping.
ActionScreen::FoundObject ActionScreen::FindObject(const char* name) {
    FoundObject found;
    if (name == nullptr) {
        return found;
    }
    if (parts_.player != nullptr && std::strcmp(name, "Player") == 0) {
        found.kind = FoundObject::kPlayer;
        found.player = parts_.player.get();
        found.object = &found.player->Object();
        found.animation = &found.player->Animation();
        return found;
    }
    if (parts_.enemies != nullptr) {
        if (EnemyLink* enemy = parts_.enemies->Find(name)) {
            found.kind = FoundObject::kEnemy;
            found.enemy = enemy;
            found.object = &enemy->Object();
            found.animation = &enemy->Animation();
            return found;
        }
    }
    if (parts_.fieldObjects != nullptr) {
        if (FieldObjectLink* object = parts_.fieldObjects->Find(name)) {
            found.kind = FoundObject::kFieldObject;
            found.fieldObject = object;
            found.object = &object->Object();
            found.animation = &object->Animation();
        }
    }
    return found;
}

Vector3 ActionScreen::ObjectPositionOrZero(const char* name) {
    return FindObject(name).Position();
}

void ActionScreen::LoadField(const char* fieldName, const char* packageName) {
    if (updatingObjects_ != 0) {
        // The names are copied, as the caller's strings may be gone by the end of the update. A
        // second request in the same update replaces the first.
        deferredField_.Assign(fieldName);
        deferredPackage_.Assign(packageName);
        fieldChangeDeferred_ = 1;
        return;
    }
    ResetField();
    smokeFlag_ = 0;
    smoke_.Reset();
    SetDarkFade(0.0f, false, false);
    lights_.SetDefault();
    // This and continueSaveRequested_ have to be set after ResetField, which clears both.
    fieldChanging_ = 1;
    fieldName_.Assign(fieldName);
    packageName_.Assign(packageName);
    continueSaveRequested_ = alert_ == 0 ? 1 : 0;

    // The continue save is built here, while the game is held, so the worker only writes
    // bytes; under the alert flag it is kept in memory alone.
    GameSaveData data;
    BuildGameSave(&data);
    KeepGameSave(data);
    std::vector<TlLoaderNode*> batch;
    if (alert_ == 0 && parts_.saveRecord != nullptr) {
        // Queued ahead of the room, so the save is handled before the room load begins.
        batch.push_back(
            new GameSaveSaveLoader(parts_.saveRecord, saveCopy_, ownSummary_, true, kContinueSlot));
    }
    batch.push_back(new ActionFieldLoader(&field_, fieldName_.Text(), packageName_.Text()));
    batch.push_back(new ScreenLoadFinishLoader(this));
    SubmitBatch(std::move(batch));
}

// Only notes the request. The load is queued at the end of a pass, so a running script is not
// replaced from inside one of its own commands.
void ActionScreen::RequestScript(const char* name, const char* argument) {
    scriptName_.Assign(name);
    scriptArgument_.Assign(argument);
    scriptPending_ = 1;
}

void ActionScreen::QueueScriptLoad() {
    if (scriptPending_ == 0) {
        return;
    }
    ResetField();
    balloonTarget_.Clear();
    openness_ = 0.0f;
    // Holds the interpreter until OnLoaded, since the loader works on it meanwhile.
    scriptLoading_ = 1;
    SubmitBatch({new ScriptLoader(&interpreter_, scriptName_.Text(), scriptArgument_.Text()),
                 new ScreenLoadFinishLoader(this)});
    scriptPending_ = 0;
}

void ActionScreen::QueueSaveLoad() {
    saveLoading_ = 1;
    // A new stage for each read keeps an old result from being taken for this one, and shared
    // ownership lets the worker finish with it even if the screen is gone.
    saveStage_ = std::make_shared<GameSaveStage>();
    SubmitBatch({new ScreenLoadFinishLoader(this),
                 new GameSaveLoadLoader(parts_.saveRecord, slot_, saveStage_)});
}

void ActionScreen::ResetField() {
    // The player lets go of the field's objects and the enemies before they are freed.
    if (parts_.player != nullptr) {
        parts_.player->OnFieldReset();
    }
    field_.Clear();
    fieldChanging_ = fieldLoaded_ = continueSaveRequested_ = 0;
    // The player's own project stays; the field's go with the field.
    ss::ResourceManager& projects = ss::ResourceManager::GetInstance();
    for (int32_t i = 0; i < spriteProjectCount_; ++i) {
        const char* name = spriteProjects_[size_t(i)].data();
        if (std::strcmp(name, "cha_00") != 0) {
            projects.Release(name);
        }
    }
    spriteProjectCount_ = 0;
    objectManager_.Clear();
    // The list holds the draw nodes of the enemies about to go.
    drawList_.Clear();
    if (parts_.enemies != nullptr) {
        parts_.enemies->DeleteAll();
    }
    messageOpen_ = 0;
    // A script waiting for the text must not wait on a window that has just gone.
    textDone_ = 1;
}

bool ActionScreen::AddEnemy(const Vector3& position, int32_t type, const char* name) {
    if (parts_.enemies == nullptr) {
        return false;
    }
    EnemyLink* enemy = parts_.enemies->CreateEnemy(type, name);
    if (enemy == nullptr) {
        return false;
    }
    enemy->PlaceHome(position);
    if (!objectManager_.Add(&enemy->Object())) {
        // Never updated, it would hold its slot for ever: disabled, the manager frees it.
        enemy->Object().SetEnable(false);
        return false;
    }
    return true;
}

void ActionScreen::LoadSpriteProject(const char* file, const char* imageFolder) {
    // Beyond the limit the request is dropped and no load flag is raised, so the script goes on.
    if (spriteProjectCount_ >= kMaxSpriteProjects) {
        return;
    }
    std::array<char, kNameBytes>& name = spriteProjects_[size_t(spriteProjectCount_)];
    // The loader is handed this buffer, so the slot is cleared first and must stay in place until
    // the batch ends.
    name.fill('\0');
    SubmitBatch({new SSResourceLoader(&ss::ResourceManager::GetInstance(), file, imageFolder,
                                      name.data(), name.size()),
                 new ScreenLoadFinishLoader(this)});
    spriteProjectLoading_ = 1;
    ++spriteProjectCount_;
}

void ActionScreen::PlayMusic(int32_t index, int32_t volume) {
    // The volume is not compared: the same index at a new volume changes nothing.
    if (index == musicIndex_) {
        return;
    }
    if (shared_ != nullptr) {
        if (index == -1) {
            StopBgm(shared_->sound, 30);
        } else {
            PlayBgm(shared_->sound, static_cast<float>(volume) / 100.0f, index);
        }
    }
    musicIndex_ = static_cast<int8_t>(index);
    musicVolume_ = static_cast<uint8_t>(volume);
}

void ActionScreen::SetEventSkip(bool allowed) {
    // UpdateGamePart switches the camera sound off during a skip; when this call reports true it
    // is switched on again.
    if (eventSkip_.SetAllowed(allowed)) {
        camera_.soundEnabled = true;
    }
}

void ActionScreen::SetExOperation(int32_t mode) {
    operationMode_ = mode;
    operationAnswered_ = 0;
    if (eventSkip_.Withdraw()) {
        camera_.soundEnabled = true;
    }
}

void ActionScreen::OpenBalloon(const char* targetName, const Vector3& offset, int32_t textId) {
    // Kept by name and found again when drawn, so an enemy deleted meanwhile leaves no
    // dangling target.
    if (FindObject(targetName)) {
        balloonTarget_.Assign(targetName);
    } else {
        balloonTarget_.Clear();
    }
    balloonOffset_ = offset;
    balloonText_ = textId;
    messageOpen_ = 1;
    // Starting from 0 makes a window that is still open from the last message open again.
    openness_ = 0.0f;
    blinkTimer_ = 0.0f;
    blinkCount_ = 0;
}

void ActionScreen::SetText(int32_t textId, bool noWait) {
    if (parts_.message != nullptr) {
        parts_.message->SetText(textId, &interpreter_);
    }
    shownText_ = kNoText;
    // With noWait the text counts as read at once; otherwise the flag waits for a decide press on
    // the complete text.
    textDone_ = noWait ? 1 : 0;
}

void ActionScreen::CloseText() {
    messageOpen_ = 0;
    textDone_ = 1;
}

float ActionScreen::SetCameraTarget(const Vector3& point, int32_t frames, float speed) {
    // A speed of 0 ends the glide and hands the camera back to the player's points. The lean is
    // spread over the frames: 0.5 in 25 frames is 0.02 each, and 0 frames or fewer give it no
    // speed.
    cameraMoveTarget_ = point;
    cameraMoveSpeed_ = speed;
    camera_.leanSpeed = frames > 0 ? camera_.lean / static_cast<float>(frames) : 0.0f;
    // Measured from the present target, so dividing it by the speed tells the caller how long the
    // glide takes.
    return Distance(camera_.target, point);
}

void ActionScreen::SetSoundFilter(int32_t level) {
    if (shared_ != nullptr) {
        // Level 3 maps to 1.0, level 1 to about 0.33.
        shared_->soundFilterLevel = static_cast<float>(level) / 3.0f;
    }
    soundFilterLevel_ = static_cast<uint8_t>(level);
}

// Hands the request over once: a second call answers false until another room has loaded.
bool ActionScreen::TakeRelocateRequest() {
    const bool requested = relocateRequest_ != 0;
    relocateRequest_ = 0;
    return requested;
}

int32_t ActionScreen::PushStaffRoll() {
    if (parts_.flow != nullptr) {
        PushScreen(parts_.flow->NewStaffRollScreen(*this));
    }
    // The length is returned even when no screen could be pushed, so a caller that waits for it
    // still goes on.
    return kStaffRollFrames;
}

void ActionScreen::PushResult(int32_t ending) {
    if (parts_.flow != nullptr) {
        const int32_t percent =
            parts_.itemMenu != nullptr ? parts_.itemMenu->CompletionPercent() : 0;
        PushScreen(parts_.flow->NewResultScreen(ending, playClock_.Ms(), percent));
    }
    alive = 0;
}

bool ActionScreen::SetDisplayLayout(int32_t layout) {
    if (layout != 0 && layout != 1) {
        return false;
    }
    RenderContext* context = GetSystem() != nullptr ? GetSystem()->GetRenderContext() : nullptr;
    if (context != nullptr) {
        context->twoScreen = layout;
    }
    return true;
}

// The resume point is stored as a script name and argument, not as a position inside the script,
// so loading starts that script from its beginning. A value added here must also be read back in
// ApplyGameSave.
void ActionScreen::BuildGameSave(GameSaveData* data) const {
    *data = GameSaveData();
    if (parts_.player != nullptr) {
        data->player = parts_.player->SaveBlock();
    }
    if (parts_.itemMenu != nullptr) {
        parts_.itemMenu->StoreSave(*data);
    }
    GameSaveData::SetText(&data->scriptName, scriptName_.Text());
    GameSaveData::SetText(&data->scriptArgument, scriptArgument_.Text());
    data->playTimeMs = playClock_.Ms();
    data->alert = alert_ != 0;
    data->areaIndex = areaIndex_;
    data->musicIndex = musicIndex_;
    data->musicVolume = musicVolume_;
    data->soundFilterLevel = soundFilterLevel_;
    data->objective = objective_;
    data->footstepKind = footstepKind_;
    data->gameFlags = gameFlags_;
    for (int i = 0; i < GameSaveData::kGlobalCount; ++i) {
        GameSaveData::SetText(&data->globals[static_cast<size_t>(i)],
                              interpreter_.Global(i).Text());
    }
    if (parts_.areaMap != nullptr) {
        parts_.areaMap->StoreRoomFlags(*data);
    }
}

void ActionScreen::KeepGameSave(const GameSaveData& data) {
    BuildGameSaveImage(data, &saveCopy_);
    ownSummary_ = SummarizeGameSave(data);
}

// Restores state only; FinishSaveLoad requests the script and starts the music and sound filter
// afterwards.
void ActionScreen::ApplyGameSave(const GameSaveData& data, const GameSaveImage& image) {
    if (parts_.player != nullptr) {
        parts_.player->RestoreSave(data.player);
    }
    if (parts_.itemMenu != nullptr) {
        parts_.itemMenu->RestoreSave(data);
    }
    scriptName_.Assign(data.scriptName.data());
    scriptArgument_.Assign(data.scriptArgument.data());
    playClock_.Set(data.playTimeMs);
    alert_ = data.alert ? 1 : 0;
    areaIndex_ = data.areaIndex;
    musicIndex_ = data.musicIndex;
    musicVolume_ = data.musicVolume;
    soundFilterLevel_ = data.soundFilterLevel;
    objective_ = data.objective;
    footstepKind_ = data.footstepKind;
    gameFlags_ = data.gameFlags;
    for (int i = 0; i < GameSaveData::kGlobalCount; ++i) {
        interpreter_.Global(i).Assign(data.globals[static_cast<size_t>(i)].data());
    }
    if (parts_.areaMap != nullptr) {
        parts_.areaMap->RestoreRoomFlags(data);
    }
    saveCopy_ = image;
    ownSummary_ = SummarizeGameSave(data);
    if (parts_.player != nullptr) {
        parts_.player->SetAlert(alert_ != 0);
    }
}
