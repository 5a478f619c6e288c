// A busy room's actors per frame: 8 enemies of every kind around a player who walks to and
// fro, 64 live effects (the pool kept full) and 32 placed objects (moving props, sprite
// characters and blinking item symbols), run for 10 000 frames; the time per iteration is the
// time per frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/actors/enemies/enemy_manager.h"
#include "tests/game/support/enemy_world.h"
#include "tools/fieldbuild/field_writer.h"
#include "tools/qvf/qvf_writer.h"

namespace {

// A fixed count makes each run cover the same path: the player's sine takes about 1257 frames (2
// pi / 0.005) per lap, so 10 000 frames make nearly eight laps.
constexpr int kFrames = 10000;
// Indexed by enemy slot in the frame loop, so it needs an entry for each of the kSlotCount slots.
constexpr int32_t kKinds[8] = {EnemyObject::kDog,  EnemyObject::kDog,  EnemyObject::kGiant,
                               EnemyObject::kHood, EnemyObject::kBat,  EnemyObject::kCrow,
                               EnemyObject::kCrow, EnemyObject::kGiant};

void PlaceObjects(ActionField& field) {
    qvf::Shape triangle;
    for (int i = 0; i < 3; ++i)
        triangle.vertices.push_back({{float(i), 0, 0}, {0, 1, 0}, {0, 0}, {1, 1, 1, 1}});
    qvf::Model model;
    model.materials = {{"", {}}};
    model.meshes = {qvf::Mesh{{triangle}}};
    const std::vector<uint8_t> bytes = qvf::Write(model);
    field.Model().ReadBytes(bytes.data(), bytes.size());
    fieldbuild::Field f;
    f.materials.resize(1);
    f.meshes.resize(1);
    f.baseColours.assign(3 * 4, 1.0f);
    for (int i = 0; i < 32; ++i) {
        fieldbuild::Object o;
        o.name = "object" + std::to_string(i);
        // The objects stand 8 units apart, from x = -128 to 120. The model choice below makes 8
        // item symbols (i = 0, 4, ...), 8 sprite characters (i = 1, 5, ...) and 16 props.
        o.position[0] = float(i * 8 - 128);
        o.model = i % 4 == 0 ? "itemsymbol" : (i % 4 == 1 ? "cha_00" : "prop");
        o.checkHook = "Check";
        f.objects.push_back(o);
    }
    const std::vector<uint8_t> file = fieldbuild::WriteField(f);
    field.AdoptFieldFile(file.data(), file.size());
}

void BM_BusyRoomFrame(benchmark::State& state) {
    actortest::EnemyWorld world;
    PlaceObjects(world.field);
    // The name has to match the model that PlaceObjects gives the sprite characters.
    world.field.AttachSpriteAnimation("cha_00", world.sprites, nullptr);
    int frame = 0;
    for (auto _ : state) {
        // The player paces a stretch of 200 units; the enemies follow it about.
        world.player.position.x = 100.0f * std::sin(float(frame) * 0.005f);
        world.player.mode = 0;
        // Refills slots that have become empty since the last frame, so the enemy load does not
        // fade during the run.
        for (int32_t i = 0; i < EnemyObjectManager::kSlotCount; ++i) {
            if (!world.enemies.Slot(i)) {
                EnemyObject* e = world.Add(kKinds[i], "enemy", {float(i * 25 - 100), 0, 0});
                if (e)
                    e->SetState(1);
            }
        }
        // The cap of 8 ends the loop even if a spawn adds no live effect. The first argument
        // cycles through 0 to 10 as frames pass.
        for (int spawns = 0; spawns < 8 && world.effects.LiveCount() < 60; ++spawns)
            world.effects.Spawn((frame + spawns) % 11, {world.player.position.x, 0, 0});
        // An object whose move has ended gets a new one at once, 4 units up the x axis on odd
        // frames and down it on even ones.
        for (FieldObject& o : world.field.Objects()) {
            if (!o.IsMoving())
                o.SetMoveTarget(0.5f, {o.Position().x + (frame % 2 ? 4.0f : -4.0f), 0, 0});
        }
        world.field.Update(world.drawList, world.camera);
        world.objects.Update(world.drawList, world.camera);
        world.drawList.Sort();
        world.drawList.Clear();
        world.enemies.DeleteRemoved();
        // These recordings would otherwise pile up over the whole run and add their growth to the
        // measured time.
        world.camera.sounds.clear();
        world.camera.soundAt.clear();
        world.hooks.calls.clear();
        ++frame;
    }
    state.counters["enemies"] = double(world.enemies.Count());
    state.counters["effects"] = double(world.effects.LiveCount());
}
BENCHMARK(BM_BusyRoomFrame)->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
