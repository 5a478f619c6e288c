/*
 * Turns pad and key input into offsets, a field of view and an orbit given by yaw, pitch and
 * distance, then feeds these to the camera and the lamp. Input changes the state, UpdateCamera and
 * LampPosition only read it, and the text lines are built from the same values. Two flags run it:
 * one for the editor being on, one for the orbit being set, and the orbit flag can outlast the
 * other.
 */
#include "game/debug/light_view_editor.h"

#include <algorithm>
#include <cmath>

#include "game/field/camera.h"
#include "render/text_sprite_list.h"
#include "runtime/input_devices.h"
#include "runtime/input_state.h"
#include "runtime/text.h"
#include "runtime/trig.h"
#include "ui/widgets/menu_input.h"

LightViewInput ReadLightViewInput() {
    LightViewInput input;
    input.horizontal = GetHorizontalAxis();
    input.vertical = GetVerticalAxis();
    input.held = g_padState.publishedHeld;
    input.pressed = g_padState.publishedPressed;
    input.decideKey = IsConfiguredKeyPressed(MenuDecideKey());
    input.cancelKey = IsConfiguredKeyPressed(MenuCancelKey());
    return input;
}

// Takes the orbit from the present camera so that the view does not jump when steering begins. Yaw
// and pitch describe the direction from the eye to the look-at point, the reverse of the offset
// UpdateCamera adds. With the eye at (0, 0, -10) and the look-at point at the origin, yaw and
// pitch are 0 and the distance 10, which gives the offset (0, 0, -10) again.
void LightViewEditor::StartOrbit(const PlayerCameraPoints& player) {
    const Vector3& e = player.eye;
    const Vector3& l = player.lookAt;
    viewOffset = {l.x - player.position.x, l.y - player.position.y, l.z - player.position.z};
    const float dx = l.x - e.x;
    const float dy = l.y - e.y;
    const float dz = l.z - e.z;
    distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    yaw = std::atan2(dx, dz);
    pitch = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    orbit_ = true;
}

// A view offset changed before the orbit is set has no effect on the camera, and StartOrbit
// overwrites it.
void LightViewEditor::ChangeSelected(float change, CameraManager& camera) {
    switch (selected) {
        case 0:
            lightOffset.x += change;
            break;
        case 1:
            lightOffset.y += change;
            break;
        case 2:
            lightOffset.z += change;
            break;
        case 3:
            viewOffset.x += change;
            break;
        case 4:
            viewOffset.y += change;
            break;
        case 5:
            viewOffset.z += change;
            break;
        case kFieldOfViewParameter:
            camera.fieldOfView =
                std::clamp(camera.fieldOfView + change, kMinFieldOfView, kMaxFieldOfView);
            break;
        default:
            break;
    }
}

void LightViewEditor::Input(const LightViewInput& input, const PlayerCameraPoints& player,
                            CameraManager& camera) {
    if (!on_) {
        return;
    }
    const bool steering =
        input.horizontal != 0.0f || input.vertical != 0.0f || (input.held & (kPadA | kPadB)) != 0;
    // Only the first steering frame copies the player's camera; later frames build on the values
    // already held.
    if (steering && !orbit_) {
        StartOrbit(player);
    }
    if (orbit_) {
        yaw += input.horizontal * 0.1f;
        // The limit keeps the pitch short of straight up or down, where the cosine reaches 0 and
        // yaw would no longer move the eye.
        pitch = std::clamp(pitch - input.vertical * 0.1f, -kPitchLimit, kPitchLimit);
        if ((input.held & kPadX) != 0) {
            distance = std::max(distance - 1.0f, kMinDistance);
        }
        if ((input.held & kPadY) != 0) {
            distance = std::min(distance + 1.0f, kMaxDistance);
        }
    }
    if ((input.pressed & kPadUp) != 0) {
        // Adding the count less one steps back without going negative: from 0 this gives 6 % 7 =
        // 6, while (0 - 1) % 7 would be -1.
        selected = (selected + kParameterCount - 1) % kParameterCount;
    }
    if ((input.pressed & kPadDown) != 0) {
        selected = (selected + 1) % kParameterCount;
    }
    // Uses the held word, so a value moves by 1 on each call while the button is down, whereas the
    // selection above moves once per press. Right wins if both are held.
    float change = 0.0f;
    if ((input.held & kPadRight) != 0) {
        change = 1.0f;
    } else if ((input.held & kPadLeft) != 0) {
        change = -1.0f;
    }
    if (change != 0.0f) {
        ChangeSelected(change, camera);
    }
    // Placed after the steering and value steps, so a reset discards whatever they did in the same
    // frame.
    if ((input.pressed & kPadA) != 0 || input.decideKey) {
        lightOffset = {0, 0, 0};
        viewOffset = {0, 0, 0};
        orbit_ = false;
        camera.fieldOfView = kResetFieldOfView;
    }
    if ((input.pressed & kPadB) != 0 || input.cancelKey) {
        // The orbit flag is left set, so UpdateCamera goes on driving the camera but no longer
        // forces it to snap.
        on_ = false;
    }
}

bool LightViewEditor::UpdateCamera(CameraManager& camera, const Vector3& playerPosition) const {
    if (!orbit_) {
        return false;
    }
    const int32_t yawSteps = RadiansToTableSteps(yaw);
    const int32_t pitchSteps = RadiansToTableSteps(pitch);
    const float sinYaw = TableSin(yawSteps);
    const float cosYaw = TableCos(yawSteps);
    const float sinPitch = TableSin(pitchSteps);
    const float cosPitch = TableCos(pitchSteps);
    // The offset points against the view direction, so a positive pitch puts the eye below the
    // centre. The length of the vector stays equal to the distance, apart from table rounding.
    const Vector3 orbit{-sinYaw * cosPitch * distance, -sinPitch * distance,
                        -cosYaw * cosPitch * distance};
    if (on_) {
        camera.snap = true;
    }
    const Vector3 centre{playerPosition.x + viewOffset.x, playerPosition.y + viewOffset.y,
                         playerPosition.z + viewOffset.z};
    camera.Update(centre, {centre.x + orbit.x, centre.y + orbit.y, centre.z + orbit.z});
    return true;
}

Vector3 LightViewEditor::LampPosition(const Vector3& lamp) const {
    return {lamp.x + lightOffset.x, lamp.y + lightOffset.y, lamp.z + lightOffset.z};
}

std::array<LightViewEditor::Line, LightViewEditor::kLineCount> LightViewEditor::LowerScreenLines(
    float fieldOfView) const {
    struct Row {
        const char16_t* format;
        float value;
    };
    // The order must match the cases of ChangeSelected, since the row number is compared with the
    // selection to highlight it.
    const Row rows[kParameterCount] = {
        {u"ライト位置X : %3.2f", lightOffset.x}, {u"ライト位置Y : %3.2f", lightOffset.y},
        {u"ライト位置Z : %3.2f", lightOffset.z}, {u"視点位置X : %3.2f", viewOffset.x},
        {u"視点位置Y : %3.2f", viewOffset.y},    {u"視点位置Z : %3.2f", viewOffset.z},
        {u"視野角 : %3.2f", fieldOfView},
    };
    std::array<Line, kLineCount> lines;
    char16_t buffer[kFormatWideCapacity];
    for (int32_t i = 0; i < kParameterCount; ++i) {
        FormatWideStringN(buffer, kFormatWideCapacity, rows[i].format,
                          static_cast<double>(rows[i].value));
        // The text is copied into the line, so one buffer serves all rows. They run from y 60 to y
        // 132 in steps of 12.
        lines[static_cast<size_t>(i)] = Line{60 + 12 * i, i == selected, buffer};
    }
    FormatWideStringN(buffer, kFormatWideCapacity,
                      u"視点  Yaw : %3.2f  Pitch : %3.2f  Distance : %3.2f \r\n Zoom : X/Y  "
                      u"Reset : A  Back : B",
                      static_cast<double>(yaw), static_cast<double>(pitch),
                      static_cast<double>(distance));
    lines[kParameterCount] = Line{200, true, buffer};
    return lines;
}

void LightViewEditor::DrawLower(TextSpriteList& drawer, float fieldOfView) const {
    for (const Line& line : LowerScreenLines(fieldOfView)) {
        const float grey = line.highlighted ? 1.0f : 0.4f;
        drawer.colour[0] = drawer.colour[1] = drawer.colour[2] = grey;
        drawer.colour[3] = 1.0f;
        drawer.AddPlainText(10, line.y, 0, line.text.c_str());
    }
}
