/*
 * Turns the raw bytes of a field file into a FieldFile, section by section in the order they lie
 * in the file. ParseFieldFile owns the sequence, and the small readers above it decode single
 * records from the shared ByteReader, whose position carries over from one to the next, so no
 * section can be skipped or reordered. Arrays sized here are checked against the bytes left first,
 * which keeps a damaged count from causing a huge allocation. The result is built in a local and
 * moved to the caller only at the end.
 */
#include "game/field/field_file.h"

#include <utility>

#include "game/field/byte_reader.h"

namespace {

bool Fail(std::string* error, std::string message) {
    if (error)
        *error = "field file: " + std::move(message);
    return false;
}

// A count of 0 or less means none.
int32_t CountOrNone(uint32_t word) {
    // Reading the word as signed turns a damaged count such as 0xFFFFFFFF into -1 and so into an
    // empty list, not four billion records.
    const int32_t count = int32_t(word);
    return count > 0 ? count : 0;
}

bool ReadCount(ByteReader& in, int32_t* count) {
    uint32_t word = 0;
    if (!in.U32(&word))
        return false;
    *count = CountOrNone(word);
    return true;
}

// The reads are chained with &&, so the first that fails stops the rest and their fields keep the
// defaults. Field order and widths must add up to kFileBytes: 2 bytes, five vectors of 12 and two
// floats make 70.
bool ReadLight(ByteReader& in, FieldLightRecord* light) {
    uint8_t kind = 0;
    const bool ok = in.U8(&kind) && in.U8(&light->layerMask) && in.Vec3(&light->colour1) &&
                    in.Vec3(&light->colour2) && in.Vec3(&light->colour3) &&
                    in.Vec3(&light->position) && in.Vec3(&light->rotation) &&
                    in.F32(&light->range) && in.F32(&light->falloffStart);
    light->kind = kind;
    return ok;
}

bool ReadColourBytes(ByteReader& in, float* out) {
    uint8_t bytes[4] = {};
    if (!in.Bytes(bytes, 4))
        return false;
    // Scales 0..255 to 0..1, so a byte of 51 becomes 0.2.
    for (int i = 0; i < 4; ++i)
        out[i] = float(bytes[i]) / 255.0f;
    return true;
}

bool ReadObject(ByteReader& in, FieldObjectRecord* object, std::string* error) {
    // This one check covers the 168 fixed bytes, which is why the reads below it ignore their
    // results.
    if (!in.Fits(1, FieldObjectRecord::kFixedBytes))
        return Fail(error, "an object record is cut short");
    in.Name(object->name, kFieldNameBytes);
    in.Vec3(&object->position);
    in.Vec3(&object->rotation);
    in.Name(object->modelName, kFieldNameBytes);
    in.S32(&object->meshIndex);
    in.F32(&object->fileValue);
    ReadColourBytes(in, object->colour);
    in.Name(object->checkHook, kFieldNameBytes);
    in.Name(object->eventHook, kFieldNameBytes);
    in.S32(&object->argumentCount);
    // The arguments follow the fixed part, 32 bytes each: a count of 3 needs 96 more bytes. A
    // negative count leaves the list empty but stays in argumentCount as read.
    if (object->argumentCount > 0) {
        if (!in.Fits(uint64_t(object->argumentCount), kFieldNameBytes))
            return Fail(error, "object \"" + std::string(object->name) + "\" claims " +
                                   std::to_string(object->argumentCount) +
                                   " arguments, more than the bytes left");
        object->arguments.resize(size_t(object->argumentCount));
        for (auto& argument : object->arguments)
            in.Name(argument.data(), kFieldNameBytes);
    }
    return true;
}

bool ReadMaterial(ByteReader& in, FieldMaterialRecord* m) {
    uint8_t flags[6] = {};
    uint8_t layerMask = 0, wrap = 0, filter = 0;
    // The leading byte is passed over. The flags are read as six bytes and turned into bools
    // below, where anything but 0 counts as true.
    const bool ok =
        in.Skip(1) && in.Name(m->name, kFieldNameBytes) && in.Bytes(flags, 6) &&
        in.U8(&layerMask) && in.U8(&wrap) && in.U8(&filter) && in.S32(&m->uScrollPeriod) &&
        in.S32(&m->vScrollPeriod) && in.S32(&m->uScrollPhase) && in.S32(&m->vScrollPhase) &&
        in.S32(&m->uScrollStep) && in.S32(&m->vScrollStep) && in.S32(&m->cyclePeriod) &&
        in.S32(&m->cyclePhase) && ReadColourBytes(in, m->cycleColour) && in.Bytes(m->ambient, 4);
    m->additive = flags[0] != 0;
    m->bakedLit = flags[1] != 0;
    m->lit = flags[2] != 0;
    m->flag4 = flags[3] != 0;
    m->noContrast = flags[4] != 0;
    m->cutOut = flags[5] != 0;
    m->layerMask = layerMask;
    m->wrapMode = wrap;
    m->filterMode = filter;
    return ok;
}

bool ReadMesh(ByteReader& in, FieldMeshRecord* mesh) {
    uint8_t depthWrite = 0;
    bool ok = in.Name(mesh->name, kFieldNameBytes) && in.U8(&depthWrite) &&
              in.U8(&mesh->drawType) && in.Skip(2);
    for (int32_t& value : mesh->unread)
        ok = ok && in.S32(&value);
    mesh->depthWrite = depthWrite != 0;
    return ok;
}

// One [K][M] block of V(i, k) RGBA floats.
bool ReadColourBlock(ByteReader& in, int64_t vertices, FieldColourTable* table) {
    // A vertex takes four floats, 16 bytes: 3 vertices need 48 bytes and fill 12 floats.
    if (!in.Fits(uint64_t(vertices), 16))
        return false;
    table->resize(size_t(vertices) * 4);
    for (float& f : *table)
        in.F32(&f);
    return true;
}

}  // namespace

int64_t FieldModelLayout::TotalVertices() const {
    // Summed in 64 bits so that many large counts cannot overflow, and negative counts add
    // nothing: {4, -1, 3} gives 7.
    int64_t total = 0;
    for (int32_t v : vertexCounts)
        total += v > 0 ? v : 0;
    return total;
}

bool ParseFieldFile(const uint8_t* data, size_t size, const FieldModelLayout& layout,
                    FieldFile* out, std::string* error) {
    // Checked before any byte is read, because the colour block sizes come from this layout: 2
    // materials and 3 meshes need exactly 6 vertex counts.
    if (layout.materialCount < 0 || layout.meshCount < 0 ||
        layout.vertexCounts.size() != size_t(layout.materialCount) * size_t(layout.meshCount)) {
        return Fail(error, "the model layout is inconsistent");
    }
    ByteReader in(data, size);
    FieldFile file;

    int32_t count = 0;
    if (!ReadCount(in, &count))
        return Fail(error, "no light count");
    if (!in.Fits(uint64_t(count), FieldLightRecord::kFileBytes))
        return Fail(error, std::to_string(count) + " light records do not fit the file");
    file.lights.resize(size_t(count));
    for (FieldLightRecord& light : file.lights)
        ReadLight(in, &light);

    if (!in.Bytes(file.postEffect.data(), kPostEffectRecordBytes))
        return Fail(error, "the post-effect parameters are cut short");

    if (!ReadCollisionSections(in, &file.paths, &file.walls))
        return Fail(error, "the collision paths or walls do not fit the file");

    if (!ReadCount(in, &count))
        return Fail(error, "no object count");
    // Each object record holds at least its fixed part.
    if (!in.Fits(uint64_t(count), FieldObjectRecord::kFixedBytes))
        return Fail(error, std::to_string(count) + " object records do not fit the file");
    file.objects.resize(size_t(count));
    for (FieldObjectRecord& object : file.objects) {
        if (!ReadObject(in, &object, error))
            return false;
    }

    if (!ReadCount(in, &count))
        return Fail(error, "no material count");
    // A file made for another model would give wrong colour block sizes, so a differing count is
    // refused before its records are read.
    if (count != layout.materialCount)
        return Fail(error, "it has " + std::to_string(count) + " materials, the model " +
                               std::to_string(layout.materialCount));
    if (!in.Fits(uint64_t(count), FieldMaterialRecord::kFileBytes))
        return Fail(error, "the material records do not fit the file");
    file.materials.resize(size_t(count));
    for (FieldMaterialRecord& material : file.materials)
        ReadMaterial(in, &material);

    if (!ReadCount(in, &count))
        return Fail(error, "no mesh count");
    if (count != layout.meshCount)
        return Fail(error, "it has " + std::to_string(count) + " meshes, the model " +
                               std::to_string(layout.meshCount));
    if (!in.Fits(uint64_t(count), FieldMeshRecord::kFileBytes))
        return Fail(error, "the mesh records do not fit the file");
    file.meshes.resize(size_t(count));
    for (FieldMeshRecord& mesh : file.meshes)
        ReadMesh(in, &mesh);

    const int64_t vertices = layout.TotalVertices();
    if (!ReadColourBlock(in, vertices, &file.baseColours))
        return Fail(error, "the base light colours are cut short");
    if (!in.U8(&file.layerMask))
        return Fail(error, "no layer mask");
    // Only layers whose bit is set are in the file, back to back: a mask of 5 means a block for
    // layer 0 followed directly by one for layer 2.
    for (int b = 0; b < kFieldLayerCount; ++b) {
        if ((file.layerMask >> b) & 1) {
            if (!ReadColourBlock(in, vertices, &file.layers[size_t(b)]))
                return Fail(error, "lighting layer " + std::to_string(b) + " is cut short");
        }
    }
    // Catches a failed read whose result was dropped in the loops above.
    if (in.Failed())
        return Fail(error, "a record is cut short");
    *out = std::move(file);
    return true;
}
