// morvessa-fieldbuild: builds the demo rooms from their readable sources.
//   morvessa-fieldbuild room SOURCE.json OUT_DIR    writes OUT_DIR/<stem>.qvf and <stem>.fld
//   morvessa-fieldbuild common SOURCE.json OUT.qvf  writes the props model with its names

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/fieldbuild/field_writer.h"
#include "tools/json_source/json_source.h"
#include "tools/output_file/output_file.h"

namespace fs = std::filesystem;

namespace {

// Prints the reason for a failed write to stderr and returns false, so that main only has to
// choose the exit code.
bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::string error;
    if (!tooloutput::WriteOutputFile(path, bytes, &error)) {
        std::fprintf(stderr, "morvessa-fieldbuild: %s\n", error.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists. Wrong usage exits with 2,
    // failures of reading, parsing or writing with 1.
    if (argc != 4 || (std::string(argv[1]) != "room" && std::string(argv[1]) != "common")) {
        std::fputs(
            "usage: morvessa-fieldbuild room SOURCE.json OUT_DIR\n"
            "       morvessa-fieldbuild common SOURCE.json OUT.qvf\n",
            stderr);
        return 2;
    }
    const fs::path source = argv[2];
    std::string text;
    if (!jsonsource::ReadTextFile(source, &text)) {
        std::fprintf(stderr, "morvessa-fieldbuild: cannot read %s\n", source.c_str());
        return 1;
    }
    std::string error;
    if (std::string(argv[1]) == "common") {
        qvf::Model model;
        if (!fieldbuild::ParseCommonSource(text, &model, &error)) {
            std::fprintf(stderr, "morvessa-fieldbuild: %s: %s\n", source.c_str(), error.c_str());
            return 1;
        }
        // Here the last argument is the file itself, while in room mode it is a directory.
        return WriteBytes(argv[3], qvf::Write(model)) ? 0 : 1;
    }
    fieldbuild::Room room;
    if (!fieldbuild::ParseRoomSource(text, &room, &error)) {
        std::fprintf(stderr, "morvessa-fieldbuild: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    const fs::path out = argv[3];
    std::error_code ignored;
    // The error_code overload reports failure without throwing. The code is dropped, leaving
    // WriteBytes to report a file that cannot be written.
    fs::create_directories(out, ignored);
    const std::string stem = source.stem().string();
    // Both files take the source's stem: rooms/hall.json gives hall.qvf and hall.fld. The model
    // goes first; if it fails the field file is not attempted, but a failed field file leaves the
    // new model in place.
    return WriteBytes(out / (stem + ".qvf"), qvf::Write(room.model)) &&
                   WriteBytes(out / (stem + ".fld"), fieldbuild::WriteField(room.field))
               ? 0
               : 1;
}
