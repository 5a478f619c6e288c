// The world core's per-frame and per-load costs: a room's field file parse, a frame of 256
// managed objects with their draw-list sort, and a mover walking across linked paths.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/actors/action_object_manager.h"
#include "game/field/camera.h"
#include "game/field/collision.h"
#include "game/field/draw_list.h"
#include "game/field/field_file.h"
#include "tools/fieldbuild/field_writer.h"

namespace {

// 64 objects with two arguments, 64 linked paths, 4 lights, 2 materials and 1 mesh of
// 96 + 48 vertices with two lighting layers.
std::vector<uint8_t> BusyRoom(FieldModelLayout* layout) {
    fieldbuild::Field f;
    for (int i = 0; i < 64; ++i) {
        fieldbuild::Object o;
        o.name = "object" + std::to_string(i);
        o.position[0] = float(i);
        o.checkHook = "Check";
        o.arguments = {"first", "second"};
        f.objects.push_back(o);
        fieldbuild::Path p;
        p.a[0] = float(i * 10);
        p.b[0] = float(i * 10 + 10);
        p.previous = i - 1;
        // The first path has previous -1 and the last next -1, so the chain is open at both ends.
        p.next = i == 63 ? -1 : i + 1;
        f.paths.push_back(p);
    }
    f.lights.resize(4);
    f.materials.resize(2);
    f.meshes.resize(1);
    // Four floats for each of the 144 vertices. The count has to match the sum of
    // layout->vertexCounts below, because the reader takes the number of colours from the layout
    // and not from the file.
    f.baseColours.assign((96 + 48) * 4, 0.5f);
    // Bits 0 and 1 announce the two layers filled below, so mask and layers have to change
    // together.
    f.layerMask = 0x03;
    f.layers[0] = f.baseColours;
    f.layers[1] = f.baseColours;
    layout->materialCount = 2;
    layout->meshCount = 1;
    layout->vertexCounts = {96, 48};
    return fieldbuild::WriteField(f);
}

void BM_ParseFieldFile64Objects64Paths(benchmark::State& state) {
    FieldModelLayout layout;
    const std::vector<uint8_t> bytes = BusyRoom(&layout);
    for (auto _ : state) {
        // A new FieldFile for each pass puts the allocation and release of its vectors into the
        // measured time.
        FieldFile file;
        const bool ok = ParseFieldFile(bytes.data(), bytes.size(), layout, &file, nullptr);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(file.objects.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ParseFieldFile64Objects64Paths);

// Takes part both as a managed object and as a draw node: the manager calls Update, which changes
// the key and then puts the actor into that frame's list.
class Actor : public ActionObjectBase, public DrawListNode {
public:
    explicit Actor(float key) : key_(key) {}
    void Update(DrawList& list, CameraManager&) override {
        // The keys drift and wrap past 1000, for example 999.9 to about 0.5, so the order changes
        // between frames and the sort does not keep getting the same input.
        key_ = key_ * 1.0001f + 0.5f;
        if (key_ > 1000.0f)
            key_ -= 1000.0f;
        list.Add(this);
    }
    bool IsEnable() const override { return true; }
    void SetEnable(bool) override {}
    void Draw(RenderContext&, CameraManager&) override {}
    float GetSortKey() const override { return key_; }

private:
    float key_;
};

void BM_Update256ObjectsAndSortTheDrawList(benchmark::State& state) {
    ActionObjectManager manager;
    manager.InitPools();
    DrawList list;
    list.InitPool();
    CameraManager camera;
    std::vector<std::unique_ptr<Actor>> actors;
    uint32_t seed = 1;
    for (int i = 0; i < 256; ++i) {
        // A fixed start value gives the same keys in every run. The unsigned product wraps by
        // definition, and the shift keeps the top 10 bits, so keys start between 0 and 1023.
        seed = seed * 1664525u + 1013904223u;
        // Each actor has its own allocation, so the pointers given to the manager stay valid when
        // the vector grows.
        actors.push_back(std::make_unique<Actor>(float(seed >> 22)));
        manager.Add(actors.back().get());
    }
    for (auto _ : state) {
        // Has to come before Update, which adds all 256 actors again: that is the pool's whole
        // capacity, so without it the next frame's adds would be refused.
        list.Clear();
        manager.Update(list, camera);
        list.Sort();
        benchmark::DoNotOptimize(list.First());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 256);
}
BENCHMARK(BM_Update256ObjectsAndSortTheDrawList);

// Stores what Move reports through SetPosition, and the loop passes both values into the next
// Move. The index starts at -1, before any path has been assigned.
class Walker : public CollisionMover {
public:
    void SetPosition(const Vector3& p, int32_t index, bool) override {
        position = p;
        path = index;
    }
    Vector3 position{5, 0, 0};
    int32_t path = -1;
};

void BM_MoverWalks10000StepsAcrossLinkedRecords(benchmark::State& state) {
    // The paths lie end to end along y = 0 from x = 0 to 640, and each link point equals the
    // endpoint it belongs to.
    std::vector<CollisionRecord> records(64);
    for (int i = 0; i < 64; ++i) {
        CollisionRecord& r = records[size_t(i)];
        r.a = {float(i * 10), 0, 0};
        r.b = {float(i * 10 + 10), 0, 0};
        r.previous = i - 1;
        r.next = i == 63 ? -1 : i + 1;
        r.linkA = r.a;
        r.linkB = r.b;
    }
    CollisionManager manager;
    manager.Replace(records, {{{100, 0, 0}, {100, 10, 0}}, {{300, 5, 0}, {310, 5, 0}}});
    for (auto _ : state) {
        Walker walker;
        float direction = 1.0f;
        for (int step = 0; step < 10000; ++step) {
            // The turning points lie inside the chain, at least 5 units from its ends, which is
            // more than one step of 1.5.
            if (walker.position.x > 630.0f)
                direction = -1.0f;
            else if (walker.position.x < 5.0f)
                direction = 1.0f;
            manager.Move(walker.position, {direction * 1.5f, -0.5f, 0}, walker.path, walker, false);
        }
        benchmark::DoNotOptimize(walker.position);
    }
    // Counts single steps, so the reported rate is moves per second and not whole walks.
    state.SetItemsProcessed(int64_t(state.iterations()) * 10000);
}
BENCHMARK(BM_MoverWalks10000StepsAcrossLinkedRecords);

}  // namespace
