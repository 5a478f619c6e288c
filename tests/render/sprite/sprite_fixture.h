#pragma once

// Small sprite projects for the player and bridge tests, written as baker sources (the same
// readable JSON the demo data uses) and baked through the real writer and reader.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/sprite/resource_manager.h"
#include "tools/ssbake/sprite_source.h"
#include "tools/ssbake/ssbp_writer.h"

namespace spritetest {

// The file bytes of a source; fails the test when the source is refused.
inline std::vector<uint8_t> Bake(const std::string& source) {
    ss::Project project;
    std::string error;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ssbake::ParseSpriteSource(source, &project, &error)) << error;
    EXPECT_TRUE(ssbake::WriteSsbp(project, &bytes, &error)) << error;
    return bytes;
}

// Bakes a source and lists it with manager under name.
inline void AddBaked(ss::ResourceManager& manager, const std::string& name,
                     const std::string& source, const TexturePackage* package = nullptr) {
    std::string error;
    EXPECT_TRUE(manager.AddProjectData(name, Bake(source), package, &error)) << error;
}

// One 8 x 8 cell map with a cell "box" (16 x 8 pixels of a 64 x 64 image) and a pack "p" of
// a root, a part "body" and a null part "hand" under it. "walk" has 10 frames at 30 fps:
// body moves from x 0 to 9 and y 10, hand sits 5 above body and is hidden from frame 5 on.
inline const char* kWalkSource = R"({
  "cellMaps": [{"name": "m", "image": "box.png", "size": [64, 64],
                "cells": [{"name": "box", "rect": [8, 16, 16, 8]}]}],
  "packs": [{"name": "p",
    "parts": [{"name": "root"}, {"name": "body", "parent": "root"},
              {"name": "hand", "parent": "body", "type": "null"}],
    "setup": {"body": {"cell": "box", "y": 10}, "hand": {"y": 5}},
    "animations": [
      {"name": "walk", "frames": 10, "fps": 30,
       "tracks": {"body": {"x": [[0, 0], [9, 9]]}, "hand": {"hide": [[0, false], [5, true]]}}},
      {"name": "fast", "frames": 6, "fps": 60},
      {"name": "still", "frames": 1, "fps": 30}]}]})";

}  // namespace spritetest
