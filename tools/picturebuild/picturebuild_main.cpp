// morvessa-picturebuild SOURCE OUT_DIR [--font NAME=FILE]...: paints every picture of the
// source (tools/picturebuild/picture_source.h) into OUT_DIR.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "tools/picturebuild/picture_painter.h"
#include "tools/picturebuild/picture_source.h"

// Collects the fonts, reads and checks the whole source, then paints, encodes and writes one
// picture at a time. A fault in the source therefore ends the run before any picture is written,
// while a failure during painting or writing leaves the earlier pictures on disk. The exit code is
// 2 for a wrong command line, 1 for a failure after that, and 0 when every picture went through.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: morvessa-picturebuild SOURCE OUT_DIR [--font NAME=FILE]...\n";
        return 2;
    }
    picturebuild::FontTable fonts;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // A "--font" at the very end has no value to take and is reported here too.
        if (arg != "--font" || i + 1 >= argc) {
            std::cerr << "morvessa-picturebuild: unknown argument " << arg << "\n";
            return 2;
        }
        const std::string_view font = argv[++i];
        // The first '=' splits, so the file part may hold more of them: "a=b=c" maps the name "a"
        // to "b=c". When a name is repeated, the last file wins.
        const size_t at = font.find('=');
        if (at == std::string_view::npos || at == 0) {
            std::cerr << "morvessa-picturebuild: --font wants NAME=FILE, not " << font << "\n";
            return 2;
        }
        fonts[std::string(font.substr(0, at))] = std::string(font.substr(at + 1));
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "morvessa-picturebuild: cannot read " << argv[1] << "\n";
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<picturebuild::Picture> pictures;
    std::string error;
    if (!picturebuild::ReadPictureSource(text, &pictures, &error)) {
        std::cerr << "morvessa-picturebuild: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    const std::filesystem::path out = argv[2];
    for (const picturebuild::Picture& picture : pictures) {
        picturebuild::Canvas canvas(picture.width, picture.height);
        if (!picturebuild::Paint(picture, fonts, &canvas, &error)) {
            std::cerr << "morvessa-picturebuild: " << picture.file << ": " << error << "\n";
            return 1;
        }
        const std::filesystem::path path = out / picture.file;
        std::error_code code;
        // The error code overload keeps a failure from throwing; a folder that could not be made
        // shows up below as a stream that failed.
        std::filesystem::create_directories(path.parent_path(), code);
        const std::vector<uint8_t> png = canvas.EncodeFlipped();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        // The empty case is tested by itself because writing zero bytes would leave the stream in
        // a good state.
        if (png.empty() || !file) {
            std::cerr << "morvessa-picturebuild: cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
