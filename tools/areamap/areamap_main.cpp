// morvessa-areamap: builds an area map from its readable source.
//   morvessa-areamap SOURCE.json OUT.qvf

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/areamap/area_map_writer.h"
#include "tools/json_source/json_source.h"
#include "tools/output_file/output_file.h"

namespace fs = std::filesystem;

namespace {

// Prints the reason itself, so main only has to turn the result into an exit status.
bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (!tooloutput::WriteOutputFile(path, bytes, &error)) {
        std::fprintf(stderr, "morvessa-areamap: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: morvessa-areamap SOURCE.json OUT.qvf\n", stderr);
        // Status 2 is kept for a wrong call; a failed read, parse or write gives 1.
        return 2;
    }
    const fs::path source = argv[1];
    std::string text;
    if (!jsonsource::ReadTextFile(source, &text)) {
        std::fprintf(stderr, "morvessa-areamap: cannot read %s\n", source.c_str());
        return 1;
    }
    qvf::Model model;
    std::string error;
    // Parsed before the output path is touched, so a faulty source creates no directory and no
    // file.
    if (!areamap::ParseMapSource(text, &model, &error)) {
        std::fprintf(stderr, "morvessa-areamap: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    const fs::path out = argv[2];
    std::error_code ignored;
    // A bare "a.qvf" has no parent to create. The error_code overload is used so that a failure
    // here does not throw; the exit status rests on WriteBytes alone.
    if (out.has_parent_path())
        fs::create_directories(out.parent_path(), ignored);
    return WriteBytes(out, areamap::WriteMap(model)) ? 0 : 1;
}
