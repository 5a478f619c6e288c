// Program entry of the game.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "app/data_check.h"
#include "platform/sdl/sdl_services.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    GameOptions options;
    std::string error;
    if (!ParseGameOptions(args, options, error)) {
        std::cerr << "morvessa: " << error << "\n";
        PrintGameUsage(std::cerr);
        return 2;
    }
    // Before the display is even opened, so that the message also reaches a user without one.
    if (!CheckGameData(".", "morvessa", std::cerr)) {
        return 1;
    }
    platform::sdl::SdlServices services;
    if (!services.ok()) {
        // No display to open a window on: the program ends without a message.
        return 0;
    }
    services.Install();
    return RunGame(nullptr, options);
}
