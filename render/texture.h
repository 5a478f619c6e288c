#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/graphic.h"
#include "runtime/memory.h"
#include "runtime/singleton.h"

struct TexturePackage;

// One GL sub-texture: its decoded image in memory and, once uploaded, its GL name.
class STextureBase {
public:
    STextureBase();
    virtual ~STextureBase() = default;
    STextureBase(const STextureBase&) = default;
    STextureBase& operator=(const STextureBase&) = default;

    // Creates the GL texture from the pixels when there is none yet. Game thread only.
    void Upload();
    // Deletes the GL texture and forgets the image; the pixel data is not freed.
    void Release();
    void CopyFrom(const STextureBase& other) { *this = other; }
    bool HasPixels() const { return pixels != nullptr; }

    SamplerState sampler;
    uint32_t format = 0;  // 0 = none
    uint32_t type = 0;
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    uint8_t mipLevels = 0;
    uint8_t paletteCount = 0;
    uint32_t decodedCrc = 0;
    uint32_t fileCrc = 0;
    uint32_t dataSize = 0;
    int glName = -1;
};

// The colour image and the second image (normal map, or the palette of an index image),
// with the ownership of their pixel data recorded per image.
struct STexture {
    STextureBase colour;
    STextureBase second;
    bool ownsColourPixels = false;
    bool ownsSecondPixels = false;
};

class CTexture : public CMemoryTexture, public STexture {
public:
    // Decodes PNG, DDS or GXT data into the colour image (a GXT palette into the second
    // image). DDS pixels stay inside data and are converted there, so data must outlive the
    // texture. False when the data is no supported image. createNow uploads at once (game
    // thread only).
    bool Decode(uint8_t* data, size_t length, bool createNow);
    // Decodes PNG or DDS data into the second image; never uploads.
    bool DecodeNormal(uint8_t* data, size_t length);
    // Frees the owned pixel data of both images and releases both.
    void ReleaseData();

    // A new texture from the Texture pool, decoded and uploaded; null on failure.
    static CTexture* CreateFromMemory(uint8_t* data, size_t length);
};

// A loaded texture with its file buffers, which stay alive as long as the texture because
// DDS pixels live inside them.
class TextureImage {
public:
    TextureImage();
    ~TextureImage();
    TextureImage(const TextureImage&) = delete;
    TextureImage& operator=(const TextureImage&) = delete;

    // Copies the package entry for name (its extension becomes ".dds") into a buffer from
    // pool and decodes it. A missing entry leaves the texture empty. Returns true.
    bool LoadFromPackage(const TexturePackage& package, const char16_t* name, CMemory* pool);
    // The same for the normal map into the second image; false when the entry is missing.
    bool LoadNormalMap(const TexturePackage& package, const char16_t* name);
    // An RGBA image of zeros (render targets).
    bool CreateBlank(int width, int height, CMemory* pool);
    // Frees everything and deletes the GL textures (game thread when uploaded).
    void Release();
    bool IsEmpty() const { return !texture.colour.HasPixels(); }

    CMemory* pool = nullptr;
    CTexture texture;
    uint8_t* colourFile = nullptr;
    uint8_t* secondFile = nullptr;
};

// The entry name of a texture: the name up to its last "." followed by ".dds"; a name without
// "." stays as it is.
std::u16string TextureEntryName(const char16_t* name);

// GL textures made by Upload and not yet deleted by Release: long runs watch it for growth.
// Game thread only.
int64_t LiveGlTextureCount();

// The textures made from memory, shared by their CRCs (font pages). Game thread only.
class CTextureManager : public CSingleton<CTextureManager> {
public:
    // A texture for the data; an equal texture already listed is returned instead.
    CTexture* CreateFromMemory(uint8_t* data, size_t length);
    // Releases and frees every listed texture.
    void Clear();
    size_t Count() const { return textures_.size(); }

private:
    friend class CSingleton<CTextureManager>;
    CTextureManager() = default;
    ~CTextureManager() override = default;

    std::vector<CTexture*> textures_;
};
