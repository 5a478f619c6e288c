// Program entry of the game.
#include <iostream>

#include "app/app.h"
#include "app/data_check.h"
#include "platform/sdl/sdl_services.h"

int main() {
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
    return RunGame();
}
