// Parses arbitrary bytes as a font descriptor and lays a text out over the glyphs it gives
// (pages of a fixed size, no GL), the text being the input read as UTF-16.
#include <cstdint>
#include <vector>

#include "render/font_map.h"
#include "render/font_sprite.h"
#include "render/texture.h"
#include "runtime/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool pools = InitializeMemoryPools(kDefaultMemoryPoolSizes);
    (void)pools;
    FontDescriptor descriptor;
    if (!ParseFontDescriptor(data, size, &descriptor)) {
        return 0;
    }
    std::vector<CTexture> pages(2);
    std::vector<CTexture*> pointers;
    for (CTexture& page : pages) {
        page.colour.width = 64;
        page.colour.height = 32;
        pointers.push_back(&page);
    }
    CFontMap map;
    map.Build(descriptor, pointers);
    std::vector<char16_t> text;
    for (size_t i = 0; i + 1 < size && text.size() < 2000; i += 2) {
        const char16_t c = char16_t(data[i] | (data[i + 1] << 8));
        if (c != 0) {
            text.push_back(c);
        }
    }
    text.push_back(0);
    CFontSprite sprite;
    sprite.Init(&map);
    sprite.SetLineSpacing(20.0f);
    sprite.SetText(text.data());
    sprite.Update(nullptr, 0);
    return 0;
}
