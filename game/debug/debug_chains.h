#pragma once

// The debug-item chains of the in-game screen and of the title screen, each built in the
// screen's Load onto its own chain (ScreenBase::AddDebugItem), which the screen releases in
// its Unload. The items point straight at what they change: everything named here must live
// as long as the screen.

#include <cstdint>
#include <span>

class Interpreter;
class LightSet;
class LightViewEditor;
class ScreenBase;

// What the in-game screen's items act on.
struct ActionScreenDebugTargets {
    Interpreter& interpreter;      // its globals, on the variables page
    std::span<uint8_t> gameFlags;  // the game flags, on the flags page
    bool& scriptReload;            // set to have the field's script reloaded
    bool& hideBackground;          // the field is not drawn while set
    bool& chromaticAberration;     // the post effect's three switches
    bool& noise;
    bool& bloom;
    LightSet& lights;            // the motion beam's colour terms and attenuation
    LightViewEditor& lightView;  // switched on and off
};

// Sets chromatic aberration and noise off and bloom on, then appends, in order: the heading,
// the event-test, field-load, variables and flags pages, the script reload, the background
// switch, the effect settings (the three effect switches, the beam's diffuse and ambient
// red, green and blue, its distance) and the light and viewpoint editor's switch.
void BuildActionScreenDebugItems(ScreenBase& screen, const ActionScreenDebugTargets& targets);

// Appends the heading, the event-test, field-load and sound-test pages.
void BuildTitleScreenDebugItems(ScreenBase& screen);
