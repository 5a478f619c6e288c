#pragma once

// Opens and closes the debug page with its key, over whatever screen is on top. It does
// nothing unless the program was started with the debug switch, so normal play never sees
// the page. The application calls Update once per frame, after the screen system's update.
// Game thread only.

#include <cstdint>

class DebugPageScreen;
class ScreenSystem;

// F12.
inline constexpr uint8_t kDebugPageKey = 0x58;

class DebugPageLauncher {
public:
    explicit DebugPageLauncher(bool enabled) : enabled_(enabled) {}
    ~DebugPageLauncher();
    DebugPageLauncher(const DebugPageLauncher&) = delete;
    DebugPageLauncher& operator=(const DebugPageLauncher&) = delete;

    bool IsEnabled() const { return enabled_; }
    // keyPressed: the page key was newly pressed this frame. The first press pushes a page
    // for the top screen, the next closes it.
    void Update(ScreenSystem& screens, bool keyPressed);
    // The open page, or null (also once it has closed itself).
    DebugPageScreen* GetPage() const { return page_; }

private:
    bool enabled_;
    DebugPageScreen* page_ = nullptr;
};
