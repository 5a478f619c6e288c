/*
 * Turns the raw keyboard, pad and touch readings into held, pressed, released and repeat states.
 * Keys and pad bits compare each new reading with the one kept from the last update, so a second
 * update with the same reading wipes the edges of the first. For the pad, ReadDevice must run
 * before Update, which works on what it stored. Touch runs in a loop with InputDevices::PollMouse:
 * the poll writes events, TouchInput consumes them, and the next poll reads the resulting touching
 * flag to choose between a new press and a change to the existing event.
 */
#include "runtime/input_state.h"

#include <algorithm>
#include <cmath>

KeyboardState g_keyboardState;
PadState g_padState;
TouchInput g_touchInput;

namespace {

// The one bit of a key byte that counts; the rest of a raw byte is masked off.
constexpr uint8_t kOn = 0x80;
// So small that, away from zero, two float coordinates pass only when they are equal.
constexpr float kSamePlaceEpsilon = 2.220446e-16f;
constexpr uint8_t kArrowUp = 0xC8;
constexpr uint8_t kArrowLeft = 0xCB;
constexpr uint8_t kArrowRight = 0xCD;
constexpr uint8_t kArrowDown = 0xD0;

constexpr int kPauseMaskEntry = 8;
constexpr int kPauseKeyEntry = 16;
constexpr uint32_t kDefaultPauseMask = kPadStart;
constexpr int32_t kDefaultPauseKey = 0x01;  // Escape

const int32_t* g_inputConfig = nullptr;

// One step of the countdowns of a held key or bit; returns {repeat fired, fast repeat fired}.
struct RepeatStep {
    bool repeat = false;
    bool fast = false;
};

// Both countdowns start at the same delay, so they first fire together; after that the fast one
// waits 1 and the slow one waits the interval. With delay 20, interval 4 and step 1, a key fires
// in its 20th held update, then slowly in the 24th and 28th, but fast in every one from the 20th
// on. Overshoot is dropped, not carried into the next wait.
RepeatStep StepCountdowns(float& repeatCountdown, float& fastCountdown, float step,
                          float interval) {
    RepeatStep fired;
    repeatCountdown -= step;
    fastCountdown -= step;
    if (repeatCountdown <= 0.0f) {
        fired.repeat = true;
        repeatCountdown = interval;
    }
    if (fastCountdown <= 0.0f) {
        fired.fast = true;
        fastCountdown = 1.0f;
    }
    return fired;
}

}  // namespace

KeyboardState::KeyboardState() {
    repeatCountdown.fill(kUnsetRepeatDelay);
    fastRepeatCountdown.fill(kUnsetRepeatDelay);
}

void KeyboardState::Reset() {
    // Makes the next Update take keys that are down as already held; since the held table is
    // emptied here, they would otherwise count as new presses.
    resetFlag = 1;
    for (Table* table :
         {&held, &pressed, &released, &repeat, &fastRepeat, &publishedHeld, &publishedPressed,
          &publishedReleased, &publishedRepeat, &publishedFastRepeat}) {
        table->fill(0);
    }
    timeStep = 1.0f;
    repeatCountdown.fill(repeatDelay);
    fastRepeatCountdown.fill(repeatDelay);
}

void KeyboardState::Update(const Table& raw) {
    for (size_t key = 0; key < raw.size(); ++key) {
        const uint8_t now = raw[key] & kOn;
        const uint8_t before = held[key] & kOn;
        if (resetFlag != 0) {
            pressed[key] = 0;
            released[key] = 0;
            repeat[key] = 0;
            fastRepeat[key] = 0;
        } else {
            pressed[key] = now & static_cast<uint8_t>(~before);
            // The complement is computed as int, so the cast brings it back to the byte before
            // masking.
            released[key] = before & static_cast<uint8_t>(~now);
            repeat[key] = pressed[key];
            fastRepeat[key] = pressed[key];
        }
        held[key] = now;
        // The press update already counts as one step of the delay. This also runs in the update
        // after a reset, where only the edges are suppressed.
        if (now != 0) {
            const RepeatStep fired = StepCountdowns(repeatCountdown[key], fastRepeatCountdown[key],
                                                    timeStep, repeatInterval);
            if (fired.repeat) {
                repeat[key] = kOn;
            }
            if (fired.fast) {
                fastRepeat[key] = kOn;
            }
        } else {
            // Any update with the key up restores the full delay, so the next press starts its
            // wait afresh.
            repeatCountdown[key] = repeatDelay;
            fastRepeatCountdown[key] = repeatDelay;
        }
    }
    // Cleared only after the loop, because every key has to see the flag.
    resetFlag = 0;
    publishedHeld = held;
    publishedPressed = pressed;
    publishedReleased = released;
    publishedRepeat = repeat;
    publishedFastRepeat = fastRepeat;
}

PadState::PadState() {
    repeatCountdown.fill(kUnsetRepeatDelay);
    fastRepeatCountdown.fill(kUnsetRepeatDelay);
}

void PadState::Reset() {
    resetFlag = 1;
    held = pressed = released = repeat = fastRepeat = 0;
    publishedHeld = publishedPressed = publishedReleased = publishedRepeat = publishedFastRepeat =
        0;
    timeStep = 1.0f;
    repeatCountdown.fill(repeatDelay);
    fastRepeatCountdown.fill(repeatDelay);
}

// Stores the snapshot and adds the sticks as button bits, so that stick directions get the same
// edges and repeats as real buttons.
void PadState::ReadDevice(const PadSnapshot& snapshot) {
    combined = snapshot.buttons;
    leftX = snapshot.leftX;
    leftY = snapshot.leftY;
    rightX = snapshot.rightX;
    rightY = snapshot.rightY;
    for (int32_t* axis : {&leftX, &leftY, &rightX, &rightY}) {
        // Each axis is tested alone and the limit itself counts: with a dead zone of 300, 299
        // becomes 0 and 300 stays.
        if (*axis > -deadZone && *axis < deadZone) {
            *axis = 0;
        }
    }
    if (leftX > 0)
        combined |= kPadLeftStickRight;
    if (leftX < 0)
        combined |= kPadLeftStickLeft;
    if (leftY < 0)
        combined |= kPadLeftStickUp;
    if (leftY > 0)
        combined |= kPadLeftStickDown;
    if (rightX > 0)
        combined |= kPadRightStickRight;
    if (rightX < 0)
        combined |= kPadRightStickLeft;
    if (rightY < 0)
        combined |= kPadRightStickUp;
    if (rightY > 0)
        combined |= kPadRightStickDown;
}

void PadState::UpdateButtons(uint32_t now) {
    const uint32_t before = held;
    if (resetFlag != 0) {
        pressed = released = repeat = fastRepeat = 0;
        resetFlag = 0;
    } else {
        // With bits 0011 held before and 0110 now, pressed is 0100 and released is 0001; the bit
        // held in both gives no edge.
        pressed = now & ~before;
        released = before & ~now;
        repeat = pressed;
        fastRepeat = pressed;
    }
    held = now;
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t mask = 1u << bit;
        if ((now & mask) != 0) {
            const RepeatStep fired = StepCountdowns(repeatCountdown[bit], fastRepeatCountdown[bit],
                                                    timeStep, repeatInterval);
            if (fired.repeat) {
                repeat |= mask;
            }
            if (fired.fast) {
                fastRepeat |= mask;
            }
        } else {
            repeatCountdown[bit] = repeatDelay;
            fastRepeatCountdown[bit] = repeatDelay;
        }
    }
    publishedHeld = held;
    publishedPressed = pressed;
    publishedReleased = released;
    publishedRepeat = repeat;
    publishedFastRepeat = fastRepeat;
}

void PadState::Update() {
    UpdateButtons(combined);
    // A joystick's 1000 becomes 1.0, while a game controller can reach slightly beyond, about
    // 1.024.
    publishedLeftX = static_cast<float>(leftX) / 1000.0f;
    publishedLeftY = static_cast<float>(leftY) / 1000.0f;
}

void TouchState::Update(const TouchEvent& event) {
    TouchSample& s = state;
    const float step = timeStep;

    // 1-2: the new touching state and its edges.
    const bool nowTouching =
        (event.type & (TouchEvent::kPress | TouchEvent::kMove | TouchEvent::kHold)) != 0;
    // Must be compared before x and y are overwritten below.
    const bool samePlace = std::fabs(event.x - s.x) < kSamePlaceEpsilon &&
                           std::fabs(event.y - s.y) < kSamePlaceEpsilon;
    lastEvent = event;
    s.wasTouching = s.touching;
    s.began = nowTouching && !s.touching;
    s.released = s.touching && !nowTouching;
    s.touching = nowTouching;

    // 3-4: stillness, movement and position.
    s.still = nowTouching && ((event.type & TouchEvent::kHold) != 0 || samePlace);
    // The last position belongs to an earlier touch or to none, so a difference would show a jump
    // on the first frame.
    if (s.began) {
        s.dx = 0.0f;
        s.dy = 0.0f;
    } else {
        s.dx = event.x - s.x;
        s.dy = event.y - s.y;
    }
    s.x = event.x;
    s.y = event.y;

    // 5: repeat.
    s.repeat = s.released;
    if (s.touching) {
        s.repeatCountdown -= step;
        if (s.repeatCountdown <= 0.0f) {
            s.repeat = true;
            s.repeatCountdown = settings.repeatInterval;
        }
    } else {
        s.repeatCountdown = settings.repeatDelay;
    }

    // 6: fast repeat, whose interval shrinks by half a frame at every firing, down to one.
    s.fastRepeat = s.released;
    if (s.touching) {
        s.fastRepeatCountdown -= step;
        if (s.fastRepeatCountdown <= 0.0f) {
            s.fastRepeat = true;
            // The count grows only after this, so the first wait is the full interval. With
            // interval 4 and step 1 the waits are set to 4, 3.5, 3 and so on, reaching 1 after six
            // earlier firings.
            s.fastRepeatCountdown =
                std::max(1.0f, settings.repeatInterval - 0.5f * s.fastRepeatCount);
        }
    } else {
        s.fastRepeatCountdown = settings.repeatDelay;
    }
    if (s.fastRepeat) {
        s.fastRepeatCount += step;
    }
    // Has to follow the increment, since a release also sets fastRepeat and would leave a count
    // for the next touch.
    if (!s.touching) {
        s.fastRepeatCount = 0.0f;
    }

    // 7: tap and long press.
    s.tap = false;
    s.longPress = false;
    if (s.touching) {
        s.holdTime += step;
        s.longPress = s.holdTime >= settings.longPressTime;
    } else {
        // True only in the first update after a touch, because holdTime is zeroed right below.
        // With a limit of 15 and step 1, 14 touching updates make a tap and 15 do not.
        if (s.holdTime > 0.0f && s.holdTime < settings.tapTimeLimit && !s.tapSuppressed) {
            s.tap = true;
        }
        s.holdTime = 0.0f;
        s.tapSuppressed = false;
    }

    // 8: press and release positions.
    if (s.began) {
        s.pressX = s.x;
        s.pressY = s.y;
    }
    if (s.released) {
        s.releaseX = s.x;
        s.releaseY = s.y;
    }

    // 9: double tap, reported for one frame.
    if (lastTap.tap && previousTap.tap) {
        lastTap = TouchSample();
        previousTap = TouchSample();
        doubleTapCountdown = 0.0f;
    } else if (s.tap) {
        const float ddx = s.x - lastTap.x;
        const float ddy = s.y - lastTap.y;
        // A position of exactly 0, 0 stands for no earlier tap.
        const bool lastTapSet = lastTap.x != 0.0f || lastTap.y != 0.0f;
        if (lastTapSet && std::sqrt(ddx * ddx + ddy * ddy) <= settings.doubleTapDistance) {
            previousTap = lastTap;
            lastTap = s;
        } else {
            // A first tap, or one too far from the last, opens a new window; a matching second tap
            // leaves the window running.
            doubleTapCountdown = settings.doubleTapWindow;
            previousTap = TouchSample();
            lastTap = s;
        }
    }

    // 10: the double-tap window runs out.
    if (doubleTapCountdown > 0.0f) {
        // The tap's own update counts: a window of 20 is at 19 after it and drops both records in
        // the 20th, even if the second tap falls there.
        doubleTapCountdown -= step;
        if (doubleTapCountdown <= 0.0f) {
            lastTap = TouchSample();
            previousTap = TouchSample();
        }
    }
}

// The argument must not refer to settings inside pointers, as each entry is replaced before it is
// copied.
void TouchInput::Reset(const TouchSettings& settings) {
    for (size_t i = 0; i < pointers.size(); ++i) {
        TouchState& pointer = pointers[i];
        pointer = TouchState();
        pointer.settings = settings;
        pointer.lastEvent.id = static_cast<int32_t>(i);
        pointer.doubleTapCountdown = settings.doubleTapWindow;
    }
}

void TouchInput::Update() {
    for (size_t i = 0; i < pointers.size(); ++i) {
        TouchState& pointer = pointers[i];
        std::vector<TouchEvent>& events = InputDevices::TouchEvents(static_cast<int>(i));
        const TouchEvent* current = nullptr;
        for (const TouchEvent& event : events) {
            // An update without an event leaves lastEvent.id at -1, so the next search takes the
            // first event of this pointer's own list.
            if (pointer.lastEvent.id == -1 || event.id == pointer.lastEvent.id) {
                current = &event;
                break;
            }
        }
        if (current == nullptr) {
            // An idle pointer is still updated, so that release and tap flags last one update and
            // the double-tap window runs out; its position becomes 0, 0.
            pointer.Update(TouchEvent());
            continue;
        }
        const TouchEvent event = *current;
        pointer.Update(event);
        if ((event.type & TouchEvent::kRelease) != 0 || event.type == TouchEvent::kNone) {
            // PollMouse adds a press only when the list has no event for the pointer, so a
            // finished one left here would block the next touch.
            std::vector<TouchEvent>().swap(events);
        }
    }
}

void TouchInput::Clear() {
    for (TouchState& pointer : pointers) {
        pointer.Clear();
    }
}

// Keeps the pointer, not a copy: the array must outlive its use and reach at least entry 16. Null
// brings back the default pause bindings.
void SetInputConfig(const int32_t* entries) {
    g_inputConfig = entries;
}

bool IsPausePressed() {
    const uint32_t padMask =
        g_inputConfig ? static_cast<uint32_t>(g_inputConfig[kPauseMaskEntry]) : kDefaultPauseMask;
    const int32_t key = g_inputConfig ? g_inputConfig[kPauseKeyEntry] : kDefaultPauseKey;
    if ((g_padState.publishedPressed & padMask) != 0) {
        return true;
    }
    // The key comes from the save file: a code outside the table presses nothing.
    return key >= 0 && key < 256 && g_keyboardState.IsPressed(static_cast<uint8_t>(key));
}

// Arrow keys override the stick with full deflection, and left wins when both are held.
float GetHorizontalAxis() {
    if (g_keyboardState.IsHeld(kArrowLeft)) {
        return -1.0f;
    }
    if (g_keyboardState.IsHeld(kArrowRight)) {
        return 1.0f;
    }
    return g_padState.publishedLeftX;
}

// Up is negative, matching the stick's downward y; up wins over down.
float GetVerticalAxis() {
    if (g_keyboardState.IsHeld(kArrowUp)) {
        return -1.0f;
    }
    if (g_keyboardState.IsHeld(kArrowDown)) {
        return 1.0f;
    }
    return g_padState.publishedLeftY;
}
