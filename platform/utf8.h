#pragma once

#include <string>
#include <string_view>

namespace platform {

// UTF-16 to UTF-8 for the host's byte-string interfaces (file paths, window titles).
// Lone surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform
