#pragma once

// The fixed table of the game's rooms: 256 rows, each the name of a room's field and the
// area map (0..5) the room lies on. Room numbers everywhere (the area map, its saved flags,
// the scripts' room flags) are rows of this table. Unused rows are named "_".

#include <cstdint>
#include <string_view>

inline constexpr int32_t kRoomCount = 256;
inline constexpr int32_t kAreaMapCount = 6;

// The first row whose name equals name, or -1 when no row holds it. The unused rows share
// the name "_", so "_" finds the first of them.
int32_t FindRoomIndex(std::string_view name);
// The row's name; null outside 0..255.
const char* RoomName(int32_t room);
// The area map of the row; -1 outside 0..255.
int32_t RoomMapIndex(int32_t room);
