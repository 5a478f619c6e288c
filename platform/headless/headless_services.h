#pragma once

#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_input.h"
#include "platform/headless/headless_window.h"
#include "platform/services.h"

namespace platform::headless {

// The headless back end as one set of services, for tests and morvessa-headless. Install()
// makes it the set in force; the destructor puts back whatever was in force before.
class HeadlessServices {
public:
    HeadlessServices();
    ~HeadlessServices();
    HeadlessServices(const HeadlessServices&) = delete;
    HeadlessServices& operator=(const HeadlessServices&) = delete;

    HeadlessClock& clock() { return clock_; }
    HeadlessWindow& window() { return window_; }
    HeadlessInput& input() { return input_; }
    HeadlessAudio& audio() { return audio_; }
    // ---- Back ends of further services: accessors go here. ----

    Services services();
    void Install();

private:
    HeadlessClock clock_;
    HeadlessWindow window_;
    HeadlessInput input_;
    HeadlessAudio audio_;
    // ---- Back ends of further services: one member each, here. ----

    Services previous_;
    bool installed_ = false;
};

}  // namespace platform::headless
