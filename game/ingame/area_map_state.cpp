#include "game/ingame/area_map_state.h"

#include <algorithm>

#include "game/area_map/area_map.h"
#include "game/area_map/room_table.h"
#include "runtime/file_base.h"

void AreaMapState::Reset() {
    map_.ResetRooms();
}

int32_t AreaMapState::FindRoom(const char* scriptName) const {
    return AreaMap::FindRoom(scriptName);
}

int32_t AreaMapState::CurrentRoom() const {
    return map_.CurrentRoom();
}

void AreaMapState::SetCurrentRoom(int32_t room) {
    map_.SetCurrentRoom(room);
}

int32_t AreaMapState::MapIndexOf(int32_t room) const {
    return RoomMapIndex(room);
}

bool AreaMapState::RoomFlag(int32_t room) const {
    return map_.IsRoomFlagged(room);
}

void AreaMapState::SetRoomFlag(int32_t room, bool visited) {
    map_.SetRoomFlag(room, visited);
}

void AreaMapState::StoreRoomFlags(GameSaveData& data) const {
    const auto flags = map_.RoomFlags();
    std::copy(flags.begin(), flags.end(), data.roomFlags.begin());
}

void AreaMapState::RestoreRoomFlags(const GameSaveData& data) {
    TlFileReader reader;
    reader.SetData(nullptr, const_cast<uint8_t*>(data.roomFlags.data()),
                   static_cast<uint32_t>(data.roomFlags.size()));
    map_.ReadFlags(reader);
    reader.SetData(nullptr, nullptr, 0);
}
