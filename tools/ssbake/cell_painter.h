#pragma once

// Paints the cell-map images of a sprite source (sprite_source.h) from the "paint" lists of
// its cells: simple shaded shapes in the cell's own pixel coordinates (origin at the cell's
// top-left corner, y down), clipped to the cell.
//
//   {"rect": [x, y, w, h], "radius": r}    {"ellipse": [cx, cy, rx, ry]}
//   {"poly": [[x, y], ...]}                {"text": "GAME OVER", "at": [x, y], "scale": s}
//
// each with "fill" ("#RRGGBB" or "#AARRGGBB"), and optionally "shade" (0 to 1: lighter at
// the top, darker toward the bottom of the shape), "outline" (a colour) and "width" (of the
// outline, 1 unless given). Shapes are drawn in list order, edges smoothed by 4 x 4 samples
// per pixel.

#include <string>
#include <string_view>
#include <vector>

#include "tools/texgen/png_image.h"

namespace ssbake {

struct PaintedImage {
    // The texture package entry: the image path up to its last "." and ".dds".
    std::string entryName;
    texgen::RgbaImage image;
};

// One image per cell map. False, with the place, for a source whose maps or paint lists are
// malformed.
bool PaintCellMaps(std::string_view source, std::vector<PaintedImage>* out, std::string* error);

}  // namespace ssbake
