#pragma once

// The field file ("%s.fld"): a room's light definitions, post-effect parameters, collision
// paths and walls, placed objects, per-material and per-mesh render settings, the baked
// base lighting and up to eight lighting layers. It has no magic, version or length, and
// the sizes of its colour sections follow from the room's model, so the reader takes the
// model's material count M, mesh count K and shape vertex counts V(i, k) as its input.
//
// The reader is strict where the format leaves it open: every count and length is checked
// against the bytes left, the file's material and mesh counts must equal M and K, and every
// 32-byte name ends inside its field. A file that fails any check gives false with a message
// naming what was wrong; nothing of it is kept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/field/collision.h"
#include "runtime/matrix.h"

class ByteReader;

inline constexpr size_t kFieldNameBytes = 32;
inline constexpr size_t kPostEffectRecordBytes = 30;
inline constexpr int kFieldLayerCount = 8;

// One light definition. Kinds: 3 a light of the light set, 4 an ambient term, 5 a local
// light; other kinds are kept and ignored.
struct FieldLightRecord {
    static constexpr size_t kFileBytes = 70;
    static constexpr int32_t kKindShader = 3;
    static constexpr int32_t kKindAmbient = 4;
    static constexpr int32_t kKindLocal = 5;

    int32_t kind = 0;
    uint8_t layerMask = 0;  // 0 = always on
    Vector3 colour1{0, 0, 0};
    Vector3 colour2{0, 0, 0};
    Vector3 colour3{0, 0, 0};
    Vector3 position{0, 0, 0};
    Vector3 rotation{0, 0, 0};  // radians, not used
    float range = 0.0f;
    float falloffStart = 0.0f;  // fraction of the range
};

struct FieldMaterialRecord {
    static constexpr size_t kFileBytes = 82;

    char name[kFieldNameBytes] = {};
    bool additive = false;
    bool bakedLit = false;
    bool lit = false;
    bool flag4 = false;  // not read
    bool noContrast = false;
    bool cutOut = false;
    uint8_t layerMask = 0;
    int32_t wrapMode = 0;    // 0 repeat, 1 mirrored repeat, 2 clamp to edge
    int32_t filterMode = 0;  // 0 nearest, 1 or 2 linear
    int32_t uScrollPeriod = 0;
    int32_t vScrollPeriod = 0;
    int32_t uScrollPhase = 0;
    int32_t vScrollPhase = 0;
    int32_t uScrollStep = 0;
    int32_t vScrollStep = 0;
    int32_t cyclePeriod = 0;
    int32_t cyclePhase = 0;
    float cycleColour[4] = {0, 0, 0, 0};
    uint8_t ambient[4] = {0, 0, 0, 0};
};

struct FieldMeshRecord {
    static constexpr size_t kFileBytes = 60;
    static constexpr uint8_t kDrawNormal = 0;
    static constexpr uint8_t kDrawFront = 2;
    static constexpr uint8_t kDrawFollowsCamera = 3;

    char name[kFieldNameBytes] = {};
    bool depthWrite = false;
    uint8_t drawType = kDrawNormal;
    int32_t unread[6] = {};
};

// A placed object as the file gives it (the field-object class builds on this record).
struct FieldObjectRecord {
    static constexpr size_t kFixedBytes = 168;

    char name[kFieldNameBytes] = {};
    Vector3 position{0, 0, 0};
    Vector3 rotation{0, 0, 0};
    char modelName[kFieldNameBytes] = {};
    int32_t meshIndex = -1;
    float fileValue = 0.0f;
    float colour[4] = {1, 1, 1, 1};
    char checkHook[kFieldNameBytes] = {};
    char eventHook[kFieldNameBytes] = {};
    int32_t argumentCount = 0;
    std::vector<std::array<char, kFieldNameBytes>> arguments;

    bool HasCheckHook() const { return checkHook[0] != '\0'; }
};

// What the colour sections' sizes follow from.
struct FieldModelLayout {
    int32_t materialCount = 0;
    int32_t meshCount = 0;
    // V(i, k) at [i * materialCount + k].
    std::vector<int32_t> vertexCounts;

    int32_t VertexCount(int32_t mesh, int32_t material) const {
        return vertexCounts[size_t(mesh) * size_t(materialCount) + size_t(material)];
    }
    // Sum of V(i, k).
    int64_t TotalVertices() const;
};

// RGBA floats for every vertex of the model, shape after shape in mesh-major order.
using FieldColourTable = std::vector<float>;

struct FieldFile {
    std::vector<FieldLightRecord> lights;
    std::array<uint8_t, kPostEffectRecordBytes> postEffect{};
    std::vector<CollisionRecord> paths;
    std::vector<CollisionWall> walls;
    std::vector<FieldObjectRecord> objects;
    std::vector<FieldMaterialRecord> materials;
    std::vector<FieldMeshRecord> meshes;
    FieldColourTable baseColours;
    uint8_t layerMask = 0;
    // Absent layers are empty.
    std::array<FieldColourTable, kFieldLayerCount> layers;
};

// Parses a whole field file against the model's layout. False with *error set (when given)
// on any check that fails.
bool ParseFieldFile(const uint8_t* data, size_t size, const FieldModelLayout& layout,
                    FieldFile* out, std::string* error);
