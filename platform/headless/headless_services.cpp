#include "platform/headless/headless_services.h"

namespace platform::headless {

HeadlessServices::HeadlessServices() = default;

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
