// Code page 932 conversion and the formatter's string path on arbitrary bytes: never a crash,
// never a write past the output, always terminated.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t capacity = 1 + data[0] % 64;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t nul = text.find('\0');
    const std::string cstr = nul == std::string::npos ? text : text.substr(0, nul);

    char16_t out[64];
    ConvertToWide(out, capacity, cstr.c_str());
    if (WideLength(out) >= capacity) {
        __builtin_trap();
    }
    const std::u16string whole = shift_jis_to_utf_16(text);
    if (whole.size() > cstr.size()) {
        __builtin_trap();  // at most one unit per byte
    }

    char16_t formatted[32];
    FormatWideStringN(formatted, capacity < 32 ? capacity : 32, u"%S|%s", cstr.c_str(),
                      whole.c_str());
    char16_t lowered[64];
    CopyWide(lowered, capacity, whole.c_str());
    ToLowerWide(lowered, capacity);
    char16_t name[64];
    GetFileName(whole.c_str(), name, capacity);
    return 0;
}
