/*
 * Drives the player's input step with scripted keys, stick and pad, and reads back the directions,
 * held actions and menu state that it stores. Most tests call that step alone, without updating
 * the object, so what they see comes from reading input and not from movement. State kept between
 * calls matters: a pending menu and a locked control change what the next step reads. The item
 * menu and the sound list show the step's outside effects.
 */
#include <gtest/gtest.h>

#include "tests/game/support/scenario.h"

namespace {

using scenario::InputTimeline;
using scenario::Scenario;
using scenario::ScenarioOptions;

// These tests leave the following camera out, as the input step is checked through the player's
// own values.
ScenarioOptions StillCamera() {
    ScenarioOptions options;
    options.followCamera = false;
    return options;
}

// Feeds one frame of held input to the player's input step alone.
void Feed(PlayerObject& player, InputTimeline& timeline, const std::string& held) {
    // The timeline goes on from one call to the next, so a key named in two calls running is held,
    // and an empty call between them makes the second a new press.
    timeline.Append(1, held);
    player.Input(timeline.Next());
}

TEST(PlayerInput, DirectionSourcesFollowTheOption) {
    struct Case {
        int32_t option;
        const char* held;
        int32_t horizontal;
    };
    // Option 0 reads keyboard, stick and direction pad, 1 leaves out the pad, and 2 reads the pad
    // alone. Values outside that range, here 3 and -1, still give a direction and do not leave the
    // player without control.
    const Case cases[] = {
        {0, "Right", 1},    {0, "sx=0.3", 1},    {0, "PadRight", 1}, {1, "Right", 1},
        {1, "sx=0.3", 1},   {1, "PadRight", 0},  {2, "Right", 0},    {2, "sx=0.3", 0},
        {2, "PadRight", 1}, {0, "Left", -1},     {1, "sx=-0.3", -1}, {2, "PadLeft", -1},
        {3, "Right", 1},    {-1, "PadRight", 1},
    };
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        InputTimeline timeline;
        timeline.option = c.option;
        Feed(s.player, timeline, c.held);
        EXPECT_EQ(s.player.HorizontalInput(), c.horizontal) << c.option << " " << c.held;
    }
}

TEST(PlayerInput, StickThresholdsAreExclusive) {
    struct Case {
        const char* held;
        int32_t horizontal;
        float vertical;
    };
    // The value at the threshold itself does not count: 0.2 sideways gives 0 and 0.21 gives 1. The
    // vertical axis needs more than 0.5, and a negative sy means up, so -0.51 gives +1.
    const Case cases[] = {
        {"sx=0.2", 0, 0.0f},  {"sx=0.21", 1, 0.0f},  {"sx=-0.2", 0, 0.0f}, {"sx=-0.21", -1, 0.0f},
        {"sy=-0.5", 0, 0.0f}, {"sy=-0.51", 0, 1.0f}, {"sy=0.5", 0, 0.0f},  {"sy=0.51", 0, -1.0f},
    };
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        InputTimeline timeline;
        Feed(s.player, timeline, c.held);
        EXPECT_EQ(s.player.HorizontalInput(), c.horizontal) << c.held;
        EXPECT_EQ(s.player.VerticalInput(), c.vertical) << c.held;
    }
}

TEST(PlayerInput, OpposedDirectionsResolveLeftAndDown) {
    Scenario s(StillCamera());
    InputTimeline timeline;
    Feed(s.player, timeline, "Left Right");
    EXPECT_EQ(s.player.HorizontalInput(), -1);
    // Against the path direction (-1, 0, 0).
    EXPECT_EQ(s.player.MoveVector().x, 1.0f);
    Feed(s.player, timeline, "PadLeft PadRight");
    EXPECT_EQ(s.player.HorizontalInput(), -1);
    Feed(s.player, timeline, "Up Down");
    EXPECT_EQ(s.player.VerticalInput(), -1.0f);
    // The crouch wish comes from the downward input, so it also holds when down wins over up.
    EXPECT_TRUE(s.player.IsCrouchWanted());
    Feed(s.player, timeline, "PadUp PadDown");
    EXPECT_EQ(s.player.VerticalInput(), -1.0f);
    Feed(s.player, timeline, "Up");
    EXPECT_EQ(s.player.VerticalInput(), 1.0f);
    EXPECT_FALSE(s.player.IsCrouchWanted());
    // The right direction follows the path direction itself.
    Feed(s.player, timeline, "Right");
    EXPECT_EQ(s.player.MoveVector().x, -1.0f);
}

// A lock and a pending menu act alike: the horizontal direction is still read, but gives no
// movement, and the other inputs are passed over.
TEST(PlayerInput, LockedOrMenuPendingReadsOnlyTheHorizontalInput) {
    for (bool byLock : {true, false}) {
        Scenario s(StillCamera());
        InputTimeline timeline;
        // Sets the vertical input to 1 beforehand. With Down held later, a value still at 1 shows
        // that the locked step left it alone and neither read nor cleared it.
        Feed(s.player, timeline, "Up");
        ASSERT_EQ(s.player.VerticalInput(), 1.0f);
        if (byLock)
            s.player.SetControlLock(true);
        else
            s.player.SetMenuPending(true);
        // Keep the menu from opening (it needs the idle animation).
        s.player.PlayAnimeIndex(3);
        Feed(s.player, timeline, "Right Down Run Examine");
        EXPECT_EQ(s.player.HorizontalInput(), 1) << byLock;
        EXPECT_EQ(s.player.MoveVector().x, 0.0f) << byLock;
        EXPECT_EQ(s.player.VerticalInput(), 1.0f) << "kept from before";
        EXPECT_FALSE(s.player.IsRunHeld());
        EXPECT_FALSE(s.player.IsCrouchWanted());
    }
}

// A press only marks the menu as pending and plays sound 49. The menu opens in a later input step,
// once the idle animation is playing.
TEST(PlayerInput, MenuRingsOnceAndOpensTheItemMenuFromIdle) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0});
    s.player.PlayAnimeIndex(3);  // not idle yet
    InputTimeline timeline;
    Feed(s.player, timeline, "Menu");
    EXPECT_TRUE(s.player.IsMenuPending());
    EXPECT_EQ(s.sounds.Count(49), 1);
    EXPECT_EQ(s.itemMenu.opens, 0);
    // Releases the key, so that the next line is a fresh press. It is then the pending state, not
    // a held key, that keeps the sound from playing again.
    Feed(s.player, timeline, "");
    Feed(s.player, timeline, "Menu");  // pending: no second sound, no change
    EXPECT_EQ(s.sounds.Count(49), 1);
    EXPECT_FALSE(s.sounds.events.front().positional);
    s.player.PlayAnimeIndex(0);
    // No key is held here; the pending request is enough to open the menu.
    Feed(s.player, timeline, "");
    EXPECT_FALSE(s.player.IsMenuPending());
    EXPECT_EQ(s.itemMenu.opens, 1);
}

// Variant 0 takes away the permission and variant 1 the free mode. Either one is enough to ignore
// the press, without a sound.
TEST(PlayerInput, MenuNeedsTheFreeModeAndPermission) {
    for (int variant = 0; variant < 2; ++variant) {
        Scenario s(StillCamera());
        if (variant == 0)
            s.player.SetMenuAllowed(false);
        else
            s.player.WriteMode(PlayerObject::kModeLadder);
        InputTimeline timeline;
        Feed(s.player, timeline, "Menu");
        EXPECT_FALSE(s.player.IsMenuPending()) << variant;
        EXPECT_EQ(s.sounds.Count(49), 0) << variant;
    }
}

TEST(PlayerInput, ActionsUseTheConfiguredPadMasksAndKeys) {
    Scenario s(StillCamera());
    InputTimeline timeline;
    // Run is held from the pad's mask 32 too, and from a key moved to another code.
    timeline.config[4] = 0x40;
    // Moves the run action to key code 31, so the key that "Run" presses no longer matches.
    timeline.config[15] = 31;
    Feed(s.player, timeline, "Run");
    EXPECT_FALSE(s.player.IsRunHeld()) << "the old key no longer runs";
    // Sets the key table directly, as a code of this kind has no name in the script. The value
    // 0x80 marks the key as down.
    timeline.keys.Update([] {
        KeyboardState::Table raw{};
        raw[31] = 0x80;
        return raw;
    }());
    // The frame only points at the timeline's keys, pad and configuration. The later change to the
    // configuration is therefore seen through this same frame.
    PlayerInputFrame frame;
    frame.keys = &timeline.keys;
    frame.pad = &timeline.pad;
    frame.config = &timeline.config;
    s.player.Input(frame);
    EXPECT_TRUE(s.player.IsRunHeld());
    // Damaged key codes read as never on.
    timeline.config[15] = 4000;
    s.player.Input(frame);
    EXPECT_FALSE(s.player.IsRunHeld());
}

// A frame with no source set must be accepted and read as no input.
TEST(PlayerInput, AMissingInputSourceReadsAsNothingHeld) {
    Scenario s(StillCamera());
    PlayerInputFrame empty;
    s.player.Input(empty);
    EXPECT_EQ(s.player.HorizontalInput(), 0);
    EXPECT_FALSE(s.player.IsRunHeld());
}

TEST(PlayerInput, UseItemOnlyWhenUprightOrTurning) {
    struct Case {
        int32_t index;
        bool used;
    };
    // Standing, crouch-free and turning animations allow the item; 41 and 59 do not.
    const Case cases[] = {{0, true}, {6, true}, {52, true}, {41, false}, {59, false}};
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        s.itemMenu.slots[0] = 3;
        s.itemMenu.selected = 0;
        // Starts the battery below full, so that a full battery afterwards can only mean that the
        // item in slot 0 was used.
        s.player.SetBattery(10);
        s.player.PlayAnimeIndex(c.index);
        InputTimeline timeline;
        Feed(s.player, timeline, "Use");
        EXPECT_EQ(s.player.Battery() == PlayerObject::kFullBattery, c.used) << c.index;
    }
}

}  // namespace
