#pragma once

// The world around an actor in a test: a field whose collision is built from paths given in
// memory, a camera that logs the positional sounds instead of playing them, and fakes of the
// effect pool, the item menu, the placed field objects and an enemy holding the player.

#include <memory>
#include <string>
#include <vector>

#include "game/actors/action_object.h"
#include "game/actors/player/player_links.h"
#include "game/field/action_field.h"
#include "game/field/camera.h"

class Interpreter;

namespace scenario {

// Sounds in play order, with the frame they were played on.
struct SoundEvent {
    int32_t frame = 0;
    int32_t index = 0;
    bool positional = true;
    Vector3 position{0.0f, 0.0f, 0.0f};
};

class SoundLog : public FlatSoundPlayer {
public:
    void PlaySe(int32_t index) override { events.push_back({*frame, index, false, {}}); }
    // The sound indexes played (on a frame, when given).
    std::vector<int32_t> Indexes(int32_t onFrame = -1) const;
    int32_t Count(int32_t index) const;
    void Clear() { events.clear(); }

    std::vector<SoundEvent> events;
    const int32_t* frame = &noFrame_;

private:
    int32_t noFrame_ = 0;
};

class RecordingCamera : public CameraManager {
public:
    RecordingCamera(CRandBase* random, SoundLog* log) : CameraManager(random), log_(log) {}
    void PlaySound3D(int32_t index, const Vector3& position) override {
        log_->events.push_back({*log_->frame, index, true, position});
    }

private:
    SoundLog* log_;
};

// A path record from a to b with the camera bounds of the room.
struct PathSpec {
    Vector3 a{0.0f, 0.0f, 0.0f};
    Vector3 b{0.0f, 0.0f, 0.0f};
    float cameraXMin = -1000.0f;
    float cameraXMax = 1000.0f;
    float cameraYMin = -1000.0f;
    float cameraYMax = 1000.0f;
};

// Records from specs; consecutive records of `chain` are linked end to start (the end of
// one must equal the start of the next).
std::vector<CollisionRecord> BuildPaths(const std::vector<PathSpec>& specs, bool chain = false);
// Replaces the field's collision with the records (and no walls).
void SetPaths(ActionField& field, std::vector<CollisionRecord> records);

// An effect of the pool as the player throws it.
class FakeThrownItem : public ActionObjectBase, public ThrownItem {
public:
    // As the pool hands it out: 300 updates of life, nothing else set.
    void Reset();
    // One step of flight per update while enabled; the life counts down.
    void Update(DrawList& drawList, CameraManager& camera) override;
    bool IsEnable() const override { return life > 0; }
    void SetEnable(bool enable) override { life = enable ? 1 : 0; }
    const Vector3* GetPosition() const override { return &position; }

    ActionObjectBase& Object() override { return *this; }
    void Prepare(const Vector3& at, int32_t lookValue, int32_t number) override;
    void Hold(const Vector3& at) override;
    void SetPosition(const Vector3& at) override { position = at; }
    void Launch(const ThrownItemFlight& value) override;

    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 scale{0.0f, 0.0f, 0.0f};
    int32_t life = 0;
    int32_t fullLife = 0;
    int32_t look = 0;
    int32_t itemNumber = 0;
    bool launched = false;
    int32_t holds = 0;
    // The flight as it goes on, and as the player launched it from where.
    ThrownItemFlight flight;
    ThrownItemFlight launchedWith;
    Vector3 releasedAt{0.0f, 0.0f, 0.0f};
    int32_t updates = 0;
};

class FakeEffects : public PlayerEffects {
public:
    struct Spawned {
        int32_t type;
        Vector3 point;
    };

    explicit FakeEffects(int32_t poolSize = 4);
    ThrownItem* AllocateThrown() override;
    void Spawn(int32_t type, const Vector3& point) override { spawned.push_back({type, point}); }
    FakeThrownItem& Item(int32_t i) { return *pool_[size_t(i)]; }
    int32_t EnabledCount() const;

    std::vector<Spawned> spawned;
    int32_t allocations = 0;

private:
    std::vector<std::unique_ptr<FakeThrownItem>> pool_;
};

class FakeItemMenu : public PlayerItemMenu {
public:
    int32_t SelectedSlot() const override { return selected; }
    int32_t ItemInSlot(int32_t slot) const override;
    void TakeSlot(int32_t slot) override;
    void OpenFromPlayer() override { ++opens; }
    bool IsFullyClosed() const override { return fullyClosed; }

    std::vector<int32_t> slots = std::vector<int32_t>(6, -1);
    int32_t selected = -1;
    int32_t opens = 0;
    std::vector<int32_t> taken;
    bool fullyClosed = true;
};

// A placed object: its check hook is either a script function called with (name, "Player")
// or a fixed answer; its event hook a script function started with the same arguments.
class FakeFieldObject : public ReachableObject {
public:
    FakeFieldObject(std::string objectName, const Vector3& at, int32_t answer = 0)
        : name(std::move(objectName)), position(at), fixedAnswer(answer) {}

    Vector3 ObjectPosition() const override { return position; }
    int32_t CallCheckHook(Interpreter* interpreter) override;
    void StartEventHook(Interpreter* interpreter) override;

    std::string name;
    Vector3 position;
    int32_t fixedAnswer = 0;
    std::string checkHook;
    std::string eventHook;
    bool enabled = true;
    int32_t checks = 0;
    int32_t events = 0;
};

class FakeFieldObjects : public PlayerFieldObjects {
public:
    ReachableObject* FindCheckTarget(const Vector3& point, const ReachableObject* preferred,
                                     float maxDistance) override;
    FakeFieldObject& Add(std::string name, const Vector3& at, int32_t answer = 0);

    std::vector<std::unique_ptr<FakeFieldObject>> objects;
};

class FakeHolder : public PlayerHolder {
public:
    FakeHolder(const Vector3& at, int32_t kind) : position(at), kind(kind) {}
    Vector3 HolderPosition() const override { return position; }
    float GrabRange() const override { return grabRange; }
    int32_t HoldKind() const override { return kind; }
    bool HolderEnabled() const override { return enabled; }

    Vector3 position;
    int32_t kind;
    float grabRange = 12.0f;
    bool enabled = true;
};

}  // namespace scenario
