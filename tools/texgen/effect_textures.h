#pragma once

// The post effect's own textures, made from a seed and a size alone.

#include <cstdint>

#include "tools/texgen/png_image.h"

namespace texgen {

// Grain for the noise overlay: every pixel a grey of its own, alpha the same grey, from a
// fixed generator so that every build makes the same picture. Tiles seamlessly.
RgbaImage MakeNoise(int size, uint32_t seed);

// White, transparent in the middle and growing opaque toward the corners (the tint takes its
// colour from the caller).
RgbaImage MakeVignette(int size);

}  // namespace texgen
