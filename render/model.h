#pragma once

#include <cstddef>
#include <cstdint>

#include "render/shape.h"
#include "render/texture.h"
#include "render/texture_package.h"
#include "runtime/loader_queue.h"

class RenderContext;
class TlFileReader;

// One material of a model: the texture it names (code page 932 in the file) and the
// texture with its optional normal map.
struct ModelMaterial {
    static constexpr int kNameCapacity = 256;

    int nameLength = 0;  // as read; 0 or less = no texture
    char16_t name[kNameCapacity] = {};
    TextureImage texture;

    bool HasName() const { return nameLength > 0; }
    // The colour texture by the material name ("x.tga" reads "x.dds") and the normal map
    // ("dir/x.tga" reads "x_n.dds").
    void LoadTexture(const TexturePackage& package, CMemory* pool);
};

// One mesh: exactly one shape per material, drawn with that material's texture.
struct ModelMesh {
    int shapeCount = 0;
    ModelMaterial* materials = nullptr;
    TlFreeShape* shapes = nullptr;

    void Draw(RenderContext& context);
    // One shape; an index outside the shapes draws nothing.
    void DrawPart(RenderContext& context, int index);
};

// A QVF model file's materials and meshes.
class ModelData {
public:
    // The mesh records: V vertices form a triangle list, indexed by 16-bit indices.
    static constexpr uint32_t kMaxShapeVertices = 65536;
    static constexpr int kMaxNameLength = 255;

    ModelData() = default;
    ~ModelData();
    ModelData(const ModelData&) = delete;
    ModelData& operator=(const ModelData&) = delete;

    // Reads the entry path of "resource/004" and parses it.
    bool Open(const char16_t* path);
    // Parses from the reader's cursor and leaves the cursor right behind the model; false on
    // a wrong magic or a malformed or cut-off file, with the cursor where it was.
    bool Read(TlFileReader* reader);
    // Parses a file image in memory (what Read does on the reader's bytes); consumed, when
    // given, receives the model's size in bytes.
    bool ReadBytes(const uint8_t* data, size_t size, size_t* consumed = nullptr);
    // Loads the textures of the materials some non-empty shape uses.
    void LoadTextures(const char16_t* packageName, CMemory* pool);
    // From inside the running model node: queues open package, every material (last to
    // first) and close, to run before anything queued after the node.
    void QueueLoaders(TlLoaderQueue* queue, const char16_t* packageName, CMemory* pool);
    // Frees textures, shapes and arrays (GL textures too: game thread once drawn).
    void Release();

    int materialCount = 0;
    int loadedMaterialCount = 0;
    ModelMaterial* materials = nullptr;
    int meshCount = 0;
    ModelMesh* meshes = nullptr;
    TexturePackage package;
};

// Loads one material's textures from the model's package (queued by QueueLoaders).
class TlMaterialLoader : public TlLoaderNode {
public:
    TlMaterialLoader(ModelMaterial* material, TexturePackage* package, CMemory* pool)
        : material_(material), package_(package), pool_(pool) {}
    void Execute() override;

private:
    ModelMaterial* material_;
    TexturePackage* package_;
    CMemory* pool_;
};
