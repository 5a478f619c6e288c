/*
 * Feeds single frames of pad input to a LightViewEditor and checks the values it keeps and the
 * camera it drives. Input changes the selected offset or the field of view and, on the first orbit
 * input, derives an orbit from the player's camera; UpdateCamera then applies that orbit to the
 * camera. Toggle must turn the editor on before Input has an effect, yet an orbit already set goes
 * on driving the camera after the editor is off. The last test checks the text lines that show
 * these values.
 */
#include "game/debug/light_view_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/field/camera.h"
#include "runtime/input_devices.h"
#include "runtime/random.h"
#include "runtime/trig.h"

namespace {

class LightViewEditorTest : public ::testing::Test {
protected:
    // The camera's eye is placed with table sines, so the tables must be filled before a test
    // calls UpdateCamera.
    static void SetUpTestSuite() { InitializeTrigTables(); }

    LightViewEditorTest() : camera(&random) {
        camera.Setup();
        // The editor starts switched off and would ignore the input of the tests.
        editor.Toggle();
    }

    void Frame(LightViewInput input) { editor.Input(input, player, camera); }

    // The player at (5, 0, 3) with its camera looking at (5, 4, 3) from behind and above.
    PlayerCameraPoints player{{2.0f, 10.0f, -17.0f}, {5.0f, 4.0f, 3.0f}, {5.0f, 0.0f, 3.0f}};
    // Declared before camera, which is constructed with its address and is destroyed first.
    CRandBase random;
    CameraManager camera;
    LightViewEditor editor;
};

TEST_F(LightViewEditorTest, TheOrbitStartsFromThePlayersCameraAndKeepsItsPicture) {
    // Nothing held: no orbit; the screen's own camera rule stays.
    Frame({});
    EXPECT_FALSE(editor.IsOrbitSet());
    EXPECT_FALSE(editor.UpdateCamera(camera, player.position));

    // A held (not newly pressed) starts the orbit without moving it.
    Frame({.held = kPadA});
    ASSERT_TRUE(editor.IsOrbitSet());
    // (5, 4, 3) - (2, 10, -17) = (3, -6, 20), so the distance is the root of 9 + 36 + 400 = 445,
    // about 21.1.
    const float dx = 3.0f, dy = -6.0f, dz = 20.0f;  // look-at - eye
    EXPECT_FLOAT_EQ(editor.viewOffset.x, 0.0f);
    // The view offset is the look-at point relative to the player's position: 4 - 0 = 4 in y, and
    // 0 in x and z.
    EXPECT_FLOAT_EQ(editor.viewOffset.y, 4.0f);
    EXPECT_FLOAT_EQ(editor.viewOffset.z, 0.0f);
    EXPECT_FLOAT_EQ(editor.distance, std::sqrt(dx * dx + dy * dy + dz * dz));
    EXPECT_FLOAT_EQ(editor.yaw, std::atan2(dx, dz));
    // The pitch is measured against the horizontal length, the root of 409. It is negative here
    // because the camera looks down.
    EXPECT_FLOAT_EQ(editor.pitch, std::atan2(dy, std::sqrt(dx * dx + dz * dz)));

    // The camera snaps to the same picture, within the sine table's 1/16 degree.
    ASSERT_TRUE(editor.UpdateCamera(camera, player.position));
    EXPECT_FALSE(camera.snap);  // taken by the update
    EXPECT_FLOAT_EQ(camera.target.x, 5.0f);
    EXPECT_FLOAT_EQ(camera.target.y, 4.0f);
    EXPECT_FLOAT_EQ(camera.target.z, 3.0f);
    EXPECT_NEAR(camera.eye.x, player.eye.x, 0.05f);
    EXPECT_NEAR(camera.eye.y, player.eye.y, 0.05f);
    EXPECT_NEAR(camera.eye.z, player.eye.z, 0.05f);

    // The stick then swings it; the orbit is not started again from the player's camera.
    Frame({.horizontal = 1.0f, .vertical = -0.5f});
    // A full stick turns by 0.1 a frame. The vertical axis is reversed, so -0.5 raises the pitch
    // by 0.05.
    EXPECT_FLOAT_EQ(editor.yaw, std::atan2(dx, dz) + 0.1f);
    EXPECT_FLOAT_EQ(editor.pitch, std::atan2(dy, std::sqrt(dx * dx + dz * dz)) + 0.05f);
}

TEST_F(LightViewEditorTest, PitchAndDistanceStopAtTheirLimits) {
    // Starts the orbit without a zoom button, so the distance is still the root of 445 when the
    // loop begins.
    Frame({.vertical = -1.0f});
    for (int i = 0; i < 40; ++i) {
        Frame({.vertical = -1.0f, .held = kPadY});
    }
    EXPECT_FLOAT_EQ(editor.pitch, LightViewEditor::kPitchLimit);
    // Y adds 1 a frame: 40 frames take about 21.1 to 61.1, still short of the upper limit.
    EXPECT_FLOAT_EQ(editor.distance, std::sqrt(445.0f) + 40.0f);
    for (int i = 0; i < 200; ++i) {
        Frame({.vertical = 1.0f, .held = kPadY});
    }
    EXPECT_FLOAT_EQ(editor.pitch, -LightViewEditor::kPitchLimit);
    EXPECT_FLOAT_EQ(editor.distance, LightViewEditor::kMaxDistance);
    for (int i = 0; i < 200; ++i) {
        Frame({.held = kPadX});
    }
    EXPECT_FLOAT_EQ(editor.distance, LightViewEditor::kMinDistance);
}

TEST_F(LightViewEditorTest, TheSelectedValueWrapsAndRightWinsOverLeft) {
    // Up from value 0 wraps to the last value, and Down from there wraps back to 0.
    Frame({.pressed = kPadUp});
    EXPECT_EQ(editor.selected, LightViewEditor::kFieldOfViewParameter);
    Frame({.pressed = kPadDown});
    EXPECT_EQ(editor.selected, 0);

    struct Case {
        int32_t selected;
        uint32_t held;
        // A pointer to member lets one table row name the component to check in either offset
        // vector.
        float Vector3::*axis;  // null: the field of view
        bool light;
        float expected;
    };
    const Case cases[] = {
        {0, kPadRight, &Vector3::x, true, 1.0f},
        {1, kPadLeft, &Vector3::y, true, -1.0f},
        {2, kPadLeft | kPadRight, &Vector3::z, true, 1.0f},
        {3, kPadRight, &Vector3::x, false, 1.0f},
        {4, kPadLeft, &Vector3::y, false, -1.0f},
        {5, kPadRight, &Vector3::z, false, 1.0f},
        {6, kPadLeft, nullptr, false, 29.0f},
    };
    for (const Case& c : cases) {
        // A new editor for each case starts with zero offsets, so the expected number is the
        // change of a single frame. The camera is shared, which is why its field of view is set
        // again each time.
        LightViewEditor e;
        e.Toggle();
        e.selected = c.selected;
        camera.fieldOfView = 30.0f;
        e.Input({.held = c.held}, player, camera);
        if (c.axis == nullptr) {
            EXPECT_FLOAT_EQ(camera.fieldOfView, c.expected);
        } else {
            // Values 0 to 2 move the light and 3 to 5 the view. Case 4 expects -1 and not 3,
            // because an arrow alone does not start an orbit and so does not bring in the look-at
            // offset of 4.
            const Vector3& v = c.light ? e.lightOffset : e.viewOffset;
            EXPECT_FLOAT_EQ(v.*c.axis, c.expected) << c.selected;
        }
    }
}

TEST_F(LightViewEditorTest, TheFieldOfViewStaysWhereTheProjectionIsDefined) {
    editor.selected = LightViewEditor::kFieldOfViewParameter;
    // Each frame changes the angle by 1, so 300 frames are enough to reach a limit and then push
    // against it.
    for (int i = 0; i < 300; ++i) {
        Frame({.held = kPadRight});
    }
    EXPECT_FLOAT_EQ(camera.fieldOfView, LightViewEditor::kMaxFieldOfView);
    for (int i = 0; i < 300; ++i) {
        Frame({.held = kPadLeft});
    }
    EXPECT_FLOAT_EQ(camera.fieldOfView, LightViewEditor::kMinFieldOfView);
}

TEST_F(LightViewEditorTest, DecideResetsInTheFrameOfThePressAndTheOrbitRestartsWhileAStaysHeld) {
    editor.selected = 0;
    Frame({.held = kPadRight});
    // A value away from the reset one, so that the reset of the field of view can be seen.
    camera.fieldOfView = 45.0f;
    ASSERT_EQ(editor.lightOffset.x, 1.0f);

    // The press starts the orbit (A is held) and the decide in the same frame undoes it.
    Frame({.held = kPadA, .pressed = kPadA});
    EXPECT_FALSE(editor.IsOrbitSet());
    EXPECT_EQ(editor.lightOffset.x, 0.0f);
    EXPECT_EQ(editor.viewOffset.y, 0.0f);
    EXPECT_EQ(camera.fieldOfView, LightViewEditor::kResetFieldOfView);
    EXPECT_TRUE(editor.IsOn());

    // Held but not newly pressed, A no longer counts as decide, so the orbit it starts survives
    // the frame and the look-at offset is derived again.
    Frame({.held = kPadA});
    EXPECT_TRUE(editor.IsOrbitSet());
    EXPECT_FLOAT_EQ(editor.viewOffset.y, 4.0f);

    // The configured decide key does the same.
    Frame({.decideKey = true});
    EXPECT_FALSE(editor.IsOrbitSet());
}

TEST_F(LightViewEditorTest, CancelLeavesTheOrbitAndOffsetsAndTheCameraStopsSnapping) {
    editor.selected = 0;
    // The stick starts the orbit and the arrow moves the light by 1 in the same frame, which gives
    // cancel both kinds of state to preserve.
    Frame({.horizontal = 0.5f, .held = kPadRight});
    ASSERT_TRUE(editor.IsOrbitSet());
    Frame({.held = kPadB, .pressed = kPadB});
    EXPECT_FALSE(editor.IsOn());
    EXPECT_TRUE(editor.IsOrbitSet());
    EXPECT_EQ(editor.lightOffset.x, 1.0f);

    // Off, the editor takes no input; the orbit still drives the camera, easing now.
    const float yaw = editor.yaw;
    // With the editor on, this input would swing the orbit and then reset it; unchanged yaw and a
    // set orbit show that neither happened.
    Frame({.horizontal = 1.0f, .pressed = kPadA});
    EXPECT_EQ(editor.yaw, yaw);
    EXPECT_TRUE(editor.IsOrbitSet());
    EXPECT_TRUE(editor.UpdateCamera(camera, player.position));
    EXPECT_NE(camera.target.y, 4.0f);  // eased a tenth of the way from (0, 0, 0)
    EXPECT_NEAR(camera.target.y, 0.4f, 1e-5f);

    // The light offset (1, 0, 0) is added to the given position, also while the editor is off.
    const Vector3 lamp = editor.LampPosition({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(lamp.x, 2.0f);
    EXPECT_EQ(lamp.y, 2.0f);
    EXPECT_EQ(lamp.z, 3.0f);

    // The configured cancel key leaves as well.
    editor.Toggle();
    Frame({.cancelKey = true});
    EXPECT_FALSE(editor.IsOn());
}

TEST_F(LightViewEditorTest, TheLowerScreenListsTheValuesWithTwoDecimals) {
    editor.lightOffset = {1.5f, -0.25f, 12.0f};
    // -3.126 tells rounding from cutting off: two decimals must read -3.13, not -3.12.
    editor.viewOffset = {0.0f, 4.0f, -3.126f};
    editor.yaw = 0.5f;
    editor.pitch = -1.25f;
    editor.distance = 20.0f;
    editor.selected = 4;
    // The field of view belongs to the camera, so it is passed in rather than read from the
    // editor.
    const auto lines = editor.LowerScreenLines(30.0f);
    const struct {
        int32_t y;
        const char16_t* text;
    } expected[] = {
        {60, u"ライト位置X : 1.50"},
        {72, u"ライト位置Y : -0.25"},
        {84, u"ライト位置Z : 12.00"},
        {96, u"視点位置X : 0.00"},
        {108, u"視点位置Y : 4.00"},
        {120, u"視点位置Z : -3.13"},
        {132, u"視野角 : 30.00"},
        {200,
         u"視点  Yaw : 0.50  Pitch : -1.25  Distance : 20.00 \r\n Zoom : X/Y  Reset : A  Back : B"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].y, expected[i].y) << i;
        EXPECT_EQ(lines[i].text, expected[i].text) << i;
        EXPECT_EQ(lines[i].highlighted, i == 4 || i == 7) << i;
    }
}

}  // namespace
