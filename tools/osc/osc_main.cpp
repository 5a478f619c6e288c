// morvessa-osc: builds an event-script container from readable script source.
//
//     morvessa-osc <input script>... <output .osc>
//
// Several inputs are joined in order into one script, so functions that every field's script
// shares can live in a file of their own; a fault is reported in the file and at the line
// where it stands.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/osc/osc_builder.h"

namespace {

struct Input {
    std::string path;
    int firstLine = 1;  // the joined script's line where this input begins
};

// The builder's "line N: why" moved into the input that holds line N.
std::string Locate(const std::vector<Input>& inputs, const std::string& error) {
    int line = 0;
    size_t used = 0;
    if (error.rfind("line ", 0) == 0) {
        try {
            line = std::stoi(error.substr(5), &used);
        } catch (...) {
            line = 0;
        }
    }
    if (line <= 0 || error.compare(5 + used, 2, ": ") != 0) {
        return inputs.front().path + ": " + error;
    }
    const Input* at = &inputs.front();
    for (const Input& input : inputs) {
        if (input.firstLine <= line) {
            at = &input;
        }
    }
    return at->path + ": line " + std::to_string(line - at->firstLine + 1) + error.substr(5 + used);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: morvessa-osc <input script>... <output .osc>\n";
        return 2;
    }
    std::vector<Input> inputs;
    std::string joined;
    int lines = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cerr << "morvessa-osc: cannot read " << argv[i] << "\n";
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        if (!body.empty() && body.back() != '\n') {
            body.push_back('\n');
        }
        inputs.push_back({argv[i], lines + 1});
        for (char c : body) {
            lines += c == '\n' ? 1 : 0;
        }
        joined += body;
    }
    std::string image;
    std::string error;
    if (!osc::BuildOsc(joined, &image, &error)) {
        std::cerr << Locate(inputs, error) << "\n";
        return 1;
    }
    const char* target = argv[argc - 1];
    // Write beside the target and rename, so a failed build never leaves half a file.
    const std::string temporary = std::string(target) + ".tmp";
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
    if (std::rename(temporary.c_str(), target) != 0) {
        std::cerr << "morvessa-osc: cannot write " << target << "\n";
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
