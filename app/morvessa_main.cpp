// Program entry of the game.
#include "app/app.h"
#include "platform/sdl/sdl_services.h"

int main() {
    platform::sdl::SdlServices services;
    if (!services.ok()) {
        // No display to open a window on: the program ends without a message.
        return 0;
    }
    services.Install();
    return RunGame();
}
