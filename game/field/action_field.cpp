/*
 * Loads one room at a time, lights it and draws it, along with a common model that stays across
 * rooms. A load brings in the model and its textures first, then the field file, which is checked
 * against that model's mesh and material counts. Per-vertex colour tables share one numbering,
 * mesh by mesh and material by material within it. Switching light layers rewrites vertex colours
 * in memory, in a main or a sub set, and Update moves the cross-fade that weighs the two. Drawing
 * goes part by part, with each part setting its own render state and undoing most of it.
 */
#include "game/field/action_field.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "game/field/byte_reader.h"
#include "game/field/camera.h"
#include "game/field/field_loaders.h"
#include "game/field/light_set.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/render_context.h"
#include "runtime/archive.h"
#include "runtime/archive_directory_manager.h"
#include "runtime/file_base.h"
#include "runtime/loader_queue.h"
#include "runtime/text.h"

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr size_t kWideNameCapacity = 300;

float Clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Returns false so that a caller can report and leave in one statement. The message is dropped
// when the caller passed no string.
bool Fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

// Describes the model in the form the field file is checked against. Counts are stored mesh by
// mesh: with 3 materials, mesh 2 and material 1 are at index 2 * 3 + 1 = 7. Negative counts become
// 0, and a mesh without shapes keeps zeros, so later loops over the layout need no such checks.
FieldModelLayout LayoutOf(const ModelData& model) {
    FieldModelLayout layout;
    layout.materialCount = model.materialCount > 0 ? model.materialCount : 0;
    layout.meshCount = model.meshes && model.meshCount > 0 ? model.meshCount : 0;
    layout.vertexCounts.assign(size_t(layout.materialCount) * size_t(layout.meshCount), 0);
    for (int32_t i = 0; i < layout.meshCount; ++i) {
        const ModelMesh& mesh = model.meshes[i];
        for (int32_t k = 0; k < layout.materialCount && mesh.shapes; ++k) {
            layout.vertexCounts[size_t(i) * size_t(layout.materialCount) + size_t(k)] =
                mesh.shapes[k].buildVertexCount;
        }
    }
    return layout;
}

// A mode outside the known values leaves the sampler's present setting alone.
void ApplySampler(SamplerState& sampler, int32_t wrapMode, int32_t filterMode) {
    static constexpr int kWraps[3] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE};
    if (wrapMode >= 0 && wrapMode <= 2) {
        sampler.wrapS = kWraps[wrapMode];
        sampler.wrapT = kWraps[wrapMode];
    }
    if (filterMode == 0) {
        sampler.minFilter = GL_NEAREST;
        sampler.magFilter = GL_NEAREST;
    } else if (filterMode == 1 || filterMode == 2) {
        sampler.minFilter = GL_LINEAR;
        sampler.magFilter = GL_LINEAR;
    }
}

// Whether the texture package's entry exists in "resource/002" (a room whose package is
// missing does not load).
bool PackageExists(const char16_t* packageName) {
    const ArchiveDirectory* directory =
        CArchiveDirectionManager::GetInstance().GetDirectory(u"resource/002");
    return FindArchiveEntry(directory, PackageEntryName(packageName).c_str()) >= 0;
}

}  // namespace

// Position within the scroll cycle as a fraction of it. A positive step makes the movement jerky
// by rounding the frame down: frame 130, phase 5, period 60 and step 10 give 135 % 60 = 15, then
// 10, so 10 / 60. The sign of the period is dropped here and applied by the callers. It is widened
// before it is negated because the lowest 32-bit value has no positive counterpart.
float FieldScrollOffset(int64_t frame, int32_t period, int32_t phase, int32_t step) {
    if (period == 0)
        return 0.0f;
    const int64_t length = period < 0 ? -int64_t(period) : int64_t(period);
    int64_t f = (frame + phase) % length;
    if (step > 0)
        f = (f / step) * step;
    return float(f) / float(length);
}

float FieldUScroll(const FieldMaterialRecord& m, int64_t frame) {
    const float u = FieldScrollOffset(frame, m.uScrollPeriod, m.uScrollPhase, m.uScrollStep);
    return m.uScrollPeriod < 1 ? -u : u;
}

// V runs against U for the same sign of period: at frame 25 of a period of 100, with no phase or
// step, U is 0.25 and V is -0.25.
float FieldVScroll(const FieldMaterialRecord& m, int64_t frame) {
    const float v = FieldScrollOffset(frame, m.vScrollPeriod, m.vScrollPhase, m.vScrollStep);
    return m.vScrollPeriod > 0 ? -v : v;
}

float FieldCycleWeight(const FieldMaterialRecord& m, int64_t frame) {
    if (m.cyclePeriod <= 0)
        return 0.0f;
    const int64_t at = (frame + m.cyclePhase) % m.cyclePeriod;
    // A triangle wave that starts at 1, falls to 0 at half the period and climbs back. With a
    // period of 60 and no phase, frames 0, 15, 30 and 45 give 1, 0.5, 0 and 0.5.
    return std::fabs(2.0f * float(at) / float(m.cyclePeriod) - 1.0f);
}

// Walks the model's records without building anything and returns where they end, or 0 if the data
// runs out or a name is too long. One material with a 5-byte name and one mesh of 3 vertices take
// 12 + 13 + 4 + 160 = 189 bytes, the mesh's share being 8 + 4 + 3 * 48 + 4.
size_t QvfModelSize(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    uint32_t word = 0;
    if (!in.Skip(8) || !in.U32(&word))
        return 0;
    const int32_t materials = int32_t(word);
    for (int32_t i = 0; i < materials; ++i) {
        int32_t length = 0;
        if (!in.Skip(4) || !in.S32(&length))
            return 0;
        if (length > ModelData::kMaxNameLength)
            return 0;
        if (length > 0 && !in.Skip(size_t(length)))
            return 0;
    }
    uint32_t meshes = 0;
    if (!in.U32(&meshes))
        return 0;
    // A set top bit would be a negative count in signed form, so it is taken as no meshes, and the
    // model ends here.
    if (meshes == 0 || (meshes & 0x80000000u))
        return in.Position();
    for (uint32_t i = 0; i < meshes; ++i) {
        if (!in.Skip(8))
            return 0;
        // Without materials a mesh is just its 8-byte head; the 4 bytes after the parts are absent
        // too.
        if (materials <= 0)
            continue;
        for (int32_t k = 0; k < materials; ++k) {
            uint32_t vertices = 0;
            if (!in.U32(&vertices))
                return 0;
            if (vertices == 0 || (vertices & 0x80000000u))
                continue;
            // Fits is asked before the product is used, so a huge count is refused instead of
            // wrapping round to a small skip.
            if (!in.Fits(vertices, 48) || !in.Skip(size_t(vertices) * 48))
                return 0;
        }
        if (!in.Skip(4))
            return 0;
    }
    return in.Position();
}

ActionField::~ActionField() {
    Release();
}

// The camera and the light set are borrowed, not owned, and either may be null: the code that uses
// them checks first. Nothing already loaded is released here.
void ActionField::Init(TlLoaderQueue* queue, CameraManager* camera, LightSet* lights) {
    camera_ = camera;
    lightSet_ = lights;
    frameCounter_ = 0;
    crossFade_ = 0.0f;
    crossFadeStep_ = 0.0f;
    crossFadeTarget_ = 0.0f;
    footstepKind_ = 0;
    totalVertexCount_ = 0;
    waterHeight_ = kNoWater;
    if (queue)
        queue->Push(new ActionFieldCommonLoader(this));
}

// Replaces the current room, which is gone even if the new one fails to load. The failures after
// the model has opened end in Clear, so a false result leaves no half-loaded room behind.
bool ActionField::Load(const char* fieldName, const char* packageName, std::string* error) {
    Clear();
    waterHeight_ = kNoWater;
    const std::string field = fieldName ? fieldName : "";
    const std::string package = packageName ? packageName : "";
    char16_t modelPath[kWideNameCapacity] = {};
    char16_t fieldPath[kWideNameCapacity] = {};
    char16_t packagePath[kWideNameCapacity] = {};
    if (!ConvertToWide(modelPath, kWideNameCapacity, (field + ".qvf").c_str()) ||
        !ConvertToWide(fieldPath, kWideNameCapacity, (field + ".fld").c_str()) ||
        !ConvertToWide(packagePath, kWideNameCapacity, (package + ".ctpk").c_str())) {
        return Fail(error, "the field or package name is too long");
    }
    if (!model_.Open(modelPath)) {
        Clear();
        return Fail(error, "the model " + field + ".qvf can't be read");
    }
    // A model without materials has nothing to texture, so its package is not even looked for.
    if (model_.materialCount > 0) {
        if (!PackageExists(packagePath)) {
            Clear();
            return Fail(error, "the texture package " + package + ".ctpk is missing");
        }
        model_.LoadTextures(packagePath, GetMemoryPool(MemoryPool::Main));
    }
    TlFileReader reader;
    if (!reader.ReadArchiveEntry(u"resource/004", fieldPath, GetMemoryPool(MemoryPool::Temp),
                                 128)) {
        reader.Close(true);
        Clear();
        return Fail(error, "the field file " + field + ".fld can't be read");
    }
    // The model must already be in place, since the file is checked against it, and so must the
    // textures, whose samplers are set from the file. The buffer is released straight afterwards,
    // so nothing the room keeps may point into it.
    const bool ok = AdoptFieldFile(reader.GetData(), reader.GetSize(), error);
    reader.Close(true);
    if (!ok)
        Clear();
    return ok;
}

bool ActionField::AdoptFieldFile(const uint8_t* data, size_t size, std::string* error) {
    // Whatever an earlier file left goes first, so that a refused file leaves no records
    // that disagree with the model now in place.
    ClearRoomData();
    const FieldModelLayout layout = LayoutOf(model_);
    FieldFile file;
    if (!ParseFieldFile(data, size, layout, &file, error))
        return false;
    // The total is later kept as a 32-bit count, so a larger one is refused while the room is
    // still empty.
    if (layout.TotalVertices() > INT32_MAX)
        return Fail(error, "field file: the model has too many vertices");
    layout_ = layout;

    lights_ = std::move(file.lights);
    postEffectParams_ = file.postEffect;
    collision_.Replace(std::move(file.paths), std::move(file.walls));
    // Allocated once at its final size, so pointers handed out by FindObject and FindCheckTarget
    // hold until the room data is cleared.
    objects_ = std::make_unique<FieldObject[]>(file.objects.size());
    objectCount_ = file.objects.size();
    for (size_t i = 0; i < objectCount_; ++i)
        objects_[i].Read(file.objects[i], this);
    materials_ = std::move(file.materials);
    meshes_ = std::move(file.meshes);
    baseColours_ = std::move(file.baseColours);
    for (int b = 0; b < kFieldLayerCount; ++b)
        layers_[size_t(b)] = std::move(file.layers[size_t(b)]);

    for (int32_t k = 0; k < layout_.materialCount; ++k) {
        CTexture& texture = model_.materials[k].texture.texture;
        // Both images of the texture get the same settings, so they wrap and filter alike.
        ApplySampler(texture.colour.sampler, materials_[size_t(k)].wrapMode,
                     materials_[size_t(k)].filterMode);
        ApplySampler(texture.second.sampler, materials_[size_t(k)].wrapMode,
                     materials_[size_t(k)].filterMode);
    }

    const int32_t m = layout_.materialCount;
    // Each part's offset is the sum of the vertex counts before it. Two meshes with two materials
    // and counts 4, 0, 6 and 3 get offsets 0, 4, 4 and 10, with 13 vertices and 52 colour floats
    // in all.
    colourOffsets_.assign(size_t(m) * size_t(layout_.meshCount), 0);
    modelColours_.assign(size_t(layout_.TotalVertices()) * 4, 1.0f);
    size_t offset = 0;
    for (int32_t i = 0; i < layout_.meshCount; ++i) {
        for (int32_t k = 0; k < m; ++k) {
            colourOffsets_[size_t(i) * size_t(m) + size_t(k)] = offset;
            const TlFreeShape& shape = model_.meshes[i].shapes[k];
            const int32_t v = layout_.VertexCount(i, k);
            // A shape may hold fewer vertices than the layout counts, or none. Only the ones
            // present are read; the other slots keep the white they were filled with.
            const int32_t built = shape.vertices ? std::min(shape.vertexCount, v) : 0;
            for (int32_t j = 0; j < built; ++j) {
                const PrimVer3VNTCC& vertex = shape.vertices[j];
                float* out = &modelColours_[(offset + size_t(j)) * 4];
                out[0] = vertex.r;
                out[1] = vertex.g;
                out[2] = vertex.b;
                out[3] = vertex.a;
            }
            offset += size_t(v > 0 ? v : 0);
        }
    }

    crossFade_ = crossFadeStep_ = crossFadeTarget_ = 0.0f;
    // Has to follow the copy above, because it overwrites the vertex colours that were just saved.
    // With no layer chosen the room starts in its base colours.
    UpdateLight(0, false);

    int shaderLight = 0;
    ambientLights_.clear();
    for (const FieldLightRecord& light : lights_) {
        if (light.kind == FieldLightRecord::kKindShader) {
            if (lightSet_ && shaderLight < LightSet::kFieldLightCount) {
                lightSet_->SetLight(shaderLight, light.position, light.range, light.colour1,
                                    light.colour2, light.colour3);
            }
            // Counted even when the light is not stored, so lights beyond the set's capacity are
            // passed over.
            ++shaderLight;
        } else if (light.kind == FieldLightRecord::kKindAmbient ||
                   light.kind == FieldLightRecord::kKindLocal) {
            // Points into lights_, which must not grow or be reordered while this list is in use.
            ambientLights_.push_back(&light);
        }
    }
    totalVertexCount_ = int32_t(layout_.TotalVertices());
    mainLayerMask_ = 0;
    subLayerMask_ = 0;
    return true;
}

// Textures are loaded only once the model has been accepted, and the reader is closed on either
// outcome.
void ActionField::LoadCommon() {
    TlFileReader reader;
    if (reader.ReadArchiveEntry(u"resource/004", u"fieldcommon.qvf",
                                GetMemoryPool(MemoryPool::Temp), 128) &&
        AdoptCommonModel(reader.GetData(), reader.GetSize())) {
        commonModel_.LoadTextures(u"fieldcommon.ctpk", GetMemoryPool(MemoryPool::Main));
    }
    reader.Close(true);
}

// Refused data leaves the common model empty and without names, not with its earlier contents.
bool ActionField::AdoptCommonModel(const uint8_t* data, size_t size) {
    commonModel_.Release();
    commonNames_.clear();
    // The name table follows the model; its position is found by walking the model's
    // records, whatever the model reader does with a stream's cursor.
    const size_t modelBytes = QvfModelSize(data, size);
    if (modelBytes == 0 || !commonModel_.ReadBytes(data, size)) {
        commonModel_.Release();
        return false;
    }
    ByteReader in(data + modelBytes, size - modelBytes);
    // One slot per mesh, so a name's position is its mesh index. A slot stays empty when its
    // stored length is 0 or negative, and an empty slot never matches a search.
    commonNames_.resize(size_t(commonModel_.meshCount > 0 ? commonModel_.meshCount : 0));
    for (std::optional<std::string>& name : commonNames_) {
        int32_t length = 0;
        if (!in.S32(&length))
            break;  // a table cut short leaves the remaining meshes unnamed
        if (length <= 0)
            continue;
        const uint8_t* text = in.Cursor();
        if (!in.Skip(size_t(length)))
            break;
        // Stored with a terminator: the name ends at its first zero byte.
        const char* chars = reinterpret_cast<const char*>(text);
        // The search for the zero byte is bounded by the stored length, so a name without a
        // terminator cannot run into the next record.
        name = std::string(chars, strnlen(chars, size_t(length)));
    }
    return true;
}

int32_t ActionField::FindCommonMesh(const char* name) const {
    if (!name)
        return -1;
    for (size_t i = 0; i < commonNames_.size(); ++i) {
        if (commonNames_[i] && *commonNames_[i] == name)
            return int32_t(i);
    }
    return -1;
}

void ActionField::Release() {
    Clear();
    commonModel_.Release();
    commonNames_.clear();
    collision_.Clear();
}

void ActionField::Clear() {
    ClearRoomData();
    model_.Release();
}

// Empties what came from the field file but keeps the model, which AdoptFieldFile still needs.
// Collision data also stays: the next adopted file replaces it, and Release clears it.
void ActionField::ClearRoomData() {
    // Swapping with an empty table gives the memory back, where clear would usually keep it
    // reserved.
    for (FieldColourTable& layer : layers_)
        FieldColourTable().swap(layer);
    FieldColourTable().swap(baseColours_);
    FieldColourTable().swap(modelColours_);
    colourOffsets_.clear();
    layout_ = FieldModelLayout();
    materials_.clear();
    meshes_.clear();
    // Goes before lights_, because its entries point into that list.
    ambientLights_.clear();
    lights_.clear();
    for (FieldObject& object : Objects())
        object.Release();
    objects_.reset();
    objectCount_ = 0;
    totalVertexCount_ = 0;
    mainLayerMask_ = 0;
    subLayerMask_ = 0;
}

void ActionField::Update(DrawList& drawList, CameraManager& camera) {
    ++frameCounter_;
    for (FieldObject& object : Objects())
        object.Update(drawList, camera);
    if (crossFadeStep_ != 0.0f) {
        crossFade_ += crossFadeStep_;
        // The direction of the step decides which side of the target counts as reached, so a fade
        // that would overshoot lands exactly on it. The target then returns to 0 while the fade
        // keeps its value; only a nonzero step means that a fade is running.
        if ((crossFadeStep_ > 0.0f && crossFade_ >= crossFadeTarget_) ||
            (crossFadeStep_ < 0.0f && crossFade_ <= crossFadeTarget_)) {
            crossFade_ = crossFadeTarget_;
            crossFadeTarget_ = 0.0f;
            crossFadeStep_ = 0.0f;
        }
    }
}

void ActionField::SetSubLightRate(int32_t value, int32_t durationMs) {
    // Counts 33 updates to the second. A value of 255 over 1000 ms gives 33 steps of 1/33 each
    // when starting from 0. Anything under 31 ms rounds down to no steps and takes effect at once.
    // The product is formed in 64 bits so that a long duration cannot overflow.
    const int32_t steps = int32_t(int64_t(durationMs) * 33 / 1000);
    const float target = float(value) / 255.0f;
    crossFadeTarget_ = target;
    if (steps != 0) {
        crossFadeStep_ = (target - crossFade_) / float(steps);
    } else {
        crossFade_ = target;
        crossFadeStep_ = 0.0f;
    }
}

// How strongly something tied to these layers counts at this point of the cross-fade. At a fade of
// 0.25, a layer lit only in the main set gives 0.75, one only in the sub set 0.25, and one in both
// 1. No mask means no tie to a layer, hence the full weight.
float ActionField::LayerWeight(uint32_t mask) const {
    if (mask == 0)
        return 1.0f;
    return (1.0f - crossFade_) * ((mainLayerMask_ & mask) ? 1.0f : 0.0f) +
           crossFade_ * ((subLayerMask_ & mask) ? 1.0f : 0.0f);
}

size_t ActionField::ColourOffset(int32_t mesh, int32_t material) const {
    return colourOffsets_[size_t(mesh) * size_t(layout_.materialCount) + size_t(material)];
}

// Rebuilds the vertex colours of one set from the saved model colours, the base light and the
// layers whose bits are set in the mask. Starting from the saved colours, not from the vertices,
// keeps repeated calls from darkening the room step by step. It touches every baked vertex, so it
// is meant for a change of lights, not for each frame.
uint32_t ActionField::UpdateLight(uint32_t mask, bool sub) {
    for (int32_t i = 0; i < layout_.meshCount; ++i) {
        for (int32_t k = 0; k < layout_.materialCount; ++k) {
            if (!materials_[size_t(k)].bakedLit)
                continue;
            TlFreeShape& shape = model_.meshes[i].shapes[k];
            const int32_t v = layout_.VertexCount(i, k);
            const int32_t built = shape.vertices ? std::min(shape.vertexCount, v) : 0;
            const size_t first = ColourOffset(i, k);
            for (int32_t j = 0; j < built; ++j) {
                const size_t at = (first + size_t(j)) * 4;
                float s[3] = {baseColours_[at], baseColours_[at + 1], baseColours_[at + 2]};
                for (int b = 0; b < kFieldLayerCount; ++b) {
                    const FieldColourTable& layer = layers_[size_t(b)];
                    if (layer.empty() || !((mask >> b) & 1))
                        continue;
                    // Clamped after each layer, not just at the end: 0.8 plus 0.5 stops at 1, and
                    // the next layer is added to that.
                    for (int c = 0; c < 3; ++c)
                        s[c] = Clamp01(s[c] + layer[at + size_t(c)]);
                }
                const float* model = &modelColours_[at];
                PrimVer3VNTCC& vertex = shape.vertices[j];
                // The four floats from r2 on are the sub set, those from r on the main one, so the
                // members of each must lie next to each other.
                float* out = sub ? &vertex.r2 : &vertex.r;
                out[0] = model[0] * Clamp01(s[0]);
                out[1] = model[1] * Clamp01(s[1]);
                out[2] = model[2] * Clamp01(s[2]);
                out[3] = model[3];
            }
        }
    }
    // Remembered because LayerWeight compares lights and materials with the masks last applied.
    if (sub)
        subLayerMask_ = mask;
    else
        mainLayerMask_ = mask;
    return mask;
}

// Changes every mesh of that name, as names may repeat. The change lasts until the records are
// replaced by the next room.
void ActionField::SetMeshDrawType(const char* name, uint8_t type) {
    if (!name)
        return;
    for (FieldMeshRecord& mesh : meshes_) {
        if (std::strcmp(mesh.name, name) == 0)
            mesh.drawType = type;
    }
}

// Sums the room's light at a point, for things that have no baked colours. It starts from a dim
// grey so that nothing turns black, and the sum is not limited to 1.
std::array<float, 4> ActionField::LightAt(const Vector3& point) const {
    float r = 0.2f, g = 0.2f, b = 0.2f;
    for (const FieldLightRecord* light : ambientLights_) {
        const float w = LayerWeight(light->layerMask);
        if (light->kind == FieldLightRecord::kKindAmbient) {
            r += light->colour1.x * w;
            g += light->colour1.y * w;
            b += light->colour1.z * w;
        } else if (light->kind == FieldLightRecord::kKindLocal) {
            const float dx = point.x - light->position.x;
            const float dy = point.y - light->position.y;
            const float dz = point.z - light->position.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            float l = 1.0f - d / ClampedLightRange(light->range);
            const float f = light->falloffStart;
            // Moves the start of the falloff outwards. With a clamped range of 100 and a start of
            // 0.5, a point 75 away has 0.25 / 0.5 = 0.5, and anything within 50 has the full 1. A
            // start of 1 or more skips the division, which would otherwise be by zero or a
            // negative number.
            if (f < 1.0f)
                l = std::fmin(l / (1.0f - f), 1.0f);
            // Beyond the range the value is negative and would take light away.
            if (l > 0.0f) {
                r += light->colour1.x * l * w;
                g += light->colour1.y * l * w;
                b += light->colour1.z * l * w;
            }
        }
    }
    return {r, g, b, 1.0f};
}

// Picks the nearest enabled object with a check hook, within the given distance.
FieldObject* ActionField::FindCheckTarget(const Vector3& point, const FieldObject* preferred,
                                          float maxDistance) {
    FieldObject* best = nullptr;
    float limit = maxDistance;
    for (FieldObject& object : Objects()) {
        if (!object.HasCheckHook() || !object.IsEnable())
            continue;
        const float dx = point.x - object.Position().x;
        const float dy = point.y - object.Position().y;
        const float dz = point.z - object.Position().z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The limit shrinks to the best distance so far, and on a tie the later object wins.
        if (d <= limit) {
            best = &object;
            limit = d;
            // The preferred object ends the search as soon as it qualifies, even if a nearer one
            // comes later in the list. An earlier object that is nearer still beats it, because
            // the limit has already shrunk below its distance.
            if (&object == preferred)
                return best;
        }
    }
    return best;
}

FieldObject* ActionField::FindObject(const char* name) {
    for (FieldObject& object : Objects()) {
        if (object.NameIs(name))
            return &object;
    }
    return nullptr;
}

void ActionField::AttachSpriteAnimation(const char* project, ActorSpriteSource& source,
                                        TlShape* plane) {
    for (FieldObject& object : Objects()) {
        // Bounded by the size of the name field, so a name that fills it without a terminator is
        // still compared correctly. Every object with that model gets the sprite.
        if (project && std::strncmp(object.ModelName(), project, FieldObject::kNameBytes) == 0)
            object.AttachSprite(project, source, plane);
    }
}

void ActionField::AttachItemSymbols(TlShape* plane, TextureImage* texture) {
    for (FieldObject& object : Objects()) {
        if (object.IsItemSymbol())
            object.AttachItemSymbol(plane, texture);
    }
}

Vector3 ActionField::FieldContrast() const {
    // Three floats at bytes 18 to 29 of the block. Offset 18 is not a multiple of 4, so they go
    // through the reader instead of a float pointer.
    ByteReader in(postEffectParams_.data() + 18, 12);
    Vector3 v{0, 0, 0};
    in.Vec3(&v);
    return v;
}

// Draws one material's share of a mesh. Lighting, alpha test, blend mode and UV matrix are put
// back at the end, so the next part may assume the defaults; the contrast and the colour are left
// for the next part to set.
void ActionField::DrawMeshPart(RenderContext& context, int32_t mesh, int32_t material,
                               const float colour[4]) {
    if (mesh < 0 || mesh >= layout_.meshCount || material < 0 ||
        material >= layout_.materialCount) {
        return;
    }
    ModelMesh& modelMesh = model_.meshes[mesh];
    if (!modelMesh.shapes || modelMesh.shapes[material].IsEmpty())
        return;
    const FieldMaterialRecord& record = materials_[size_t(material)];
    if (!record.lit && context.lightingMode != 0) {
        context.SetLightingMode(0);
        context.UploadLightingFlag();
    }
    if (record.cutOut) {
        SetAlphaTest(128);
        context.SetBlendMode(6);
    }
    // Comes after the cut-out case, so the additive blend wins when a material has both flags,
    // while the alpha test stays on.
    if (record.additive)
        context.SetBlendMode(1);
    if (record.noContrast) {
        // The preset is compared first, so a run of parts with the same contrast sets it once.
        if (context.contrastPreset != 0)
            context.SetContrast(0, 0.0f, 0.0f, 0.0f);
    } else if (context.contrastPreset != 2) {
        const Vector3 contrast = FieldContrast();
        context.SetContrast(2, contrast.x, contrast.y, contrast.z);
    }

    const int64_t frame = frameCounter_;
    const float u = FieldUScroll(record, frame);
    const float v = FieldVScroll(record, frame);
    const bool scrolled = u != 0.0f || v != 0.0f;
    if (scrolled) {
        Matrix44 uv;
        uv.SetIdentity();
        // Elements 12 and 13 are the translation, so the texture slides without being scaled or
        // turned.
        uv.m[12] = u;
        uv.m[13] = v;
        SetUVMatrix(uv);
    }

    float c[4] = {colour[0], colour[1], colour[2], colour[3]};
    if (record.cyclePeriod > 0) {
        const float t = FieldCycleWeight(record, frame);
        for (int i = 0; i < 4; ++i)
            c[i] = c[i] * (1.0f - t) + record.cycleColour[i] * t;
    }
    // Applied to alpha after the colour cycle, so a part tied to a light layer fades in and out
    // with that layer.
    if (record.layerMask != 0)
        c[3] *= LayerWeight(record.layerMask);
    context.SetColor(c[0], c[1], c[2], c[3]);

    // The ambient colour belongs to the material, so it has to be uploaded again for each lit
    // part.
    if (record.lit && lightSet_) {
        lightSet_->SetAmbient(record.ambient[0], record.ambient[1], record.ambient[2],
                              record.ambient[3]);
        lightSet_->Upload();
    }
    modelMesh.DrawPart(context, material);

    // Without this the next part that does not scroll would inherit the shift.
    if (scrolled)
        SetUVMatrix(Matrix44::GetIdentity());
    if (!record.lit && context.lightingMode == 0) {
        context.SetLightingMode(1);
        context.UploadLightingFlag();
    }
    if (record.cutOut)
        SetAlphaTest(1);
    if (record.cutOut || record.additive)
        context.SetBlendMode(0);
}

// Draws either the front meshes or the normal and camera-following ones. A mesh with another draw
// type is left out of both passes, which is how SetMeshDrawType can hide one.
void ActionField::DrawMeshesOfType(RenderContext& context, bool front) {
    CGraphic& device = CGraphic::GetInstance();
    RenderStateCache& cache = GetRenderStateCache();
    context.PushMatrix();
    context.Translate({0.0f, 0.0f, 0.0f});
    for (int32_t i = 0; i < layout_.meshCount; ++i) {
        const FieldMeshRecord& record = meshes_[size_t(i)];
        const bool drawn = front ? record.drawType == FieldMeshRecord::kDrawFront
                                 : (record.drawType == FieldMeshRecord::kDrawNormal ||
                                    record.drawType == FieldMeshRecord::kDrawFollowsCamera);
        if (!drawn)
            continue;
        // The depth state is changed only when it differs from the cached one, as neighbouring
        // meshes often share it.
        if (!cache.depthTest || cache.depthFunc != GL_LESS ||
            cache.depthWrite != record.depthWrite) {
            device.SetDepthState(GL_LESS, true, record.depthWrite);
        }
        context.PushMatrix();
        if (!front && record.drawType == FieldMeshRecord::kDrawFollowsCamera && camera_) {
            // Keeps the mesh centred on the camera's target, 15 units below it, so it never gets
            // nearer as the camera moves. Without a camera it stays at its own place.
            context.Translate({camera_->target.x, camera_->target.y - 15.0f, camera_->target.z});
        }
        context.UploadModelMatrix();
        for (int32_t k = 0; k < layout_.materialCount; ++k)
            DrawMeshPart(context, i, k, kWhite);
        context.PopMatrix();
    }
    context.PopMatrix();
    // Leaves depth writing off after the front pass and on after the other, whatever the last mesh
    // needed.
    if (front) {
        if (cache.depthWrite)
            device.SetDepthWrite(false);
    } else if (!cache.depthWrite) {
        device.SetDepthWrite(true);
    }
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void ActionField::DrawMeshes(RenderContext& context) {
    DrawMeshesOfType(context, false);
}

void ActionField::DrawFrontMeshes(RenderContext& context) {
    DrawMeshesOfType(context, true);
}

// Objects with a mesh of the common model draw themselves; the others borrow a mesh from the
// room's model and share its materials, scrolling and layer fading.
void ActionField::DrawObjects(RenderContext& context) {
    for (FieldObject& object : Objects()) {
        const int32_t mesh = object.MeshIndex();
        if (mesh == -1 || !object.IsEnable())
            continue;
        if (object.UsesCommonModel()) {
            if (lightSet_) {
                // Set afresh because the last lit part left its own material's ambient colour
                // behind.
                lightSet_->SetAmbient(128, 128, 128, 128);
                lightSet_->Upload();
            }
            object.DrawCommonModel(context);
            continue;
        }
        // A mesh index the model does not have draws nothing.
        if (mesh < 0 || mesh >= layout_.meshCount)
            continue;
        context.PushMatrix();
        context.Translate(object.Position());
        Matrix44 rotation;
        rotation.SetRotation(object.Rotation().x, object.Rotation().y, object.Rotation().z);
        // Applied after the translation, so the object turns about its own origin and not about
        // the room's.
        context.model.Multiply(rotation);
        context.UploadModelMatrix();
        // The object's colour takes the place of the white used for the room itself, so a script
        // can tint or fade one object alone.
        for (int32_t k = 0; k < layout_.materialCount; ++k)
            DrawMeshPart(context, mesh, k, object.Colour());
        context.PopMatrix();
    }
    context.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}
