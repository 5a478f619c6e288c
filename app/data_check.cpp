/*
 * Tests an archive from the cheap questions to the dear ones: file status, size, header, then the
 * whole directory row by row, with the first failure deciding the fault. CheckArchiveFile returns
 * a fault kind with raw detail, FindGameDataProblem makes the sentence for the first bad archive,
 * and CheckGameData prints it. No state is kept between calls, and each stream is closed before
 * its check returns.
 */
#include "app/data_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

#include "runtime/archive.h"
#include "runtime/memory.h"

namespace {

namespace fs = std::filesystem;

// Closes the stream on every early return of CheckArchiveFile; unique_ptr skips the call when
// fopen gave null.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The directory cache keeps every archive's directory in the RomArc pool: a directory larger
// than the whole pool can never be cached, so no entry of its archive could ever be read.
constexpr uint64_t kDirectoryCacheBytes = kDefaultMemoryPoolSizes.romArc;

ArchiveCheck Found(ArchiveFault fault, std::string detail = {}) {
    return ArchiveCheck{fault, std::move(detail)};
}

std::string Entries(uint64_t count) {
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

// With an element size of 1 fread counts bytes, so a short read shows as a smaller number and a
// request for 0 bytes succeeds.
bool ReadExactly(std::FILE* file, void* out, size_t bytes) {
    return std::fread(out, 1, bytes, file) == bytes;
}

// A reason the system gave; a read that came up short without one is a file that shrank.
std::string ReadFailure(std::FILE* file) {
    // Must be called straight after the failed read, before another library call can change errno.
    return std::ferror(file) ? std::generic_category().message(errno) : "the file ended early";
}

bool IsNotFound(const std::error_code& code) {
    // The second code arises when a parent in the path, such as "resource", is a plain file: the
    // archive is missing then too.
    return code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory;
}

// Paths may hold anything but a NUL; control characters would break the one line.
std::string Printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and every
        // UTF-8 letter would become "?".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return out;
}

// The folder as the user should look for it: absolute, without "." parts or a trailing "/".
std::string ShownFolder(const fs::path& folder) {
    std::error_code code;
    fs::path shown = fs::absolute(folder, code);
    if (code) {
        shown = folder;
    }
    shown = shown.lexically_normal();
    // For "." in /home/game the normal form is "/home/game/", whose file name is empty;
    // parent_path then drops the slash.
    if (!shown.has_filename() && shown != shown.root_path()) {
        shown = shown.parent_path();
    }
    return Printable(shown.string());
}

}  // namespace

ArchiveCheck CheckArchiveFile(const fs::path& file) {
    std::error_code code;
    const fs::file_status status = fs::status(file, code);
    // Comes before the general error test, since a missing file may set the code as well and would
    // be reported as Unreadable.
    if (status.type() == fs::file_type::not_found || (code && IsNotFound(code))) {
        return Found(ArchiveFault::Missing);
    }
    if (code) {
        return Found(ArchiveFault::Unreadable, code.message());
    }
    // Checked before opening: opening a FIFO in its place would wait for a writer.
    if (!fs::is_regular_file(status)) {
        return Found(ArchiveFault::NotAFile);
    }
    const uintmax_t size = fs::file_size(file, code);
    if (code) {
        return Found(ArchiveFault::Unreadable, code.message());
    }
    File stream(std::fopen(file.c_str(), "rb"));
    if (!stream) {
        // Saved at once, before later calls can overwrite it. ENOENT is still possible here if the
        // file vanished after the status test.
        const int error = errno;
        if (error == ENOENT) {
            return Found(ArchiveFault::Missing);
        }
        return Found(ArchiveFault::Unreadable, std::generic_category().message(error));
    }

    uint8_t header[kArchiveHeaderBytes];
    // Tested before reading, so a short file counts as Damaged; a header read that fails
    // afterwards is Unreadable.
    if (size < sizeof header) {
        return Found(ArchiveFault::Damaged,
                     std::to_string(size) + " bytes, too short for an archive");
    }
    if (!ReadExactly(stream.get(), header, sizeof header)) {
        return Found(ArchiveFault::Unreadable, ReadFailure(stream.get()));
    }
    const uint64_t extent = ArchiveDirectoryExtent(header, sizeof header);
    // Turns the extent back into a row count for the messages; relies on the extent covering at
    // least the header.
    const uint64_t count = (extent - kArchiveHeaderBytes) / kArchiveRowBytes;
    if (extent > size) {
        return Found(ArchiveFault::Damaged, "its directory of " + Entries(count) + " needs " +
                                                std::to_string(extent) + " bytes, the file has " +
                                                std::to_string(size));
    }
    if (extent > kDirectoryCacheBytes) {
        return Found(ArchiveFault::Damaged, "its directory of " + Entries(count) +
                                                " is larger than the directory cache of " +
                                                std::to_string(kDirectoryCacheBytes) + " bytes");
    }

    // The extent comes from the file's own header, so both limits above must hold before this much
    // memory is asked for.
    std::vector<uint8_t> bytes(static_cast<size_t>(extent));
    std::memcpy(bytes.data(), header, sizeof header);
    // The stream already stands after the header, so only the rows are read; a directory without
    // rows asks for 0 bytes and passes.
    if (!ReadExactly(stream.get(), bytes.data() + sizeof header, bytes.size() - sizeof header)) {
        return Found(ArchiveFault::Unreadable, ReadFailure(stream.get()));
    }
    ArchiveDirectory directory;
    if (!ArchiveDirectory::Open(bytes.data(), bytes.size(), &directory)) {
        return Found(ArchiveFault::Damaged, "its directory does not open");
    }
    for (uint32_t i = 0; i < directory.Count(); ++i) {
        const ArchiveEntry entry = directory.Entry(i);
        // Rows are numbered from 0 in the message: the last of 12 reads "entry 11 of 12".
        if (!ArchiveEntryFits(entry, size)) {
            return Found(
                ArchiveFault::Damaged,
                "entry " + std::to_string(i) + " of " + std::to_string(count) + " (offset " +
                    std::to_string(entry.offset) + ", " + std::to_string(entry.size) +
                    " bytes) lies past the end of the file (" + std::to_string(size) + " bytes)");
        }
    }
    return Found(ArchiveFault::None);
}

std::string FindGameDataProblem(const fs::path& folder) {
    for (std::string_view archive : kGameArchives) {
        const ArchiveCheck check = CheckArchiveFile(folder / archive);
        if (check.fault == ArchiveFault::None) {
            continue;
        }
        const std::string name = "\"" + std::string(archive) + "\"";
        const std::string where = ShownFolder(folder);
        const std::string detail = Printable(check.detail);
        switch (check.fault) {
            case ArchiveFault::Missing:
                return "cannot start: no data archive " + name + " in " + where +
                       " (resource/001 to resource/005 must be in the working folder)";
            case ArchiveFault::NotAFile:
                return "cannot start: the data archive " + name + " in " + where + " is not a file";
            case ArchiveFault::Unreadable:
                return "cannot start: the data archive " + name + " in " + where +
                       " cannot be read: " + detail;
            case ArchiveFault::Damaged:
            // Cannot arrive here, as the loop has already passed over it; Damaged leaves the
            // switch for the return below.
            case ArchiveFault::None:
                break;
        }
        return "cannot start: the data archive " + name + " in " + where + " is damaged: " + detail;
    }
    return {};
}

bool CheckGameData(const fs::path& folder, std::string_view program, std::ostream& out) {
    const std::string problem = FindGameDataProblem(folder);
    if (problem.empty()) {
        return true;
    }
    out << program << ": " << problem << "\n";
    out.flush();
    return false;
}
