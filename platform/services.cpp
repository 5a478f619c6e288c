/*
 * Keeps one process-wide set of service pointers, which Install overwrites as a whole.
 */
#include "platform/services.h"

namespace platform {

namespace {
Services g_services;
}

Services& Current() {
    return g_services;
}

void Install(const Services& services) {
    g_services = services;
}

}  // namespace platform
