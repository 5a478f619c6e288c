#pragma once

// How the data builders write what they make. A build output appears whole or not at all: a
// tool stopped half-way, or a disk that fills up, must not leave a cut-short file that the next
// incremental build takes for finished.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tooloutput {

// Writes `bytes` to "<path>.tmp" (making the folders above it), then renames it over `path`.
// False with the reason in `error` (when given); the file that was there stays as it was.
bool WriteOutputFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);

}  // namespace tooloutput
