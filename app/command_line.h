#pragma once

// The options of the game program's command line.

#include <ostream>
#include <span>
#include <string>
#include <string_view>

struct GameOptions {
    // The debug page opens on its key (F12); off in normal play.
    bool debug = false;
};

// Fills `options` from the arguments (without the program name); an unknown argument gives
// false with the reason in `error`.
bool ParseGameOptions(std::span<const std::string_view> args, GameOptions& options,
                      std::string& error);
void PrintGameUsage(std::ostream& out);
