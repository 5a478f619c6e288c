#include "game/actors/action_object_manager.h"

const Vector3* ActionObjectBase::GetPosition() const {
    static const Vector3 kZero{0.0f, 0.0f, 0.0f};
    return &kZero;
}

void ActionObjectManager::InitPools() {
    active_.InitPool();
    added_.InitPool();
}

bool ActionObjectManager::Add(ActionObjectBase* object) {
    if (!object || active_.Count() > TlList<ActionObjectBase*>::kPoolCapacity - 1)
        return false;
    // The object is only told its manager once it is really listed, so that a refused add
    // leaves no object pointing at a manager that does not hold it.
    if (!added_.PushBack(object))
        return false;
    object->SetManager(this);
    return true;
}

void ActionObjectManager::Update(DrawList& drawList, CameraManager& camera) {
    using Node = TlList<ActionObjectBase*>::Node;
    // The added pass takes the objects listed before this update began; one added by an
    // object's update joins in the next frame.
    Node* lastJoining = added_.Empty() ? nullptr : added_.End()->prev;
    for (Node* node = active_.First(); node != active_.End();) {
        ActionObjectBase* object = node->element;
        object->Update(drawList, camera);
        if (object->IsEnable()) {
            node = node->next;
            continue;
        }
        object->SetManager(nullptr);
        node = active_.Unlink(node);
    }
    Node* node = added_.First();
    for (bool more = lastJoining != nullptr; more;) {
        more = node != lastJoining;
        ActionObjectBase* object = node->element;
        object->Update(drawList, camera);
        // Every object this pass drops is told so; otherwise one added and disabled in the
        // same frame would still name this manager and hold its owner's slot.
        if (!object->IsEnable() || !active_.PushBack(object))
            object->SetManager(nullptr);
        node = added_.Unlink(node);
    }
}

void ActionObjectManager::Clear() {
    for (TlList<ActionObjectBase*>* list : {&active_, &added_}) {
        using Node = TlList<ActionObjectBase*>::Node;
        for (Node* node = list->First(); node != list->End(); node = node->next) {
            node->element->SetEnable(false);
            node->element->SetManager(nullptr);
        }
    }
    active_.Clear();
    added_.Clear();
}

void ActionObjectManager::Release() {
    Clear();
    active_.ReleasePool();
    added_.ReleasePool();
}
