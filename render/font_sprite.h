#pragma once

// One drawable text in the bitmap font: its characters laid out as textured quads, one
// vertex list per font page, drawn with the font program (3). Glyph positions are in font
// texels; the transform's scale takes them to screen units.

#include <cstdint>
#include <string>
#include <vector>

#include "render/render_base.h"
#include "render/transform_2d.h"
#include "render/vertex.h"

class CFontMap;

using FontVertexList = CVertex<PrimVer2VT, PrimFace3>;

class CFontSprite : public CRenderBase, public CTransformBase<Transform2DEasy> {
public:
    static constexpr uint32_t kCapacity = 512;
    static constexpr uint32_t kStateLaidOut = 1u << 2;
    static constexpr uint32_t kStateCountsBuilt = 1u << 3;
    // Alignment flags.
    static constexpr uint32_t kAlignCentreV = 0x01;
    static constexpr uint32_t kAlignTop = 0x02;
    static constexpr uint32_t kAlignCentreH = 0x08;
    static constexpr uint32_t kAlignLeft = 0x10;
    static constexpr uint32_t kAlignRight = 0x20;
    static constexpr uint32_t kDefaultAlignment = 0x12;
    static constexpr int32_t kFontProgramId = 3;

    CFontSprite();
    ~CFontSprite() override;

    const void* GetTypeId() const override;
    static const void* TypeId();

    // Binds the sprite to the global font map (or to map, for tests) and allocates one
    // vertex list of full capacity per page from the Vertex pool.
    void Init();
    void Init(CFontMap* map);
    void Release() override;
    // Lays the text out; the same text again (by CRC) is not laid out twice.
    void SetText(const char16_t* text);
    void Update(const RenderCamera* camera, int32_t flag) override;
    void Draw(ShaderProgram* program, const RenderCamera* camera, const float* colour) override;
    int32_t GetShaderId() const override { return kFontProgramId; }
    float GetDepth() const override { return transform.world.m[14]; }

    void SetAlignment(uint32_t flags) { alignment_ = flags; }
    uint32_t GetAlignment() const { return alignment_; }
    void SetLineSpacing(float spacing) { lineSpacing_ = spacing; }
    void SetBlendMode(uint32_t mode) { blendMode_ = mode; }

    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    float GetBoundingWidth() const { return boundingWidth_; }
    float GetBoundingHeight() const { return boundingHeight_; }
    uint32_t GetGlyphCount() const { return glyphCount_; }
    uint32_t GetTextLength() const { return textLength_; }
    uint32_t GetPageCount() const { return pageCount_; }
    // How many layouts SetText has done (tests of the CRC shortcut).
    uint32_t GetLayoutCount() const { return layoutCount_; }
    const FontVertexList* GetPageList(uint32_t page) const;
    // The laid-out vertices of glyph g of its page (four: top-left, bottom-left, top-right,
    // bottom-right), or null.
    const PrimVer2VT* GlyphVertices(uint32_t glyph) const;

private:
    void ResetOwnFields();
    void FreePageLists();
    bool PageUsable(uint32_t page) const;

    CFontMap* map_ = nullptr;
    std::vector<FontVertexList*>* pageLists_ = nullptr;
    std::u16string* text_ = nullptr;
    float width_ = 0.0f;
    float height_ = 0.0f;
    float lineSpacing_ = 0.0f;
    float boundingWidth_ = 0.0f;
    float boundingHeight_ = 0.0f;
    uint32_t capacity_ = 0;
    uint32_t textLength_ = 0;
    uint32_t glyphCount_ = 0;
    uint32_t visibleCount_ = 0;
    uint32_t builtCount_ = 0;
    uint32_t textCrc_ = 0;
    uint32_t pageCount_ = 0;
    uint32_t alignment_ = kDefaultAlignment;
    uint32_t blendMode_ = 1;
    uint32_t layoutCount_ = 0;
    // Page and slot in that page's list of each glyph laid out, in text order.
    uint8_t glyphPage_[kCapacity] = {};
    uint16_t glyphSlot_[kCapacity] = {};
};
