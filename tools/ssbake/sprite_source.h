#pragma once

// The readable source of a sprite-animation project (JSON), turned into an ss::Project for
// the writer. One object:
//
//   "cellMaps": [{"name", "image" (the image path stored in the file), "size": [w, h],
//                 "wrap": "clamp"|"repeat"|"mirror", "filter": "nearest"|"linear",
//                 "cells": [{"name", "rect": [x, y, w, h], "pivot": [px, py], "paint": [...]}]}]
//       Pivots are fractions of the cell from its centre, x to the right and y up. "paint"
//       belongs to the image painter (cell_painter.h) and is ignored here.
//   "packs": [{"name",
//       "parts": [{"name", "parent" (a part before it; none for the root), "type":
//                  "null"|"normal"|"instance"|"effect", "blend": "mix"|"multiply"|"add"|
//                  "subtract", "ref": "pack/animation" (instance), "effect": name (effect)}],
//       "setup": {part: {attribute: value}},   the rest pose every animation starts from
//       "poses": {pose: {part: {attribute: value}}},
//       "animations": [{"name", "frames", "fps",
//           "poses": [[frame, pose, ("linear"|"step")]],   a key for each value the pose names
//           "tracks": {part: {attribute: [[frame, value, ("linear"|"step")]]}},
//           "userData": [{"frame", "part", "integer", "rect", "point", "text"}],
//           "labels": [{"name", "frame"}]}]}]
//   "effects": [{"name", "fps", "lockSeed", "layoutScale": [x, y],
//                "emitters": [{"cell", "blend": "mix"|"add", "behaviours": {...}}]}]
//
// Attributes: "x", "y", "rotation" (degrees, counter-clockwise), "scaleX", "scaleY",
// "opacity" (0 to 255), "pivotX", "pivotY", "sizeX", "sizeY" (pixels; the cell's size
// unless given) interpolate linearly unless a key says "step"; "cell" (a cell name or null),
// "hide", "flipH", "flipV", "priority" (draw order: lower is further back, ties by part
// order), "colour" ({"blend", "rate", "argb"} or null), "instance" ({"start", "end" (-1: the
// last frame), "loop", "speed", "infinite", "reverse", "pingpong", "independent"}) and
// "effect" ({"start", "speed", "independent"}) hold from their key on. Before its first key
// an attribute has its first key's value. As the format wants, the file gets effective values:
// a part is hidden when its parent is, and its opacity is multiplied by its parent's.
//
// Behaviours of an emitter, by name: "basic" {"priority", "maxParticles", "perEmission",
// "interval", "lifetime", "speed": [min, max], "lifespan": [min, max], "angle",
// "angleVariance"}, "seed", "delay", "gravity": [x, y], "position" {"x": [min, max], "y"},
// "rotation" {"start": [min, max], "add": [min, max]}, "transRotation" {"factor",
// "endPercent"}, "transSpeed": [min, max], "tangential": [min, max], "initColour" and
// "transColour": ["#AARRGGBB", "#AARRGGBB"], "alphaFade": [in %, out %], "size" and
// "transSize" {"x", "y", "scale": [min, max] each}, "pointGravity" {"x", "y", "power"},
// "turnToDirection": offset, "infinite": true.

#include <string>
#include <string_view>

#include "render/sprite/ssbp_data.h"

namespace ssbake {

// The most frame records a source may describe (parts x frames over all animations).
inline constexpr size_t kMaxSourceRecords = size_t{1} << 20;

// False, with a message naming the place, for text that is no valid source.
bool ParseSpriteSource(std::string_view text, ss::Project* out, std::string* error);

}  // namespace ssbake
