#pragma once

// Reads a sprite-animation project file (".ssbp") into ss::Project.
//
// The file is little-endian throughout. Its top record sits at byte 0 ("SSPB", version,
// flags, then offsets and 16-bit counts); every other offset is an absolute byte position
// in the file, 0 meaning none. Records are fixed-layout and stored back to back; per-frame
// data, user data, labels and effect behaviours are streams of 16-bit units reached through
// tables of 32-bit offsets. Versions 1 to 4 are read, each in the record layouts that were
// written under that version number (told apart by trying them in turn).
//
// Promise: every offset, count, index and stream is checked against the file before it is
// read, values that would make the player misbehave (negative counts, out-of-range cell and
// part indexes, non-finite floats, parents after their children, frames that do not list
// every part exactly once, instance parts that play their own pack) are refused, and a
// refused file gives false with a message naming the place. Nothing is read past the end of
// the bytes given.

#include <cstdint>
#include <span>
#include <string>

#include "render/sprite/ssbp_data.h"

namespace ss {

inline constexpr uint32_t kSsbpMagic = 0x42505353;  // "SSPB"

// Instance parts nest at most this deep when played (a file without cycles cannot go
// deeper than its number of packs, but a bound keeps the player's recursion finite).
inline constexpr int kMaxInstanceDepth = 8;

// Decodes file into *out. False, with *out cleared and *error (when given) saying why, when
// the bytes are not a project this reader can take.
bool ReadSsbp(std::span<const uint8_t> file, Project* out, std::string* error);

// Checks that no instance part plays, directly or through other instance parts, an
// animation of its own pack (which would nest without end). False with the chain of packs
// in *description.
bool CheckInstanceCycles(const Project& project, std::string* description);

}  // namespace ss
