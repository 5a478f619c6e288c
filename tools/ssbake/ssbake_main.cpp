// morvessa-ssbake SOURCE.json OUT.ssbp [--images DIR]
// Bakes a readable sprite source into a version-4 ".ssbp" file and, with --images, paints its
// cell-map images into DIR under their texture-package entry names (PNG data under ".dds").

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/output_file/output_file.h"
#include "tools/ssbake/cell_painter.h"
#include "tools/ssbake/sprite_source.h"
#include "tools/ssbake/ssbp_writer.h"

// Runs the bake as one straight pipeline: the source text is read whole, parsed into a project,
// serialised to bytes and written out, and only then are the images painted from the same text.
// The first failure ends the run with a message on stderr. Exit code 2 means bad usage, 1 a failed
// step.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string images;
    // The option may stand anywhere, but needs a value after it: a trailing "--images" stays in
    // args, so "a.json b.ssbp --images" leaves three and gets the usage message.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--images") {
            images = args[i + 1];
            args.erase(args.begin() + ptrdiff_t(i), args.begin() + ptrdiff_t(i) + 2);
            break;
        }
    }
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: morvessa-ssbake SOURCE.json OUT.ssbp [--images DIR]\n");
        return 2;
    }
    std::ifstream in(args[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "morvessa-ssbake: cannot read %s\n", args[0].c_str());
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), {});
    ss::Project project;
    std::string error;
    std::vector<uint8_t> bytes;
    // The short circuit keeps the writer from running on a project that failed to parse.
    if (!ssbake::ParseSpriteSource(source, &project, &error) ||
        !ssbake::WriteSsbp(project, &bytes, &error)) {
        std::fprintf(stderr, "%s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    if (!tooloutput::WriteOutputFile(args[1], bytes)) {
        std::fprintf(stderr, "morvessa-ssbake: cannot write %s\n", args[1].c_str());
        return 1;
    }
    if (!images.empty()) {
        std::vector<ssbake::PaintedImage> painted;
        // Takes the source text, not the project, because the parser ignores "paint". A failure
        // from here on leaves the .ssbp already written.
        if (!ssbake::PaintCellMaps(source, &painted, &error)) {
            std::fprintf(stderr, "%s: %s\n", args[0].c_str(), error.c_str());
            return 1;
        }
        for (const ssbake::PaintedImage& image : painted) {
            std::vector<uint8_t> png;
            if (!texgen::EncodePng(image.image, &png) ||
                !tooloutput::WriteOutputFile(std::filesystem::path(images) / image.entryName,
                                             png)) {
                std::fprintf(stderr, "morvessa-ssbake: cannot write %s\n", image.entryName.c_str());
                return 1;
            }
        }
    }
    return 0;
}
