// Fuzzes the field-file reader: the first bytes choose the model layout (materials, meshes
// and vertex counts), the rest is the field file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/field/field_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    FieldModelLayout layout;
    layout.materialCount = data[0] % 5;
    layout.meshCount = data[1] % 5;
    size_t at = 2;
    const size_t shapes = size_t(layout.materialCount) * size_t(layout.meshCount);
    for (size_t i = 0; i < shapes; ++i) {
        const uint8_t v = at < size ? data[at] : 0;
        layout.vertexCounts.push_back(v % 16);
        ++at;
    }
    if (at > size)
        at = size;
    FieldFile file;
    std::string error;
    if (ParseFieldFile(data + at, size - at, layout, &file, &error)) {
        // What the reader accepted is self-consistent.
        const int64_t vertices = layout.TotalVertices();
        if (file.baseColours.size() != size_t(vertices) * 4)
            __builtin_trap();
        for (const FieldObjectRecord& object : file.objects) {
            if (object.name[sizeof object.name - 1] != '\0')
                __builtin_trap();
        }
    }
    return 0;
}
