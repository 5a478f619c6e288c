#pragma once

// What the in-game screen and the script commands need of the actors and panels that the
// screen owns but that live in their own modules: the player, the enemies and their manager,
// the placed field objects, the item menu and the message text. Each is a narrow interface;
// the modules implement it, and tests drive the screen through fakes. The screen never
// reaches past these.

#include <cstdint>
#include <vector>

#include "game/save/game_save_image.h"
#include "runtime/matrix.h"

class ActionObjectBase;
class RenderContext;
class TextSpriteList;
class TlShape;
class AnimationAssistant;
class CameraManager;
class Interpreter;
class ScreenBase;
class ActionScreen;
class TlLoaderNode;

// A part with resources of its own, loaded with the screen's batch and released with it.
class ScreenPartLink {
public:
    virtual ~ScreenPartLink() = default;
    // The part's loader nodes, appended to the screen's batch in its place.
    virtual void AppendResources(std::vector<TlLoaderNode*>& batch) { (void)batch; }
    // The batch has run: set up what needs the loaded resources (game thread).
    virtual void OnResourcesLoaded() {}
    virtual void ReleaseResources() {}
};

// What the status panel and the post effect show of the player.
struct PlayerStatus {
    int32_t hitPoints = 1000;
    int32_t maxHitPoints = 1000;
    int32_t displayedHitPoints = 1000;
    int32_t stamina = 1000;
    int32_t maxStamina = 1000;
    int32_t battery = 20000;
    bool lampOn = false;
    // 1 hurt, 2 exhausted; its timer and duration in frames.
    int32_t condition = 0;
    int32_t conditionTimer = 0;
    int32_t conditionDuration = 0;
};

// The player character.
class PlayerLink : public ScreenPartLink {
public:
    // Modes the screen and the commands name.
    static constexpr int32_t kModeIdle = 0;
    static constexpr int32_t kModeScriptWalk = 7;
    static constexpr int32_t kModeEvent = 9;
    static constexpr int32_t kModeHeld = 10;
    static constexpr int32_t kModeLampOff = 17;
    static constexpr int32_t kModeDead = 20;

    virtual ActionObjectBase& Object() = 0;
    virtual AnimationAssistant& Animation() = 0;
    Vector3 Position();

    // Placed at once.
    virtual void SetPosition(const Vector3& position) = 0;
    // Walks to the target at `speed` units a frame: the script-walk mode with the target and
    // the speed, no vertical speed, upright.
    virtual void StartScriptWalk(const Vector3& target, float speed) = 0;
    // Puts the player where the newly loaded field wants it and the camera behind it.
    virtual void Relocate(CameraManager& camera) = 0;
    // The field, its objects and the enemies are about to go: whatever the player keeps of
    // them (the object in reach, the ledge, the holder, a held thrown item) is dropped.
    virtual void OnFieldReset() = 0;

    virtual int32_t GetMode() const = 0;
    // The mode written directly, without its entry action.
    virtual void SetMode(int32_t mode) = 0;
    virtual void SetLight(bool on) = 0;
    virtual bool IsLampOn() const = 0;
    // A disabled lamp cannot be switched on; a lamp not carried is neither shown nor lit.
    virtual bool IsLampDisabled() const = 0;
    virtual void SetLampDisabled(bool disabled) = 0;
    virtual void SetLampCarried(bool carried) = 0;
    virtual void SetShadowShown(bool shown) = 0;
    // Hit points and battery back to full (a safe room).
    virtual void RestoreAll() = 0;
    // This frame's horizontal input: +1 right, -1 left, 0 neither.
    virtual int32_t HorizontalInput() const = 0;
    virtual void PlayAnimeIndex(int32_t index) = 0;
    virtual bool GetControlLock() const = 0;
    virtual void SetControlLock(bool lock) = 0;
    // The script function run when the player triggers an event (the player's one hook).
    virtual void SetTriggerName(const char* function) = 0;
    // The camera look-at point kept inside the current collision cell's camera bounds.
    virtual Vector3 ClampCameraPoint(const Vector3& point) const = 0;
    // Where the camera looks and stands while it follows the player.
    virtual Vector3 LookAtPoint() const = 0;
    virtual Vector3 EyePoint() const = 0;

    // Once per frame while the screen is on top and the game runs.
    virtual void Input() = 0;
    // Once per frame: the condition timer and the displayed hit points.
    virtual void UpdateCondition() = 0;
    virtual void SetMenuPending(bool pending) = 0;
    virtual void SetMenuAllowed(bool allowed) = 0;
    virtual void SetAlert(bool alert) = 0;
    // The lamp light the field's motion light follows.
    virtual Vector3 LampPosition() const = 0;
    virtual Vector3 LampDirection() const = 0;
    virtual float LampIntensity() const = 0;

    virtual PlayerStatus Status() const { return {}; }
    // The additive lamp light and the on-screen prompts over the player.
    virtual void DrawLight(RenderContext& context, CameraManager& camera) {
        (void)context;
        (void)camera;
    }
    virtual void DrawHud(RenderContext& context, CameraManager& camera) {
        (void)context;
        (void)camera;
    }

    // The player's block of the game save; restoring it also shows the hit points at once
    // and the lamp as it was.
    virtual PlayerSaveBlock SaveBlock() const = 0;
    virtual void RestoreSave(const PlayerSaveBlock& block) = 0;
};

// One enemy.
class EnemyLink {
public:
    static constexpr int32_t kHookCount = 4;

    virtual ~EnemyLink() = default;

    virtual ActionObjectBase& Object() = 0;
    virtual AnimationAssistant& Animation() = 0;
    Vector3 Position();

    // Placed at once, with no collision cell.
    virtual void Warp(const Vector3& point) = 0;
    // Placed where it was added: the position and the home point.
    virtual void PlaceHome(const Vector3& point) = 0;
    virtual void StartMove(float speed, const Vector3& target) = 0;
    virtual void StartRotate(const Vector3& delta, int32_t steps) = 0;
    virtual void StartColor(const float colour[4], int32_t steps) = 0;
    virtual void SetState(int32_t state) = 0;
    virtual void SetShadowScale(float scale) = 0;
    // Hook `index` (0 to 3).
    virtual void SetHookName(int32_t index, const char* function) = 0;
};

// The enemies of the current field (at most eight), owned by their manager.
class EnemyManagerLink : public ScreenPartLink {
public:
    virtual EnemyLink* Find(const char* name) = 0;
    // Null when the type is refused or every slot is taken.
    virtual EnemyLink* CreateEnemy(int32_t type, const char* name) = 0;
    virtual void DeleteEnemy(const char* name) = 0;
    // Every enemy released and deleted (a field change or script load).
    virtual void DeleteAll() = 0;
    // The manager's own step of every frame, also while the item menu is open.
    virtual void FrameStep() = 0;
};

// One placed object of the field.
class FieldObjectLink {
public:
    virtual ~FieldObjectLink() = default;

    virtual ActionObjectBase& Object() = 0;
    virtual AnimationAssistant& Animation() = 0;
    Vector3 Position();

    virtual void SetPosition(const Vector3& position) = 0;
    virtual void SetMoveTarget(float speed, const Vector3& target) = 0;
    virtual void AddRotation(const Vector3& delta, int32_t frames) = 0;
    virtual void SetColorTo(const float colour[4], int32_t frames) = 0;
    virtual void SetShadowScale(float scale) = 0;
};

// The placed objects of the current field, found by name.
class FieldObjectsLink {
public:
    virtual ~FieldObjectsLink() = default;
    // The first object of that name in file order, or null.
    virtual FieldObjectLink* Find(const char* name) = 0;
};

// The item and document menu.
class ItemMenuLink : public ScreenPartLink {
public:
    // True while either of its panels shows.
    virtual bool IsOpen() const = 0;
    virtual float Openness() const = 0;
    virtual void Input() = 0;
    virtual void Update(bool controlLock) = 0;
    // The room marker of the map page: moved to a room of the same map, else placed.
    virtual void MoveRoomMarker(int32_t room) = 0;
    virtual void PlaceRoomMarker(int32_t room) = 0;
    virtual int32_t CompletionPercent() const = 0;
    // Item ids: 0 to 15 carried in the slots, 16 to 47 key items, 48 to 111 documents; any
    // other id is refused (false, nothing changed). Gives the item; a document is shown
    // when `show` is set. False for a carried item that finds no free slot.
    virtual bool GetItem(int32_t id, bool show) = 0;
    virtual bool LostItem(int32_t id) = 0;
    virtual bool IsHaveItem(int32_t id) const = 0;
    // Carried-item slots that hold nothing.
    virtual int32_t FreeSlotCount() const = 0;
    // The used-item message; nothing is taken away.
    virtual void UseItem(int32_t id) = 0;
    // Its upper-screen messages and document, their texts, and its part of the lower screen.
    virtual void DrawUpper(RenderContext& context) { (void)context; }
    virtual void DrawTexts(RenderContext& context, TextSpriteList& drawer) {
        (void)context;
        (void)drawer;
    }
    virtual void DrawLowerStatus(RenderContext& context) { (void)context; }
    // The carried-item slots and the key-item and document flags of the game save.
    virtual void StoreSave(GameSaveData& data) const = 0;
    virtual void RestoreSave(const GameSaveData& data) = 0;
};

// The area-map state the screen system keeps: the visited rooms and the current room.
class AreaMapLink {
public:
    static constexpr int32_t kNoRoom = -1;

    virtual ~AreaMapLink() = default;
    // Every room unvisited, no current room.
    virtual void Reset() = 0;
    // The room whose name is the script name, or kNoRoom.
    virtual int32_t FindRoom(const char* scriptName) const = 0;
    virtual int32_t CurrentRoom() const = 0;
    // Also marks the room visited.
    virtual void SetCurrentRoom(int32_t room) = 0;
    // The area map a room lies on; -1 for kNoRoom.
    virtual int32_t MapIndexOf(int32_t room) const = 0;
    virtual bool RoomFlag(int32_t room) const = 0;
    virtual void SetRoomFlag(int32_t room, bool visited) = 0;
    // The flags a game save keeps, and a save's flags restored (its maps count as visited).
    virtual void StoreRoomFlags(GameSaveData& data) const {
        for (int32_t room = 0; room < GameSaveData::kRoomCount; ++room) {
            data.roomFlags[static_cast<size_t>(room)] = RoomFlag(room) ? 1 : 0;
        }
    }
    virtual void RestoreRoomFlags(const GameSaveData& data) {
        for (int32_t room = 0; room < GameSaveData::kRoomCount; ++room) {
            SetRoomFlag(room, data.roomFlags[static_cast<size_t>(room)] != 0);
        }
    }
};

// The pool of effects (smoke, splashes, debris, sparks).
class EffectsLink {
public:
    virtual ~EffectsLink() = default;
    // The particles of an effect type at a point; an unknown type makes nothing.
    virtual void Spawn(int32_t type, const Vector3& point) = 0;
};

// The game-over animation.
class GameOverAnimationLink {
public:
    virtual ~GameOverAnimationLink() = default;
    // The screen's resources have loaded.
    virtual void Prepare() {}
    virtual void Play(const char* name) = 0;
    // One frame of 1/30 s.
    virtual void Advance() = 0;
    virtual bool AtLastFrame() const = 0;
    virtual void Draw(RenderContext& context, TlShape& quad) {
        (void)context;
        (void)quad;
    }
};

// The message text of the message window.
class MessageTextLink {
public:
    virtual ~MessageTextLink() = default;
    // Message `textId` of the text table, its variables taken from the interpreter.
    virtual void SetText(int32_t textId, Interpreter* interpreter) = 0;
    // One type-out step; `advance` on the frame the player presses on.
    virtual void Update(bool advance) = 0;
    // Every character shown and nothing left to type.
    virtual bool IsComplete() const = 0;
    // The situation sound the shown text asks for; -1 none, and while the text waits.
    virtual int32_t CurrentSValue() const = 0;
    // The laid-out size, and the shown part drawn with its top-left corner at (x, y).
    virtual int32_t Width() const { return 0; }
    virtual int32_t Height() const { return 0; }
    virtual void Draw(int32_t x, int32_t y) {
        (void)x;
        (void)y;
    }
};

// Connects parts made before their screen to what the screen owns (its field, camera, object
// manager, interpreter and input assignment). The screen calls it once, from its
// constructor, before anything is loaded.
class ScreenPartsBinder {
public:
    virtual ~ScreenPartsBinder() = default;
    virtual void Bind(ActionScreen& screen) = 0;
};

// The screens the in-game screen hands over to (menus, above this layer).
class ActionScreenFlow {
public:
    virtual ~ActionScreenFlow() = default;
    virtual ScreenBase* NewTitleScreen() = 0;
    virtual ScreenBase* NewPauseScreen(ActionScreen& game, bool saveAllowed) = 0;
    virtual ScreenBase* NewResultScreen(int32_t ending, uint32_t playMs,
                                        int32_t completionPercent) = 0;
    // The staff roll over the running game.
    virtual ScreenBase* NewStaffRollScreen(ActionScreen& game) = 0;
};
