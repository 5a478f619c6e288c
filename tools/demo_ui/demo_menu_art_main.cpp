// morvessa-demo-menu-art OUT_DIR: writes the demo pictures of the result and ending-list
// screens below OUT_DIR.

#include <cstdio>
#include <string>

#include "tools/demo_ui/menu_art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvessa-demo-menu-art OUT_DIR\n");
        return 2;
    }
    std::string error;
    if (!demoui::WriteMenuArt(argv[1], &error)) {
        std::fprintf(stderr, "morvessa-demo-menu-art: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
