#include "platform/headless/headless_services.h"

namespace platform::headless {

HeadlessServices::HeadlessServices() {
    // The keyboard and mouse read only while the window has the focus, as foreground devices
    // on a real host do.
    window_.SetFocusListener([this](bool focused) { input_.SetFocus(focused); });
}

HeadlessServices::~HeadlessServices() {
    if (installed_) {
        platform::Install(previous_);
    }
}

Services HeadlessServices::services() {
    Services s;
    s.clock = &clock_;
    s.window = &window_;
    s.input = &input_;
    s.audio = &audio_;
    // ---- Back ends of further services: one assignment each, here. ----
    return s;
}

void HeadlessServices::Install() {
    if (!installed_) {
        previous_ = platform::Current();
        installed_ = true;
    }
    platform::Install(services());
}

}  // namespace platform::headless
