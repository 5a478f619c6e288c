// morvessa-texgen noise SIZE SEED OUT.dds | vignette SIZE OUT.dds
//                 | checker SIZE CELL RRGGBB RRGGBB OUT.dds | flat SIZE RRGGBB OUT.dds
// Writes one of the post effect's textures or a room's plain pattern as PNG data (texture
// packages store every image under a ".dds" name; the engine knows the content by its
// signature).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/texgen/effect_textures.h"
#include "tools/texgen/pattern_textures.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: morvessa-texgen noise SIZE SEED OUT | vignette SIZE OUT\n"
                 "       | checker SIZE CELL RRGGBB RRGGBB OUT | flat SIZE RRGGBB OUT\n");
    return 2;
}

bool Size(const char* text, int* out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 1 || v > 4096)
        return false;
    *out = int(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    int size = 0;
    int cell = 0;
    texgen::Rgb first;
    texgen::Rgb second;
    texgen::RgbaImage image;
    const char* out = nullptr;
    if (command == "noise" && argc == 5 && Size(argv[2], &size)) {
        image = texgen::MakeNoise(size, uint32_t(std::strtoul(argv[3], nullptr, 10)));
        out = argv[4];
    } else if (command == "vignette" && argc == 4 && Size(argv[2], &size)) {
        image = texgen::MakeVignette(size);
        out = argv[3];
    } else if (command == "checker" && argc == 7 && Size(argv[2], &size) && Size(argv[3], &cell) &&
               texgen::ParseRgb(argv[4], &first) && texgen::ParseRgb(argv[5], &second)) {
        image = texgen::MakeChecker(size, cell, first, second);
        out = argv[6];
    } else if (command == "flat" && argc == 5 && Size(argv[2], &size) &&
               texgen::ParseRgb(argv[3], &first)) {
        image = texgen::MakeFlat(size, first);
        out = argv[4];
    } else {
        return Usage();
    }
    if (!texgen::WritePng(image, out)) {
        std::fprintf(stderr, "morvessa-texgen: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
