#pragma once

// The demo's textures of the player's HUD and lamp, the actors' ground shadow and the
// giant's eye light, drawn by program into the common package.

#include <string>

#include "tools/demo_ui/ui_art.h"

namespace demoui {

// The examine icons: a 4 x 4 sheet of 32-texel cells, cell k for check result k + 2 (0 look,
// 1 door, 2 take; the others a ring with k dots).
Image DrawNaviIconTexture();
Image DrawNaviIconBaseTexture();
Image DrawCursorTexture();
Image DrawCircleTexture();
// The lamp's beam and glow, premultiplied (it is added to the picture).
Image DrawLampLightTexture();
Image DrawShadowTexture();
Image DrawEyeLightTexture();

// Writes them into out/002/common.package/ as naviicon, naviiconbase, cursor, circle,
// light, shadow and light_en (.dds). False with a reason.
bool WriteHudTextures(const std::string& out, std::string* error);

}  // namespace demoui
