#pragma once

// The player's animations: a fixed table of 137 names of the project pack "cha_00", each
// with the index that follows it when it ends (-1: the chain stops on the last frame).
// Indexes 121 to 132 are the alert forms of 0 to 11; 135 and 136 repeat the names of 57
// and 58 without a follow-up, so a look-up by name finds 57 and 58.

#include <cstdint>

namespace player_anim {

inline constexpr int32_t kCount = 137;
inline constexpr int32_t kNone = -1;
// Added to the indexes 0 to 11 while the alert flag is set.
inline constexpr int32_t kAlertOffset = 121;
inline constexpr const char* kPackName = "cha_00";

struct Entry {
    const char* name;
    int32_t followUp;
};

// The entry of an index, or null outside the table.
const Entry* Find(int32_t index);
// The follow-up of an index; kNone for an index outside the table.
int32_t FollowUp(int32_t index);
// The first index with exactly this name; kNone when none has it.
int32_t IndexOf(const char* name);

// Standing, walking and running (0 to 11 and their alert forms).
constexpr bool IsUpright(int32_t index) {
    return (index >= 0 && index <= 11) || (index >= 121 && index <= 132);
}

constexpr bool IsIdle(int32_t index) {
    return index == 0 || index == 121;
}

}  // namespace player_anim
