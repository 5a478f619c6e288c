#pragma once

// Small fonts for the text tests, built byte by byte: a descriptor in the BMFont binary
// layout, and fonts whose pages are textures of a given size without pixels (layout only,
// no GL needed).

#include <cstdint>
#include <vector>

#include "render/font_map.h"
#include "render/texture.h"

namespace fonttest {

inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutBlock(std::vector<uint8_t>& b, uint8_t type, const std::vector<uint8_t>& data,
                     uint32_t claimedSize) {
    b.push_back(type);
    Put32(b, claimedSize);
    b.insert(b.end(), data.begin(), data.end());
}

struct GlyphSpec {
    uint32_t id;
    uint16_t x, y, w, h;
    int16_t xoffset, yoffset, xadvance;
    uint8_t page;
};

// A descriptor: header, info (font size), common and pages blocks of a few bytes, chars.
inline std::vector<uint8_t> Descriptor(int16_t fontSize, const std::vector<GlyphSpec>& glyphs) {
    std::vector<uint8_t> b = {'B', 'M', 'F', 3};
    std::vector<uint8_t> info;
    Put16(info, uint16_t(fontSize));
    info.insert(info.end(), {0, 0, 100, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'T', 0});
    PutBlock(b, 1, info, uint32_t(info.size()));
    const std::vector<uint8_t> common(15, 0);
    PutBlock(b, 2, common, 15);
    const std::vector<uint8_t> pages = {'p', '.', 'p', 'n', 'g', 0};
    PutBlock(b, 3, pages, uint32_t(pages.size()));
    std::vector<uint8_t> chars;
    for (const GlyphSpec& g : glyphs) {
        Put32(chars, g.id);
        Put16(chars, g.x);
        Put16(chars, g.y);
        Put16(chars, g.w);
        Put16(chars, g.h);
        Put16(chars, uint16_t(g.xoffset));
        Put16(chars, uint16_t(g.yoffset));
        Put16(chars, uint16_t(g.xadvance));
        chars.push_back(g.page);
        chars.push_back(15);
    }
    PutBlock(b, 4, chars, uint32_t(chars.size()));
    return b;
}

// Glyphs 'a'..'z' and 'A'..'Z' and '#': 10 x 10 texels, advance 10, offsets 0, on page 0;
// font size 10.
inline std::vector<GlyphSpec> LetterGlyphs() {
    std::vector<GlyphSpec> glyphs;
    uint16_t x = 0;
    for (uint32_t c : std::vector<uint32_t>{'#', ' '}) {
        glyphs.push_back({c, x, 0, 10, 10, 0, 0, 10, 0});
        x = uint16_t(x + 10);
    }
    for (uint32_t c = 'A'; c <= 'Z'; ++c)
        glyphs.push_back({c, 0, 10, 10, 10, 0, 0, 10, 0});
    for (uint32_t c = 'a'; c <= 'z'; ++c)
        glyphs.push_back({c, 0, 20, 10, 10, 0, 0, 10, 0});
    return glyphs;
}

// A font map over pages that only have a size.
class LayoutFont {
public:
    explicit LayoutFont(int16_t fontSize = 10, std::vector<GlyphSpec> glyphs = LetterGlyphs(),
                        int pageCount = 1, int pageSize = 64)
        : pages_(size_t(pageCount)) {
        FontDescriptor descriptor;
        const std::vector<uint8_t> bytes = Descriptor(fontSize, glyphs);
        ParseFontDescriptor(bytes.data(), bytes.size(), &descriptor);
        std::vector<CTexture*> pointers;
        for (CTexture& page : pages_) {
            page.colour.width = pageSize;
            page.colour.height = pageSize;
            pointers.push_back(&page);
        }
        map.Build(descriptor, pointers);
    }

    CFontMap map;

private:
    std::vector<CTexture> pages_;
};

}  // namespace fonttest
