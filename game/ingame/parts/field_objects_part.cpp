#include "game/ingame/parts/field_objects_part.h"

#include "game/field/action_field.h"

FieldObjectLink* FieldObjectsPart::Find(const char* name) {
    if (field_ == nullptr || name == nullptr) {
        return nullptr;
    }
    FieldObject* object = field_->FindObject(name);
    if (object == nullptr) {
        return nullptr;
    }
    const std::span<FieldObject> objects = field_->Objects();
    const size_t index = static_cast<size_t>(object - objects.data());
    if (index >= objects.size()) {
        return nullptr;
    }
    // Grown with the first look-up in a larger room (links into the last room went with
    // it); within one room every link stays where it is.
    if (links_.size() < objects.size()) {
        links_.resize(objects.size());
    }
    ObjectLink& link = links_[index];
    link.object = object;
    return &link;
}
