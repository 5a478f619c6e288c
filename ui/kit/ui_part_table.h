#pragma once

// The compiled-in table of the UI atlas parts: 350 named rectangles of the three atlas
// textures in 21 groups, each with its place on the logical screen. A part id is
// group << 8 | index.

#include <cstdint>

struct UiPart {
    int32_t index;    // equals the low byte of the id
    int32_t texture;  // 0 "ui_5551", 1 "ui_etc", 2 "ui_buttonkey"; -1 a marker (never drawn)
    float x;          // centre x on the logical screen
    float y;          // centre y, negated: the centre lies at screen y = -y
    float angle;      // radians about z
    float width;
    float height;
    float u;  // top-left corner of the image in the texture, fractions from the top
    float v;
    float uSize;  // negative sizes mirror the image
    float vSize;
};

struct UiPartGroup {
    const UiPart* parts;
    int32_t count;
};

inline constexpr int32_t kUiPartGroupCount = 21;
inline constexpr int32_t kUiPartCount = 350;
inline constexpr int32_t kUiAtlasTextureCount = 3;

extern const UiPartGroup kUiPartGroups[kUiPartGroupCount];

// The part of id, or null for -1, a group >= 21 or an index past its group.
const UiPart* FindUiPart(int32_t id);
