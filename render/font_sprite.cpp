/*
 * Lays a string out as quads in one vertex list per font page, then draws each list with its
 * page's texture. The order is Init, SetText, Update, Draw: SetText writes the vertices and notes
 * the page and slot of each glyph, Update turns those notes into vertex and index counts, and Draw
 * submits the lists that have any. A new layout leaves the counts at zero, so it needs an Update
 * before it can show. Characters the font lacks are entered into the glyph map, which is shared by
 * all sprites bound to it.
 */
#include "render/font_sprite.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "render/font_map.h"
#include "render/gl_api.h"
#include "render/graphic.h"
#include "render/shader_program.h"
#include "render/texture.h"
#include "runtime/archive.h"
#include "runtime/memory.h"

namespace {

// Only the addresses of these two markers matter: distinct objects have distinct addresses, so
// each serves as a type id.
const char kRenderBaseMarker = 0;
const char kFontSpriteMarker = 0;

// Each page gets room for all 512 glyphs, because a text may take every one of its glyphs from a
// single page.
constexpr size_t kVertexBytes = CFontSprite::kCapacity * 4 * sizeof(PrimVer2VT);
constexpr size_t kIndexBytes = CFontSprite::kCapacity * 6 * sizeof(uint16_t);

// A page list with room for the full capacity; its indices are written once here.
FontVertexList* NewPageList() {
    CMemory* pool = GetMemoryPool(MemoryPool::Vertex);
    auto* list = NewInPool<FontVertexList>(MemoryPool::Vertex);
    if (list == nullptr) {
        return nullptr;
    }
    list->vertices = static_cast<PrimVer2VT*>(pool->AllocZero(kVertexBytes));
    list->indices = static_cast<uint16_t*>(pool->AllocZero(kIndexBytes));
    list->pool = pool;
    // With either buffer missing the whole list is given up. The page's entry stays null, and
    // PageUsable then makes SetText skip its glyphs.
    if (list->vertices == nullptr || list->indices == nullptr) {
        list->Release();
        DeleteInPool(MemoryPool::Vertex, list);
        return nullptr;
    }
    for (uint32_t g = 0; g < CFontSprite::kCapacity; ++g) {
        // Quad g owns vertices 4g to 4g + 3, ordered top-left, bottom-left, top-right,
        // bottom-right. The triangles 0 1 2 and 1 3 2 share the diagonal and have the same
        // winding. The last quad, 511, ends at index 2047, well within 16 bits.
        const uint16_t v = static_cast<uint16_t>(4 * g);
        uint16_t* i = list->indices + 6 * g;
        i[0] = v;
        i[1] = v + 1;
        i[2] = v + 2;
        i[3] = v + 1;
        i[4] = v + 3;
        i[5] = v + 2;
    }
    return list;
}

// Changes only the counts; the vertices stay in place, which lets Update bring a layout back by
// counting alone.
void SetCounts(FontVertexList* list, int vertices, int indices) {
    if (list != nullptr) {
        list->vertexCount = vertices;
        list->indexCount = indices;
    }
}

}  // namespace

const void* CRenderBase::GetTypeId() const {
    return TypeId();
}
const void* CRenderBase::TypeId() {
    return &kRenderBaseMarker;
}

CFontSprite::CFontSprite() {
    transform.Reset();
}

CFontSprite::~CFontSprite() {
    Release();
}

const void* CFontSprite::GetTypeId() const {
    return TypeId();
}
const void* CFontSprite::TypeId() {
    return &kFontSpriteMarker;
}

// Frees nothing, so whatever the pointers own must be gone before this call.
void CFontSprite::ResetOwnFields() {
    map_ = nullptr;
    pageLists_ = nullptr;
    text_ = nullptr;
    width_ = height_ = lineSpacing_ = 0.0f;
    boundingWidth_ = boundingHeight_ = 0.0f;
    capacity_ = textLength_ = glyphCount_ = visibleCount_ = builtCount_ = 0;
    textCrc_ = pageCount_ = 0;
    alignment_ = kDefaultAlignment;
    blendMode_ = 1;
}

void CFontSprite::FreePageLists() {
    if (pageLists_ == nullptr) {
        return;
    }
    for (FontVertexList*& list : *pageLists_) {
        if (list != nullptr) {
            list->Release();
            DeleteInPool(MemoryPool::Vertex, list);
        }
    }
    delete pageLists_;
    pageLists_ = nullptr;
}

void CFontSprite::Init() {
    Init(&GetFontMap());
}

void CFontSprite::Init(CFontMap* map) {
    Release();
    // The sprite keeps this pointer without owning it, so the map must outlive it. The page count
    // is read once here; pages the map gains later are not used until another Init.
    map_ = map != nullptr ? map : &GetFontMap();
    capacity_ = kCapacity;
    pageCount_ = static_cast<uint32_t>(map_->PageCount());
    if (pageLists_ == nullptr) {
        pageLists_ = new std::vector<FontVertexList*>();
    }
    if (text_ == nullptr) {
        text_ = new std::u16string();
    }
    pageLists_->assign(pageCount_, nullptr);
    for (uint32_t k = 0; k < pageCount_; ++k) {
        (*pageLists_)[k] = NewPageList();
    }
}

void CFontSprite::Release() {
    // A null map_ marks a sprite that was never set up or is already released, so a repeated
    // Release, such as the destructor's, does nothing.
    if (map_ == nullptr) {
        return;
    }
    transform.Reset();
    stateFlags = 0;
    FreePageLists();
    delete text_;
    ResetOwnFields();
    layoutCount_ = 0;
}

bool CFontSprite::PageUsable(uint32_t page) const {
    return page < pageCount_ && pageLists_ != nullptr && page < pageLists_->size() &&
           (*pageLists_)[page] != nullptr && map_->Page(page) != nullptr;
}

const FontVertexList* CFontSprite::GetPageList(uint32_t page) const {
    return pageLists_ != nullptr && page < pageLists_->size() ? (*pageLists_)[page] : nullptr;
}

const PrimVer2VT* CFontSprite::GlyphVertices(uint32_t glyph) const {
    // Checked against the laid-out glyphs and not the list counts, so the vertices can be read
    // between SetText and Update.
    if (glyph >= glyphCount_) {
        return nullptr;
    }
    const FontVertexList* list = GetPageList(glyphPage_[glyph]);
    return list != nullptr ? list->vertices + 4 * glyphSlot_[glyph] : nullptr;
}

void CFontSprite::SetText(const char16_t* text) {
    if (map_ == nullptr) {
        return;
    }
    size_t length = 0;
    if (text != nullptr) {
        while (text[length] != u'\0') {
            ++length;
        }
    }
    // Null text counts as CRC 0, the value of a fresh sprite, so clearing one that has no text
    // returns early.
    const uint32_t crc = text != nullptr ? ArchiveNameCrc(text) : 0;
    if (crc == textCrc_) {
        return;
    }
    textCrc_ = crc;
    ++layoutCount_;
    if (pageLists_ != nullptr) {
        for (FontVertexList* list : *pageLists_) {
            SetCounts(list, 0, 0);
        }
    }
    textLength_ = static_cast<uint32_t>(length);
    if (length == 0) {
        if (text_ != nullptr) {
            text_->clear();
        }
        glyphCount_ = 0;
        width_ = height_ = boundingWidth_ = boundingHeight_ = 0.0f;
        return;
    }
    text_->assign(text, length);
    width_ = height_ = 0.0f;
    glyphCount_ = 0;
    float penX = 0.0f, penY = 0.0f;
    // The box starts inside out so that the first glyph sets all four sides. If no glyph is
    // placed, max stays below min, which the end of the method tests for.
    float minX = 65536.0f, minY = 65536.0f, maxX = -65536.0f, maxY = -65536.0f;
    const float fontSize = map_->FontSize();
    CFontMap::GlyphMap& glyphs = map_->Glyphs();

    // The limit counts placed glyphs, not characters, so line breaks and skipped characters use up
    // none of it. It also keeps writes inside the 512-entry glyph arrays and the page lists; text
    // past it is dropped.
    for (size_t i = 0; i < length && glyphCount_ < capacity_; ++i) {
        const char16_t c = text[i];
        if (c == u'\t') {
            continue;
        }
        if (c == u'\n') {
            // Line spacing is read only during layout, so it has to be set before the text. Size
            // 24 with spacing 4 puts the second line at y = 28.
            penY += fontSize + lineSpacing_;
            penX = 0.0f;
            continue;
        }
        if (c == u'\r') {
            penX = 0.0f;
            continue;
        }
        auto found = glyphs.find(c);
        if (found == glyphs.end()) {
            // The blank record has page 0 and no size or advance. It stops later lookups from
            // missing; where page 0 is usable it takes a slot but does not move the pen.
            FontGlyph missing;
            missing.id = c;
            found = glyphs.emplace(c, missing).first;
        }
        const FontGlyph& g = found->second;
        // A glyph on a page the font does not have cannot be drawn: it takes no slot and no
        // room, as if the character were not there.
        if (!PageUsable(g.page)) {
            continue;
        }
        FontVertexList* list = (*pageLists_)[g.page];
        const CTexture* page = map_->Page(g.page);
        const float W = static_cast<float>(std::max(page->colour.width, 1));
        const float H = static_cast<float>(std::max(page->colour.height, 1));
        // A small inset keeps the bilinear filter off the neighbouring glyph; a font of
        // size 0 would make it infinite.
        const float mu = fontSize > 0.0f ? 0.01f / (fontSize / W) : 0.0f;
        // For size 24 on a page 256 texels high this is 0.01 / (24 / 256), about 0.107 texels.
        const float mv = fontSize > 0.0f ? 0.01f / (fontSize / H) : 0.0f;
        const float x0 = penX + g.xoffset, y0 = penY + g.yoffset;
        const float x1 = x0 + g.width, y1 = y0 + g.height;
        // The margin widens the rectangle on each side: x 10, width 12 and a margin of 0.107 span
        // 9.893 to 22.107 before the division by the page width.
        const float left = (g.x - mu) / W, right = (g.x + g.width + mu) / W;
        const float top = (g.y - mv) / H, bottom = (g.y + g.height + mv) / H;
        // During layout the vertex count doubles as the write position: 8 vertices mean that slots
        // 0 and 1 are taken and this glyph gets slot 2.
        const int slot = list->vertexCount / 4;
        PrimVer2VT* v = list->vertices + 4 * slot;
        v[0] = {x0, y0, left, top};
        v[1] = {x0, y1, left, bottom};
        v[2] = {x1, y0, right, top};
        v[3] = {x1, y1, right, bottom};
        minX = std::min(minX, x0);
        minY = std::min(minY, y0);
        maxX = std::max(maxX, x1);
        maxY = std::max(maxY, y1);
        penX += g.xadvance;
        width_ = std::max(width_, penX);
        // Grows only when a glyph is placed, so line breaks at the end of a text add no height.
        height_ = std::max(height_, penY + fontSize + lineSpacing_);
        list->vertexCount += 4;
        list->indexCount += 6;
        glyphPage_[glyphCount_] = g.page;
        glyphSlot_[glyphCount_] = static_cast<uint16_t>(slot);
        ++glyphCount_;
    }

    for (FontVertexList* list : *pageLists_) {
        SetCounts(list, 0, 0);
    }
    // With builtCount_ at 0, the next Update sees a difference for any text that has glyphs and
    // rebuilds the counts zeroed above.
    visibleCount_ = builtCount_ = 0;
    stateFlags |= kStateLaidOut | kStateCountsBuilt;
    // A text of line breaks and tabs grows no box: its size is empty, not negative.
    boundingWidth_ = maxX >= minX ? maxX - minX : 0.0f;
    boundingHeight_ = maxY >= minY ? maxY - minY : 0.0f;
}

void CFontSprite::Update(const RenderCamera* camera, int32_t flag) {
    (void)camera;
    (void)flag;
    if ((stateFlags & kStateLaidOut) == 0) {
        return;
    }
    transform.Update();
    transform.flags &= ~Transform2DEasy::kLocalDirty;
    visibleCount_ = glyphCount_;
    // Slots are handed out in text order, so the first n glyphs of the text fill the first slots
    // of each list, and counts alone can select them. Glyphs on pages 0, 1, 0 give page 0 eight
    // vertices and twelve indices, page 1 four and six.
    if (visibleCount_ != builtCount_ && pageLists_ != nullptr) {
        for (FontVertexList* list : *pageLists_) {
            SetCounts(list, 0, 0);
        }
        for (uint32_t g = 0; g < visibleCount_; ++g) {
            FontVertexList* list = (*pageLists_)[glyphPage_[g]];
            list->vertexCount += 4;
            list->indexCount += 6;
        }
    }
    builtCount_ = visibleCount_;
    stateFlags |= kStateCountsBuilt;
}

void CFontSprite::Draw(ShaderProgram* program, const RenderCamera* camera, const float* colour) {
    if (program == nullptr || program->GetProgram() < 0 || pageLists_ == nullptr ||
        camera == nullptr) {
        return;
    }
    if ((stateFlags & (kStateLaidOut | kStateCountsBuilt)) != (kStateLaidOut | kStateCountsBuilt)) {
        return;
    }
    float offsetX = 0.0f;
    // Centring wins over both sides, and left wins over right. A width of 100 moves the text by
    // -50 when centred and by -100 when right-aligned.
    if (alignment_ & kAlignCentreH) {
        offsetX = -width_ / 2.0f;
    } else if ((alignment_ & kAlignRight) && !(alignment_ & kAlignLeft)) {
        offsetX = -width_;
    }
    const float offsetY = (alignment_ & kAlignCentreV) ? -height_ / 2.0f : 0.0f;

    // The offsets are in font texels like the vertices, so the shift goes inside the world
    // transform, whose scale then applies to it as well.
    Matrix44 shift;
    shift.SetIdentity();
    shift.m[12] = offsetX;
    shift.m[13] = offsetY;
    Matrix44 model;
    model.SetProduct(transform.world, shift);
    Matrix44 combined;
    combined.SetProduct(camera->combined, model);

    CGraphic& device = CGraphic::GetInstance();
    glapi::UseProgram(GLuint(program->GetProgram()));
    device.SetCurrentProgram(program);
    const int mvp = program->GetUniformLocation(kUniformMtxPrjView);
    if (mvp != -1) {
        glapi::UniformMatrix4fv(mvp, 1, GL_FALSE, combined.m);
    }

    // Only depth test and depth write are put back from this copy at the end; the blend mode and
    // the current program stay as set here.
    const RenderStateCache saved = GetRenderStateCache();
    device.SetDepthTest(false);
    device.SetDepthWrite(false);
    device.SetBlendMode(static_cast<int>(blendMode_), false);

    float rgba[4] = {transform.colour[0], transform.colour[1], transform.colour[2],
                     transform.colour[3]};
    // The caller's colour multiplies the transform's own channel by channel: alpha 0.5 on 0.5
    // draws at 0.25. Null leaves the transform's colour as it is.
    if (colour != nullptr) {
        for (int i = 0; i < 4; ++i) {
            rgba[i] *= colour[i];
        }
    }
    if (const int at = program->GetUniformLocation(kUniformGColor); at != -1) {
        glapi::Uniform4f(at, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    if (const int at = program->GetUniformLocation(kUniformOffset); at != -1) {
        glapi::Uniform3f(at, 0.0f, 0.0f, 0.0f);
    }
    const int sampler = program->GetUniformLocation(kUniformSampler);
    for (uint32_t k = 0; k < pageLists_->size(); ++k) {
        FontVertexList* list = (*pageLists_)[k];
        CTexture* page = map_ != nullptr ? map_->Page(k) : nullptr;
        if (list == nullptr || page == nullptr || list->IsEmpty()) {
            continue;
        }
        page->colour.Upload();
        glapi::ActiveTexture(GL_TEXTURE0);
        // A negative name becomes 0, which in GL means no texture, instead of wrapping to a huge
        // unsigned one.
        glapi::BindTexture(GL_TEXTURE_2D, GLuint(std::max(page->colour.glName, 0)));
        CGraphic::ApplySamplerState(page->colour.sampler);
        if (sampler != -1) {
            glapi::Uniform1i(sampler, 0);
        }
        list->DrawTextured2D(program);
        glapi::BindTexture(GL_TEXTURE_2D, 0);
    }
    device.SetDepthTest(saved.depthTest);
    device.SetDepthWrite(saved.depthWrite);
}
