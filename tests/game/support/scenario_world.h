#pragma once

// The world around an actor in a test: a room whose paths and placed objects are given in
// memory and built through the field builder into a real field, a camera that logs the
// positional sounds instead of playing them, a sound log for the flat ones, and a fake item
// menu (the game's item dialog has no class here yet).

#include <string>
#include <vector>

#include "game/actors/player/player_links.h"
#include "game/field/action_field.h"
#include "game/field/camera.h"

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

// A placed object. A non-zero answer gives it the check hook "Answer<n>", a script function
// returning n (the scenario's script provides it); the event hook names a script function.
struct ObjectSpec {
    std::string name;
    Vector3 position{0.0f, 0.0f, 0.0f};
    int32_t answer = 0;
    std::string eventHook;
    std::string checkHook;
};

// Records from specs; consecutive records of `chain` are linked end to start (the end of
// one must equal the start of the next).
std::vector<CollisionRecord> BuildPaths(const std::vector<PathSpec>& specs, bool chain = false);
// Replaces the field's collision with the records (and no walls).
void SetPaths(ActionField& field, std::vector<CollisionRecord> records);
// Builds a room of one triangle with the paths and objects through the field builder and
// hands it to the field. False with the reason.
bool BuildRoom(ActionField& field, const std::vector<CollisionRecord>& paths,
               const std::vector<ObjectSpec>& objects, std::string* error);
// The check hook an object spec gets ("" without an answer).
std::string CheckHookOf(const ObjectSpec& spec);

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

}  // namespace scenario
