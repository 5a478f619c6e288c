#pragma once

// Writes an ss::Project as a version-4 sprite-animation file in the layout the format's own
// converter uses: 64 reserved bytes with the creator text at 64, then every string (each on
// a 4-byte boundary, none shared), then every block after the blocks it points to, frame
// streams of an animation one after another with the frame table right behind them, and last
// the header over byte 0. A field of a record is written only where it differs from the
// animation's default for the part (frame 0 when the project carries no defaults).

#include <cstdint>
#include <string>
#include <vector>

#include "render/sprite/ssbp_data.h"

namespace ssbake {

// False, with the reason, for a project the format cannot hold or the player would refuse:
// counts above 32767, indexes out of range, frames that are not a permutation of the parts,
// instance parts that nest without end.
bool WriteSsbp(const ss::Project& project, std::vector<uint8_t>* out, std::string* error);

}  // namespace ssbake
