/*
 * Checks that Install swaps the whole service set in force.
 */
#include "platform/services.h"

#include <gtest/gtest.h>

TEST(PlatformServices, InstallReplacesTheServicesInForce) {
    const platform::Services saved = platform::Current();
    platform::Services fake;
    // This address is only compared here, never dereferenced.
    fake.clock = reinterpret_cast<platform::Clock*>(0x10);
    platform::Install(fake);
    EXPECT_EQ(platform::Current().clock, fake.clock);
    EXPECT_EQ(platform::Current().window, nullptr);
    platform::Install(saved);
}
