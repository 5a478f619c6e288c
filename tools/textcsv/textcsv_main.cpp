// morvessa-textcsv SOURCE OUT: converts the message source into the game's text.csv.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/textcsv/text_csv_writer.h"

// Returns 2 for a wrong argument count and 1 for a file or source error. OUT is opened only after
// parsing has succeeded, so a malformed source leaves an existing output file as it was.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: morvessa-textcsv SOURCE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "morvessa-textcsv: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string source(std::istreambuf_iterator<char>(in), {});
    std::vector<std::u16string> entries;
    std::string error;
    if (!textcsv::ParseSource(source, &entries, &error)) {
        std::fprintf(stderr, "morvessa-textcsv: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::vector<uint8_t> bytes = textcsv::WriteTextCsv(entries);
    // Binary, because a text-mode stream on Windows would insert a byte before every 0x0A and
    // shift the UTF-16 pairs.
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Catches a failed open as well, since writing to a failed stream does nothing.
    if (!out) {
        std::fprintf(stderr, "morvessa-textcsv: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
