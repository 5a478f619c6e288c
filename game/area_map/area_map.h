#pragma once

// The six area maps and what the player has seen of them. Each map is a QVF model, the
// entry "map<m>.qvf" of "resource/004", whose meshes are the rooms of one area and the
// connections between them, drawn flat and seen from above. After the model the entry holds
// one name per mesh: an s32 length n, then n bytes ("field2a" for a room, "field2a/field3b"
// for a connection between two rooms; n <= 0 or with its top bit set: no name). Names are
// rows of the fixed room table (game/area_map/room_table.h).
//
// The map also keeps 256 room flags (set when the player enters a room, or by scripts),
// which maps have been visited, the current room and its position on its map. A room shows
// once flagged, a connection once both of its rooms are, and the current room is
// highlighted.
//
// Failures: a missing or malformed map file leaves that map empty (drawn as nothing, no
// positions found) and the other maps load as usual. A name table cut short, or a name
// whose length runs past the end of the entry, leaves that mesh and the ones after it
// without a name. A name outside the table gives -1. Room numbers outside 0..255 are
// refused wherever they come in.
//
// Threads: the maps load on the task worker (MapModelLoader) during the boot screen; the
// game thread uses them only once that load has finished. Everything else is game thread.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "game/area_map/room_table.h"
#include "render/model.h"
#include "runtime/loader_queue.h"

class RenderContext;
class TlFileReader;

// Which room a map mesh shows, and the mesh's centre on the map page.
struct MapMeshRoom {
    int32_t room = -1;        // -1: the mesh shows no room of the table
    int32_t secondRoom = -1;  // -1 unless the mesh connects two rooms
    // The middle of the first shape's vertices in map-page units: x mirrored, both times 10.
    float centreX = 0.0f;
    float centreY = 0.0f;
};

struct MapPosition {
    float x = 0.0f;
    float y = 0.0f;
};

class AreaMap {
public:
    static constexpr int32_t kMapCount = kAreaMapCount;
    static constexpr int32_t kRoomCount = ::kRoomCount;

    AreaMap() = default;
    AreaMap(const AreaMap&) = delete;
    AreaMap& operator=(const AreaMap&) = delete;

    // Boot: pushes one batch of six MapModelLoader nodes (maps 0..5), then finish when given,
    // and clears the room flags, the visited maps, the current room (-1) and its position.
    void QueueLoad(TlLoaderQueue& queue, TlLoaderNode* finish = nullptr);
    // Worker: reads "map<m>.qvf" from "resource/004", its name table and its textures
    // ("common.ctpk"). False (the map left empty) when the entry is missing or malformed.
    bool LoadMap(int32_t map);
    // The model and its name table from the reader's cursor, without textures; what LoadMap
    // does once the entry is read. False (the map left empty) on a malformed model.
    bool ReadMap(int32_t map, TlFileReader& reader);
    // Game thread (GL textures go too): every model and mesh table.
    void Release();

    static int32_t FindRoom(std::string_view name) { return FindRoomIndex(name); }
    static int32_t FindRoom(const char* name) { return name ? FindRoomIndex(name) : -1; }

    // Enters room: flags it and its map as visited and moves the current position to the
    // room's own mesh on its map (kept as it was when the map has none). A negative room, or
    // one past the table, leaves no current room and changes nothing else.
    void SetCurrentRoom(int32_t room);
    int32_t CurrentRoom() const { return currentRoom_; }
    // The map of the current room; -1 without one.
    int32_t CurrentMapIndex() const { return RoomMapIndex(currentRoom_); }
    MapPosition CurrentPosition() const { return currentPosition_; }

    // Draws map m's meshes by the visibility rules, grey with the current room white, through
    // the current program and the context's model matrix. A map outside 0..5 draws nothing.
    void Draw(RenderContext& context, int32_t map);

    // A game save's 256 room flags from the reader's cursor; every map with a flagged room
    // becomes visited (none stops being visited). False, with nothing changed, when fewer
    // than 256 bytes remain.
    bool ReadFlags(TlFileReader& reader);
    // The room flags as a save stores them.
    std::span<const uint8_t, kRoomCount> RoomFlags() const { return roomFlags_; }
    // A room's flag; false outside 0..255.
    bool IsRoomFlagged(int32_t room) const;
    // Sets (1) or clears (0) a room's flag; the visited maps stay as they are. False, with
    // nothing changed, outside 0..255.
    bool SetRoomFlag(int32_t room, bool flagged);
    bool IsMapVisited(int32_t map) const;
    // A new in-game session: room flags cleared, no current room, position (0, 0). The
    // visited maps are cleared only by QueueLoad, at boot.
    void ResetRooms();

    // Map m's model and mesh rooms (empty outside 0..5 or before it loaded).
    const ModelData* Model(int32_t map) const;
    std::span<const MapMeshRoom> MeshRooms(int32_t map) const;

private:
    static bool IsMap(int32_t map) { return map >= 0 && map < kMapCount; }
    static bool IsRoom(int32_t room) { return room >= 0 && room < kRoomCount; }
    bool IsShown(const MapMeshRoom& entry) const;

    ModelData models_[kMapCount];
    std::vector<MapMeshRoom> meshRooms_[kMapCount];
    uint8_t roomFlags_[kRoomCount] = {};
    uint8_t mapVisited_[kMapCount] = {};
    int32_t currentRoom_ = -1;
    MapPosition currentPosition_;
};

// Loads one area map on the worker. A map that does not load stays empty; the node never
// fails, so the rest of the boot batch still runs.
class MapModelLoader : public TlLoaderNode {
public:
    MapModelLoader(AreaMap* areaMap, int32_t map) : areaMap_(areaMap), map_(map) {}
    void Execute() override;

    int32_t Map() const { return map_; }

private:
    AreaMap* areaMap_;
    int32_t map_;
};
