#pragma once

// The demo UI art, drawn by program. Texture images are stored bottom row first: the UI
// draws with texture coordinates that count v from the bottom of the image (the atlas
// table's v, measured from the top, is turned over by the part's texture matrix).

#include <cstdint>
#include <string>
#include <vector>

namespace demoui {

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // rows from the top of the design

    Image(uint32_t w, uint32_t h) : width(w), height(h), rgba(size_t(w) * h * 4, 0) {}
    void Fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // PNG bytes with the rows turned over (bottom row first).
    std::vector<uint8_t> EncodeFlipped() const;
};

// Side of each atlas texture in texels (all square powers of two: they repeat).
uint32_t AtlasSize(int32_t texture);
// Atlas t with a framed cell for every part of the table that uses it.
Image DrawAtlas(int32_t texture);
Image DrawItemTexture();
Image DrawItemSymbolTexture();
Image DrawWarningTexture();
Image DrawDialogTexture();
Image DrawEffectTexture();

// QVF files of the models.
std::vector<uint8_t> DialogModel(int32_t dialog);
std::vector<uint8_t> BalloonModel(int32_t balloon);
std::vector<uint8_t> EffectModel();

// Writes every file under out: 002/ui.package/*.dds, 002/common.package/*.dds,
// 002/effect.package/*.dds and 004/*.qvf. False with a reason.
bool WriteAll(const std::string& out, std::string* error);

}  // namespace demoui
