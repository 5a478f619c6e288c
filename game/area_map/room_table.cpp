/*
 * Builds the 256-row room table at compile time from a short list of runs and answers lookups by
 * name and by number. BuildRows expands the runs in order, so a run's place in the list fixes its
 * room numbers. FindRoomIndex scans the rows from 0 upwards; the lookups by number check the range
 * and index directly.
 */
#include "game/area_map/room_table.h"

#include <array>

namespace {

// One run of consecutive rows: a prefix with the letters first.. appended ("field0" from
// 'a', 10 rows: field0a .. field0j), or, with no letter, count rows all named prefix.
struct RoomRun {
    const char* prefix;
    // When set, row i of the run gets firstLetter + i, so a run may start in mid-alphabet:
    // "field11" from 'c' with 7 rows gives field11c to field11i.
    char firstLetter;  // 0: every row of the run is named prefix
    int32_t count;
    int8_t map;
};

// Order and counts are part of the save format, since room flags are stored by row number. Adding
// or resizing a run shifts the rows after it; a new room has to take its row from one of the "_"
// runs.
constexpr RoomRun kRoomRuns[] = {
    {"field0", 'a', 10, 0},   // 0..9
    {"field1", 'a', 18, 1},   // 10..27
    {"field2", 'a', 17, 2},   // 28..44
    {"field3", 'a', 13, 2},   // 45..57
    {"field4", 'a', 3, 2},    // 58..60
    {"field4d", 0, 1, 3},     // 61
    {"field5", 'a', 8, 4},    // 62..69
    {"field6", 'a', 8, 4},    // 70..77
    {"field7", 'a', 10, 4},   // 78..87
    {"field8", 'a', 8, 4},    // 88..95
    {"field8p", 0, 1, 4},     // 96
    {"field9a", 0, 1, 3},     // 97
    {"field9b", 0, 1, 4},     // 98
    {"field10", 'a', 2, 4},   // 99, 100
    {"field11", 'a', 2, 4},   // 101, 102
    {"field11", 'c', 7, 5},   // 103..109
    {"field12", 'a', 7, 3},   // 110..116
    {"field13", 'a', 8, 5},   // 117..124
    {"_", 0, 1, 5},           // 125
    {"_", 0, 66, 0},          // 126..191
    {"lockdoor0i", 0, 1, 2},  // 192
    {"lockdoor1i", 0, 1, 2},  // 193
    {"lockdoor1l", 0, 1, 2},  // 194
    {"lockdoor1o", 0, 1, 2},  // 195
    {"lockdoor2h", 0, 1, 2},  // 196
    {"lockdoor2n", 0, 1, 2},  // 197
    {"lockdoor2q", 0, 1, 2},  // 198
    {"lockdoor3d", 0, 1, 2},  // 199
    {"lockdoor3e", 0, 1, 2},  // 200
    {"lockdoor3j", 0, 1, 2},  // 201
    {"lockdoor7a", 0, 1, 2},  // 202
    {"lockdoor7g", 0, 1, 4},  // 203
    {"lockdoor8a", 0, 1, 4},  // 204
    {"lockdoor8d", 0, 1, 4},  // 205
    {"lockdoor8f", 0, 1, 4},  // 206
    {"lockdoor3i", 0, 1, 2},  // 207
    {"_", 0, 48, 0},          // 208..255
};

// Must hold the longest name and its terminator: "lockdoor0i" needs 11 bytes.
constexpr int kNameBytes = 12;

struct RoomRow {
    char name[kNameBytes];
    int8_t map;
};

constexpr std::array<RoomRow, kRoomCount> BuildRows() {
    // The zero fill also supplies each name's terminator, as the loop below copies only the
    // visible characters.
    std::array<RoomRow, kRoomCount> rows{};
    int32_t row = 0;
    for (const RoomRun& run : kRoomRuns) {
        for (int32_t i = 0; i < run.count; ++i, ++row) {
            // Row 30, for example, is the third of the run starting at 28: i is 2, so "field2"
            // gets 'c' and map 2.
            RoomRow& out = rows[size_t(row)];
            int length = 0;
            while (run.prefix[length] != '\0') {
                out.name[length] = run.prefix[length];
                ++length;
            }
            if (run.firstLetter != 0)
                out.name[length] = char(run.firstLetter + i);
            out.map = run.map;
        }
    }
    return rows;
}

constexpr int32_t CountRows() {
    int32_t rows = 0;
    for (const RoomRun& run : kRoomRuns)
        rows += run.count;
    return rows;
}
// With too few rows the rest would keep empty names, and a lookup of an empty name would then find
// a room.
static_assert(CountRows() == kRoomCount, "the room runs must cover exactly 256 rows");

constexpr std::array<RoomRow, kRoomCount> kRooms = BuildRows();

}  // namespace

int32_t FindRoomIndex(std::string_view name) {
    for (int32_t room = 0; room < kRoomCount; ++room) {
        // Compares the whole name, case included; "_" yields 125, the first unused row.
        if (name == kRooms[size_t(room)].name)
            return room;
    }
    return -1;
}

const char* RoomName(int32_t room) {
    if (room < 0 || room >= kRoomCount)
        return nullptr;
    return kRooms[size_t(room)].name;
}

int32_t RoomMapIndex(int32_t room) {
    if (room < 0 || room >= kRoomCount)
        return -1;
    return kRooms[size_t(room)].map;
}
