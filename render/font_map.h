#pragma once

// The bitmap font of all game text, loaded once at start-up from the font package "font.dat":
// an archive directory whose entry 0 is a font descriptor in the BMFont binary layout and
// whose entries 1 .. n-1 are the page images (page k in entry k + 1, any image the texture
// code recognises by its signature).
//
// The descriptor is read field by field: a 4-byte header, then blocks of u8 type, u32 size
// and data. Block 1 gives the font size (i16, its absolute value), blocks 2 and 3 are
// skipped, block 4 holds size / 20 glyph records; anything after it is ignored. Every block
// must lie inside the entry: a descriptor that does not is refused whole and the map stays
// empty, so text then shows nothing rather than reading past the data.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CTexture;

// One glyph record as stored (20 bytes in the file).
struct FontGlyph {
    uint32_t id = 0;
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int16_t xoffset = 0;
    int16_t yoffset = 0;
    int16_t xadvance = 0;
    uint8_t page = 0;
    uint8_t channel = 0;
};

inline constexpr size_t kFontGlyphRecordBytes = 20;

struct FontDescriptor {
    float fontSize = 0.0f;
    // In file order; a later record with the same id replaces an earlier one in the map.
    std::vector<FontGlyph> glyphs;
};

// Parses a descriptor; false (with the reason in *error when given) for a cut-off or
// malformed one.
bool ParseFontDescriptor(const uint8_t* data, size_t size, FontDescriptor* out,
                         std::string* error = nullptr);

// The glyph map and the page textures. The page textures belong to the texture manager.
class CFontMap {
public:
    using GlyphMap = std::map<uint32_t, FontGlyph>;

    CFontMap() = default;
    virtual ~CFontMap();
    CFontMap(const CFontMap&) = delete;
    CFontMap& operator=(const CFontMap&) = delete;

    // Builds the map from a font package in memory; the pages become GL textures at once, so
    // this runs on the game thread. False (map left empty, reason in *error) for a package
    // or descriptor that cannot be read; a package without page entries gives a font with
    // glyphs but no pages.
    bool Load(const uint8_t* package, size_t size, std::string* error = nullptr);
    // Frees the glyph map and the page list; font size 0.
    void Release();
    // The map from a parsed descriptor and page textures already made (Load's last step;
    // also how tests build a font without GL).
    void Build(const FontDescriptor& descriptor, const std::vector<CTexture*>& pages);

    // The glyph map, created when absent, so that text laid out over an empty font can
    // still enter the characters it lacks.
    GlyphMap& Glyphs();
    bool HasGlyphs() const { return glyphs_ != nullptr && !glyphs_->empty(); }
    size_t PageCount() const { return pages_ ? pages_->size() : 0; }
    // Page k, or null.
    CTexture* Page(size_t k) const;
    float FontSize() const { return fontSize_; }

private:
    float fontSize_ = 0.0f;
    GlyphMap* glyphs_ = nullptr;
    std::vector<CTexture*>* pages_ = nullptr;
    // Set when the Main pool was not there and the general heap served instead.
    bool ownsHeapMap_ = false;
    bool ownsHeapPages_ = false;
};

// The one global font map.
CFontMap& GetFontMap();
