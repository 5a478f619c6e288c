#include "platform/headless/headless_window.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_clock.h"
#include "platform/headless/headless_services.h"

namespace {

using platform::Event;
using platform::EventType;

TEST(HeadlessClock, SleepAndReadsMoveTheCounter) {
    platform::headless::HeadlessClock clock;
    clock.SetReadStep(7);
    EXPECT_EQ(clock.Counter(), 0);
    EXPECT_EQ(clock.Counter(), 7);
    clock.SleepMs(2);
    EXPECT_EQ(clock.Peek(), 14 + 2000);
    int64_t frequency = 0;
    ASSERT_TRUE(clock.Frequency(frequency));
    EXPECT_EQ(frequency, 1'000'000);
    clock.SetFrequency(0, false);
    EXPECT_FALSE(clock.Frequency(frequency));
}

TEST(HeadlessWindow, HandsOutScriptedEventsInOrder) {
    platform::headless::HeadlessWindow window;
    ASSERT_TRUE(window.CreateWindow(u"T", 100, 50));
    Event first;
    first.type = EventType::FocusLost;
    Event second;
    second.type = EventType::CloseRequest;
    window.QueueEvent(first);
    window.QueueEvent(second);
    Event out;
    ASSERT_TRUE(window.PollEvent(out));
    EXPECT_EQ(out.type, EventType::FocusLost);
    ASSERT_TRUE(window.PollEvent(out));
    EXPECT_EQ(out.type, EventType::CloseRequest);
    EXPECT_FALSE(window.PollEvent(out));
}

TEST(HeadlessWindow, ResizingQueuesTheEventAWindowWouldSend) {
    platform::headless::HeadlessWindow window;
    ASSERT_TRUE(window.CreateWindow(u"T", 100, 50));
    window.SetClientSize(100, 50);  // unchanged: nothing
    EXPECT_EQ(window.pending_events(), 0u);
    window.SetClientSize(200, 80);
    Event out;
    ASSERT_TRUE(window.PollEvent(out));
    EXPECT_EQ(out.type, EventType::Resized);
    EXPECT_EQ(out.x, 200);
    EXPECT_EQ(out.y, 80);
}

TEST(HeadlessWindow, MessageBoxGivesThePresetAnswerDefaultNo) {
    platform::headless::HeadlessWindow window;
    EXPECT_FALSE(window.AskYesNo(u"", u"Leave?"));
    window.SetYesNoAnswer(true);
    EXPECT_TRUE(window.AskYesNo(u"", u"Leave?"));
    EXPECT_EQ(window.state().questions_asked, 2);
    EXPECT_EQ(window.state().last_question, u"Leave?");
}

TEST(HeadlessWindow, DisplayAcceptsTheDesktopModeUnlessToldOtherwise) {
    platform::headless::HeadlessWindow window;
    window.SetDesktopSize({1366, 768});
    EXPECT_TRUE(window.TestDisplayMode(1366, 768));
    EXPECT_FALSE(window.TestDisplayMode(1920, 1080));
    window.SetDisplayModes({{640, 480}});
    EXPECT_FALSE(window.TestDisplayMode(1366, 768));
    EXPECT_TRUE(window.ApplyDisplayMode(640, 480));
    EXPECT_EQ(window.state().display_mode.width, 640);
    window.RestoreDesktopMode();
    EXPECT_EQ(window.state().display_mode.width, 0);
}

TEST(HeadlessWindow, InstanceLockIsHeldOnceAcrossWindows) {
    platform::headless::HeadlessWindow first;
    platform::headless::HeadlessWindow second;
    ASSERT_TRUE(first.AcquireInstanceLock("LockTest0"));
    EXPECT_FALSE(second.AcquireInstanceLock("LockTest0"));
    first.ReleaseInstanceLock();
    EXPECT_TRUE(second.AcquireInstanceLock("LockTest0"));
}

TEST(HeadlessServices, InstallsAndPutsBackWhatWasThere) {
    const platform::Services before = platform::Current();
    {
        platform::headless::HeadlessServices services;
        services.Install();
        EXPECT_EQ(platform::Current().clock, &services.clock());
        EXPECT_EQ(platform::Current().window, &services.window());
    }
    EXPECT_EQ(platform::Current().clock, before.clock);
    EXPECT_EQ(platform::Current().window, before.window);
}

}  // namespace
