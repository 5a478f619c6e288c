#pragma once

// The in-game screen's moving actors, updated once per frame. Objects added during a frame
// join at the next update, after every object already active; an object that reports
// itself disabled leaves in the same pass. The manager owns no object and never allocates
// after InitPools (both lists draw from fixed pools of 256 nodes).

#include "game/actors/action_object.h"
#include "game/actors/tl_list.h"

class ActionObjectManager {
public:
    ActionObjectManager() = default;
    virtual ~ActionObjectManager() = default;
    ActionObjectManager(const ActionObjectManager&) = delete;
    ActionObjectManager& operator=(const ActionObjectManager&) = delete;

    // Both node pools (the in-game screen's Load).
    void InitPools();
    // Lists the object for the next update and makes this its manager. False, with the
    // object untouched, when 256 objects are active or no added-list node is free.
    bool Add(ActionObjectBase* object);
    // Active pass, then added pass (see the source).
    void Update(DrawList& drawList, CameraManager& camera);
    // Disables and unmanages every listed object, then empties both lists (pools kept).
    void Clear();
    // Clear, then frees both pools.
    void Release();

    void SetCamera(CameraManager* camera) { camera_ = camera; }
    CameraManager* GetCamera() const { return camera_; }
    int32_t ActiveCount() const { return active_.Count(); }
    int32_t AddedCount() const { return added_.Count(); }
    const TlList<ActionObjectBase*>& Active() const { return active_; }

private:
    TlList<ActionObjectBase*> active_;
    TlList<ActionObjectBase*> added_;
    CameraManager* camera_ = nullptr;
};
