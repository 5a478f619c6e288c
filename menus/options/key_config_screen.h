#pragma once

// The key configuration: the five assignable actions (examine, lamp, item menu, use item,
// run) get a game-pad button while a pad is present, else a keyboard key. The focused action
// row takes the button or key pressed this frame; an action that held it already gets the
// focused row's old one, so no two actions share a button. The assignment is edited in the
// save record directly and written when the option screen is left. The screen closes only
// through its back row; the default row restores the shipped assignment.

#include <array>
#include <cstdint>

#include "menus/options/menu_support.h"
#include "ui/screen_base.h"
#include "ui/widgets/select_list.h"

// One keyboard key the assignment may show: its picture in the key images and whether an
// action may take it. Codes are DirectInput key codes.
struct AssignableKey {
    uint8_t assignable;
    int32_t image;
    uint32_t code;
};

inline constexpr int32_t kAssignableKeyCount = 48;
extern const std::array<AssignableKey, kAssignableKeyCount> kAssignableKeys;

// The first assignable entry (table order) whose key was pressed this frame; -1 for none.
int32_t CapturedKeyCode();
// The pad button of this frame: the last of masks 2, 4, 1, 8, 16, 32 pressed; 0 for none.
int32_t CapturedPadMask();
// The cell of a pad mask in the button pictures (2, 4, 1, 8, 16, 32 give cells 0 to 5; any
// other mask 0).
int32_t PadButtonCell(int32_t mask);
// The picture of the first assignable key with this code; 0 (nothing shown) for none.
int32_t KeyImageOf(int32_t code);

// Gives action `row` (0 to 4) `value` in the five entries starting at `first`; an action
// that held the value takes the row's old one. True when anything changed.
bool AssignActionInput(std::array<int32_t, 32>& entries, int32_t first, int32_t row, int32_t value);

class KeyConfigScreen : public ScreenBase {
public:
    static constexpr int32_t kActionRows = 5;
    static constexpr int32_t kDefaultRow = 5;
    static constexpr int32_t kBackRow = 6;
    static constexpr int32_t kFirstCaptionText = 1179;

    // A null pad presence is the input devices' answer.
    explicit KeyConfigScreen(ScreenSystem* system, PadPresence padPresent = nullptr);

    void Load() override;
    void Unload() override;
    void Input(CApplication* application) override;
    void Update() override;
    void DrawLower(RenderContext& context) override;

    SelectList& List() { return list_; }

private:
    SelectList list_;
    int32_t capturedMask_ = 0;
    int32_t capturedKey_ = -1;
    PadPresence padPresent_;
};
