#pragma once

// Where the item menu puts its things: UI part ids, text ids, and the few positions that
// are not atlas parts. Lower-screen rectangles are in units of 320 x 240 measured from the
// top left unless a name says "from the bottom".

#include <cstdint>

namespace item_layout {

// ---- UI parts (group 7: the lower-screen panel; 11 and 12: the upper screen) ----
inline constexpr int32_t kTabPart = 0x705;           // + page: the four tabs (also touch areas)
inline constexpr int32_t kTabMarkerPart = 0x709;     // + page: lit on the current page
inline constexpr int32_t kSlotPart = 0x712;          // + slot: the six slot frames (touch areas)
inline constexpr int32_t kSelectedSlotPart = 0x718;  // + slot: the selected slot's ring
inline constexpr int32_t kRowsAbovePart = 0x721;
inline constexpr int32_t kRowsBelowPart = 0x722;
inline constexpr int32_t kBackgroundPart = 0x733;
inline constexpr int32_t kPageFramePart = 0x737;  // .. 0x73A: the page has the focus
inline constexpr int32_t kTabFramePart = 0x73B;   // .. 0x73E: the tab column has the focus
inline constexpr int32_t kMessagePart = 0xB02;    // upper screen: the obtained-item message
// Upper screen: the description box and the anchor of its text.
inline constexpr int32_t kDescriptionParts[5] = {0xC02, 0xC03, 0xC04, 0xC05, 0xC07};
inline constexpr int32_t kDescriptionTextPart = 0xC07;

// ---- Texts ----
inline constexpr int32_t kMapNameText = 1045;             // + map
inline constexpr int32_t kKeyItemNameText = 1071;         // + key item
inline constexpr int32_t kDocumentNameText = 1103;        // + document
inline constexpr int32_t kHeadingText = 1147;             // + page
inline constexpr int32_t kObtainedText = 1151;            // suffix of an obtained message
inline constexpr int32_t kCannotCarryText = 1152;         // suffix when every slot is taken
inline constexpr int32_t kUsedText = 1156;                // suffix of a used-item message
inline constexpr int32_t kPickUpBodyText = 1180;          // + item id: a picked-up document
inline constexpr int32_t kDocumentBodyText = 1228;        // + document
inline constexpr int32_t kKeyItemDescriptionText = 1268;  // + key item
inline constexpr int32_t kUsableDescriptionText = 1288;   // + usable item

// ---- Sound effects ----
inline constexpr int32_t kSeMove = 48;
inline constexpr int32_t kSeDecide = 49;
inline constexpr int32_t kSeObtained = 54;
inline constexpr int32_t kSeDocument = 104;
inline constexpr int32_t kSeCannotCarry = 109;

// ---- Lower screen ----
struct Rect {
    float x, y, width, height;
    bool Contains(float px, float py) const {
        return px >= x && px <= x + width && py >= y && py <= y + height;
    }
};
// The page area: the lists' clip and the map page's scissor box (GL counts from the
// bottom: x 38, y 20, 214 x 144), which is also where a touch starts a map drag.
inline constexpr Rect kMapArea = {38.0f, 76.0f, 214.0f, 144.0f};
inline constexpr int32_t kListClipX = 38;
inline constexpr int32_t kListClipYFromBottom = 20;
inline constexpr int32_t kListClipWidth = 204;
inline constexpr int32_t kListClipHeight = 144;
inline constexpr int32_t kListVisibleRows = 6;
inline constexpr float kListRowHeight = 24.0f;
// The map page draws the map centred here, offset by the pan, ten units a model unit.
inline constexpr float kMapCentreX = 146.0f;
inline constexpr float kMapCentreY = 150.0f;
inline constexpr float kMapScale = 10.0f;
// The heading of the page, centred.
inline constexpr int32_t kHeadingX = 145;
inline constexpr int32_t kHeadingY = 64;
// The large picture of the selected item: the item strip, one 62-unit cell per slot 64
// units apart, scrolled by the slot scroll and seen through this window.
inline constexpr Rect kLargeItemWindow = {258.0f, 159.0f, 62.0f, 62.0f};
inline constexpr float kSlotStripPitch = 64.0f;

}  // namespace item_layout
