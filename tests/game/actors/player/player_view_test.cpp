/*
 * Checks what the rest of the game reads from the player: camera target, relocation, the control
 * lock, the 11-byte save block, the HUD plan, the draw node and the resource queue. Most tests
 * build a Scenario with the camera's following turned off, place the player, write a mode or
 * animation straight in, then call the method under test. Where an object has to be in reach, the
 * scene is stepped after placing, because the update fills in the reach and the check result that
 * the HUD and the resets work on. Tables of cases build a new Scenario per row, so no state
 * carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "game/actors/enemies/enemy.h"
#include "game/actors/objects/field_object.h"
#include "runtime/loader_queue.h"
#include "tests/game/support/scenario.h"

namespace {

using scenario::PathSpec;
using scenario::Scenario;
using scenario::ScenarioOptions;

// The camera tests call UpdateCameraTarget themselves and count on an exact number of lean steps,
// so the scenario is told not to follow with the camera.
ScenarioOptions StillCamera() {
    ScenarioOptions options;
    options.followCamera = false;
    return options;
}

// A still-camera room with one placed object answering its check with `answer`.
ScenarioOptions WithObject(const char* name, const Vector3& at, int32_t answer,
                           const char* eventHook = "") {
    ScenarioOptions options = StillCamera();
    // The last field can name a script function that answers the check, as the door's Look does
    // further down. Left empty here, the number given is the answer.
    options.objects = {{name, at, answer, eventHook, ""}};
    return options;
}

// --- Camera target ---

TEST(PlayerCamera, TargetByMode) {
    // The look offset counts from the player's position, the eye offset from the look point. In
    // the free mode, with the player at (10, 2, 3), the look point is (10, 17, 3) and the eye (10,
    // 23, -63).
    struct Case {
        int32_t mode;
        Vector3 look;
        Vector3 eye;
        bool easesLean;
    };
    // The ladder shares the free mode's look height but has a nearer eye. The modes that bring the
    // view closer on a lower look point are also the ones that ease the lean away; the first four
    // rows leave it alone.
    const Case cases[] = {
        {PlayerObject::kModeFree, {0, 15, 0}, {0, 6, -66}, false},
        {PlayerObject::kModeThrow, {0, 15, 0}, {0, 6, -66}, false},
        {PlayerObject::kModeGuard, {0, 15, 0}, {0, 6, -66}, false},
        {PlayerObject::kModeLadder, {0, 15, 0}, {0, 0, -40}, false},
        {PlayerObject::kModeStruggle, {0, 12, 0}, {0, 0, -45}, true},
        {PlayerObject::kModeLost, {0, 12, 0}, {0, 0, -45}, true},
        {PlayerObject::kModeDown, {0, 12, 0}, {0, 0, -45}, true},
        {PlayerObject::kModeHauled, {0, 12, 0}, {0, 0, -45}, true},
        {PlayerObject::kModeDying, {0, 12, 0}, {0, 0, -45}, true},
        {PlayerObject::kModeDead, {0, 12, 0}, {0, 0, -45}, true},
        {PlayerObject::kModeWait, {0, 6, 0}, {0, 0, -40}, true},
    };
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        s.Place({10, 2, 3});
        s.player.WriteMode(c.mode);
        // A lean off the middle shows whether the mode eases it: one update takes 0.1 off, so 0.5
        // becomes 0.4, or it stays at 0.5.
        s.camera.lean = 0.5f;
        s.player.UpdateCameraTarget(s.player.Position(), s.camera);
        const Vector3 look = s.player.LookAtPoint();
        const Vector3 eye = s.player.EyePoint();
        // Exact comparison works here because the positions and offsets are small whole numbers,
        // which floats add without rounding.
        EXPECT_EQ(look.x, 10 + c.look.x) << c.mode;
        EXPECT_EQ(look.y, 2 + c.look.y) << c.mode;
        EXPECT_EQ(look.z, 3 + c.look.z) << c.mode;
        EXPECT_EQ(eye.x, look.x + c.eye.x) << c.mode;
        EXPECT_EQ(eye.y, look.y + c.eye.y) << c.mode;
        EXPECT_EQ(eye.z, look.z + c.eye.z) << c.mode;
        EXPECT_FLOAT_EQ(s.camera.lean, c.easesLean ? 0.4f : 0.5f) << c.mode;
    }
}

// The step is 0.1 towards zero whatever the sign, so a negative lean goes up: -0.25, -0.15, -0.05,
// then 0.
TEST(PlayerCamera, LeanEasesToTheMiddleFromEitherSide) {
    Scenario s(StillCamera());
    s.player.WriteMode(PlayerObject::kModeStruggle);
    s.camera.lean = -0.25f;
    s.player.UpdateCameraTarget({0, 0, 0}, s.camera);
    EXPECT_FLOAT_EQ(s.camera.lean, -0.15f);
    s.player.UpdateCameraTarget({0, 0, 0}, s.camera);
    s.player.UpdateCameraTarget({0, 0, 0}, s.camera);
    // The last step is cut short. A full 0.1 from -0.05 would overshoot to 0.05, and the lean
    // would swing about the middle without settling.
    EXPECT_EQ(s.camera.lean, 0.0f);
}

// The floor reaches 200 to both sides but the camera bounds stop at 50, so the player can stand
// well outside what the camera may look at.
ScenarioOptions BoundedRoom() {
    ScenarioOptions options = StillCamera();
    PathSpec floor{{-200, 0, 0}, {200, 0, 0}};
    floor.cameraXMin = -50;
    floor.cameraXMax = 50;
    floor.cameraYMin = 10;
    floor.cameraYMax = 30;
    options.paths = {floor};
    return options;
}

// The expected values move one bound inward by 7 per unit of lean. A positive lean raises the left
// bound, so 0.5 turns -50 into -46.5; a negative one lowers the right bound, so -1 turns 50 into
// 43. The bound on the other side stays at 50 from the middle, and the height bounds do not move.
TEST(PlayerCamera, ClampKeepsThePointInTheCellsBoundsMovedByTheLean) {
    struct Case {
        float lean;
        Vector3 in;
        Vector3 out;
    };
    const Case cases[] = {
        {0.0f, {0, 20, 5}, {0, 20, 5}},        {0.0f, {60, 20, 5}, {50, 20, 5}},
        {0.0f, {-60, 20, 5}, {-50, 20, 5}},    {0.0f, {0, 40, 5}, {0, 30, 5}},
        {0.0f, {0, 0, 5}, {0, 10, 5}},         {0.5f, {60, 20, 5}, {50, 20, 5}},
        {0.5f, {-48, 20, 5}, {-46.5f, 20, 5}}, {-0.5f, {48, 20, 5}, {46.5f, 20, 5}},
        {-0.5f, {-60, 20, 5}, {-50, 20, 5}},   {-1.0f, {44, 20, 5}, {43, 20, 5}},
    };
    for (const Case& c : cases) {
        Scenario s(BoundedRoom());
        // The bounds belong to the path cell the player is on, so he has to be placed before the
        // clamp has something to work with.
        s.Place({0, 0, 0});
        const Vector3 out = s.player.ClampCameraPoint(c.in, c.lean);
        EXPECT_FLOAT_EQ(out.x, c.out.x) << c.lean << " " << c.in.x;
        EXPECT_FLOAT_EQ(out.y, c.out.y) << c.in.y;
        // Depth has no bounds and passes through unchanged.
        EXPECT_EQ(out.z, c.out.z);
    }
}

// With a lean of -0.5 the right bound is 46.5, so the walk from 40 to 60 crosses both it and the
// unleaned bound at 50. A clamp that applied the lean only beyond one of them would make the view
// jump there.
TEST(PlayerCamera, ClampIsContinuousAcrossTheLeanedBound) {
    Scenario s(BoundedRoom());
    s.Place({0, 0, 0});
    // Walking the point out through the leaned bound moves the view by small steps only.
    float previous = s.player.ClampCameraPoint({40, 20, 0}, -0.5f).x;
    // Steps of 0.25 are exact in a float, so the loop really reaches 60. The first pass repeats
    // the starting point and compares it with itself.
    for (float x = 40.0f; x <= 60.0f; x += 0.25f) {
        const float now = s.player.ClampCameraPoint({x, 20, 0}, -0.5f).x;
        EXPECT_LE(now - previous, 0.25f + 1e-5f) << x;
        // The view may stand still once it is at the bound, but it must not slip back while the
        // point moves on.
        EXPECT_GE(now, previous) << x;
        previous = now;
    }
    EXPECT_FLOAT_EQ(previous, 46.5f);
}

TEST(PlayerCamera, WithoutAValidCellThePointIsKept) {
    Scenario s(BoundedRoom());
    const Vector3 point{500, 500, 0};
    // Never placed on a path.
    EXPECT_EQ(s.player.ClampCameraPoint(point).x, 500.0f);
    s.Place({0, 0, 0});
    // The same point is now clamped, which shows that the unchanged result before came from the
    // lack of a cell.
    EXPECT_EQ(s.player.ClampCameraPoint(point).x, 50.0f);
    // A cell of the previous room means nothing in the next one.
    scenario::SetPaths(s.field, scenario::BuildPaths({{{-10, 0, 0}, {10, 0, 0}}}));
    // The new room has a path of its own at index 0, so checking the old index against the number
    // of paths would not be enough to reject it.
    EXPECT_EQ(s.player.ClampCameraPoint(point).x, 500.0f);
}

TEST(PlayerCamera, TheWaitIsNotClamped) {
    Scenario s(BoundedRoom());
    // At x = 100 the player is outside the camera bounds, and the wait's look height of 6 is below
    // the lower bound of 10, so a clamp would show on both axes.
    s.Place({100, 0, 0});
    s.player.WriteMode(PlayerObject::kModeWait);
    s.player.UpdateCameraTarget(s.player.Position(), s.camera);
    EXPECT_EQ(s.player.LookAtPoint().x, 100.0f);
    EXPECT_EQ(s.player.LookAtPoint().y, 6.0f);
    s.player.WriteMode(PlayerObject::kModeFree);
    s.player.UpdateCameraTarget(s.player.Position(), s.camera);
    // The free mode looks at height 15, inside the bounds, so here the clamp changes x alone.
    EXPECT_EQ(s.player.LookAtPoint().x, 50.0f);
    EXPECT_EQ(s.player.EyePoint().x, 50.0f) << "the eye follows the clamped point";
}

// --- Relocation and resets ---

TEST(PlayerRelocate, LooksTheCellUpAndForgetsWhatWasAroundThePlayer) {
    Scenario s(WithObject("box", {-5, 0, 0}, 3));
    s.Place({0, 0, 0});
    // One update finds the box and stores its answer; without it there would be nothing for the
    // relocation to forget.
    s.Step();
    ASSERT_EQ(s.player.ObjectInReach(), s.Object("box"));
    CollisionRecord ledge;
    ledge.a = {-5, 30, 0};
    ledge.b = {-20, 30, 0};
    // The contact is handed over directly, without walking into a wall. The 3 is the record number
    // that LedgeRecord then gives back.
    s.player.OnWallContact(ledge, 3, s.player.Position());
    ASSERT_EQ(s.player.LedgeRecord(), 3);
    // A walk under way and a lean of 0.7 give the relocation a velocity and a camera lean to
    // clear.
    s.player.StartWalkTo({-150, 0, 0}, 0.5f);
    s.Step();
    s.camera.lean = 0.7f;
    // The position is set first, since Relocate looks up the cell and aims the camera from
    // wherever the player stands.
    s.player.PlaceAt({100, 0, 0});
    s.player.Relocate(s.camera);
    EXPECT_EQ(s.player.ObjectInReach(), nullptr);
    EXPECT_EQ(s.player.CheckResult(), 0);
    EXPECT_EQ(s.player.LedgeRecord(), -1);
    EXPECT_EQ(s.player.GetMode(), PlayerObject::kModeFree);
    EXPECT_EQ(s.player.Velocity().x, 0.0f);
    EXPECT_EQ(s.camera.lean, 0.0f);
    EXPECT_EQ(s.player.pathIndex, 0);
    EXPECT_EQ(s.player.LastValidCell(), 0);
    EXPECT_EQ(s.player.LookAtPoint().x, 100.0f);
    EXPECT_EQ(s.player.RunFactor(), 0.0f);
}

// Unlike a relocation, which ends on a freshly looked-up cell, a field reset leaves both cell
// indices at -1, because the paths they pointed into are no longer meant.
TEST(PlayerRelocate, AFieldResetForgetsTheObjectTheLedgeAndTheCells) {
    Scenario s(WithObject("box", {-5, 0, 0}, 3));
    s.Place({0, 0, 0});
    s.Step();
    ASSERT_NE(s.player.ObjectInReach(), nullptr);
    s.player.OnFieldReset();
    EXPECT_EQ(s.player.ObjectInReach(), nullptr);
    EXPECT_EQ(s.player.CheckResult(), 0);
    EXPECT_EQ(s.player.IconAlpha(), 0.0f);
    EXPECT_EQ(s.player.LedgeRecord(), -1);
    EXPECT_EQ(s.player.pathIndex, -1);
    EXPECT_EQ(s.player.LastValidCell(), -1);
}

TEST(PlayerLock, UnlockingLooksTheCellUpAndQueuesTheFollowUp) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0});
    s.Hold(1, "Down");
    ASSERT_TRUE(s.player.IsCrouched());
    s.player.SetControlLock(true);
    // Taking control away also ends the crouch, although nothing has told the player to stand up.
    EXPECT_FALSE(s.player.IsCrouched());
    s.player.PlayAnimeIndex(6);
    // Emptying the queue first means the 7 found below can only have been put there by the unlock,
    // as the follow-up of animation 6.
    s.player.SetQueuedIndex(-1);
    s.player.SetControlLock(false);
    EXPECT_EQ(s.player.QueuedIndex(), 7);
    EXPECT_EQ(s.player.pathIndex, 0);
    // After a name the table lacks there is no follow-up to read.
    s.player.PlayAnime("9999_custom", 1);
    ASSERT_EQ(s.player.AnimeIndex(), -1);
    s.player.SetControlLock(true);
    s.player.SetControlLock(false);
    EXPECT_EQ(s.player.QueuedIndex(), -1);
}

// --- Save block ---

TEST(PlayerSave, BlockBytesRoundTrip) {
    Scenario s(StillCamera());
    s.player.SetDir(true);
    s.player.SetLight(true);
    s.player.SetHitPoints(300);
    s.player.SetBattery(20000);
    std::array<uint8_t, 16> image{};
    // The image is larger than the block and filled with a marker, so a write past the eleventh
    // byte would show.
    image.fill(0xEE);
    ASSERT_TRUE(s.player.WriteSaveBlock(image));
    // Three one-byte flags come first, then two 32-bit numbers with the low byte first: 300 is
    // 0x012C, stored as 2C 01 00 00, and 20000 is 0x4E20, stored as 20 4E 00 00. Changing this
    // order would make existing blocks unreadable.
    const std::vector<uint8_t> expected = {0x01, 0x01, 0x00, 0x2C, 0x01, 0x00,
                                           0x00, 0x20, 0x4E, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(image.begin(), image.begin() + 11), expected);
    EXPECT_EQ(image[11], 0xEE) << "exactly 11 bytes";

    Scenario t(StillCamera());
    // The second player starts out facing the other way, so the direction checked below must come
    // from the block, and the facing vector must be brought in line with it.
    t.player.SetDir(false);
    ASSERT_TRUE(t.player.ReadSaveBlock(std::span<const uint8_t>(image.data(), 11)));
    EXPECT_TRUE(t.player.GetDir());
    EXPECT_EQ(t.player.FacingVector().x, -1.0f);
    EXPECT_TRUE(t.player.IsLampOn());
    EXPECT_TRUE(t.player.IsLampShown());
    EXPECT_FALSE(t.player.GetControlLock());
    EXPECT_EQ(t.player.HitPoints(), 300);
    EXPECT_EQ(t.player.DisplayedHitPoints(), 300) << "shown at once";
    EXPECT_EQ(t.player.Battery(), 20000);
    std::array<uint8_t, 11> again{};
    ASSERT_TRUE(t.player.WriteSaveBlock(again));
    EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), expected);
}

// Hit points end up in 0 to 1000 and the battery in 0 to 20000. The rows go over the top, below
// zero (-5 and -1) and to the limits of a signed 32-bit number. A flag byte counts as set when it
// is not zero, so 2 and 7 are both true.
TEST(PlayerSave, ReadClampsAndRefusesShortBlocks) {
    struct Case {
        std::array<uint8_t, 11> bytes;
        bool lock;
        int32_t hitPoints;
        int32_t battery;
    };
    const Case cases[] = {
        {{0, 2, 7, 0x88, 0x13, 0, 0, 0x30, 0x75, 0, 0}, true, 1000, 20000},  // 5000, 30000
        {{0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false, 0, 0},
        {{0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80}, false, 1000, 0},
    };
    for (const Case& c : cases) {
        Scenario s(StillCamera());
        ASSERT_TRUE(s.player.ReadSaveBlock(c.bytes));
        EXPECT_EQ(s.player.GetControlLock(), c.lock);
        EXPECT_EQ(s.player.HitPoints(), c.hitPoints);
        EXPECT_EQ(s.player.Battery(), c.battery);
        EXPECT_TRUE(s.player.IsLampOn() == (c.bytes[1] != 0));
    }
    Scenario s(StillCamera());
    // One byte short, with direction, lamp and hit points that differ from the defaults. The
    // checks after it show that a refused block changes none of these, so its length is tested
    // before a field is taken over.
    const uint8_t shortBlock[10] = {0, 1, 1, 1, 0, 0, 0, 1, 0, 0};
    EXPECT_FALSE(s.player.ReadSaveBlock(shortBlock));
    EXPECT_TRUE(s.player.GetDir());
    EXPECT_FALSE(s.player.IsLampOn());
    EXPECT_EQ(s.player.HitPoints(), 1000);
    std::array<uint8_t, 10> small{};
    EXPECT_FALSE(s.player.WriteSaveBlock(small));
}

// --- HUD ---

TEST(PlayerHud, ExamineIconConditions) {
    // The icon needs the right mode, animation and answer, an unlocked player and a fully closed
    // menu. Most rows spoil one of these.
    struct Case {
        int32_t mode;
        int32_t index;
        int32_t answer;
        bool lock;
        bool menuClosed;
        bool icon;
    };
    // In the free mode an answer of 3 shows the icon, while 1 and 12 do not, nor does the crouch
    // animation 41. The struggle, down and wait rows show it with no object in reach.
    const Case cases[] = {
        {PlayerObject::kModeFree, 0, 3, false, true, true},
        {PlayerObject::kModeFree, 0, 1, false, true, false},
        {PlayerObject::kModeFree, 0, 12, false, true, false},
        {PlayerObject::kModeFree, 41, 3, false, true, false},
        {PlayerObject::kModeFree, 0, 3, true, true, false},
        {PlayerObject::kModeFree, 0, 3, false, false, false},
        {PlayerObject::kModeLadder, 1, 3, false, true, true},
        {PlayerObject::kModeThrow, 0, 3, false, true, false},
        {PlayerObject::kModeStruggle, 63, 0, false, true, true},
        {PlayerObject::kModeDown, 68, 0, false, true, true},
        {PlayerObject::kModeWait, 99, 0, false, true, true},
        {PlayerObject::kModeWait, 99, 0, true, true, false},
        {PlayerObject::kModeLost, 66, 0, false, true, false},
    };
    for (const Case& c : cases) {
        Scenario s(c.answer != 0 ? WithObject("thing", {-5, 0, 0}, c.answer) : StillCamera());
        s.Place({0, 0, 0});
        s.Step();
        // The mode and animation are written after the update, which has to find the object while
        // the player is still free.
        s.player.WriteMode(c.mode);
        s.player.PlayAnimeIndex(c.index);
        s.itemMenu.fullyClosed = c.menuClosed;
        if (c.lock)
            s.player.SetControlLock(true);
        EXPECT_EQ(s.player.HudPlan().icon, c.icon)
            << "mode " << c.mode << " index " << c.index << " answer " << c.answer;
    }
}

// The cell is the answer minus 2: 2 gives 0, 6 gives 4 and 17 gives 15. The answers 1 and 18 fall
// outside the sheet and give -1.
TEST(PlayerHud, IconCellFromTheCheckResult) {
    struct Case {
        int32_t answer;
        int32_t cell;
    };
    const Case cases[] = {{2, 0}, {6, 4}, {17, 15}, {18, -1}, {1, -1}};
    for (const Case& c : cases) {
        Scenario s(WithObject("thing", {-5, 0, 0}, c.answer));
        s.Place({0, 0, 0});
        s.Step();
        EXPECT_EQ(s.player.HudPlan().iconCell, c.cell) << c.answer;
    }
}

TEST(PlayerHud, ExaminingPulsesTheIconAndStartsTheEvent) {
    ScenarioOptions options = StillCamera();
    // The fixed answer is 0, so the 4 expected below can only come from the script's Look. Open is
    // the event that examining starts.
    options.objects = {{"door", {-5, 0, 0}, 0, "Open", "Look"}};
    Scenario s(options);
    std::string error;
    ASSERT_TRUE(
        s.LoadScript("function Look(name, who) { Note who return 4 }\n"
                     "function Open(name, who) { Note name }",
                     &error))
        << error;
    s.Place({0, 0, 0});
    s.Step();
    EXPECT_EQ(s.player.CheckResult(), 4);
    // The icon fades in: 0.4 after one frame, and full after three, where it is held at 1.
    EXPECT_NEAR(s.player.IconAlpha(), 0.4f, 1e-6f);
    s.Run(2);
    EXPECT_EQ(s.player.IconAlpha(), 1.0f);
    // Asked once (with "Player") while it stays in reach.
    EXPECT_EQ(s.commands.notes, std::vector<std::string>{"Player"});
    // Cleared so that the counts below see only what the press brings about.
    s.commands.notes.clear();
    s.Hold(1, "Examine");
    // The pulse: the object is found again and the icon throbs three frames.
    EXPECT_NEAR(s.player.IconPulse(), 0.6f, 1e-6f);
    PlayerHudPlan plan = s.player.HudPlan();
    EXPECT_TRUE(plan.icon);
    // The 0.36 is the pulse of 0.6 squared, which makes the scale 32 + 16 * 0.64 = 42.24.
    EXPECT_NEAR(plan.pulseScale, 32.0f + 16.0f * (1.0f - 0.36f), 1e-4f);
    // The event thread runs in the next script update (the check asked again too).
    s.Run(1);
    EXPECT_EQ(std::count(s.commands.notes.begin(), s.commands.notes.end(), "door"), 1);
    s.Run(3);
    EXPECT_EQ(s.player.IconPulse(), 0.0f);
    EXPECT_EQ(std::count(s.commands.notes.begin(), s.commands.notes.end(), "door"), 1)
        << "examining needs a new press";
}

TEST(PlayerHud, ACheckResultOfOneStartsAtOnce) {
    Scenario s(WithObject("trap", {0, 0, 0}, 1, "Spring"));
    std::string error;
    ASSERT_TRUE(s.LoadScript("function Spring(name) { Note name }", &error)) << error;
    s.Place({20, 0, 0});
    // Examine is not pressed at all; coming into reach is enough to start the event.
    s.Hold(60, "Right");
    EXPECT_GE(std::count(s.commands.notes.begin(), s.commands.notes.end(), "trap"), 1);
    // An object that answers 1 is not kept as the one in reach, so it cannot be examined as well.
    EXPECT_NE(s.player.ObjectInReach(), s.Object("trap"));
}

TEST(PlayerHud, StrugglePromptPlan) {
    Scenario s(StillCamera());
    // The target is 10 presses. None has been made yet, so the gauge and the flash are both 0.
    s.player.StartStruggle(10, PlayerObject::kPromptRunning);
    PlayerHudPlan plan = s.player.HudPlan();
    EXPECT_EQ(plan.promptState, PlayerObject::kPromptRunning);
    EXPECT_EQ(plan.promptGauge, 0.0f);
    EXPECT_EQ(plan.promptFlashScale, 0.0f);
    EnemyObject giant;
    giant.SetType(EnemyObject::kGiant);
    giant.Warp({-10, 0, 0});
    giant.SetEnable(true);
    s.player.SetGrabber(&giant);
    s.player.WriteMode(PlayerObject::kModeStruggle);
    s.Place({0, 0, 0});
    // The press and its release count once towards the target, giving 1 / 10 on the gauge.
    s.Hold(1, "PadA");
    s.Hold(1, "");
    plan = s.player.HudPlan();
    EXPECT_FLOAT_EQ(plan.promptGauge, 0.1f);
    EXPECT_FLOAT_EQ(plan.promptFlashScale, 3.0f / 5.0f + 1.0f);
    // The prompt picture changes every two counts: 0 and 1 show cell 0, 2 and 3 show cell 1, then
    // it starts over.
    EXPECT_EQ(plan.promptCell, (s.player.StruggleCounter() / 2) % 2);
    s.player.StartStruggle(0, PlayerObject::kPromptLost);
    s.Run(5);
    plan = s.player.HudPlan();
    // A lost prompt fades out over 20 frames, so 5 frames leave 0.75.
    EXPECT_FLOAT_EQ(plan.promptAlpha, 1.0f - 5.0f / 20.0f);
    // A target of 0 fills nothing rather than dividing by it.
    s.player.StartStruggle(0, PlayerObject::kPromptRunning);
    EXPECT_EQ(s.player.HudPlan().promptGauge, 0.0f);
}

// --- Drawing and resources ---

TEST(PlayerDraw, SortKeyAndTheNodeGoesOnTheListEveryUpdate) {
    Scenario s(StillCamera());
    s.Place({0, 0, 7});
    s.player.SetDrawPriority(2.0f);
    // The priority is taken off the depth, with a further 0.1 for the player himself: 7 - 2 - 0.1
    // = 4.9.
    EXPECT_FLOAT_EQ(s.player.DrawNode().GetSortKey(), 7.0f - 2.0f - 0.1f);
    s.Step();
    EXPECT_EQ(s.drawList.Count(), 1);
    EXPECT_EQ(s.drawList.First()->element, &s.player.DrawNode());
}

TEST(PlayerResources, QueuedInOrderWithTheSpriteProjectLast) {
    PlayerObject player;
    std::vector<TlLoaderNode*> batch;
    TlLoaderNode* project = new TlLoaderNode();
    player.QueueResources(PlayerLinks{}, batch, project);
    // The checks below index into the batch, so a wrong count has to stop the test here.
    ASSERT_EQ(batch.size(), 11u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(batch[i]->GetType(), TlLoaderNode::kTypeNode) << i;
    EXPECT_EQ(batch[3]->GetType(), TlLoaderNode::kTypePackage);
    for (size_t i = 4; i < 9; ++i)
        EXPECT_EQ(batch[i]->GetType(), TlLoaderNode::kTypeNode) << i;
    EXPECT_EQ(batch[9]->GetType(), TlLoaderNode::kTypeClose);
    // The caller's own node goes behind the close node, after everything the player has queued.
    EXPECT_EQ(batch[10], project);
    // The batch is not handed to a loader here, so the test frees the nodes itself, including the
    // project node it made.
    for (TlLoaderNode* node : batch)
        delete node;
    // The reset state of a new game.
    EXPECT_EQ(player.HitPoints(), 1000);
    EXPECT_EQ(player.Battery(), 20000);
    EXPECT_EQ(player.Stamina(), 1000);
    EXPECT_TRUE(player.GetDir());
    EXPECT_TRUE(player.IsMenuAllowed());
    EXPECT_TRUE(player.IsLampCarried());
    EXPECT_TRUE(player.IsShadowShown());
    EXPECT_EQ(player.LedgeRecord(), -1);
    EXPECT_EQ(player.FacingVector().x, -1.0f);
}

}  // namespace
