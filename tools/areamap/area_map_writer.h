#pragma once

// Builds area-map model files from their readable sources. A source is a JSON object:
//
//   texture  optional texture name ("x.tga", from "common.ctpk"); without it the map has one
//            material without a texture and draws in its vertex colours
//   meshes   [{name, colour, rects}] in draw order:
//            name    "field2a" for a room, "field2a/lockdoor2h" for a connection shown once
//                    both rooms are flagged, absent or "" for a mesh that always shows
//            colour  [r, g, b, a] floats 0..1, white by default
//            rects   [[x0, y0, x1, y1], ...] corners in map units (x to the right, y up; the
//                    map page draws one unit as ten lower-screen units)
//
// Keys are checked, so a misspelt key is an error rather than a silent default.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qvf/qvf_writer.h"

namespace areamap {

// The longest mesh name a source may give.
inline constexpr size_t kMaxNameBytes = 255;

// The model of a source, with its mesh names; false with a message naming the place of the
// first fault.
bool ParseMapSource(const std::string& text, qvf::Model* model, std::string* error);

// The map file: the model, then per mesh an s32 length and the name's bytes.
std::vector<uint8_t> WriteMap(const qvf::Model& model);

}  // namespace areamap
