// Fuzzes the area-map reader. The first byte chooses what the rest is: a whole map file
// (even), or the name table behind a fixed valid model of 1..8 meshes (odd; the mesh count
// from the byte's high bits), so that the name-table reader is reached at once. Then every
// room is entered and the result is checked for consistency.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/area_map/area_map.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"
#include "tools/qvf/qvf_writer.h"

namespace {

std::vector<uint8_t> ModelOfMeshes(int meshes) {
    qvf::Model model;
    model.materials = {qvf::Material{"", {}}};
    for (int i = 0; i < meshes; ++i) {
        qvf::Shape shape = qvf::QuadShape(1.0f + float(i), 2.0f);
        model.meshes.push_back(qvf::Mesh{{shape}});
    }
    return qvf::Write(model);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool pools = InitializeMemoryPools(kDefaultMemoryPoolSizes);
    (void)pools;
    if (size < 1)
        return 0;
    std::vector<uint8_t> file;
    if (data[0] & 1)
        file = ModelOfMeshes(1 + (data[0] >> 5));
    file.insert(file.end(), data + 1, data + size);

    TlFileReader reader;
    reader.SetData(u"map.qvf", file.data(), uint32_t(file.size()));
    AreaMap map;
    const int32_t m = int32_t(data[0] >> 1) % AreaMap::kMapCount;
    const bool ok = map.ReadMap(m, reader);
    if (reader.GetCursor() > file.size())
        __builtin_trap();
    reader.Close(false);

    const std::span<const MapMeshRoom> rooms = map.MeshRooms(m);
    const ModelData* model = map.Model(m);
    if (!ok && (!rooms.empty() || model->meshCount != 0))
        __builtin_trap();
    if (ok && rooms.size() != size_t(model->meshCount > 0 ? model->meshCount : 0))
        __builtin_trap();
    for (const MapMeshRoom& entry : rooms) {
        if (entry.room < -1 || entry.room >= AreaMap::kRoomCount || entry.secondRoom < -1 ||
            entry.secondRoom >= AreaMap::kRoomCount)
            __builtin_trap();
    }
    for (int32_t room = -1; room <= AreaMap::kRoomCount; ++room) {
        map.SetCurrentRoom(room);
        if (map.CurrentMapIndex() < -1 || map.CurrentMapIndex() >= AreaMap::kMapCount)
            __builtin_trap();
    }
    map.Release();
    return 0;
}
