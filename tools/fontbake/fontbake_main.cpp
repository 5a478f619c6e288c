// morvessa-fontbake --font FILE [--font FILE]... [--size PIXELS] [--page PIXELS]
//                   --text FILE [--text FILE]... --out FILE
// Bakes printable ASCII and every character of the UTF-8 text files into a font package.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/fontbake/font_baker.h"

namespace {

bool ReadFile(const char* path, std::string* out) {
    // Binary mode keeps the bytes as they are, without line ending translation. An empty file
    // counts as a successful read.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Exit code 2 marks a bad command line, while failures during the work return 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: morvessa-fontbake --font FILE [--font FILE]... [--size PIXELS]\n"
                 "       [--page PIXELS] [--text FILE]... [--char CODE]... --out FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fontbake::BakeOptions options;
    std::set<uint32_t> characters;
    fontbake::AddAscii(&characters);
    const char* outPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Every option takes a value, so a last argument standing alone ends in the usage text.
        if (value == nullptr) {
            return Usage();
        }
        ++i;
        if (std::strcmp(arg, "--font") == 0) {
            options.fontPaths.push_back(value);
        } else if (std::strcmp(arg, "--size") == 0) {
            // Text that is not a number becomes 0, which Bake rejects as an empty size.
            options.pixelSize = std::atoi(value);
        } else if (std::strcmp(arg, "--page") == 0) {
            options.pageSize = static_cast<uint32_t>(std::atoi(value));
        } else if (std::strcmp(arg, "--char") == 0) {
            // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so 65, 0x41 and 0101
            // all add the same character.
            characters.insert(static_cast<uint32_t>(std::strtoul(value, nullptr, 0)));
        } else if (std::strcmp(arg, "--text") == 0) {
            std::string text;
            if (!ReadFile(value, &text) || !fontbake::CollectCharacters(text, &characters)) {
                std::fprintf(stderr, "morvessa-fontbake: cannot read UTF-8 text %s\n", value);
                return 1;
            }
        } else if (std::strcmp(arg, "--out") == 0) {
            outPath = value;
        } else {
            return Usage();
        }
    }
    // No text file is required, because ASCII is already in the set.
    if (outPath == nullptr || options.fontPaths.empty()) {
        return Usage();
    }
    fontbake::BakedFont font;
    std::string error;
    std::vector<uint8_t> package;
    // Packaging runs only if baking succeeded, so error holds the reason of the step that failed.
    if (!fontbake::Bake(characters, options, &font, &error) ||
        !fontbake::WritePackage(font, &package, &error)) {
        std::fprintf(stderr, "morvessa-fontbake: %s\n", error.c_str());
        return 1;
    }
    // Only a warning: the package is still written and the exit code stays 0.
    for (uint32_t c : font.missing) {
        std::fprintf(stderr, "morvessa-fontbake: no font has U+%04X\n", c);
    }
    // Opened only now, so a failed bake leaves an existing output file untouched.
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(package.data()), std::streamsize(package.size()));
    // A failed open leaves the stream in a failed state and the write does nothing, so this check
    // covers both.
    if (!out) {
        std::fprintf(stderr, "morvessa-fontbake: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}
