#pragma once

// The interface of everything the action-object manager updates: the player, the enemies
// and the effects. The manager only holds pointers; each object belongs to its own owner.

#include "runtime/matrix.h"

class ActionObjectManager;
class CameraManager;
class DrawList;

class ActionObjectBase {
public:
    ActionObjectBase() = default;
    virtual ~ActionObjectBase() = default;
    ActionObjectBase(const ActionObjectBase&) = delete;
    ActionObjectBase& operator=(const ActionObjectBase&) = delete;

    // One frame: move, animate, and append a draw node when visible.
    virtual void Update(DrawList& drawList, CameraManager& camera) = 0;
    // True while the object is to stay in the manager.
    virtual bool IsEnable() const = 0;
    virtual void SetEnable(bool enable) = 0;
    // The owning manager, or null when unmanaged.
    virtual void SetManager(ActionObjectManager* manager) { manager_ = manager; }
    // Three floats; the base answers a shared zero vector.
    virtual const Vector3* GetPosition() const;

    ActionObjectManager* GetManager() const { return manager_; }

private:
    ActionObjectManager* manager_ = nullptr;
};
