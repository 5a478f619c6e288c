// morvessa-osc: builds an event-script container from readable script source.
//
//     morvessa-osc <input script> <output .osc>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/osc/osc_builder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: morvessa-osc <input script> <output .osc>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "morvessa-osc: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string image;
    std::string error;
    if (!osc::BuildOsc(text.str(), &image, &error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    // Write beside the target and rename, so a failed build never leaves half a file.
    const std::string temporary = std::string(argv[2]) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(image.data(), static_cast<std::streamsize>(image.size()));
        out.flush();
        if (!out) {
            std::cerr << "morvessa-osc: cannot write " << temporary << "\n";
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[2]) != 0) {
        std::cerr << "morvessa-osc: cannot write " << argv[2] << "\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
