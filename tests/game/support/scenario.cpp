#include "tests/game/support/scenario.h"

namespace scenario {

std::vector<PathSpec> FlatFloor() {
    return {{{-200.0f, 0.0f, 0.0f}, {200.0f, 0.0f, 0.0f}}};
}

Scenario::Scenario(ScenarioOptions options)
    : camera(&random, &sounds), effects(options.effectPool), followCamera_(options.followCamera) {
    random.Seed(kSeed);
    sounds.frame = &frame;
    SetPaths(field, BuildPaths(options.paths, options.chainPaths));
    // The in-game screen's footstep sound until a script sets another.
    field.SetFootstepKind(kFootstepSound);
    drawList.InitPool();
    drawList.SetUseLock(false);
    objects.InitPools();
    objects.SetCamera(&camera);
    interpreter.SetProvider(&commands);

    PlayerLinks links;
    links.field = &field;
    links.effects = &effects;
    links.camera = &camera;
    links.interpreter = &interpreter;
    links.itemMenu = &itemMenu;
    links.fieldObjects = &fieldObjects;
    links.flatSounds = &sounds;
    links.random = &random;
    player.SetLinks(links);
    auto sprite = std::make_unique<ScriptedSprite>(std::move(options.clips));
    sprite_ = sprite.get();
    player.Initialize(std::move(sprite));
    objects.Add(&player);
}

Scenario::~Scenario() {
    objects.Release();
    interpreter.Clear();
}

bool Scenario::LoadScript(const std::string& readable, std::string* error) {
    return scripttest::LoadReadable(interpreter, readable, error);
}

void Scenario::Place(const Vector3& point, bool facing) {
    player.PlaceAt(point);
    player.SetDir(facing);
    if (followCamera_) {
        player.UpdateCameraTarget(point, camera);
        camera.snap = true;
        camera.Update(player.LookAtPoint(), player.EyePoint());
        camera.BuildMatrices();
    }
    player.Relocate(camera);
}

void Scenario::Step() {
    drawList.Clear();
    player.Input(input.Next());
    interpreter.Update();
    objects.Update(drawList, camera);
    if (followCamera_) {
        camera.Update(player.LookAtPoint(), player.EyePoint());
        camera.BuildMatrices();
    }
    player.UpdateCondition();
    ++frame;
}

void Scenario::Run(int32_t frames) {
    for (int32_t i = 0; i < frames; ++i)
        Step();
}

void Scenario::Hold(int32_t frames, const std::string& held) {
    // Frames already run without a row of their own held nothing.
    const int32_t gap = input.Frame() - input.Length();
    if (gap > 0)
        input.Append(gap, "");
    input.Append(frames, held);
    Run(frames);
}

}  // namespace scenario
