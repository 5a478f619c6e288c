/*
 * Parses a QVF model into materials and meshes and draws it. Parsing goes through a bounds-checked
 * cursor, and a failure part way releases what was built so far. Textures come in a later step,
 * either directly through LoadTextures or as queued nodes through QueueLoaders. Shape i of a mesh
 * belongs to material i, and the parser, the texture loading and the drawing rely on that pairing.
 * ModelData owns the arrays; a mesh merely borrows the material array.
 */
#include "render/model.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "render/loader_nodes.h"
#include "render/render_context.h"
#include "runtime/file_base.h"
#include "runtime/text.h"

namespace {

// A bounded little-endian cursor; every read checks the bytes left first.
class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Reads advance at_ after their length check, so at_ stays within size_ and this subtraction
    // cannot wrap.
    size_t Remaining() const { return size_ - at_; }
    size_t Position() const { return at_; }
    bool Skip(size_t n) {
        if (n > Remaining())
            return false;
        at_ += n;
        return true;
    }
    bool U32(uint32_t* v) {
        if (Remaining() < 4)
            return false;
        const uint8_t* p = data_ + at_;
        *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        at_ += 4;
        return true;
    }
    bool Floats(float* out, size_t count) {
        // Dividing the bytes left, instead of multiplying count by 4, keeps a huge count from
        // overflowing the check.
        if (count > Remaining() / 4)
            return false;
        for (size_t i = 0; i < count; ++i) {
            uint32_t bits = 0;
            U32(&bits);
            std::memcpy(&out[i], &bits, 4);
        }
        return true;
    }
    const uint8_t* Take(size_t n) {
        if (n > Remaining())
            return nullptr;
        const uint8_t* p = data_ + at_;
        at_ += n;
        return p;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

bool ReadShape(ByteCursor& in, TlFreeShape& shape) {
    uint32_t count = 0;
    if (!in.U32(&count))
        return false;
    // A count of zero, or one that is negative as a signed number, is a valid empty shape of just
    // these 4 bytes; parsing goes on behind it.
    if (count == 0 || (count & 0x80000000u))
        return true;
    // With 65536 vertices the last index is 65535, the largest that a 16-bit index holds.
    if (count > ModelData::kMaxShapeVertices)
        return false;
    // 48 bytes per vertex: position, normal, texcoord, colour.
    if (uint64_t(count) * 48 > in.Remaining())
        return false;
    std::vector<float> positions(size_t(count) * 3), normals(size_t(count) * 3);
    std::vector<float> uvs(size_t(count) * 2), colours(size_t(count) * 4);
    // The arrays lie one after the other, not interleaved per vertex. The results go unchecked
    // because the size test above covers all four: 3 + 3 + 2 + 4 floats are the 48 bytes.
    in.Floats(positions.data(), positions.size());
    in.Floats(normals.data(), normals.size());
    in.Floats(uvs.data(), uvs.size());
    in.Floats(colours.data(), colours.size());
    std::vector<uint16_t> indices(count);
    for (uint32_t i = 0; i < count; ++i)
        indices[i] = uint16_t(i);
    // SetMesh is given no counts, so they are stored in the shape before the call.
    shape.buildVertexCount = int(count);
    shape.buildIndexCount = int(count);
    shape.shapePool = GetMemoryPool(MemoryPool::Vertex);
    shape.SetMesh(positions.data(), normals.data(), uvs.data(), colours.data(), indices.data(),
                  colours.data());
    return true;
}

}  // namespace

void ModelMaterial::LoadTexture(const TexturePackage& package, CMemory* pool) {
    if (!HasName())
        return;
    texture.LoadFromPackage(package, name, pool);
    std::u16string normal = name;
    const size_t slash = normal.rfind(u'/');
    if (slash != std::u16string::npos)
        normal = normal.substr(slash + 1);
    // The search resumes behind the inserted text: in "x.tga" the match at 1 gives "x_n.tga",
    // whose ".tga" now sits at 3, and the next search starts at 7. Resuming at 3 or earlier would
    // match the same ending again and never finish.
    for (size_t at = normal.find(u".tga"); at != std::u16string::npos;
         at = normal.find(u".tga", at + 6)) {
        normal.replace(at, 4, u"_n.tga");
    }
    texture.LoadNormalMap(package, normal.c_str());
}

void ModelMesh::Draw(RenderContext& context) {
    for (int i = 0; i < shapeCount; ++i)
        DrawPart(context, i);
}

void ModelMesh::DrawPart(RenderContext& context, int index) {
    if (index < 0 || index >= shapeCount || !shapes || !materials)
        return;
    ModelMaterial& material = materials[index];
    // A material without a name is drawn untextured, and the texture of the part before it is
    // unbound.
    if (material.HasName()) {
        context.SetUseTexture(1);
        context.BindTexture(&material.texture);
    } else {
        context.SetUseTexture(0);
        context.BindTexture(nullptr);
    }
    shapes[index].Draw();
}

ModelData::~ModelData() {
    Release();
}

bool ModelData::Open(const char16_t* path) {
    TlFileReader reader;
    bool ok = false;
    if (reader.ReadArchiveEntry(u"resource/004", path, GetMemoryPool(MemoryPool::Temp), 128)) {
        ok = Read(&reader);
    }
    // The model keeps no pointer into the entry's bytes, so the reader can be closed whether or
    // not the parse worked.
    reader.Close(true);
    return ok;
}

bool ModelData::Read(TlFileReader* reader) {
    if (!reader || !reader->GetData())
        return false;
    size_t consumed = 0;
    if (!ReadBytes(reader->GetCursorPointer(), reader->GetRemaining(), &consumed))
        return false;
    // Owners read what follows the model in the same entry (the mesh-name table of the area
    // maps and the common field model) from here.
    return reader->Skip(consumed);
}

bool ModelData::ReadBytes(const uint8_t* data, size_t size, size_t* consumed) {
    // The old model goes first, so a failed parse leaves the object empty and not with its earlier
    // contents.
    Release();
    ByteCursor in(data, data ? size : 0);
    const uint8_t* magic = in.Take(4);
    if (!magic || magic[0] != 'Q' || magic[1] != 'V' || magic[2] != 'F' || magic[3] != ' ') {
        return false;
    }
    uint32_t word = 0;
    if (!in.Skip(4) || !in.U32(&word))
        return false;
    // The count is taken as signed: zero or less means no materials, and the mesh records then
    // carry no shapes either.
    const int m = int32_t(word);
    auto fail = [this] {
        Release();
        return false;
    };
    if (m > 0) {
        // Each material record holds at least 8 bytes.
        if (uint64_t(m) * 8 > in.Remaining())
            return fail();
        materials = new (std::nothrow) ModelMaterial[size_t(m)];
        if (!materials)
            return fail();
        // The count is set once the array exists, so Release, also when called through fail, walks
        // exactly the elements that were allocated.
        materialCount = m;
        for (int i = 0; i < m; ++i) {
            uint32_t length = 0;
            if (!in.Skip(4) || !in.U32(&length))
                return fail();
            const int n = int32_t(length);
            // The length is kept even when it is zero or negative, as HasName tests it; such a
            // record has no text bytes to take.
            materials[i].nameLength = n;
            if (n <= 0)
                continue;
            if (n > kMaxNameLength)
                return fail();
            const uint8_t* text = in.Take(size_t(n));
            if (!text)
                return fail();
            // The buffer is zeroed and one byte longer than the longest name, so a 255-byte name
            // is still terminated.
            char bytes[kMaxNameLength + 1] = {};
            std::memcpy(bytes, text, size_t(n));
            ConvertToWide(materials[i].name, ModelMaterial::kNameCapacity, bytes);
        }
    }
    uint32_t k = 0;
    if (!in.U32(&k))
        return fail();
    if (k != 0 && !(k & 0x80000000u)) {
        // Each mesh record holds at least 8 bytes (12 with materials).
        if (uint64_t(k) * (m > 0 ? 12 : 8) > in.Remaining())
            return fail();
        // The test above bounds k by the file's size before this allocation, so a damaged count
        // cannot ask for a huge array.
        meshes = new (std::nothrow) ModelMesh[k];
        if (!meshes)
            return fail();
        meshCount = int(k);
        for (uint32_t i = 0; i < k; ++i) {
            ModelMesh& mesh = meshes[i];
            mesh.shapeCount = m > 0 ? m : 0;
            mesh.materials = materials;
            if (!in.Skip(8))
                return fail();
            // Without materials the record ends after the 8 skipped bytes; the shapes and the 4
            // bytes behind them are absent.
            if (m <= 0)
                continue;
            mesh.shapes = new (std::nothrow) TlFreeShape[size_t(m)];
            if (!mesh.shapes)
                return fail();
            for (int s = 0; s < m; ++s) {
                if (!ReadShape(in, mesh.shapes[s]))
                    return fail();
            }
            if (!in.Skip(4))
                return fail();
        }
    }
    loadedMaterialCount = 0;
    // For one material with a 5-byte name and one mesh of 3 vertices this is 12 (header) + 13
    // (material) + 4 (mesh count) + 8 + 148 + 4 (mesh) = 189.
    if (consumed)
        *consumed = in.Position();
    return true;
}

void ModelData::LoadTextures(const char16_t* packageName, CMemory* pool) {
    if (materialCount <= 0)
        return;
    package.Open(packageName);
    for (int i = 0; i < materialCount; ++i) {
        bool used = false;
        // Material i counts as used once shape i of some mesh has vertices; the search stops at
        // the first such mesh.
        for (int j = 0; j < meshCount && !used; ++j) {
            const ModelMesh& mesh = meshes[j];
            used = mesh.shapes && i < mesh.shapeCount && mesh.shapes[i].buildVertexCount > 0;
        }
        if (!used)
            continue;
        materials[i].LoadTexture(package, pool);
        // Counts the used materials that were handled, including those without a name, whether or
        // not a texture was found.
        ++loadedMaterialCount;
    }
    package.Close();
}

// Unlike LoadTextures, this queues unused materials too and leaves loadedMaterialCount alone. The
// nodes hold pointers into the material array, so Release or a new parse must wait until they have
// run.
void ModelData::QueueLoaders(TlLoaderQueue* queue, const char16_t* packageName, CMemory* pool) {
    if (!queue || materialCount <= 0)
        return;
    // Each insertion lands right after the running node, so they go in back to front: the
    // run order is package, last material to first, close.
    queue->InsertNext(new TlLoaderPacageCloseNode());
    for (int i = 0; i < materialCount; ++i) {
        queue->InsertNext(new TlMaterialLoader(&materials[i], &package, pool));
    }
    queue->InsertNext(new TlTexturePackageLoader(&package, packageName));
}

void ModelData::Release() {
    // Textures and shapes are released while their arrays still exist. Pointers and counts are
    // then reset, which makes a second call, such as the destructor's, do nothing.
    if (materials) {
        for (int i = 0; i < materialCount; ++i)
            materials[i].texture.Release();
    }
    if (meshes) {
        for (int i = 0; i < meshCount; ++i) {
            if (meshes[i].shapes) {
                for (int s = 0; s < meshes[i].shapeCount; ++s)
                    meshes[i].shapes[s].Release();
            }
            delete[] meshes[i].shapes;
        }
    }
    delete[] meshes;
    delete[] materials;
    meshes = nullptr;
    materials = nullptr;
    meshCount = 0;
    materialCount = 0;
    loadedMaterialCount = 0;
}

void TlMaterialLoader::Execute() {
    if (material_ && package_)
        material_->LoadTexture(*package_, pool_);
}
