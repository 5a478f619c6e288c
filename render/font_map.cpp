/*
 * Turns a font package into a glyph table keyed by character id and a list of page textures. Load
 * checks where each entry lies, parses the descriptor, makes the textures and passes both to
 * Build, which replaces whatever the map held. The table and the page list come from the Main
 * pool, or from the general heap when the pool yields nothing; a flag beside each records which,
 * because Release has to free each one the way it was allocated.
 */
#include "render/font_map.h"

#include <cstdio>
#include <cstdlib>

#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/texture.h"
#include "runtime/archive.h"
#include "runtime/memory.h"

namespace {

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int16_t I16(const uint8_t* p) {
    return static_cast<int16_t>(U16(p));
}
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Returns false in every case, so a caller can record the reason and leave in one statement; a
// null error just drops the text.
bool Fail(std::string* error, const char* why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

constexpr size_t kHeaderBytes = 4;
constexpr size_t kBlockHeadBytes = 5;  // u8 type, u32 size

// The block at *at: its data start and size, after checking that it lies inside the entry.
bool ReadBlock(const uint8_t* data, size_t size, size_t* at, size_t* dataAt, size_t* dataSize) {
    // Needs *at <= size, or the subtraction would wrap. The first call starts at 4 with size at
    // least 4, and each success leaves *at no further than size.
    if (size - *at < kBlockHeadBytes) {
        return false;
    }
    const size_t blockSize = U32(data + *at + 1);
    const size_t start = *at + kBlockHeadBytes;
    // Compares with the bytes left instead of adding start and blockSize, a sum that could wrap
    // where size_t has 32 bits. With size 100 and *at 4, start is 9 and a block may hold up to 91
    // bytes.
    if (blockSize > size - start) {
        return false;
    }
    *dataAt = start;
    *dataSize = blockSize;
    *at = start + blockSize;
    return true;
}

}  // namespace

bool ParseFontDescriptor(const uint8_t* data, size_t size, FontDescriptor* out,
                         std::string* error) {
    *out = FontDescriptor();
    if (data == nullptr || size < kHeaderBytes) {
        return Fail(error, "font descriptor: shorter than its header");
    }
    size_t at = kHeaderBytes;
    size_t infoAt = 0, infoSize = 0;
    if (!ReadBlock(data, size, &at, &infoAt, &infoSize)) {
        return Fail(error, "font descriptor: info block runs past the entry");
    }
    // The font size takes two bytes; a shorter block would have the read below run into whatever
    // follows it.
    if (infoSize < 2) {
        return Fail(error, "font descriptor: info block has no font size");
    }
    size_t skippedAt = 0, skippedSize = 0;
    // Both calls write to the same pair of variables because only the advance of at matters here.
    if (!ReadBlock(data, size, &at, &skippedAt, &skippedSize) ||
        !ReadBlock(data, size, &at, &skippedAt, &skippedSize)) {
        return Fail(error, "font descriptor: common or pages block runs past the entry");
    }
    size_t charsAt = 0, charsSize = 0;
    if (!ReadBlock(data, size, &at, &charsAt, &charsSize)) {
        return Fail(error, "font descriptor: chars block runs past the entry");
    }
    // Output is filled only after all four blocks have passed, so a refused descriptor leaves *out
    // empty. Stored bytes E8 FF read as -24 and give 24; widening to int first lets -32768 become
    // 32768.
    out->fontSize = static_cast<float>(std::abs(static_cast<int>(I16(data + infoAt))));
    // The division drops a partial record at the end: 50 bytes give two glyphs.
    const size_t count = charsSize / kFontGlyphRecordBytes;
    out->glyphs.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = data + charsAt + i * kFontGlyphRecordBytes;
        FontGlyph g;
        g.id = U32(r);
        g.x = U16(r + 4);
        g.y = U16(r + 6);
        g.width = U16(r + 8);
        g.height = U16(r + 10);
        g.xoffset = I16(r + 12);
        g.yoffset = I16(r + 14);
        g.xadvance = I16(r + 16);
        g.page = r[18];
        g.channel = r[19];
        out->glyphs.push_back(g);
    }
    return true;
}

CFontMap::~CFontMap() {
    Release();
}

// The reference holds only until the next Release, Load or Build, which free the table.
CFontMap::GlyphMap& CFontMap::Glyphs() {
    if (glyphs_ == nullptr) {
        glyphs_ = NewInPool<GlyphMap>(MemoryPool::Main);
        if (glyphs_ == nullptr) {
            // Without the pools (a start-up that failed) the map still has to exist.
            glyphs_ = new GlyphMap();
            ownsHeapMap_ = true;
        }
    }
    return *glyphs_;
}

CTexture* CFontMap::Page(size_t k) const {
    return pages_ != nullptr && k < pages_->size() ? (*pages_)[k] : nullptr;
}

void CFontMap::Release() {
    if (glyphs_ != nullptr) {
        if (ownsHeapMap_) {
            delete glyphs_;
            glyphs_ = nullptr;
        } else {
            DeleteInPool(MemoryPool::Main, glyphs_);
        }
    }
    ownsHeapMap_ = false;
    if (pages_ != nullptr) {
        if (ownsHeapPages_) {
            delete pages_;
            pages_ = nullptr;
        } else {
            DeleteInPool(MemoryPool::Main, pages_);
        }
    }
    ownsHeapPages_ = false;
    fontSize_ = 0.0f;
}

bool CFontMap::Load(const uint8_t* package, size_t size, std::string* error) {
    // Emptying the map first means that each failure return below leaves it empty.
    Release();
    ArchiveDirectory directory;
    if (!ArchiveDirectory::Open(package, size, &directory) || directory.Count() == 0) {
        return Fail(error, "font package: no directory or no entries");
    }
    const ArchiveEntry first = directory.Entry(0);
    // The offset is tested first, so size - first.offset cannot wrap.
    if (first.offset > size || first.size > size - first.offset) {
        return Fail(error, "font package: descriptor entry lies outside the package");
    }
    FontDescriptor descriptor;
    if (!ParseFontDescriptor(package + first.offset, first.size, &descriptor, error)) {
        return false;
    }
    std::vector<CTexture*> pages;
    // Entry k becomes page k - 1. Leaving the loop early keeps the pages gathered so far, and the
    // load still succeeds with them.
    for (uint32_t k = 1; k < directory.Count(); ++k) {
        const ArchiveEntry entry = directory.Entry(k);
        if (entry.offset > size || entry.size > size - entry.offset) {
            std::fprintf(stderr, "font package: page %u lies outside the package\n", k - 1);
            break;
        }
        // The manager may keep pointers into the package (DDS pixels stay in place), which
        // lives as long as the resource archive image.
        CTexture* texture = CTextureManager::GetInstance().CreateFromMemory(
            const_cast<uint8_t*>(package + entry.offset), entry.size);
        if (texture == nullptr) {
            // Later pages keep their numbers: a page that is no image ends the list, and the
            // glyphs on it and beyond then take no room.
            std::fprintf(stderr, "font package: page %u is no image\n", k - 1);
            break;
        }
        texture->colour.sampler = DefaultSamplerState();
        texture->colour.Upload();
        if (texture->colour.glName >= 0) {
            glapi::BindTexture(GL_TEXTURE_2D, GLuint(texture->colour.glName));
            CGraphic::SetSamplerState(texture->colour.sampler);
        }
        pages.push_back(texture);
    }
    Build(descriptor, pages);
    return true;
}

void CFontMap::Build(const FontDescriptor& descriptor, const std::vector<CTexture*>& pages) {
    // Needed although Load has already released, since Build can also be called directly on a map
    // in use.
    Release();
    GlyphMap& glyphs = Glyphs();
    for (const FontGlyph& g : descriptor.glyphs) {
        glyphs[g.id] = g;
    }
    fontSize_ = descriptor.fontSize;
    pages_ = NewInPool<std::vector<CTexture*>>(MemoryPool::Main);
    if (pages_ == nullptr) {
        pages_ = new std::vector<CTexture*>();
        ownsHeapPages_ = true;
    }
    *pages_ = pages;
}

CFontMap& GetFontMap() {
    static CFontMap map;
    return map;
}
