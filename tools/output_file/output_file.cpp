/*
 * Writes a byte buffer to a neighbouring ".tmp" path and renames it over the target once every
 * byte has been flushed.
 */
#include "tools/output_file/output_file.h"

#include <fstream>
#include <system_error>

namespace tooloutput {

bool WriteOutputFile(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                     std::string* error) {
    const auto fail = [&](const std::string& reason) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    };
    std::error_code code;
    if (path.has_parent_path()) {
        // The result isn't tested here: if the folders can't be made, the stream below fails to
        // open and that gives the error.
        std::filesystem::create_directories(path.parent_path(), code);
    }
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // A failed open, write or flush all leave the stream in a failed state, so one test covers
        // the three.
        if (!out) {
            out.close();
            std::filesystem::remove(temporary, code);
            return fail("cannot write " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, path, code);
    if (code) {
        // A separate code keeps the rename's reason for the message.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return fail("cannot replace " + path.string() + ": " + code.message());
    }
    return true;
}

}  // namespace tooloutput
