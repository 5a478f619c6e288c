/*
 * Answers whether decide or cancel was pressed by joining fixed pad masks with key codes from the
 * registered configuration, and routes menu sounds through a replaceable function. The
 * configuration is kept as a pointer and read at each query, so edits to the array take effect at
 * once.
 */
#include "ui/widgets/menu_input.h"

#include "runtime/input_state.h"
#include "sound/sound_tables.h"

namespace {

constexpr uint32_t kPadDecideMask = 0x2;
constexpr uint32_t kPadCancelMask = 0x4;

const int32_t* g_menuConfig = nullptr;

void PlayFromTable(int32_t se) {
    if (GetSeName(se) != nullptr) {
        PlaySe(se);
    }
}

// Never null, because the setter swaps null for PlayFromTable; PlayMenuSe can call it unchecked.
MenuSoundPlayer g_menuSound = PlayFromTable;

}  // namespace

void SetMenuInputConfig(const int32_t* entries) {
    g_menuConfig = entries;
}

int32_t MenuDecideKey() {
    return g_menuConfig ? g_menuConfig[kInputConfigDecideKey] : kDefaultDecideKey;
}

int32_t MenuCancelKey() {
    return g_menuConfig ? g_menuConfig[kInputConfigCancelKey] : kDefaultCancelKey;
}

bool IsConfiguredKeyPressed(int32_t code) {
    // The range test must precede the cast: 256 narrowed to uint8_t would test key 0.
    return code >= 0 && code < 256 && g_keyboardState.IsPressed(static_cast<uint8_t>(code));
}

bool IsConfiguredKeyHeld(int32_t code) {
    return code >= 0 && code < 256 && g_keyboardState.IsHeld(static_cast<uint8_t>(code));
}

bool IsMenuDecidePressed() {
    return g_padState.IsPressed(kPadDecideMask) || IsConfiguredKeyPressed(MenuDecideKey());
}

bool IsMenuCancelPressed() {
    return g_padState.IsPressed(kPadCancelMask) || IsConfiguredKeyPressed(MenuCancelKey());
}

void SetMenuSoundPlayer(MenuSoundPlayer player) {
    g_menuSound = player != nullptr ? player : PlayFromTable;
}

void PlayMenuSe(int32_t se) {
    g_menuSound(se);
}
