/*
 * Loads the area map models, ties each mesh to the rooms its name gives, and draws the meshes the
 * player has uncovered. QueueLoad queues one MapModelLoader per map; each runs LoadMap, which
 * opens the archive entry, has ReadMap fill the model and its mesh table, then adds the textures.
 * SetCurrentRoom, SetRoomFlag and ReadFlags change the room flags, and Draw reads them through
 * IsShown. The loaders write models_ and meshRooms_ without a lock, so drawing and position
 * lookups have to wait until the load has finished.
 */
#include "game/area_map/area_map.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstring>

#include "render/render_context.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"

namespace {

// The map's x axis runs against the model's, and the map page draws the model ten times
// larger; the centre is kept in the page's units.
constexpr float kMapScale = 10.0f;

// Splits at the first slash: "field2a/field3b" gives rooms 28 and 46, plain "field2a" gives 28 and
// -1. A half that is not in the table becomes -1 without affecting the other half.
MapMeshRoom RoomsOfName(std::string_view name) {
    MapMeshRoom entry;
    const size_t slash = name.find('/');
    if (slash == std::string_view::npos) {
        entry.room = FindRoomIndex(name);
        return entry;
    }
    entry.room = FindRoomIndex(name.substr(0, slash));
    entry.secondRoom = FindRoomIndex(name.substr(slash + 1));
    return entry;
}

// A mesh without vertices keeps the untouched bounds, whose middle is 0.
void SetCentre(const ModelMesh& mesh, MapMeshRoom* entry) {
    float minX = FLT_MAX, maxX = -FLT_MAX, minY = FLT_MAX, maxY = -FLT_MAX;
    if (mesh.shapes != nullptr && mesh.shapeCount > 0) {
        // Only the first shape counts towards the centre; further shapes of the mesh do not move
        // it.
        const TlFreeShape& shape = mesh.shapes[0];
        if (shape.vertices != nullptr) {
            for (int v = 0; v < shape.vertexCount; ++v) {
                const float x = -shape.vertices[v].x;
                const float y = shape.vertices[v].y;
                if (x < minX)
                    minX = x;
                // Not an else of the test above: the first vertex has to replace both starting
                // bounds, or a mesh with one vertex would keep -FLT_MAX as its maximum.
                if (x > maxX)
                    maxX = x;
                if (y < minY)
                    minY = y;
                if (y > maxY)
                    maxY = y;
            }
        }
    }
    // Model x from 1 to 3 is mirrored to -3..-1, so the middle is -2 and centreX is -20.
    entry->centreX = (minX + maxX) / 2 * kMapScale;
    entry->centreY = (minY + maxY) / 2 * kMapScale;
}

}  // namespace

void AreaMap::QueueLoad(TlLoaderQueue& queue, TlLoaderNode* finish) {
    // The extra last slot holds finish, behind the six loaders; it stays null when no finish node
    // is given.
    TlLoaderNode* batch[kMapCount + 1] = {};
    for (int32_t m = 0; m < kMapCount; ++m)
        batch[m] = new MapModelLoader(this, m);
    batch[kMapCount] = finish;
    queue.PushBatch(batch);
    // The loaders touch only the models and their mesh tables, never these.
    std::memset(roomFlags_, 0, sizeof roomFlags_);
    std::memset(mapVisited_, 0, sizeof mapVisited_);
    currentRoom_ = -1;
    currentPosition_ = MapPosition{};
}

bool AreaMap::LoadMap(int32_t map) {
    if (!IsMap(map))
        return false;
    char16_t entry[] = u"map0.qvf";
    // Overwrites the digit in place, so map 3 opens "map3.qvf". This works for a single digit
    // only, which the range check above ensures.
    entry[3] = char16_t(u'0' + map);
    TlFileReader reader;
    bool ok = false;
    if (reader.ReadArchiveEntry(u"resource/004", entry, GetMemoryPool(MemoryPool::Temp), 128)) {
        // Textures are added only to a model that was read whole; after a failure ReadMap has
        // already released it.
        ok = ReadMap(map, reader);
        if (ok)
            models_[map].LoadTextures(u"common.ctpk", GetMemoryPool(MemoryPool::Main));
        else
            std::fprintf(stderr, "morvessa: area map \"map%d.qvf\" is malformed\n", int(map));
    } else {
        std::fprintf(stderr, "morvessa: area map \"map%d.qvf\" is missing\n", int(map));
    }
    reader.Close(true);
    return ok;
}

bool AreaMap::ReadMap(int32_t map, TlFileReader& reader) {
    if (!IsMap(map))
        return false;
    ModelData& model = models_[map];
    std::vector<MapMeshRoom>& rooms = meshRooms_[map];
    // Cleared before the read, so that a failed reload cannot leave the old rooms beside an empty
    // model.
    rooms.clear();
    if (!model.Read(&reader)) {
        model.Release();
        return false;
    }
    // A negative mesh count would turn into a huge size_t, so it is taken as 0.
    rooms.resize(size_t(model.meshCount > 0 ? model.meshCount : 0));
    // Once the name table breaks off, the loop still runs to the end: the remaining meshes get
    // their centres but keep -1 for both rooms.
    bool tableEnded = false;
    for (size_t i = 0; i < rooms.size(); ++i) {
        SetCentre(model.meshes[i], &rooms[i]);
        if (tableEnded)
            continue;
        uint32_t word = 0;
        if (!reader.ReadU32(&word)) {
            tableEnded = true;
            continue;
        }
        const int32_t length = int32_t(word);
        // Only the length word has been consumed here, so the next mesh's length follows directly.
        if (length <= 0)
            continue;
        // The length comes from the file: a name running past the entry's end is no name,
        // and nothing after it can be trusted as the next length.
        if (size_t(length) > reader.GetRemaining()) {
            tableEnded = true;
            continue;
        }
        // The name is viewed inside the reader's buffer, not copied, so the pointer is taken
        // before Skip moves the cursor on.
        const char* text = reinterpret_cast<const char*>(reader.GetCursorPointer());
        // Skips the full stored length even if the name ends earlier at a zero byte; otherwise the
        // next length would be read from the padding.
        reader.Skip(size_t(length));
        // Names may carry their terminator; the name ends at the first zero byte.
        const std::string_view name(text, strnlen(text, size_t(length)));
        const MapMeshRoom named = RoomsOfName(name);
        // The two rooms are copied singly because assigning the whole entry would reset the centre
        // computed above to 0.
        rooms[i].room = named.room;
        rooms[i].secondRoom = named.secondRoom;
    }
    return true;
}

void AreaMap::Release() {
    for (int32_t m = 0; m < kMapCount; ++m) {
        models_[m].Release();
        meshRooms_[m].clear();
        meshRooms_[m].shrink_to_fit();
    }
}

void AreaMap::SetCurrentRoom(int32_t room) {
    if (!IsRoom(room)) {
        currentRoom_ = -1;
        return;
    }
    currentRoom_ = room;
    roomFlags_[room] = 1;
    const int32_t map = RoomMapIndex(room);
    for (const MapMeshRoom& entry : meshRooms_[map]) {
        // Connections that start at this room are passed over, since their centre lies elsewhere;
        // the first mesh of the room alone wins.
        if (entry.room == room && entry.secondRoom == -1) {
            currentPosition_ = MapPosition{entry.centreX, entry.centreY};
            break;
        }
    }
    mapVisited_[map] = 1;
}

// A room of -1 sets no condition, so a mesh without any known name is shown from the start.
bool AreaMap::IsShown(const MapMeshRoom& entry) const {
    if (entry.room != -1 && !IsRoomFlagged(entry.room))
        return false;
    if (entry.secondRoom != -1 && !IsRoomFlagged(entry.secondRoom))
        return false;
    return true;
}

void AreaMap::Draw(RenderContext& context, int32_t map) {
    if (!IsMap(map))
        return;
    ModelData& model = models_[map];
    const std::vector<MapMeshRoom>& rooms = meshRooms_[map];
    // A map that failed to load has no meshes, and leaves before the context's colour is touched.
    if (model.meshes == nullptr)
        return;
    context.SetColor(0.5f, 0.5f, 0.5f, 1.0f);
    const size_t count = std::min(rooms.size(), size_t(model.meshCount));
    for (size_t i = 0; i < count; ++i) {
        const MapMeshRoom& entry = rooms[i];
        if (!IsShown(entry))
            continue;
        // The test against -1 matters: with no current room, an unnamed mesh also holds -1 and
        // would otherwise be drawn white.
        const bool current =
            entry.room == currentRoom_ && entry.secondRoom == -1 && currentRoom_ != -1;
        if (current)
            context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        model.meshes[i].Draw(context);
        // Back to grey, because the colour stays set in the context for the meshes that follow.
        if (current)
            context.SetColor(0.5f, 0.5f, 0.5f, 1.0f);
    }
}

bool AreaMap::ReadFlags(TlFileReader& reader) {
    // Read into a local buffer first, so that a short save leaves the present flags intact.
    uint8_t flags[kRoomCount];
    if (!reader.ReadBytes(flags, sizeof flags))
        return false;
    std::memcpy(roomFlags_, flags, sizeof flags);
    for (int32_t room = 0; room < kRoomCount; ++room) {
        // Any nonzero byte counts as flagged, the same test IsRoomFlagged makes.
        if (roomFlags_[room] != 0)
            mapVisited_[RoomMapIndex(room)] = 1;
    }
    return true;
}

bool AreaMap::IsRoomFlagged(int32_t room) const {
    return IsRoom(room) && roomFlags_[room] != 0;
}

bool AreaMap::SetRoomFlag(int32_t room, bool flagged) {
    if (!IsRoom(room))
        return false;
    roomFlags_[room] = flagged ? 1 : 0;
    return true;
}

bool AreaMap::IsMapVisited(int32_t map) const {
    return IsMap(map) && mapVisited_[map] != 0;
}

void AreaMap::ResetRooms() {
    std::memset(roomFlags_, 0, sizeof roomFlags_);
    currentRoom_ = -1;
    currentPosition_ = MapPosition{};
}

const ModelData* AreaMap::Model(int32_t map) const {
    return IsMap(map) ? &models_[map] : nullptr;
}

std::span<const MapMeshRoom> AreaMap::MeshRooms(int32_t map) const {
    if (!IsMap(map))
        return {};
    return meshRooms_[map];
}

void MapModelLoader::Execute() {
    if (areaMap_ != nullptr)
        areaMap_->LoadMap(map_);
}
