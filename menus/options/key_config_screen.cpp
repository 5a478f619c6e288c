/*
 * Runs the screen that assigns a pad button or a key to each action. Input records the presses of
 * the frame, and Update spends them: a decided row is handled first, otherwise the press goes to
 * the focused row through AssignActionInput. DrawLower reads the same record entries, so a change
 * shows at the next draw without any copy to keep in step.
 */
#include "menus/options/key_config_screen.h"

#include "menus/save_data/common_data.h"
#include "render/render_context.h"
#include "runtime/input_state.h"
#include "ui/screen_system.h"
#include "ui/text/text_table.h"
#include "ui/widgets/menu_input.h"
#include "ui/widgets/select_list_item.h"

// The key pictures follow a keyboard with the Japanese keys: the arrows, Escape and Enter
// are shown but never assigned, the empty entries have no picture.
const std::array<AssignableKey, kAssignableKeyCount> kAssignableKeys = {{
    {0, 0, 0x00},  {0, 1, 0xC8},  {0, 2, 0xD0},  {0, 3, 0xCB},  {0, 4, 0xCD},  {1, 5, 0x10},
    {1, 6, 0x11},  {1, 7, 0x12},  {1, 8, 0x13},  {1, 9, 0x14},  {1, 10, 0x15}, {1, 11, 0x16},
    {1, 12, 0x17}, {1, 13, 0x18}, {1, 14, 0x19}, {1, 15, 0x1E}, {1, 16, 0x1F}, {1, 17, 0x20},
    {1, 18, 0x21}, {1, 19, 0x22}, {1, 20, 0x23}, {1, 21, 0x24}, {1, 22, 0x25}, {1, 23, 0x26},
    {1, 24, 0x27}, {1, 25, 0x2C}, {1, 26, 0x2D}, {1, 27, 0x2E}, {1, 28, 0x2F}, {1, 29, 0x30},
    {1, 30, 0x31}, {1, 31, 0x32}, {1, 32, 0x33}, {1, 33, 0x34}, {1, 34, 0x92}, {0, 35, 0x00},
    {0, 36, 0x00}, {1, 37, 0x2B}, {1, 38, 0x90}, {0, 39, 0x00}, {1, 40, 0x1A}, {1, 41, 0x1B},
    {0, 42, 0x00}, {1, 43, 0x91}, {1, 44, 0x35}, {0, 45, 0x01}, {0, 46, 0x1C}, {1, 47, 0x39},
}};

namespace {

constexpr uint32_t kTextFlags = 0x100;
constexpr int32_t kSeMove = 48;
constexpr int32_t kPadButtonPartBase = 785;
// Image numbers are added to this base: code 0x10 has image 5 and is drawn from part 795. The pad
// buttons use 785 to 789, one part for each action.
constexpr int32_t kKeyImagePartBase = 790;
constexpr float kKeyImageRowStep = 16.0f;

// In the order the capture reads them: the last one pressed wins.
constexpr int32_t kPadMasks[6] = {2, 4, 1, 8, 16, 32};

struct RowParts {
    int32_t normal;
    int32_t selected;
};
// Indexed by row: 0 to 4 are the actions, 5 restores the defaults, 6 goes back. The part numbers
// do not follow the row order at the end (784 comes before 782), so they cannot be computed from
// the row.
constexpr RowParts kRows[7] = {{777, 769}, {778, 770}, {779, 771}, {780, 772},
                               {781, 773}, {784, 775}, {782, 774}};

}  // namespace

int32_t CapturedKeyCode() {
    for (const AssignableKey& key : kAssignableKeys) {
        // The flag is tested as well as the key, so the arrows that are only shown in the table,
        // and its entries with code 0, are never captured.
        if (key.assignable != 0 && g_keyboardState.IsPressed(static_cast<uint8_t>(key.code))) {
            return static_cast<int32_t>(key.code);
        }
    }
    return -1;
}

int32_t CapturedPadMask() {
    int32_t mask = 0;
    for (const int32_t m : kPadMasks) {
        if (g_padState.IsPressed(static_cast<uint32_t>(m))) {
            // There is no early exit, so the order of kPadMasks decides between buttons pressed
            // together: 4 and 1 give 1, since 1 comes later in the array.
            mask = m;
        }
    }
    return mask;
}

// The cell is the position in kPadMasks, not the bit number: mask 1 is third and gives cell 2. An
// unknown mask shares cell 0 with mask 2, so the result alone does not tell them apart.
int32_t PadButtonCell(int32_t mask) {
    for (int32_t cell = 0; cell < 6; ++cell) {
        if (kPadMasks[cell] == mask) {
            return cell;
        }
    }
    return 0;
}

int32_t KeyImageOf(int32_t code) {
    for (const AssignableKey& key : kAssignableKeys) {
        // Entries with code 0 are not assignable, so an action whose stored code is 0 gets no
        // picture.
        if (key.assignable != 0 && static_cast<int32_t>(key.code) == code) {
            return key.image;
        }
    }
    return 0;
}

// Swaps instead of clearing, so the action that loses its input still has one. With 2, 4, 1, 8, 16
// in the five entries, giving 8 to row 0 leaves 8, 4, 1, 2, 16. Only these five entries are
// searched; an entry elsewhere in the array that holds the same value is left alone.
bool AssignActionInput(std::array<int32_t, 32>& entries, int32_t first, int32_t row,
                       int32_t value) {
    // The default and back rows can have the focus when a button is captured; without this test
    // their row numbers would reach entries beyond the five actions.
    if (row < 0 || row >= KeyConfigScreen::kActionRows) {
        return false;
    }
    const int32_t old = entries[first + row];
    if (old == value) {
        return false;
    }
    entries[first + row] = value;
    for (int32_t k = 0; k < KeyConfigScreen::kActionRows; ++k) {
        if (k != row && entries[first + k] == value) {
            entries[first + k] = old;
        }
    }
    return true;
}

// A null function is replaced here, so the other methods call padPresent_ without a check.
KeyConfigScreen::KeyConfigScreen(ScreenSystem* system, PadPresence padPresent)
    : ScreenBase(system), padPresent_(padPresent != nullptr ? padPresent : InputDevicesHavePad) {}

void KeyConfigScreen::Load() {
    ScreenSystem* system = GetSystem();
    CommonUi* kit = &system->GetCommonUi();
    const TextTable* texts = system->GetTextTable();
    list_.Init(system->GetSharedState(), 0);
    constexpr int32_t kCaptions[7] = {1179, 1180, 1181, 1182, 1183, 1184, 1185};
    for (int32_t row = 0; row < 7; ++row) {
        auto* item = new SelectListItemPaneA(row, kit, kRows[row].normal, kRows[row].selected, {},
                                             texts != nullptr ? texts->Get(kCaptions[row]) : u"",
                                             kTextFlags);
        // An action row takes its button by capture; deciding it only gets the refusal.
        item->SetEnabled(row >= kActionRows);
        list_.AddItem(item);
    }
    list_.SetFocus(0);
}

void KeyConfigScreen::Unload() {
    // The items were allocated in Load and handed to the list, which deletes them here.
    ScreenBase::Unload();
    list_.DeleteAllItems();
}

void KeyConfigScreen::Input(CApplication* application) {
    (void)application;
    list_.Input(true, true, true);
    list_.TouchInput(true);
    capturedMask_ = CapturedPadMask();
    capturedKey_ = CapturedKeyCode();
}

void KeyConfigScreen::Update() {
    if (alive == 0) {
        return;
    }
    // Both captures are copied and cleared before any later return, so a press on the frame that
    // decides a row is dropped instead of being assigned on the next frame.
    const int32_t mask = capturedMask_;
    const int32_t key = capturedKey_;
    // A capture belongs to the frame of its press.
    capturedMask_ = 0;
    capturedKey_ = -1;
    if (list_.Update()) {
        if (list_.GetResult() == kDefaultRow) {
            if (CommonData* record = GetSystem()->GetSaveData()) {
                record->SetDefaultKeys();
            }
            list_.ResetDecision();
        } else if (list_.GetResult() == kBackRow) {
            alive = 0;
            result = 0;
        } else {
            list_.ResetDecision();
        }
        return;
    }
    CommonData* record = GetSystem()->GetSaveData();
    const int32_t row = list_.Focus();
    bool captured = false;
    // While a pad is present the keyboard capture is ignored, even on a frame without a pad press.
    if (padPresent_()) {
        if (mask == 0) {
            return;
        }
        captured = true;
        if (record != nullptr) {
            AssignActionInput(record->inputConfig.entries, InputConfig::kPadActions, row, mask);
        }
    } else if (key >= 0) {
        captured = true;
        if (record != nullptr) {
            AssignActionInput(record->inputConfig.entries, InputConfig::kKeyActions, row, key);
        }
    }
    // The sound answers the press and not a change: it also plays when the row already held the
    // button or when there is no record.
    if (captured) {
        PlayMenuSe(kSeMove);
    }
}

void KeyConfigScreen::DrawLower(RenderContext& context) {
    ScreenSystem* system = GetSystem();
    CommonUi& kit = system->GetCommonUi();
    TextSpriteList& drawer = system->GetTextDrawer();
    const CommonData* record = system->GetSaveData();

    BeginFlatMenuDraw(context);
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    list_.Draw(context);
    // White is set again because the list may have left another colour behind for the pictures.
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Asked once for the whole draw, so all five rows show the same kind of device.
    const bool pad = padPresent_();
    for (int32_t i = 0; i < kActionRows; ++i) {
        if (pad) {
            const int32_t mask = InputConfigEntry(record, InputConfig::kPadActions + i);
            kit.DrawPartCellAtOrigin(context, kPadButtonPartBase + i,
                                     {static_cast<float>(PadButtonCell(mask)), 0.0f});
        } else {
            const int32_t image =
                KeyImageOf(InputConfigEntry(record, InputConfig::kKeyActions + i));
            if (image != 0) {
                kit.DrawPartAt(context, kKeyImagePartBase + image,
                               {0.0f, kKeyImageRowStep * static_cast<float>(i)});
            }
        }
    }
    drawer.scale = 1.0f;
    drawer.Clear();
    SetDrawerColour(drawer, kUiTextColour);
    list_.DrawText(context, drawer);
}
