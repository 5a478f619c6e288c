#pragma once

// One running room for actor tests, stepped frame by frame in the in-game screen's order:
// the player's input from the input table, the interpreter, the object manager's update
// (the player and whatever joined it: thrown items, splashes, enemies), the camera following
// the player's target, and the player's condition. The room is a real field built from the
// given paths and objects, the effects are the real pool, the script is a real interpreter
// whose recording commands ("Note" and friends, tests/game/script/script_fixture.h) note what
// scripts did, everything random draws from the scenario's own seeded generator, and the
// sounds go to the sound log with their frame.

#include <memory>
#include <string>
#include <vector>

#include "game/actors/action_object_manager.h"
#include "game/actors/effects/effect_object_manager.h"
#include "game/actors/objects/script_hooks.h"
#include "game/actors/player/player_object.h"
#include "game/field/draw_list.h"
#include "game/script/interpreter.h"
#include "runtime/random.h"
#include "tests/game/script/script_fixture.h"
#include "tests/game/support/scenario_input.h"
#include "tests/game/support/scenario_sprite.h"
#include "tests/game/support/scenario_world.h"

namespace scenario {

inline constexpr uint32_t kSeed = 20240611u;
inline constexpr int32_t kFootstepSound = 36;

// A floor from x = -200 to x = 200 at height 0 along z = 0.
std::vector<PathSpec> FlatFloor();

struct ScenarioOptions {
    std::vector<PathSpec> paths = FlatFloor();
    bool chainPaths = false;
    std::vector<ObjectSpec> objects;
    std::vector<SpriteClip> clips = PlayerClips();
    // True: the camera eases after the player as in the game (its view direction tilts
    // down a little, so the path direction is slightly shorter than 1). False: the camera
    // stays looking along +z and the path direction is exactly (-1, 0, 0).
    bool followCamera = true;
};

class Scenario {
public:
    explicit Scenario(ScenarioOptions options = {});
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Replaces the script with readable source (the objects' answer functions come with it).
    // False with the builder's error.
    bool LoadScript(const std::string& readable, std::string* error = nullptr);
    // Puts the player at the point, facing as given, and relocates it there.
    void Place(const Vector3& point, bool facing = true);
    // One frame; the input comes from the input table.
    void Step();
    void Run(int32_t frames);
    // Appends a row to the input table and runs its frames.
    void Hold(int32_t frames, const std::string& held);
    // The placed object of that name.
    FieldObject* Object(const char* name) { return field.FindObject(name); }

    ScriptedSprite& Sprite() { return *sprite_; }
    int32_t frame = 0;

    CRandBase random;
    SoundLog sounds;
    RecordingCamera camera;
    ActionField field;
    DrawList drawList;
    ActionObjectManager objects;
    scripttest::FakeProvider commands;
    Interpreter interpreter;
    InterpreterHooks hooks{interpreter};
    EffectObjectManager effects;
    FakeItemMenu itemMenu;
    InputTimeline input;
    PlayerObject player;

private:
    std::string answers_;
    bool followCamera_;
    ScriptedSprite* sprite_ = nullptr;
};

}  // namespace scenario
