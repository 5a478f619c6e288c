#pragma once

// Input and sound seams of the menu tests: the frame's published pad, key and touch state
// set directly, and the menu sound effects recorded.

#include <vector>

#include "runtime/input_state.h"
#include "ui/widgets/menu_input.h"
#include "ui/widgets/select_list_item.h"

namespace menutest {

inline std::vector<int32_t>& Sounds() {
    static std::vector<int32_t> sounds;
    return sounds;
}

class MenuInput {
public:
    MenuInput() {
        Clear();
        Sounds().clear();
        SetMenuSoundPlayer([](int32_t se) { Sounds().push_back(se); });
    }
    ~MenuInput() {
        Clear();
        SetMenuSoundPlayer(nullptr);
        SetMenuInputConfig(nullptr);
    }

    // Nothing held or pressed, no touch.
    static void Clear() {
        g_padState.publishedHeld = g_padState.publishedPressed = 0;
        g_keyboardState.publishedHeld.fill(0);
        g_keyboardState.publishedPressed.fill(0);
        g_touchInput.pointers[0].state = TouchSample();
    }
    static void HoldPad(uint32_t mask) { g_padState.publishedHeld |= mask; }
    static void PressPad(uint32_t mask) { g_padState.publishedPressed |= mask; }
    static void HoldKey(uint8_t key) { g_keyboardState.publishedHeld[key] = 0x80; }
    static void PressKey(uint8_t key) { g_keyboardState.publishedPressed[key] = 0x80; }
    static void TouchBegin(float x, float y) {
        TouchSample& t = g_touchInput.pointers[0].state;
        t = TouchSample();
        t.began = t.touching = true;
        t.x = x;
        t.y = y;
    }
    static void TouchHold(float x, float y, float dy) {
        TouchSample& t = g_touchInput.pointers[0].state;
        t.began = false;
        t.touching = true;
        t.x = x;
        t.y = y;
        t.dy = dy;
    }
    static void TouchRelease() { g_touchInput.pointers[0].state = TouchSample(); }
};

// A row of 40 units at y = index * 40 (plus the origin), 200 wide from x 0.
class RowItem : public SelectListItem {
public:
    explicit RowItem(int32_t resultValue) : SelectListItem(resultValue) {}
    void Update() override { ++updates; }
    void Draw(RenderContext&, UiPoint) override {}
    bool HitTest(UiPoint point, UiPoint origin) const override {
        const float top = origin.y + static_cast<float>(index) * 40.0f;
        return point.x >= 0 && point.x < 200 && point.y >= top && point.y < top + 40.0f;
    }
    int updates = 0;
};

}  // namespace menutest
