/*
 * Builds test rooms in memory and answers for the sounds and items an actor meets in them. Path
 * specs become collision records, which either replace a field's collision directly or go with
 * placed objects through the field writer. In that second way the field adopts the written bytes,
 * as it would a field file.
 */
#include "tests/game/support/scenario_world.h"

#include "tools/fieldbuild/field_writer.h"
#include "tools/qvf/qvf_writer.h"

namespace scenario {

std::vector<int32_t> SoundLog::Indexes(int32_t onFrame) const {
    std::vector<int32_t> out;
    for (const SoundEvent& event : events) {
        // A negative frame matches every event, in play order.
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
    for (const PathSpec& placed : specs) {
        CollisionRecord r;
        r.a = placed.a;
        r.b = placed.b;
        r.linkA = placed.a;
        r.linkB = placed.b;
        r.cameraXMin = placed.cameraXMin;
        r.cameraXMax = placed.cameraXMax;
        r.cameraYMin = placed.cameraYMin;
        r.cameraYMax = placed.cameraYMax;
        records.push_back(r);
    }
    if (chain) {
        // Three records link as 0-1-2, while the first's previous and the last's next keep their
        // defaults. Writing i + 1 < size keeps an empty list from wrapping round.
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

std::string CheckHookOf(const ObjectSpec& placed) {
    // An explicit hook wins over the answer; otherwise answer 3 gives "Answer3" and 0 gives no
    // hook.
    if (!placed.checkHook.empty())
        return placed.checkHook;
    return placed.answer != 0 ? "Answer" + std::to_string(placed.answer) : "";
}

namespace {

void Copy(const Vector3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

bool BuildRoom(ActionField& field, const std::vector<CollisionRecord>& paths,
               const std::vector<ObjectSpec>& objects, std::string* error) {
    qvf::Shape triangle;
    // The vertices lie at x = 0, 1 and 2 on one line, so the triangle has no area.
    for (int i = 0; i < 3; ++i)
        triangle.vertices.push_back({{float(i), 0, 0}, {0, 1, 0}, {0, 0}, {1, 1, 1, 1}});
    qvf::Model model;
    model.materials = {{"", {}}};
    model.meshes = {qvf::Mesh{{triangle}}};
    const std::vector<uint8_t> modelBytes = qvf::Write(model);
    if (!field.Model().ReadBytes(modelBytes.data(), modelBytes.size())) {
        if (error)
            *error = "the room model was not read";
        return false;
    }
    fieldbuild::Field room;
    fieldbuild::Material plain;
    plain.name = "plain";
    room.materials = {plain};
    room.meshes = {fieldbuild::Mesh{"room", true, 0}};
    // Four colour values for each of the triangle's three vertices, 12 in all.
    for (int v = 0; v < 3; ++v)
        room.baseColours.insert(room.baseColours.end(), {1, 1, 1, 1});
    for (const CollisionRecord& r : paths) {
        fieldbuild::Path path;
        Copy(r.a, path.a);
        Copy(r.b, path.b);
        Copy(r.linkA, path.linkA);
        Copy(r.linkB, path.linkB);
        // The links are indexes into the list, so they hold only because the paths are written in
        // the same order.
        path.previous = r.previous;
        path.next = r.next;
        path.cameraXMin = r.cameraXMin;
        path.cameraXMax = r.cameraXMax;
        path.cameraYMin = r.cameraYMin;
        path.cameraYMax = r.cameraYMax;
        room.paths.push_back(path);
    }
    for (const ObjectSpec& placed : objects) {
        fieldbuild::Object object;
        object.name = placed.name;
        Copy(placed.position, object.position);
        object.checkHook = CheckHookOf(placed);
        object.eventHook = placed.eventHook;
        room.objects.push_back(object);
    }
    const std::vector<uint8_t> file = fieldbuild::WriteField(room);
    return field.AdoptFieldFile(file.data(), file.size(), error);
}

// An empty slot and one out of range both read as -1.
int32_t FakeItemMenu::ItemInSlot(int32_t slot) const {
    if (slot < 0 || slot >= int32_t(slots.size()))
        return -1;
    return slots[size_t(slot)];
}

void FakeItemMenu::TakeSlot(int32_t slot) {
    // Every request is logged, even one out of range. A taken slot is set to -1 and not erased, so
    // the later slots keep their numbers.
    taken.push_back(slot);
    if (slot >= 0 && slot < int32_t(slots.size()))
        slots[size_t(slot)] = -1;
}

}  // namespace scenario
