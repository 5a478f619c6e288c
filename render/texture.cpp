/*
 * Turns PNG, DDS and GXT files into images in memory and uploads them to GL as textures.
 * CTexture::Decode tries the formats in turn and fills the colour image, plus a palette image for
 * GXT; Upload then makes the GL objects, at once or later. PNG and GXT pixels belong to the
 * texture, while DDS pixels point into the caller's file buffer, and the ownership flags record
 * which is which for freeing. TextureImage therefore keeps the file buffers beside the texture it
 * loads from a package. CTextureManager shares textures made from memory, comparing CRCs taken
 * before and after decoding.
 */
#include "render/texture.h"

#include <cstring>

#include "render/gl_api.h"
#include "render/image_readers.h"
#include "render/png_reader.h"
#include "render/texture_package.h"
#include "runtime/archive.h"

namespace {

bool IsS3tc(uint32_t format) {
    return format >= 0x83F1 && format <= 0x83F3;
}

CMemory* TexturePool() {
    return GetMemoryPool(MemoryPool::Texture);
}

// Must run before STextureBase::Release, which only drops the pointer: called later, this would
// find null and the block would leak. Pixels that are not owned live in a file buffer and are just
// forgotten.
void FreeOwned(STextureBase& sub, bool& owned) {
    if (owned && sub.pixels)
        TexturePool()->Free(sub.pixels);
    sub.pixels = nullptr;
    owned = false;
}

bool FromPng(STextureBase& sub, bool& owned, const uint8_t* data, size_t length) {
    PngImage png;
    if (!DecodePng(data, length, &png))
        return false;
    sub.format = png.channels == 3 ? GL_RGB : GL_RGBA;
    sub.type = GL_UNSIGNED_BYTE;
    // The decoder's pixel block passes to the sub-texture, and FreeOwned returns it to the Texture
    // pool, so it has to come from that pool.
    sub.pixels = png.pixels;
    sub.width = png.width;
    sub.height = png.height;
    sub.mipLevels = 0;
    sub.dataSize = png.dataSize;
    sub.decodedCrc = sub.fileCrc;
    owned = true;
    return true;
}

// A DDS already read (and converted in place); its pixels stay inside the file data.
bool FromDds(STextureBase& sub, bool& owned, const DdsImageInfo& dds, const uint8_t* data,
             size_t length) {
    // A layout without a GL format cannot be uploaded; it counts as no image.
    if (dds.width <= 0 || dds.height <= 0 || dds.format == 0)
        return false;
    sub.format = dds.format;
    sub.type = dds.type;
    sub.width = dds.width;
    sub.height = dds.height;
    sub.mipLevels = uint8_t(dds.mipLevels);
    sub.pixels = dds.pixels;
    sub.dataSize = uint32_t(length);
    // Taken after ReadDds has converted the data in place, so it can differ from fileCrc, which is
    // computed on the bytes as they came in.
    sub.decodedCrc = Crc32(data, length);
    owned = false;
    return true;
}

// PNG or DDS into one sub-texture; false when the data is neither.
bool DecodeColourKinds(STextureBase& sub, bool& owned, uint8_t* data, size_t length) {
    if (HasPngSignature(data, length))
        return FromPng(sub, owned, data, length);
    DdsImageInfo dds;
    ReadDds(data, length, &dds);
    return FromDds(sub, owned, dds, data, length);
}

// Turns one palette entry of a GXT file into RGBA by the entry layout of the format word.
void ConvertPaletteEntry(uint32_t layout, const uint8_t* s, int entry, uint8_t* d) {
    // Entry 0 is transparent in the layouts that take no alpha from the file. Source bytes 10, 20,
    // 30, 40 as entry 5 become 30, 20, 10, 40 for 0x1000, then 10, 20, 30, 255 for 0x4000 and 30,
    // 20, 10, 255 for any other layout.
    const uint8_t alpha = entry == 0 ? 0 : 255;
    if (layout == 0x1000) {
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
    } else if (layout == 0x4000) {
        d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = alpha;
    } else {
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = alpha;
    }
}

// A GXT already read (and unswizzled): an owned index image of the colour sub-texture (4-bit
// indices spread to bytes of index x 16) and an owned palette image in the second, one row
// per palette. The reader has checked the image and palettes against the file.
bool FromGxt(STexture& texture, const GxtImageInfo& gxt, const uint8_t* data, size_t length) {
    const uint32_t pixelCount = uint32_t(gxt.width) * uint32_t(gxt.height);
    const bool sixteen = gxt.palette16Count != 0;
    const uint32_t palettes = sixteen ? gxt.palette16Count : gxt.palette256Count;
    const int entries = sixteen ? 16 : 256;
    // Sized for the maximum number of palettes whatever the file holds, so the palette image has a
    // fixed height; rows without a palette stay zero.
    const size_t paletteBytes = size_t(entries) * kGxtMaxPalettes * 4;
    uint8_t* index = static_cast<uint8_t*>(TexturePool()->AllocZero(pixelCount));
    uint8_t* palette = static_cast<uint8_t*>(TexturePool()->AllocZero(paletteBytes));
    if (!index || !palette) {
        TexturePool()->Free(index);
        TexturePool()->Free(palette);
        return false;
    }
    if (GxtIs4Bit(gxt.formatWord)) {
        for (uint32_t b = 0; b < gxt.imageSize && 2 * b < pixelCount; ++b) {
            const uint8_t v = gxt.image[b];
            // The low half of a byte is the first pixel of the pair. 0x3A gives 160 and then 48,
            // which are indices 10 and 3 times 16; 160/255 of the way along a 16-entry row falls
            // in entry 10.
            index[2 * b] = uint8_t((v & 0x0F) * 16);
            if (2 * b + 1 < pixelCount)
                index[2 * b + 1] = uint8_t(v & 0xF0);
        }
    } else {
        std::memcpy(index, gxt.image, pixelCount);
    }
    const uint8_t* source = sixteen ? gxt.palettes16 : gxt.palettes256;
    for (uint32_t p = 0; p < palettes; ++p) {
        for (int e = 0; e < entries; ++e) {
            const size_t at = (size_t(p) * entries + e) * 4;
            ConvertPaletteEntry(gxt.formatWord & 0xFFFF, source + at, e, palette + at);
        }
    }

    STextureBase& colour = texture.colour;
    colour.format = GL_LUMINANCE;
    colour.type = GL_UNSIGNED_BYTE;
    colour.pixels = index;
    colour.width = gxt.width;
    colour.height = gxt.height;
    colour.mipLevels = 0;
    colour.dataSize = pixelCount;
    colour.paletteCount = uint8_t(palettes);
    colour.decodedCrc = Crc32(data, length);
    texture.ownsColourPixels = true;

    STextureBase& second = texture.second;
    second.format = GL_RGBA;
    second.type = GL_UNSIGNED_BYTE;
    second.pixels = palette;
    second.width = entries;
    second.height = int(kGxtMaxPalettes);
    second.mipLevels = 0;
    second.dataSize = uint32_t(paletteBytes);
    second.paletteCount = uint8_t(palettes);
    texture.ownsSecondPixels = true;
    return true;
}

int64_t g_liveGlTextures = 0;

}  // namespace

int64_t LiveGlTextureCount() {
    return g_liveGlTextures;
}

STextureBase::STextureBase()
    : sampler{GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR, 0},
      type(GL_UNSIGNED_BYTE) {}

void STextureBase::Upload() {
    // A glName other than -1 means the texture exists, so a repeated call does nothing. Empty
    // images are skipped too, which lets Decode upload both images without asking whether the
    // second was filled.
    if (!pixels || glName != -1 || format == 0 || width <= 0 || height <= 0)
        return;
    GLuint name = 0;
    glapi::GenTextures(1, &name);
    glName = int(name);
    ++g_liveGlTextures;
    glapi::BindTexture(GL_TEXTURE_2D, name);
    glapi::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glapi::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glapi::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glapi::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                         mipLevels ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    if (IsS3tc(format)) {
        const uint8_t* at = pixels;
        int w = width, h = height;
        // mipLevels counts the levels below the base. A 64 x 16 image with mipLevels 2 uploads 64
        // x 16, 32 x 8 and 16 x 4 from consecutive data; a side that reaches 1 stays 1.
        for (int level = 0; level <= mipLevels; ++level) {
            // The reader checked the whole chain against the file, so every level fits.
            const uint64_t bytes = S3tcLevelSize(format, w, h);
            glapi::CompressedTexImage2D(GL_TEXTURE_2D, level, format, w, h, 0, GLsizei(bytes), at);
            at += bytes;
            w = w > 1 ? w / 2 : 1;
            h = h > 1 ? h / 2 : 1;
        }
    } else {
        glapi::TexImage2D(GL_TEXTURE_2D, 0, GLint(format), width, height, 0, format, type, pixels);
        if (mipLevels)
            glapi::GenerateMipmap(GL_TEXTURE_2D);
    }
}

void STextureBase::Release() {
    if (glName != -1) {
        const GLuint name = GLuint(glName);
        glapi::DeleteTextures(1, &name);
        glName = -1;
        --g_liveGlTextures;
    }
    // The sampler is left alone, so the wrap mode set by the TextureImage constructor survives a
    // reload.
    format = 0;
    type = GL_UNSIGNED_BYTE;
    pixels = nullptr;
    width = height = 0;
    mipLevels = 0;
    paletteCount = 0;
    decodedCrc = fileCrc = 0;
    dataSize = 0;
}

bool CTexture::Decode(uint8_t* data, size_t length, bool createNow) {
    // Has to be computed before decoding, because a reader may rewrite the data in place.
    colour.fileCrc = data && length ? Crc32(data, length) : 0;
    // Each kind is known by its magic, so a file the first two refuse can only be a GXT.
    bool ok = DecodeColourKinds(colour, ownsColourPixels, data, length);
    if (!ok) {
        GxtImageInfo gxt;
        ReadGxt(data, length, &gxt);
        ok = gxt.width > 0 && gxt.height > 0 && FromGxt(*this, gxt, data, length);
    }
    if (!ok)
        return false;
    if (createNow) {
        colour.Upload();
        second.Upload();
    }
    return true;
}

bool CTexture::DecodeNormal(uint8_t* data, size_t length) {
    FreeOwned(second, ownsSecondPixels);
    second.Release();
    second.fileCrc = data && length ? Crc32(data, length) : 0;
    if (!DecodeColourKinds(second, ownsSecondPixels, data, length)) {
        second.fileCrc = 0;
        return false;
    }
    return true;
}

void CTexture::ReleaseData() {
    FreeOwned(colour, ownsColourPixels);
    FreeOwned(second, ownsSecondPixels);
    colour.Release();
    second.Release();
}

CTexture* CTexture::CreateFromMemory(uint8_t* data, size_t length) {
    CTexture* texture = PoolNew<CTexture>();
    if (!texture)
        return nullptr;
    if (!texture->Decode(data, length, true)) {
        texture->ReleaseData();
        PoolDelete(texture);
        return nullptr;
    }
    return texture;
}

TextureImage::TextureImage() {
    texture.colour.sampler.wrapS = texture.colour.sampler.wrapT = GL_REPEAT;
    texture.second.sampler.wrapS = texture.second.sampler.wrapT = GL_REPEAT;
}

TextureImage::~TextureImage() {
    texture.ReleaseData();
}

std::u16string TextureEntryName(const char16_t* name) {
    std::u16string text = name ? name : u"";
    const size_t dot = text.rfind(u'.');
    if (dot == std::u16string::npos)
        return text;
    return text.substr(0, dot) + u".dds";
}

namespace {

// Copies a package entry into a zero-padded buffer of pool (size rounded up to 4).
uint8_t* CopyEntry(const TexturePackage& package, const char16_t* name, CMemory* pool,
                   uint32_t* size) {
    if (!pool || !package.IsOpen())
        return nullptr;
    const std::u16string entry = TextureEntryName(name);
    const uint8_t* bytes = nullptr;
    if (!FindPackageEntry(package.data, package.size, entry.c_str(), &bytes, size)) {
        return nullptr;
    }
    if (*size == 0)
        return nullptr;
    // The size is rounded up to a multiple of 4, for example 13 to 16 with 3 zero bytes at the
    // end, while *size keeps the true 13 for the readers and CRCs. Decoding may rewrite its input,
    // so working on the package bytes themselves would alter them for later loads.
    uint8_t* copy = static_cast<uint8_t*>(pool->Alloc((size_t(*size) + 3) & ~size_t(3), 16));
    if (!copy)
        return nullptr;
    std::memcpy(copy, bytes, *size);
    std::memset(copy + *size, 0, ((size_t(*size) + 3) & ~size_t(3)) - *size);
    return copy;
}

}  // namespace

bool TextureImage::LoadFromPackage(const TexturePackage& package, const char16_t* name,
                                   CMemory* filePool) {
    // Loading over a loaded image drops it first: DDS pixels point into the old file buffer
    // and must not outlive it, even when the new entry turns out to be missing.
    Release();
    // Set even when the entry turns out to be missing, because LoadNormalMap allocates from this
    // pool and fails while it is null.
    pool = filePool;
    uint32_t size = 0;
    uint8_t* copy = CopyEntry(package, name, filePool, &size);
    if (!copy)
        return true;
    colourFile = copy;
    // The result is not passed on; a failed decode shows through IsEmpty. Nothing is uploaded
    // here, so the GL texture needs a later Upload.
    texture.Decode(colourFile, size, false);
    return true;
}

bool TextureImage::LoadNormalMap(const TexturePackage& package, const char16_t* name) {
    uint32_t size = 0;
    uint8_t* copy = CopyEntry(package, name, pool, &size);
    if (!copy)
        return false;
    // Reached only once the new entry is copied, so a missing entry keeps the old normal map and
    // its buffer. DDS pixels may point into the freed block until DecodeNormal below resets them.
    if (secondFile)
        pool->Free(secondFile);
    secondFile = copy;
    texture.DecodeNormal(secondFile, size);
    return true;
}

bool TextureImage::CreateBlank(int width, int height, CMemory* filePool) {
    // The bound keeps the byte count far from overflowing; no GL takes larger textures.
    constexpr int kMaxBlankDimension = 16384;
    if (!filePool || width <= 0 || height <= 0 || width > kMaxBlankDimension ||
        height > kMaxBlankDimension) {
        return false;
    }
    Release();
    // Fresh sub-textures also reset the samplers, from the constructor's repeat wrap to clamp to
    // edge. Release has already deleted the GL names, so overwriting loses none.
    texture.colour = STextureBase();
    texture.second = STextureBase();
    const size_t bytes = size_t(width) * size_t(height) * 4;
    uint8_t* pixels = static_cast<uint8_t*>(filePool->AllocZero(bytes));
    if (!pixels)
        return false;
    pool = filePool;
    colourFile = pixels;
    STextureBase& c = texture.colour;
    c.format = GL_RGBA;
    c.type = GL_UNSIGNED_BYTE;
    c.width = width;
    c.height = height;
    // At most 16384 x 16384 x 4 = 2^30, which fits in 32 bits.
    c.dataSize = uint32_t(bytes);
    c.pixels = pixels;
    c.paletteCount = 0;
    // The block is held in colourFile and freed through pool; marking it as owned would free it a
    // second time, through the Texture pool.
    texture.ownsColourPixels = false;
    return true;
}

void TextureImage::Release() {
    // Pixels may point into the file buffers, so the texture lets go of them before the buffers
    // are freed.
    texture.ReleaseData();
    if (pool) {
        if (colourFile)
            pool->Free(colourFile);
        if (secondFile)
            pool->Free(secondFile);
    }
    colourFile = secondFile = nullptr;
    pool = nullptr;
}

CTexture* CTextureManager::CreateFromMemory(uint8_t* data, size_t length) {
    CTexture* created = CTexture::CreateFromMemory(data, length);
    if (!created)
        return nullptr;
    const uint32_t a = created->colour.decodedCrc, b = created->colour.fileCrc;
    for (CTexture* listed : textures_) {
        const uint32_t c = listed->colour.decodedCrc, d = listed->colour.fileCrc;
        // The CRCs are compared crosswise because a DDS buffer converted by an earlier load and
        // handed in again has as its fileCrc the decodedCrc listed then. The texture just made is
        // dropped in favour of the listed one, which the manager still owns.
        if (a == c || a == d || b == c || b == d) {
            created->ReleaseData();
            PoolDelete(created);
            return listed;
        }
    }
    textures_.push_back(created);
    return created;
}

void CTextureManager::Clear() {
    // Pointers handed out by CreateFromMemory dangle after this.
    for (CTexture*& texture : textures_) {
        texture->ReleaseData();
        PoolDelete(texture);
    }
    textures_.clear();
}
