#pragma once

// One room of the game world: the scenery model, the field file's lights, collision,
// placed objects and per-material and per-mesh settings, the baked vertex lighting with its
// layers, and the shared "common" props model with its name table. The in-game screen owns
// one ActionField, loads a new room into it on the loader worker (ActionFieldLoader), and
// updates and draws it on the game thread once the load's batch has finished.
//
// Baked lighting is applied by rewriting the model's vertex colours once per UpdateLight,
// not per frame; the draws only change uniforms and cached render state.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/actors/objects/field_object.h"
#include "game/field/collision.h"
#include "game/field/field_file.h"
#include "render/model.h"

class ActorSpriteSource;
class CameraManager;
class DrawList;
class LightSet;
class RenderContext;
class TextureImage;
class TlLoaderQueue;
class TlShape;

class ActionField {
public:
    static constexpr float kNoWater = kLowestFloat;

    ActionField() = default;
    virtual ~ActionField();
    ActionField(const ActionField&) = delete;
    ActionField& operator=(const ActionField&) = delete;

    // Keeps the camera and the light set, resets the counters and the water height, and
    // queues the common-model loader (when a queue is given).
    void Init(TlLoaderQueue* queue, CameraManager* camera, LightSet* lights);
    // Worker: "%s.qvf" and "%s.fld" of the field name from "resource/004", textures from the
    // package "%s.ctpk". False, with the field left empty, when any of them can't be read or
    // the field file does not fit the model; *error (when given) tells why.
    bool Load(const char* fieldName, const char* packageName, std::string* error = nullptr);
    // Worker: "fieldcommon.qvf" with its mesh-name table and the package "fieldcommon.ctpk".
    // A missing or damaged common model leaves the common model and the table empty.
    void LoadCommon();
    // The part of Load after the model is in place: parses the field file against the model,
    // takes over its sections, applies the wrap and filter modes and the baked lighting and
    // hands the shader lights to the light set. Used by Load and by tests; the model must
    // not change afterwards until the next Clear.
    bool AdoptFieldFile(const uint8_t* data, size_t size, std::string* error = nullptr);
    // The common model from a QVF image followed by its name table (used by LoadCommon).
    bool AdoptCommonModel(const uint8_t* data, size_t size);

    // Clear, then the common model, its name table and the collision data.
    void Release();
    // Everything of the current room (the common model stays).
    void Clear();

    // Frame counter + 1, every placed object's update in file order, then the cross-fade
    // step.
    void Update(DrawList& drawList, CameraManager& camera);
    // Active placed objects with a mesh, in file order.
    void DrawObjects(RenderContext& context);
    // Meshes of draw type 0 and 3 (type 3 follows the camera target).
    void DrawMeshes(RenderContext& context);
    // Meshes of draw type 2, after the draw list.
    void DrawFrontMeshes(RenderContext& context);
    // One shape with its material's lighting, blending, contrast, UV scroll and colour
    // cycle. Nothing for an empty shape or indices outside the model.
    void DrawMeshPart(RenderContext& context, int32_t mesh, int32_t material,
                      const float colour[4]);

    // Rewrites the vertex colours (sub: the second colour) of every baked-lit material from
    // the base colours plus the layers in mask; returns the mask.
    uint32_t UpdateLight(uint32_t mask, bool sub);
    // Every mesh record named name gets the draw type.
    void SetMeshDrawType(const char* name, uint8_t type);
    // Ambient and local light at a point: RGB not clamped, alpha 1.
    std::array<float, 4> LightAt(const Vector3& point) const;
    // The nearest active object with a check hook within maxDistance (ties: the later one);
    // the preferred object is returned as soon as it becomes the best. Null when none.
    FieldObject* FindCheckTarget(const Vector3& point, const FieldObject* preferred,
                                 float maxDistance);
    // The first placed object of that name in file order, or null.
    FieldObject* FindObject(const char* name);
    // Every placed object whose model name is the project's gets a sprite player for it.
    void AttachSpriteAnimation(const char* project, ActorSpriteSource& source, TlShape* plane);
    // Every item-symbol object gets the shared symbol shape and texture.
    void AttachItemSymbols(TlShape* plane, TextureImage* texture);
    // 1 for mask 0; else the cross-faded share of the main and sub layer masks in mask.
    float LayerWeight(uint32_t mask) const;
    // The script's cross-fade: to value / 255 over durationMs (33 frames a second).
    void SetSubLightRate(int32_t value, int32_t durationMs);
    // The script's water height, in tenths of a unit.
    void SetWaterHeight(float tenths) { waterHeight_ = tenths * 0.1f; }
    // The post effect's field contrast vector, from the parameter record.
    Vector3 FieldContrast() const;
    // The mesh index that draws the common-model mesh named name, or -1.
    int32_t FindCommonMesh(const char* name) const;

    ModelData& Model() { return model_; }
    const ModelData& Model() const { return model_; }
    ModelData& CommonModel() { return commonModel_; }
    const std::vector<std::optional<std::string>>& CommonNames() const { return commonNames_; }
    CollisionManager& Collision() { return collision_; }
    const CollisionManager& Collision() const { return collision_; }
    std::span<FieldObject> Objects() { return {objects_.get(), objectCount_}; }
    std::span<const FieldObject> Objects() const { return {objects_.get(), objectCount_}; }
    const std::vector<FieldMaterialRecord>& Materials() const { return materials_; }
    const std::vector<FieldMeshRecord>& Meshes() const { return meshes_; }
    const std::vector<FieldLightRecord>& LightDefinitions() const { return lights_; }
    const std::vector<const FieldLightRecord*>& AmbientLights() const { return ambientLights_; }
    // The post effect's 30-byte parameter record of this room (handed to the post effect).
    const std::array<uint8_t, kPostEffectRecordBytes>& PostEffectParams() const {
        return postEffectParams_;
    }
    const FieldColourTable& ModelColours() const { return modelColours_; }
    const FieldColourTable& BaseColours() const { return baseColours_; }
    const FieldColourTable& Layer(int b) const { return layers_[size_t(b)]; }
    bool HasLayer(int b) const { return !layers_[size_t(b)].empty(); }

    int32_t FrameCounter() const { return frameCounter_; }
    void SetFrameCounter(int32_t frames) { frameCounter_ = frames; }
    uint32_t MainLayerMask() const { return mainLayerMask_; }
    uint32_t SubLayerMask() const { return subLayerMask_; }
    int32_t TotalVertexCount() const { return totalVertexCount_; }
    int32_t FootstepKind() const { return footstepKind_; }
    void SetFootstepKind(int32_t kind) { footstepKind_ = kind; }
    float WaterHeight() const { return waterHeight_; }
    float CrossFade() const { return crossFade_; }
    float CrossFadeStep() const { return crossFadeStep_; }
    float CrossFadeTarget() const { return crossFadeTarget_; }
    void SetCrossFade(float value, float step, float target) {
        crossFade_ = value;
        crossFadeStep_ = step;
        crossFadeTarget_ = target;
    }
    LightSet* GetLightSet() const { return lightSet_; }
    CameraManager* Camera() const { return camera_; }

private:
    // Everything of the room except its model.
    void ClearRoomData();
    void DrawMeshesOfType(RenderContext& context, bool front);
    // The first vertex of shape (mesh, material) in the colour tables.
    size_t ColourOffset(int32_t mesh, int32_t material) const;

    ModelData model_;
    std::vector<FieldMaterialRecord> materials_;
    std::vector<FieldMeshRecord> meshes_;
    // Built in one array per room; each object owns its arguments and sprite player.
    std::unique_ptr<FieldObject[]> objects_;
    size_t objectCount_ = 0;
    ModelData commonModel_;
    std::vector<std::optional<std::string>> commonNames_;
    CollisionManager collision_;
    CameraManager* camera_ = nullptr;
    LightSet* lightSet_ = nullptr;
    std::array<uint8_t, kPostEffectRecordBytes> postEffectParams_{};
    FieldModelLayout layout_;
    std::vector<size_t> colourOffsets_;
    FieldColourTable modelColours_;
    FieldColourTable baseColours_;
    std::array<FieldColourTable, kFieldLayerCount> layers_;
    uint32_t mainLayerMask_ = 0;
    uint32_t subLayerMask_ = 0;
    int32_t frameCounter_ = 0;
    std::vector<FieldLightRecord> lights_;
    std::vector<const FieldLightRecord*> ambientLights_;
    float crossFade_ = 0.0f;
    float crossFadeStep_ = 0.0f;
    float crossFadeTarget_ = 0.0f;
    int32_t totalVertexCount_ = 0;
    int32_t footstepKind_ = 0;
    float waterHeight_ = kNoWater;
};

// The texture scroll of a material at a frame: (F + phase) mod |P|, stepped down to a
// multiple of the step, as a fraction of |P| (64-bit, so no file value overflows). U runs
// against the sign of its period, V with it negated.
float FieldScrollOffset(int64_t frame, int32_t period, int32_t phase, int32_t step);
float FieldUScroll(const FieldMaterialRecord& material, int64_t frame);
float FieldVScroll(const FieldMaterialRecord& material, int64_t frame);
// The share of the cycle colour at a frame: |2 ((F + phase) mod C) / C - 1|; 0 without a
// cycle.
float FieldCycleWeight(const FieldMaterialRecord& material, int64_t frame);

// The byte size of the QVF model image at data (walking its records), or 0 when the image
// is no complete model. What follows it is the optional per-mesh name table.
size_t QvfModelSize(const uint8_t* data, size_t size);
