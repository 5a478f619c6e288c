#pragma once

// One running room for actor tests, stepped frame by frame in the in-game screen's order:
// the player's input from the input table, the interpreter, the object manager's update
// (the player and whatever joined it), the camera following the player's target, and the
// player's condition. Everything random draws from the scenario's own seeded generator, the
// sounds go to the sound log with their frame, and the script commands of the recording
// provider ("Note" and friends, tests/game/script/script_fixture.h) note what scripts did.

#include <memory>
#include <string>
#include <vector>

#include "game/actors/action_object_manager.h"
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
    std::vector<SpriteClip> clips = PlayerClips();
    // True: the camera eases after the player as in the game (its view direction tilts
    // down a little, so the path direction is slightly shorter than 1). False: the camera
    // stays looking along +z and the path direction is exactly (-1, 0, 0).
    bool followCamera = true;
    int32_t effectPool = 4;
};

class Scenario {
public:
    explicit Scenario(ScenarioOptions options = {});
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    // Loads readable script source into the interpreter (false with the builder's error).
    bool LoadScript(const std::string& readable, std::string* error = nullptr);
    // Puts the player at the point, facing as given, and relocates it there.
    void Place(const Vector3& point, bool facing = true);
    // One frame; the input comes from the input table.
    void Step();
    void Run(int32_t frames);
    // Appends a row to the input table and runs its frames.
    void Hold(int32_t frames, const std::string& held);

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
    FakeEffects effects;
    FakeItemMenu itemMenu;
    FakeFieldObjects fieldObjects;
    InputTimeline input;
    PlayerObject player;

private:
    bool followCamera_;
    ScriptedSprite* sprite_ = nullptr;
};

}  // namespace scenario
