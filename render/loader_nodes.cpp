/*
 * Runs the renderer's queued loading steps: a node stores its pointers and its own copies of the
 * names when it is built, and touches the target when the queue runs it. A null target turns the
 * step into a no-op. The package node has separate open and close steps, and the model node adds
 * further nodes to the queue while it runs.
 */
#include "render/loader_nodes.h"

#include "render/model.h"
#include "render/shape.h"
#include "render/texture.h"
#include "render/texture_package.h"

namespace {

// Copies at most capacity - 1 units and terminates; a null name gives an empty one.
void CopyName(char16_t* out, const char16_t* name) {
    int i = 0;
    if (name) {
        // A name of 300 units keeps its first 255; i then stops at 255, the last slot, which the
        // terminator takes.
        for (; i < kLoaderNameCapacity - 1 && name[i]; ++i)
            out[i] = name[i];
    }
    out[i] = 0;
}

}  // namespace

TlTextureLoader::TlTextureLoader(TextureImage* target, TexturePackage* package,
                                 const char16_t* name, CMemory* pool)
    : target_(target), package_(package), pool_(pool) {
    CopyName(name_, name);
}

void TlTextureLoader::Execute() {
    if (target_ && package_)
        target_->LoadFromPackage(*package_, name_, pool_);
}

void TlTextureCreateLoader::Execute() {
    if (target_)
        target_->CreateBlank(width_, height_, pool_);
}

TlTexturePackageLoader::TlTexturePackageLoader(TexturePackage* target, const char16_t* name)
    : target_(target) {
    CopyName(name_, name);
}

void TlTexturePackageLoader::Open() {
    if (target_)
        target_->Open(name_);
}

void TlTexturePackageLoader::Close() {
    if (target_)
        target_->Close();
}

void TlShapeLoader::Execute() {
    if (!target_)
        return;
    target_->shapePool = pool_;
    target_->Release();
}

TlModelLoader::TlModelLoader(ModelData* target, const char16_t* modelPath,
                             const char16_t* packagePath, int32_t word, CMemory* pool)
    : target_(target), word_(word), pool_(pool) {
    CopyName(modelPath_, modelPath);
    CopyName(packagePath_, packagePath);
}

// The nodes queued here point into the target, so it must stay alive until they have run.
void TlModelLoader::Execute() {
    if (!target_)
        return;
    // A model that fails to load stays empty; the node still succeeds, as texture nodes do.
    if (target_->Open(modelPath_))
        target_->QueueLoaders(GetQueue(), packagePath_, pool_);
}
