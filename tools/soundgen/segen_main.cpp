// morvessa-segen SOURCE OUT_DIR: synthesizes every sound effect of the readable effect table
// (see se_source.h) into OUT_DIR, with the table "se.dat" that names them.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/output_file/output_file.h"
#include "tools/soundgen/se_source.h"
#include "tools/soundgen/sound_writer.h"

namespace {

// Passed to the synthesis and to both file formats, which must agree or the pitch shifts. Half of
// it is 11025, just above the 11000 Hz that the source allows as the highest frequency.
constexpr uint32_t kRate = 22050;

}  // namespace

// Exits with 2 for a wrong call and with 1 when reading, parsing, encoding or writing fails. The
// whole source is parsed before the first file is written, so a bad line leaves the output
// untouched.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: morvessa-segen SOURCE OUT_DIR\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "morvessa-segen: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<soundgen::SeEntry> entries;
    std::string error;
    if (!soundgen::ParseSeSource(text.str(), &entries, &error)) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    const std::filesystem::path out = argv[2];
    std::error_code ignored;
    // The error code overload does not throw for a file system error. The code is not looked at,
    // as each write below checks its own result.
    std::filesystem::create_directories(out, ignored);
    for (const soundgen::SeEntry& entry : entries) {
        const std::vector<int16_t> samples = soundgen::RenderSe(entry, kRate);
        std::vector<uint8_t> bytes;
        // The parser sets loop from the .ogg ending, so the format written matches the file name.
        if (entry.loop) {
            // The loop points span the whole sound: it plays on until it is stopped.
            bytes = soundgen::EncodeOgg(samples, 1, kRate, 0.2f, 1000 + entry.index,
                                        {"TITLE=" + entry.file, "LOOPSTART=0",
                                         "LOOPLENGTH=" + std::to_string(samples.size())});
            if (bytes.empty()) {
                std::cerr << "morvessa-segen: the encoder refused " << entry.file << "\n";
                return 1;
            }
        } else {
            bytes = soundgen::MakeWav(samples, 1, kRate);
        }
        if (!tooloutput::WriteOutputFile(out / entry.file, bytes)) {
            std::cerr << "morvessa-segen: cannot write " << (out / entry.file) << "\n";
            return 1;
        }
    }
    // Comes last, after each file it names has been written.
    if (!tooloutput::WriteOutputFile(out / "se.dat", soundgen::MakeSeTable(entries))) {
        std::cerr << "morvessa-segen: cannot write " << (out / "se.dat") << "\n";
        return 1;
    }
    return 0;
}
