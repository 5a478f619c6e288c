#pragma once

// The save time stamped into a slot summary: the decimal number YYMMDDhhmm (year mod 100,
// month 1-12, day, hour, minute) in an unsigned 32-bit word. 0 marks an empty slot and 1 a
// slot filled without a date, so a dated stamp is never either.

#include <cstdint>
#include <optional>

#include "platform/clock.h"

// The largest dated stamp a u32 holds: 2042/12/31 23:59.
constexpr uint32_t kLastSaveStamp = 4212312359u;
constexpr uint32_t kEmptySlotStamp = 0;
constexpr uint32_t kUndatedSlotStamp = 1;

// The stamp of a local time. Fields outside their ranges are brought into them. Years whose
// last two digits are 43 or more don't fit the word and stamp as kLastSaveStamp, so a later
// save still shows as a filled slot.
uint32_t EncodeSaveStamp(const platform::LocalDateTime& time);

struct SaveStampDate {
    int32_t year = 2000;  // 2000 + the stamp's two digits
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    bool operator==(const SaveStampDate&) const = default;
};

// The date of a stamp; none for 0, 1 and for a number whose fields are not a date.
std::optional<SaveStampDate> DecodeSaveStamp(uint32_t stamp);
