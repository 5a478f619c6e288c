// morvessa-demo-item-menu OUT_DIR: writes the demo item menu's textures below OUT_DIR.

#include <cstdio>
#include <string>

#include "tools/demo_item_menu/item_menu_art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvessa-demo-item-menu OUT_DIR\n");
        return 2;
    }
    std::string error;
    if (!demoitemmenu::WriteAll(argv[1], &error)) {
        std::fprintf(stderr, "morvessa-demo-item-menu: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
