#pragma once

// Bakes a bitmap font: each wanted character is rendered from the first font that has it,
// packed into square pages (white, coverage in alpha) and described in the BMFont binary
// layout. The package is an archive image: entry 0 the descriptor, entry k + 1 page k.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fontbake {

struct BakeOptions {
    // Tried in order for every character.
    std::vector<std::string> fontPaths;
    int pixelSize = 60;
    uint32_t pageSize = 1024;
    // Empty texels around each glyph, so the filter does not bleed between glyphs.
    int padding = 2;
};

struct Glyph {
    uint32_t id = 0;
    uint16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xoffset = 0, yoffset = 0, xadvance = 0;
    uint8_t page = 0;
    uint8_t channel = 15;
};

struct BakedFont {
    int16_t fontSize = 0;
    uint16_t lineHeight = 0;
    uint16_t base = 0;
    uint32_t pageSize = 0;
    std::string faceName;
    std::vector<Glyph> glyphs;  // by ascending id
    // RGBA pixels of each page, pageSize x pageSize.
    std::vector<std::vector<uint8_t>> pages;
    // Characters no font had (baked as empty glyphs with the advance of a space).
    std::vector<uint32_t> missing;
};

// The UTF-16 code units of the characters in UTF-8 text that a glyph can show (no line
// breaks or tabs; characters beyond the BMP are left out, the game's text is UTF-16 units).
// False for malformed UTF-8.
bool CollectCharacters(std::string_view utf8, std::set<uint32_t>* out);
// Printable ASCII, 0x20 to 0x7E.
void AddAscii(std::set<uint32_t>* out);

bool Bake(const std::set<uint32_t>& characters, const BakeOptions& options, BakedFont* out,
          std::string* error);

std::vector<uint8_t> WriteDescriptor(const BakedFont& font);
// The font package; false with a reason when a page does not encode.
bool WritePackage(const BakedFont& font, std::vector<uint8_t>* out, std::string* error);

}  // namespace fontbake
