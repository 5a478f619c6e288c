/*
 * Takes the argument words in order and stops at the first one it does not know; options set
 * before that word stay set in the caller's struct.
 */
#include "app/command_line.h"

bool ParseGameOptions(std::span<const std::string_view> args, GameOptions& options,
                      std::string& error) {
    for (const std::string_view arg : args) {
        if (arg == "--debug") {
            options.debug = true;
        } else {
            error = "unknown option " + std::string(arg);
            return false;
        }
    }
    return true;
}

void PrintGameUsage(std::ostream& out) {
    out << "usage: morvessa [--debug]\n"
           "  --debug  F12 opens the debug page over the current screen\n";
}
