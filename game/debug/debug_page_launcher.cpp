#include "game/debug/debug_page_launcher.h"

#include "game/debug/debug_page_screen.h"
#include "ui/screen_system.h"

DebugPageLauncher::~DebugPageLauncher() {
    // The screen system may delete the page later; it must not call back into this.
    if (page_ != nullptr) {
        page_->ForgetClosedCallback();
    }
}

void DebugPageLauncher::Update(ScreenSystem& screens, bool keyPressed) {
    if (!enabled_ || !keyPressed) {
        return;
    }
    if (page_ != nullptr) {
        page_->Close();
        return;
    }
    page_ = new DebugPageScreen(&screens, screens.GetTop(), [this] { page_ = nullptr; });
    screens.PushScreen(page_);
}
