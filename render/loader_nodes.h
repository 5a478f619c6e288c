#pragma once

#include <cstdint>

#include "runtime/loader_queue.h"
#include "runtime/memory.h"

class TextureImage;
struct TexturePackage;
class TlShape;
class ModelData;

// The rendering loader nodes. They run on the task worker and only read and decode into
// memory; GL objects are made on the game thread at first use. Names are copied inline.
inline constexpr int kLoaderNameCapacity = 256;

// Loads the named texture of the current package into the target.
class TlTextureLoader : public TlLoaderNode {
public:
    TlTextureLoader(TextureImage* target, TexturePackage* package, const char16_t* name,
                    CMemory* pool);
    void Execute() override;

private:
    TextureImage* target_;
    TexturePackage* package_;
    char16_t name_[kLoaderNameCapacity];
    CMemory* pool_;
};

// Makes a blank RGBA texture of width x height (render targets).
class TlTextureCreateLoader : public TlLoaderNode {
public:
    TlTextureCreateLoader(TextureImage* target, int32_t width, int32_t height, CMemory* pool)
        : target_(target), width_(width), height_(height), pool_(pool) {}
    void Execute() override;

private:
    TextureImage* target_;
    int32_t width_;
    int32_t height_;
    CMemory* pool_;
};

// Opens the named texture package into the target while it is the current package.
class TlTexturePackageLoader : public TlLoaderPacageNode {
public:
    TlTexturePackageLoader(TexturePackage* target, const char16_t* name);
    void Open() override;
    void Close() override;

private:
    TexturePackage* target_;
    char16_t name_[kLoaderNameCapacity];
};

// Empties a shape that has not been drawn yet and binds it to the pool.
class TlShapeLoader : public TlLoaderNode {
public:
    TlShapeLoader(TlShape* target, CMemory* pool) : target_(target), pool_(pool) {}
    void Execute() override;

private:
    TlShape* target_;
    CMemory* pool_;
};

// Reads and parses a model, then queues its package, materials and close node right after
// itself.
class TlModelLoader : public TlLoaderNode {
public:
    TlModelLoader(ModelData* target, const char16_t* modelPath, const char16_t* packagePath,
                  int32_t word, CMemory* pool);
    void Execute() override;
    // The caller's word, kept with the node for the caller; loading does not use it.
    int32_t GetWord() const { return word_; }

private:
    ModelData* target_;
    char16_t modelPath_[kLoaderNameCapacity];
    char16_t packagePath_[kLoaderNameCapacity];
    int32_t word_;
    CMemory* pool_;
};
