#include "tests/game/support/scenario_world.h"

#include <cmath>

#include "game/script/interpreter.h"

namespace scenario {

std::vector<int32_t> SoundLog::Indexes(int32_t onFrame) const {
    std::vector<int32_t> out;
    for (const SoundEvent& event : events) {
        if (onFrame < 0 || event.frame == onFrame)
            out.push_back(event.index);
    }
    return out;
}

int32_t SoundLog::Count(int32_t index) const {
    int32_t n = 0;
    for (const SoundEvent& event : events)
        n += event.index == index ? 1 : 0;
    return n;
}

std::vector<CollisionRecord> BuildPaths(const std::vector<PathSpec>& specs, bool chain) {
    std::vector<CollisionRecord> records;
    for (const PathSpec& spec : specs) {
        CollisionRecord r;
        r.a = spec.a;
        r.b = spec.b;
        r.linkA = spec.a;
        r.linkB = spec.b;
        r.cameraXMin = spec.cameraXMin;
        r.cameraXMax = spec.cameraXMax;
        r.cameraYMin = spec.cameraYMin;
        r.cameraYMax = spec.cameraYMax;
        records.push_back(r);
    }
    if (chain) {
        for (size_t i = 0; i + 1 < records.size(); ++i) {
            records[i].next = int32_t(i + 1);
            records[i + 1].previous = int32_t(i);
        }
    }
    return records;
}

void SetPaths(ActionField& field, std::vector<CollisionRecord> records) {
    field.Collision().Replace(std::move(records), {});
}

void FakeThrownItem::Update(DrawList& drawList, CameraManager& camera) {
    (void)drawList;
    (void)camera;
    ++updates;
    if (launched) {
        flight.velocity.y += flight.gravity;
        position = {position.x + flight.velocity.x, position.y + flight.velocity.y,
                    position.z + flight.velocity.z};
    }
    if (life > 0)
        --life;
}

void FakeThrownItem::Reset() {
    position = scale = {0.0f, 0.0f, 0.0f};
    life = fullLife = 300;
    look = itemNumber = 0;
    launched = false;
    holds = 0;
    flight = launchedWith = {};
    releasedAt = {0.0f, 0.0f, 0.0f};
    updates = 0;
}

void FakeThrownItem::Prepare(const Vector3& at, int32_t lookValue, int32_t number) {
    scale = {1.0f, 1.0f, 1.0f};
    position = at;
    look = lookValue;
    itemNumber = number;
}

void FakeThrownItem::Hold(const Vector3& at) {
    life = fullLife = 300;
    position = at;
    ++holds;
}

void FakeThrownItem::Launch(const ThrownItemFlight& value) {
    flight = launchedWith = value;
    releasedAt = position;
    launched = true;
}

FakeEffects::FakeEffects(int32_t poolSize) {
    for (int32_t i = 0; i < poolSize; ++i)
        pool_.push_back(std::make_unique<FakeThrownItem>());
}

ThrownItem* FakeEffects::AllocateThrown() {
    for (auto& item : pool_) {
        if (item->IsEnable())
            continue;
        // A reset effect of the pool: 300 updates of life, nothing else set.
        item->Reset();
        ++allocations;
        return item.get();
    }
    return nullptr;
}

int32_t FakeEffects::EnabledCount() const {
    int32_t n = 0;
    for (const auto& item : pool_)
        n += item->IsEnable() ? 1 : 0;
    return n;
}

int32_t FakeItemMenu::ItemInSlot(int32_t slot) const {
    if (slot < 0 || slot >= int32_t(slots.size()))
        return -1;
    return slots[size_t(slot)];
}

void FakeItemMenu::TakeSlot(int32_t slot) {
    taken.push_back(slot);
    if (slot >= 0 && slot < int32_t(slots.size()))
        slots[size_t(slot)] = -1;
}

int32_t FakeFieldObject::CallCheckHook(Interpreter* interpreter) {
    ++checks;
    if (checkHook.empty() || !interpreter)
        return fixedAnswer;
    const char* arguments[2] = {name.c_str(), "Player"};
    return interpreter->Call(checkHook.c_str(), arguments).ToInt();
}

void FakeFieldObject::StartEventHook(Interpreter* interpreter) {
    ++events;
    if (eventHook.empty() || !interpreter)
        return;
    const char* arguments[2] = {name.c_str(), "Player"};
    interpreter->Start(eventHook.c_str(), arguments);
}

ReachableObject* FakeFieldObjects::FindCheckTarget(const Vector3& point,
                                                   const ReachableObject* preferred,
                                                   float maxDistance) {
    ReachableObject* best = nullptr;
    float limit = maxDistance;
    for (auto& object : objects) {
        if (!object->enabled)
            continue;
        const float dx = point.x - object->position.x;
        const float dy = point.y - object->position.y;
        const float dz = point.z - object->position.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d <= limit) {
            best = object.get();
            limit = d;
            if (best == preferred)
                return best;
        }
    }
    return best;
}

FakeFieldObject& FakeFieldObjects::Add(std::string name, const Vector3& at, int32_t answer) {
    objects.push_back(std::make_unique<FakeFieldObject>(std::move(name), at, answer));
    return *objects.back();
}

}  // namespace scenario
