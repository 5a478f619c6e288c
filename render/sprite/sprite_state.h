#pragma once

#include <cstdint>

namespace ss {

// What the drawing needs of one part (or one particle) in the current frame. Coordinates are
// the player's own, y growing downward (actors draw with a y scale of -0.1, which turns the
// picture upright in the world), angles in degrees turning +x toward +y.
struct State {
    // Centre of the cell's quad; the quad is the cell's pixel size times the scale.
    float x = 0, y = 0;
    // The part's own position (its pivot point).
    float originX = 0, originY = 0;
    float rotation = 0;
    float scaleX = 1, scaleY = 1;
    int opacity = 255;              // 0 to 255, inherited opacity included
    uint16_t flipFlags = 0;         // horizontal in the low byte, vertical in the high byte
    uint32_t colour = 0xFFFFFFFFu;  // red in the lowest byte, then green, blue, alpha
    int textureIndex = -1;          // -1: no cell
    int cellIndex = -1;
    int cellX = 0, cellY = 0, cellWidth = 0, cellHeight = 0;
    int blendType = 0;  // 0 mix, 1 multiply, 2 add, 3 subtract
    // Keyed visibility (hide bit, or ShowPart's override) and an instance parent's.
    bool shown = true;
    // Worth drawing: shown, not transparent, a normal part with a cell.
    bool visible = false;
};

inline constexpr uint16_t kFlipHorizontal = 0x0001;
inline constexpr uint16_t kFlipVertical = 0x0100;

}  // namespace ss
