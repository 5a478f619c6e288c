#pragma once

// The placed objects of the screen's field, found by name, each seen through a link of its
// own. The links follow the field's object array by index, so a name found again after a
// field change gets a link to the new object.

#include <vector>

#include "game/actors/objects/field_object.h"
#include "game/ingame/ingame_links.h"

class ActionField;

class FieldObjectsPart : public FieldObjectsLink {
public:
    void SetField(ActionField* field) { field_ = field; }

    FieldObjectLink* Find(const char* name) override;

private:
    class ObjectLink : public FieldObjectLink {
    public:
        FieldObject* object = nullptr;

        ActionObjectBase& Object() override { return *object; }
        AnimationAssistant& Animation() override { return *object; }
        void SetPosition(const Vector3& position) override { object->SetPosition(position); }
        void SetMoveTarget(float speed, const Vector3& target) override {
            object->SetMoveTarget(speed, target);
        }
        void AddRotation(const Vector3& delta, int32_t frames) override {
            object->AddRotation(delta, frames);
        }
        void SetColorTo(const float colour[4], int32_t frames) override {
            object->SetColorTo(colour, frames);
        }
        void SetShadowScale(float scale) override { object->SetShadowScale(scale); }
    };

    ActionField* field_ = nullptr;
    std::vector<ObjectLink> links_;
};
