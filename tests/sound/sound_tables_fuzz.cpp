// Arbitrary bytes as the "bgm.dat" and "se.dat" tables: every record's name comes back
// terminated and no longer than its 64 units, whatever the records hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/sound_tables.h"

namespace {

void CheckNames(int32_t count, const char16_t* (*name)(int32_t)) {
    for (int32_t i = -1; i <= count; ++i) {
        const char16_t* text = name(i);
        if (text == nullptr) {
            continue;  // no record, or an empty name
        }
        if (i < 0 || i >= count) {
            __builtin_trap();
        }
        size_t length = 0;
        while (text[length] != 0) {
            if (++length > 64) {
                __builtin_trap();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so a read past the last record is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    const size_t half = size / 2;
    CreateSoundTables();
    ParseSoundTable(false, bytes.data(), static_cast<uint32_t>(half));
    ParseSoundTable(true, bytes.data() + half, static_cast<uint32_t>(size - half));
    if (GetBgmCount() != static_cast<int32_t>(half / kSoundTableRecordBytes) ||
        GetSeCount() != static_cast<int32_t>((size - half) / kSoundTableRecordBytes)) {
        __builtin_trap();
    }
    CheckNames(GetBgmCount(), GetBgmName);
    CheckNames(GetSeCount(), GetSeName);
    FreeSoundTables();
    return 0;
}
