#pragma once

// The demo pictures of the end-of-game screens, drawn by program: the four result
// backgrounds ("ui_u_resultbg_a" to "_d", a 400 x 240 picture in the top-left corner of
// 512 x 256) and the ending pictures ("ui_ending", 256 x 256: three columns of 72 x 96
// cells, the four endings and then the locked picture).

#include <string>

#include "tools/demo_ui/ui_art.h"

namespace demoui {

Image DrawResultBackground(int ending);
Image DrawEndingPictures();

// Writes 002/ui.package/ui_u_resultbg_{a,b,c,d}.dds and ui_ending.dds under out. False with
// a reason.
bool WriteMenuArt(const std::string& out, std::string* error);

}  // namespace demoui
