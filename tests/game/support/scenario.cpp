/*
 * Assembles a running room from its options and drives it one frame at a time. The constructor
 * wires the members by address, loads a script made of generated answer functions, and adds the
 * player to the object manager last, once its links and sprite are set. Step carries input through
 * the player, script, objects and camera in a fixed order, and Run and Hold are built on it.
 */
#include "tests/game/support/scenario.h"

#include <set>
#include <stdexcept>

#include "tests/render/render_env.h"

namespace scenario {

std::vector<PathSpec> FlatFloor() {
    return {{{-200.0f, 0.0f, 0.0f}, {200.0f, 0.0f, 0.0f}}};
}

Scenario::Scenario(ScenarioOptions options)
    : camera(&random, &sounds), followCamera_(options.followCamera) {
    rendertest::EnsurePools();
    random.Seed(kSeed);
    // The log reads the counter through this pointer, so each sound gets the number of the frame
    // being stepped.
    sounds.frame = &frame;
    std::string error;
    if (!BuildRoom(field, BuildPaths(options.paths, options.chainPaths), options.objects, &error))
        throw std::runtime_error("scenario room: " + error);
    // The in-game screen's footstep sound until a script sets another.
    field.SetFootstepKind(kFootstepSound);
    drawList.InitPool();
    drawList.SetUseLock(false);
    objects.InitPools();
    objects.SetCamera(&camera);
    interpreter.SetProvider(&commands);
    // The set drops duplicates, so each function is defined once: answers 7, 3, 7 and 0 give
    // Answer3 and Answer7, as 0 stands for no answer.
    std::set<int32_t> answers;
    for (const ObjectSpec& spec : options.objects) {
        if (spec.answer != 0)
            answers.insert(spec.answer);
    }
    for (int32_t answer : answers) {
        answers_ += "function Answer" + std::to_string(answer) + " { return " +
                    std::to_string(answer) + " }\n";
    }
    // Must follow the loop above, since LoadScript puts answers_ in front of every source.
    if (!LoadScript("", &error))
        throw std::runtime_error("scenario script: " + error);

    EffectObjectManager::Links effectLinks;
    effectLinks.field = &field;
    effectLinks.objects = &objects;
    effectLinks.camera = &camera;
    effectLinks.random = &random;
    effects.SetLinks(effectLinks);

    PlayerLinks links;
    links.field = &field;
    links.effects = &effects;
    links.camera = &camera;
    links.hooks = &hooks;
    links.itemMenu = &itemMenu;
    links.flatSounds = &sounds;
    links.random = &random;
    player.SetLinks(links);
    auto sprite = std::make_unique<ScriptedSprite>(std::move(options.clips));
    // Taken before ownership moves into the player, so that Sprite() can still reach it.
    sprite_ = sprite.get();
    player.Initialize(std::move(sprite));
    objects.Add(&player);
}

Scenario::~Scenario() {
    // The manager was given the address of the player member, which is destroyed before the
    // manager, so it is released while both still exist.
    objects.Release();
    interpreter.Clear();
}

bool Scenario::LoadScript(const std::string& readable, std::string* error) {
    // An empty program still needs one function for the builder.
    const std::string source = answers_ + readable + "\nfunction ScenarioNothing { }\n";
    return scripttest::LoadReadable(interpreter, source, error);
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
    // Relocate takes the camera, so the camera is brought to the new point first.
    player.Relocate(camera);
}

void Scenario::Step() {
    // Cleared at the start, so what a frame put in the list can still be read after Step returns.
    drawList.Clear();
    player.Input(input.Next());
    interpreter.Update();
    objects.Update(drawList, camera);
    if (followCamera_) {
        camera.Update(player.LookAtPoint(), player.EyePoint());
        camera.BuildMatrices();
    }
    player.UpdateCondition();
    // Raised last, so everything during the first Step counts as frame 0.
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
