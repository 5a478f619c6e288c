#include "ui/screen_layout.h"

namespace {

int32_t Truncate(float value) {
    return static_cast<int32_t>(value);
}

PixelRect Rect(float x, float y, float width, float height) {
    return PixelRect{Truncate(x), Truncate(y), Truncate(width), Truncate(height)};
}

}  // namespace

ScreenLayout ComputeScreenLayout(float clientWidth, float clientHeight, bool twoScreens) {
    ScreenLayout layout;
    layout.twoScreens = twoScreens;
    // The same letterbox as the graphics device's screen size: bars left and right when the
    // window is wider than the picture, above and below when it is narrower.
    const float logicalHeight = twoScreens ? 2.0f * kScreenHeight : kScreenHeight;
    const float ratio = kUpperScreenWidth / logicalHeight;
    float width = clientWidth;
    float height = clientHeight;
    if (clientWidth > ratio * clientHeight) {
        width = ratio * clientHeight;
    } else if (clientHeight > clientWidth / ratio) {
        height = clientWidth / ratio;
    }
    const float x = (clientWidth - width) / 2.0f;
    const float y = (clientHeight - height) / 2.0f;
    layout.pictureX = x;
    layout.pictureY = y;
    layout.pictureWidth = width;
    layout.pictureHeight = height;
    if (!twoScreens) {
        layout.upper = Rect(x, y, width, height);
        return layout;
    }
    const float half = height / 2.0f;
    layout.upper = Rect(x, y + half, width, half);
    const float offset = (width - 0.8f * width) / 2.0f;
    layout.lowerViewport = Rect(x + offset, y, width, half);
    layout.lowerScissor = Rect(x + offset, y, 0.8f * width, half);
    return layout;
}
