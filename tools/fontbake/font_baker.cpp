/*
 * Turns a set of character codes into a font package in memory. Bake renders the glyphs with
 * FreeType, lets ShelfPacker assign each inked glyph a cell on a page, and fills a BakedFont with
 * metrics, glyph records and RGBA pages. WritePackage then takes that BakedFont, serialises its
 * records through WriteDescriptor and encodes its pages as PNG, so Bake has to succeed first.
 * CollectCharacters and AddAscii both add to the same kind of set, so they can be called
 * repeatedly and in either order before Bake.
 */
#include "tools/fontbake/font_baker.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tools/pack/archive_writer.h"
#include "tools/png/png_writer.h"

namespace fontbake {

namespace {

void PutU8(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
}
// Low byte first on any host: 0x1234 is stored as 34 12. Bits above the sixteenth are dropped.
void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
// The length counts only the payload, not the five bytes of type and length before it, so data
// must be complete before this call.
void PutBlock(std::vector<uint8_t>& out, uint8_t type, const std::vector<uint8_t>& data) {
    PutU8(out, type);
    PutU32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
}

// Owns the FreeType handles, so every early return in Bake releases them. Faces go first because
// FT_Done_FreeType destroys the faces still attached to it, and releasing them afterwards would
// touch freed memory.
struct Library {
    FT_Library handle = nullptr;
    std::vector<FT_Face> faces;
    ~Library() {
        for (FT_Face face : faces) {
            FT_Done_Face(face);
        }
        if (handle != nullptr) {
            FT_Done_FreeType(handle);
        }
    }
};

// Rows of glyph cells, left to right, then the next row; a full page starts the next.
struct ShelfPacker {
    uint32_t size;
    uint32_t x = 0, y = 0, rowHeight = 0, page = 0;

    // The cell must fit an empty page, which Bake checks beforehand. The row wrap comes first so
    // that the height test sees the new y. With size 1024 and cells 40 wide, 25 fit in a row
    // (1000) and the 26th wraps, as 1040 exceeds 1024. A cell that ends exactly at the edge still
    // fits.
    void Place(uint32_t w, uint32_t h, uint32_t* outX, uint32_t* outY, uint32_t* outPage) {
        if (x + w > size) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        // This can also trigger in the middle of a row, when a taller cell no longer fits below y.
        // Earlier pages are not revisited.
        if (y + h > size) {
            ++page;
            x = y = rowHeight = 0;
        }
        *outX = x;
        *outY = y;
        *outPage = page;
        x += w;
        rowHeight = std::max(rowHeight, h);
    }
};

}  // namespace

bool CollectCharacters(std::string_view text, std::set<uint32_t>* out) {
    std::u16string wide;
    if (!Utf8ToUtf16(text, &wide)) {
        return false;
    }
    for (char16_t c : wide) {
        // A character beyond the BMP arrives as two surrogate units, and both are skipped: U+1F600
        // becomes D83D DE00 and adds nothing.
        if (c == u'\n' || c == u'\r' || c == u'\t' || (c >= 0xD800 && c <= 0xDFFF)) {
            continue;
        }
        out->insert(c);
    }
    return true;
}

void AddAscii(std::set<uint32_t>* out) {
    for (uint32_t c = 0x20; c <= 0x7E; ++c) {
        out->insert(c);
    }
}

// Returns false with error set, and out may then be partly filled. The set iterates in ascending
// order, which is what keeps the glyphs sorted by id.
bool Bake(const std::set<uint32_t>& characters, const BakeOptions& options, BakedFont* out,
          std::string* error) {
    *out = BakedFont();
    if (options.fontPaths.empty() || options.pixelSize <= 0 || options.pageSize == 0) {
        *error = "no font, or an empty size";
        return false;
    }
    Library lib;
    if (FT_Init_FreeType(&lib.handle) != 0) {
        *error = "FreeType did not start";
        return false;
    }
    for (const std::string& path : options.fontPaths) {
        FT_Face face = nullptr;
        if (FT_New_Face(lib.handle, path.c_str(), 0, &face) != 0) {
            *error = "cannot open font " + path;
            return false;
        }
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(options.pixelSize)) != 0) {
            // The face is not in lib.faces yet, so the destructor would not release it.
            FT_Done_Face(face);
            *error = "font " + path + " has no size " + std::to_string(options.pixelSize);
            return false;
        }
        lib.faces.push_back(face);
    }
    FT_Face primary = lib.faces.front();
    // FreeType metrics are in 1/64 pixel, hence the shift: 3584 gives 56. The descender is
    // normally negative, so 56 and -14 make a line height of 70. Only the first font sets these
    // values, and glyphs from the others are aligned to its baseline.
    const int ascender = static_cast<int>(primary->size->metrics.ascender >> 6);
    const int descender = static_cast<int>(primary->size->metrics.descender >> 6);
    out->fontSize = static_cast<int16_t>(options.pixelSize);
    out->base = static_cast<uint16_t>(std::max(ascender, 0));
    out->lineHeight = static_cast<uint16_t>(std::max(ascender - descender, 1));
    out->pageSize = options.pageSize;
    out->faceName = primary->family_name != nullptr ? primary->family_name : "font";

    const uint32_t pad = static_cast<uint32_t>(std::max(options.padding, 0));
    // Widened before multiplying, so the product is not computed in 32 bits.
    const size_t pageBytes = size_t(options.pageSize) * options.pageSize * 4;
    ShelfPacker packer{options.pageSize};
    // Used only if loading the space fails; a size of 60 gives 20.
    int spaceAdvance = options.pixelSize / 3;
    if (FT_Load_Char(primary, u' ', FT_LOAD_DEFAULT) == 0) {
        spaceAdvance = static_cast<int>(primary->glyph->advance.x >> 6);
    }
    for (uint32_t c : characters) {
        Glyph glyph;
        glyph.id = c;
        FT_Face face = nullptr;
        for (FT_Face candidate : lib.faces) {
            if (FT_Get_Char_Index(candidate, c) != 0) {
                face = candidate;
                break;
            }
        }
        // A character without a font still gets a record, with no pixels but a space's advance.
        // The space itself is not reported as missing.
        if (face == nullptr) {
            if (c != u' ') {
                out->missing.push_back(c);
            }
            glyph.xadvance = static_cast<int16_t>(spaceAdvance);
            out->glyphs.push_back(glyph);
            continue;
        }
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) {
            *error = "cannot render character " + std::to_string(c);
            return false;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.xadvance = static_cast<int16_t>(slot->advance.x >> 6);
        glyph.xoffset = static_cast<int16_t>(slot->bitmap_left);
        // Distance from the top of the line down to the top of the bitmap. With ascender 56 and
        // bitmap_top 43 it is 13; it turns negative for a glyph that rises above the ascender.
        glyph.yoffset = static_cast<int16_t>(ascender - slot->bitmap_top);
        glyph.width = static_cast<uint16_t>(bitmap.width);
        glyph.height = static_cast<uint16_t>(bitmap.rows);
        // Glyphs without ink, such as a space, take no room on a page and keep only their metrics.
        if (bitmap.width > 0 && bitmap.rows > 0) {
            // Padding counts on both sides: with padding 2 and a 1024 page, the largest bitmap
            // side is 1020.
            if (bitmap.width + 2 * pad > options.pageSize ||
                bitmap.rows + 2 * pad > options.pageSize) {
                *error = "a glyph is larger than a page";
                return false;
            }
            uint32_t x = 0, y = 0, page = 0;
            packer.Place(bitmap.width + 2 * pad, bitmap.rows + 2 * pad, &x, &y, &page);
            // Glyph::page is one byte, so 255 is the last index it can hold.
            if (page > 255) {
                *error = "more than 256 pages";
                return false;
            }
            while (out->pages.size() <= page) {
                out->pages.emplace_back(pageBytes, 0);
                // White texels everywhere, so the filter blends towards white, not black.
                std::vector<uint8_t>& fresh = out->pages.back();
                for (size_t i = 0; i < fresh.size(); i += 4) {
                    fresh[i] = fresh[i + 1] = fresh[i + 2] = 255;
                }
            }
            // The record points at the glyph itself, not its padded cell: a cell at x 40 with
            // padding 2 gives 42.
            glyph.x = static_cast<uint16_t>(x + pad);
            glyph.y = static_cast<uint16_t>(y + pad);
            glyph.page = static_cast<uint8_t>(page);
            // Taken after the loop above, since growing the vector can move its elements.
            std::vector<uint8_t>& pixels = out->pages[page];
            for (uint32_t row = 0; row < bitmap.rows; ++row) {
                for (uint32_t col = 0; col < bitmap.width; ++col) {
                    uint8_t a = 0;
                    const uint8_t* src = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
                    // Fonts with embedded bitmaps can yield one bit per pixel, leftmost pixel in
                    // the highest bit: column 10 is byte 1, mask 0x20.
                    if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                        a = (src[col / 8] & (0x80 >> (col % 8))) ? 255 : 0;
                    } else {
                        a = src[col];
                    }
                    // For a glyph at (42, 2) on a 1024 page, row 1 and column 3 give (3 * 1024 +
                    // 45) * 4 = 12468, and alpha is at 12471.
                    const size_t at =
                        (size_t(glyph.y + row) * options.pageSize + glyph.x + col) * 4;
                    pixels[at + 3] = a;
                }
            }
        }
        out->glyphs.push_back(glyph);
    }
    // Keeps at least one page even when no glyph had ink.
    if (out->pages.empty()) {
        out->pages.emplace_back(pageBytes, 0);
    }
    return true;
}

std::vector<uint8_t> WriteDescriptor(const BakedFont& font) {
    std::vector<uint8_t> out = {'B', 'M', 'F', 3};
    std::vector<uint8_t> info;
    PutU16(info, static_cast<uint16_t>(font.fontSize));
    PutU8(info, 0x02);  // unicode
    PutU8(info, 0);     // charset
    PutU16(info, 100);  // stretch
    PutU8(info, 1);     // antialiased
    for (int i = 0; i < 4; ++i) {
        PutU8(info, 0);
    }
    PutU8(info, 0);
    PutU8(info, 0);
    PutU8(info, 0);
    info.insert(info.end(), font.faceName.begin(), font.faceName.end());
    // The terminating zero is part of the block, so it counts in its length.
    info.push_back(0);
    PutBlock(out, 1, info);

    std::vector<uint8_t> common;
    PutU16(common, font.lineHeight);
    PutU16(common, font.base);
    PutU16(common, font.pageSize);
    PutU16(common, font.pageSize);
    PutU16(common, static_cast<uint32_t>(font.pages.size()));
    PutU8(common, 0);
    for (int i = 0; i < 4; ++i) {
        PutU8(common, 0);
    }
    PutBlock(out, 2, common);

    std::vector<uint8_t> pages;
    for (size_t k = 0; k < font.pages.size(); ++k) {
        char name[32];
        std::snprintf(name, sizeof(name), "font_%03zu.png", k);
        pages.insert(pages.end(), name, name + std::strlen(name) + 1);
    }
    PutBlock(out, 3, pages);

    std::vector<uint8_t> chars;
    // Each record is exactly 20 bytes, so a reader gets the count from the block length. Field
    // order and widths must stay as they are.
    for (const Glyph& g : font.glyphs) {
        PutU32(chars, g.id);
        PutU16(chars, g.x);
        PutU16(chars, g.y);
        PutU16(chars, g.width);
        PutU16(chars, g.height);
        // Negative values keep their two's complement bits: -2 is written as FE FF.
        PutU16(chars, static_cast<uint16_t>(g.xoffset));
        PutU16(chars, static_cast<uint16_t>(g.yoffset));
        PutU16(chars, static_cast<uint16_t>(g.xadvance));
        PutU8(chars, g.page);
        PutU8(chars, g.channel);
    }
    PutBlock(out, 4, chars);
    return out;
}

bool WritePackage(const BakedFont& font, std::vector<uint8_t>* out, std::string* error) {
    ArchiveWriter writer;
    writer.Add(std::u16string(u"font.fnt"), WriteDescriptor(font));
    for (size_t k = 0; k < font.pages.size(); ++k) {
        std::vector<uint8_t> png =
            pngwrite::EncodeRgba(font.pageSize, font.pageSize, font.pages[k]);
        // An empty result is how the encoder's failure shows here.
        if (png.empty()) {
            *error = "page " + std::to_string(k) + " did not encode";
            return false;
        }
        const std::string name = "font_" + std::to_string(k) + ".png";
        writer.Add(std::u16string(name.begin(), name.end()), std::move(png));
    }
    return writer.Build(out, error);
}

}  // namespace fontbake
