#pragma once

// The menu inputs of the current frame: decide and cancel from the pad's fixed buttons or
// the player's configured keys, and the held directions.

#include <cstdint>

// Entries of the player's 32-entry key configuration that the menus read.
inline constexpr int kInputConfigDecideKey = 9;
inline constexpr int kInputConfigCancelKey = 10;
inline constexpr int32_t kDefaultDecideKey = 28;  // Enter
inline constexpr int32_t kDefaultCancelKey = 1;   // Escape

// Registers the configuration the menus read (32 entries, kept alive by the caller); null
// goes back to the defaults.
void SetMenuInputConfig(const int32_t* entries);
int32_t MenuDecideKey();
int32_t MenuCancelKey();

// A key code from the configuration: codes outside the 256-entry key tables are never
// pressed or held.
bool IsConfiguredKeyPressed(int32_t code);
bool IsConfiguredKeyHeld(int32_t code);

bool IsMenuDecidePressed();
bool IsMenuCancelPressed();

// The menus' sound effects (48 move, 49 decide, 47 special decide, 50 cancel or refusal)
// go through one player: the sound-effect table's, which plays nothing for a missing row.
using MenuSoundPlayer = void (*)(int32_t se);
// Null restores the table's player; tests record what plays.
void SetMenuSoundPlayer(MenuSoundPlayer player);
void PlayMenuSe(int32_t se);
