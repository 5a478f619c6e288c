#pragma once

// The message source: UTF-8 lines "ID TEXT" (or "ID" alone for an empty entry), ids from 0
// without gaps; "\n" in the text is a line break, "\\" a backslash; lines that start with
// "#" and empty lines are skipped. The game's "text.csv" is the entries in id order as
// UTF-16LE, separated by commas, a comma inside an entry written "^,".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textcsv {

// An entry holds at most this many UTF-16 units in the game.
inline constexpr size_t kMaxEntryUnits = 1023;

// False with "line N: why" in *error for a malformed source.
bool ParseSource(std::string_view source, std::vector<std::u16string>* entries, std::string* error);

// The text.csv bytes of the entries (no trailing comma, no byte-order mark).
std::vector<uint8_t> WriteTextCsv(const std::vector<std::u16string>& entries);

}  // namespace textcsv
