#pragma once

// The readable source of the demo's pictures: a JSON file
//
//   {"pictures": [
//     {"file": "002/logo.package/logo_kestrune.dds", "width": 512, "height": 256,
//      "layers": [
//        {"gradient": [0, 0, 400, 240], "top": "#101820", "bottom": "#000000"},
//        {"rect": [x, y, w, h], "colour": "#RRGGBB" or "#RRGGBBAA"},
//        {"disc": [cx, cy, r], "colour": ...},
//        {"ring": [cx, cy, r, width], "colour": ...},
//        {"polygon": [x0, y0, x1, y1, ...], "colour": ...},
//        {"text": "KESTRUNE", "font": "serif-bold", "size": 40, "at": [x, baseline],
//         "centred": true, "spacing": 6, "colour": ...},
//        {"mist": [x, y, w, h], "colour": "#RRGGBB", "alpha": [low, high], "cell": 24,
//         "seed": 3, "fade": 40}]}]}
//
// Every picture starts transparent; its layers are painted in order, each over the last.
// Sizes are in pixels from the top-left corner of the picture.

#include <string>
#include <string_view>
#include <vector>

#include "tools/picturebuild/picture_painter.h"

namespace picturebuild {

// Reads the source text. False with a reason naming the picture and layer at fault.
bool ReadPictureSource(std::string_view text, std::vector<Picture>* pictures, std::string* error);

}  // namespace picturebuild
