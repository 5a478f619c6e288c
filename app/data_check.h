#pragma once

// The start-up check of the game's data: the five archives must be in the working folder and
// their directories must hold up, or the program says which one is wrong and where it looked,
// in one line, before it opens a window. Without it a missing archive only shows as empty
// shader sources and a black window.
//
// "Damaged" is what the archive readers themselves would trip over, found from the file's
// size and its directory alone: a directory that runs past the end of the file, that is
// larger than the directory cache can hold, or a row whose data lie outside the file.
// Entry contents (compressed records, images, sounds) are left to their own readers.

#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

// The archives, relative to the working folder, in the order they are checked.
inline constexpr std::array<std::string_view, 5> kGameArchives{
    "resource/001", "resource/002", "resource/003", "resource/004", "resource/005"};

enum class ArchiveFault {
    None,
    Missing,
    NotAFile,    // a folder or a device where the archive should be
    Unreadable,  // there, but it can't be opened or read
    Damaged,     // its size and directory don't hold up
};

struct ArchiveCheck {
    ArchiveFault fault = ArchiveFault::None;
    // What was found, for the message: the system's reason, or what the damage is.
    std::string detail;
};

// Checks one archive file.
ArchiveCheck CheckArchiveFile(const std::filesystem::path& file);

// The first of the five archives in `folder` that can't be used, as one line of text without
// a line break (the folder named as an absolute path); empty when all five are usable.
std::string FindGameDataProblem(const std::filesystem::path& folder);

// True when the data in `folder` can be used; otherwise writes "<program>: <problem>" as one
// line to `out` and returns false. Both program entries call it before anything else starts.
bool CheckGameData(const std::filesystem::path& folder, std::string_view program,
                   std::ostream& out);
