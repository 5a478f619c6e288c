// morvessa-demo-ui OUT_DIR: writes the demo UI textures and models below OUT_DIR.

#include <cstdio>
#include <string>

#include "tools/demo_ui/hud_art.h"
#include "tools/demo_ui/ui_art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvessa-demo-ui OUT_DIR\n");
        return 2;
    }
    std::string error;
    if (!demoui::WriteAll(argv[1], &error) || !demoui::WriteHudTextures(argv[1], &error)) {
        std::fprintf(stderr, "morvessa-demo-ui: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
