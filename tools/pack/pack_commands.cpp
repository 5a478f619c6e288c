/*
 * Packs a folder into an archive, lists an archive's directory, or writes one entry's contents to
 * the output. RunPackTool picks the command from argv[1] and passes the whole argv on, so each
 * command's own arguments begin at argv[2]. Pack and List hold whole files in memory, the first
 * going through ArchiveWriter and the second through ArchiveDirectory. Cat instead uses the
 * runtime's pools, directory cache and archive reader, which it sets up and takes down around a
 * single read. Results go to `out` and complaints to `err`.
 */
#include "tools/pack/pack_commands.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/archive.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"
#include "tools/pack/archive_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: morvessa-pack pack SRC_DIR OUT_FILE [--zip ENTRY]... [--zip-list FILE]\n"
    "       morvessa-pack list ARCHIVE\n"
    "       morvessa-pack cat ARCHIVE ENTRY\n";

// An empty file counts as read and gives no bytes; a file that can't be opened leaves `bytes`
// alone.
bool ReadWholeFile(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Takes one entry name per line. Blank lines are skipped, spaces inside a name are kept, and the
// trimming also drops the "\r" of lists with Windows line ends. Names join those already in the
// set, so repeats between the list and --zip options merge.
bool ReadZipList(const fs::path& path, std::set<std::string>* names, FILE* err) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(err, "morvessa-pack: cannot read the zip list %s\n", path.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        const std::string name = Trim(line);
        if (!name.empty()) {
            names->insert(name);
        }
    }
    return true;
}

// Replaces the output only once the whole image is written.
bool WriteImage(const fs::path& out, const std::vector<uint8_t>& image, FILE* err) {
    fs::path temporary = out;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        // Tested apart from the write so that a file that was never created isn't removed.
        if (!file) {
            std::fprintf(err, "morvessa-pack: cannot create %s\n", temporary.c_str());
            return false;
        }
        file.write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
        file.flush();
        if (!file) {
            std::fprintf(err, "morvessa-pack: cannot write %s\n", temporary.c_str());
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    // The inner block has closed the stream by now, so all bytes are handed over before the file
    // takes the output's name.
    std::error_code error;
    fs::rename(temporary, out, error);
    if (error) {
        std::fprintf(err, "morvessa-pack: cannot replace %s: %s\n", out.c_str(),
                     error.message().c_str());
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

// Works in stages that each stop on the first fault: options, folder listing, check of the ZIP
// names, gathering, then building. The output path isn't written until the image is complete in
// memory.
int Pack(int argc, char** argv, FILE* out, FILE* err) {
    if (argc < 4) {
        std::fputs(kUsage, err);
        return 2;
    }
    const fs::path source = argv[2];
    const fs::path output = argv[3];
    std::set<std::string> zipNames;
    for (int i = 4; i < argc; ++i) {
        const std::string flag = argv[i];
        // A flag needs a value after it, which ++i consumes; a flag standing last falls into the
        // else branch and is reported as incomplete.
        if ((flag == "--zip" || flag == "--zip-list") && i + 1 < argc) {
            const std::string value = argv[++i];
            if (flag == "--zip") {
                zipNames.insert(value);
            } else if (!ReadZipList(value, &zipNames, err)) {
                return 1;
            }
        } else {
            std::fprintf(err, "morvessa-pack: unknown or incomplete option %s\n", flag.c_str());
            std::fputs(kUsage, err);
            return 2;
        }
    }

    std::error_code error;
    if (!fs::is_directory(source, error)) {
        std::fprintf(err, "morvessa-pack: %s is not a folder\n", source.c_str());
        return 1;
    }
    std::vector<std::string> names;
    // The error-code forms keep a folder that can't be read from throwing; the loop ends on the
    // error and the test after it reports it.
    for (fs::recursive_directory_iterator it(source, error), end; !error && it != end;
         it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        if (fs::equivalent(it->path(), output, error)) {
            continue;  // an earlier output inside the folder is not packed into itself
        }
        // Comparing with an output that doesn't exist yet may set the code, which says nothing
        // about the listing, so it is dropped.
        error.clear();
        // SRC_DIR/maps/a.bin becomes "maps/a.bin", the spelling that --zip must match exactly.
        names.push_back(it->path().lexically_relative(source).generic_string());
    }
    if (error) {
        std::fprintf(err, "morvessa-pack: cannot list %s: %s\n", source.c_str(),
                     error.message().c_str());
        return 1;
    }
    // Folder iteration has no set order. Sorting gives the same names the same places in the
    // archive every time, and the binary search below depends on it.
    std::sort(names.begin(), names.end());

    // A misspelt ZIP name stops the run here and isn't quietly packed plain. Since each name then
    // matches one file, the size of this set is also the ZIP count printed at the end.
    for (const std::string& name : zipNames) {
        if (!std::binary_search(names.begin(), names.end(), name)) {
            std::fprintf(err, "morvessa-pack: no file %s in %s to store as ZIP\n", name.c_str(),
                         source.c_str());
            return 1;
        }
    }

    ArchiveWriter writer;
    for (const std::string& name : names) {
        std::u16string wide;
        if (!Utf8ToUtf16(name, &wide)) {
            std::fprintf(err, "morvessa-pack: %s is not a UTF-8 name\n", name.c_str());
            return 1;
        }
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(source / name, &bytes)) {
            std::fprintf(err, "morvessa-pack: cannot read %s\n", (source / name).c_str());
            return 1;
        }
        if (bytes.empty()) {
            std::fprintf(err, "morvessa-pack: warning: %s is empty; the engine can't read it\n",
                         name.c_str());
        }
        const bool zip = zipNames.count(name) != 0;
        // `wide` and `bytes` are moved from here on, so the message uses the narrow name.
        if (!writer.Add(std::move(wide), std::move(bytes), zip)) {
            std::fprintf(err, "morvessa-pack: %s has the hash and CRC of an earlier entry\n",
                         name.c_str());
            return 1;
        }
    }
    std::vector<uint8_t> image;
    std::string reason;
    if (!writer.Build(&image, &reason)) {
        std::fprintf(err, "morvessa-pack: %s\n", reason.c_str());
        return 1;
    }
    if (!WriteImage(output, image, err)) {
        return 1;
    }
    std::fprintf(out, "packed %zu entries (%zu stored as ZIP) into %s, %zu bytes\n",
                 writer.GetCount(), zipNames.size(), output.c_str(), image.size());
    return 0;
}

// Checks each row against the file's size and goes on after a bad one, so the whole table is
// printed even when the exit code ends up 1.
int List(int argc, char** argv, FILE* out, FILE* err) {
    if (argc != 3) {
        std::fputs(kUsage, err);
        return 2;
    }
    std::vector<uint8_t> image;
    if (!ReadWholeFile(argv[2], &image)) {
        std::fprintf(err, "morvessa-pack: cannot read %s\n", argv[2]);
        return 1;
    }
    ArchiveDirectory directory;
    if (!ArchiveDirectory::Open(image.data(), image.size(), &directory)) {
        std::fprintf(err, "morvessa-pack: %s has no valid directory\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "%u entries\n", directory.Count());
    std::fprintf(out, "%6s %10s %10s %-10s %-10s %s\n", "index", "offset", "size", "hash", "crc",
                 "stored");
    int status = 0;
    for (uint32_t i = 0; i < directory.Count(); ++i) {
        const ArchiveEntry entry = directory.Entry(i);
        std::string stored = "plain";
        // Added in 64 bits: an offset of 0xFFFFFFF0 with a size of 0x20 would wrap to 0x10 in 32
        // bits and seem to fit.
        if (static_cast<uint64_t>(entry.offset) + entry.size > image.size()) {
            stored = "outside the file";
            status = 1;
        } else {
            ZipLocalRecord record;
            // The rows hold only offset, size, hash and CRC, so how an entry is stored is told
            // from its bytes. A ready-made ZIP record that was packed as plain data therefore
            // shows as zip too.
            if (ReadZipLocalRecord(image.data() + entry.offset, entry.size, &record)) {
                stored = record.method == 8
                             ? "zip, " + std::to_string(record.uncompressedSize) + " bytes"
                             : "zip, method " + std::to_string(record.method);
            }
        }
        std::fprintf(out, "%6u %10u %10u 0x%08" PRIX32 " 0x%08" PRIX32 " %s\n", i, entry.offset,
                     entry.size, entry.hash, entry.crc, stored.c_str());
    }
    return status;
}

// The set-up order matters: pools first, then the directory manager, then the file. They are taken
// down in reverse, and the failure branch runs before that because it still asks the manager for
// the directory.
int Cat(int argc, char** argv, FILE* out, FILE* err) {
    if (argc != 4) {
        std::fputs(kUsage, err);
        return 2;
    }
    std::u16string archive;
    std::u16string entry;
    if (!Utf8ToUtf16(argv[2], &archive) || !Utf8ToUtf16(argv[3], &entry)) {
        std::fprintf(err, "morvessa-pack: names must be UTF-8\n");
        return 1;
    }
    // The engine's own reader: pools, the directory cache, lookup and inflation.
    MemoryPoolSizes sizes = kDefaultMemoryPoolSizes;
    // 256u << 20 is 268435456; the other pools keep their default sizes.
    sizes.main = 256u << 20;
    sizes.temp = 256u << 20;
    if (!InitializeMemoryPools(sizes)) {
        std::fprintf(err, "morvessa-pack: cannot set up the memory pools\n");
        return 1;
    }
    CArchiveDirectionManager& directories = CArchiveDirectionManager::GetInstance();
    directories.Initialize();
    int status = 0;
    {
        CArcFile file;
        if (file.ReadArchiveZipEntry(archive.c_str(), entry.c_str(),
                                     GetMemoryPool(MemoryPool::Main), 128)) {
            // fwrite returns 0 for a size of zero, which would look like a failed write, so an
            // empty entry skips the call.
            if (file.GetSize() != 0 && std::fwrite(file.GetData(), file.GetSize(), 1, out) != 1) {
                status = 1;
            }
            // Buffered bytes may fail only when they are flushed, so this is checked while the
            // exit code can still change.
            if (std::fflush(out) != 0) {
                status = 1;
            }
            if (status != 0) {
                std::fprintf(err, "morvessa-pack: cannot write the entry\n");
            }
        } else {
            // Finds which stage failed by trying them in order: directory, name lookup, then
            // contents. The null test has to come before the lookup that uses the directory.
            const ArchiveDirectory* directory = directories.GetDirectory(archive.c_str());
            if (directory == nullptr) {
                std::fprintf(err, "morvessa-pack: cannot read the directory of %s\n", argv[2]);
            } else if (FindArchiveEntry(directory, entry.c_str()) < 0) {
                std::fprintf(err, "morvessa-pack: %s has no entry %s\n", argv[2], argv[3]);
            } else {
                std::fprintf(err, "morvessa-pack: cannot read or inflate the entry %s\n", argv[3]);
            }
            status = 1;
        }
        file.Close(true);
    }
    directories.Release();
    FinalizeMemoryPools();
    return status;
}

}  // namespace

// A missing or unknown command prints the usage to `err` and returns 2, as wrong arguments do
// inside the commands.
int RunPackTool(int argc, char** argv, FILE* out, FILE* err) {
    if (argc < 2) {
        std::fputs(kUsage, err);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "pack") {
        return Pack(argc, argv, out, err);
    }
    if (command == "list") {
        return List(argc, argv, out, err);
    }
    if (command == "cat") {
        return Cat(argc, argv, out, err);
    }
    std::fputs(kUsage, err);
    return 2;
}
