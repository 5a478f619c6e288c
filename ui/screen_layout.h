#pragma once

#include <cstdint>

// Where the logical screens go in the window. The two stacked screens (a 400 x 480 picture)
// or the upper screen alone (400 x 240) are letterboxed by aspect into the client area; in
// the two-screen layout the lower screen is drawn centred at 80 % of the picture's width.
// All rectangles are window pixels measured from the lower-left corner, as GL measures.

// Logical sizes of the two screens.
inline constexpr float kUpperScreenWidth = 400.0f;
inline constexpr float kLowerScreenWidth = 320.0f;
inline constexpr float kScreenHeight = 240.0f;

struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct ScreenLayout {
    bool twoScreens = false;
    // The letterbox of the whole picture, unrounded.
    float pictureX = 0.0f;
    float pictureY = 0.0f;
    float pictureWidth = 0.0f;
    float pictureHeight = 0.0f;
    // The upper screen: its viewport is also its scissor box.
    PixelRect upper;
    // The lower screen (two-screen layout only): the viewport keeps the picture's full width
    // so that the upper screen's scale carries over; the scissor box cuts it to the middle
    // 80 %.
    PixelRect lowerViewport;
    PixelRect lowerScissor;
};

// A pure function of the client size and the layout.
ScreenLayout ComputeScreenLayout(float clientWidth, float clientHeight, bool twoScreens);
