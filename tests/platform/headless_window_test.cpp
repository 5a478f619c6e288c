/*
 * Checks the headless clock, window and service bundle without a real display. Tests queue events
 * or change window state, then poll and compare what comes out with the recorded state. Focus
 * changes take effect when their event is polled, not when it is queued, and the service bundle
 * carries them from the window to the input device. The last tests cover display modes, the
 * instance lock and the restoring of the platform services that were installed before.
 */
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
    // A read returns the current value and then advances it by the read step, so the first gives 0
    // and the second 7.
    EXPECT_EQ(clock.Counter(), 0);
    EXPECT_EQ(clock.Counter(), 7);
    clock.SleepMs(2);
    // Two reads have added 14, and 2 ms at 1,000,000 ticks per second adds 2000. Peek is used here
    // because another Counter call would move the clock again.
    EXPECT_EQ(clock.Peek(), 14 + 2000);
    int64_t frequency = 0;
    ASSERT_TRUE(clock.Frequency(frequency));
    EXPECT_EQ(frequency, 1'000'000);
    // The false flag makes the frequency query itself fail, which lets callers be tested on a
    // machine without a usable counter.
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
    using Answer = platform::WindowSystem::Answer;
    platform::headless::HeadlessWindow window;
    EXPECT_EQ(window.AskYesNo(u"", u"Leave?"), Answer::No);
    window.SetYesNoAnswer(true);
    EXPECT_EQ(window.AskYesNo(u"", u"Leave?"), Answer::Yes);
    window.SetAnswer(Answer::Unavailable);
    EXPECT_EQ(window.AskYesNo(u"", u"Leave?"), Answer::Unavailable);
    // The question that came back Unavailable is counted too, and its text is recorded like the
    // others.
    EXPECT_EQ(window.state().questions_asked, 3);
    EXPECT_EQ(window.state().last_question, u"Leave?");
}

// The focus moves when the host's event is read; a box shown over the focused window takes
// the focus and gives it back, and that loss is no switch to another program.
TEST(HeadlessWindow, FocusFollowsTheEventsHandedOutAndBoxesTakeItBriefly) {
    // The window and the input device come from one bundle, which is what lets a focus event
    // polled from the window change what the keyboard read returns.
    platform::headless::HeadlessServices services;
    platform::headless::HeadlessWindow& window = services.window();
    platform::headless::HeadlessInput& input = services.input();
    ASSERT_TRUE(window.CreateWindow(u"T", 100, 50));
    ASSERT_TRUE(input.OpenKeyboard());
    platform::KeyboardSnapshot keys;

    Event lost;
    lost.type = EventType::FocusLost;
    window.QueueEvent(lost);
    EXPECT_TRUE(window.state().focused) << "queued, not yet read";
    EXPECT_TRUE(input.ReadKeyboard(keys));
    Event out;
    ASSERT_TRUE(window.PollEvent(out));
    // A loss queued by the test counts as a switch to another program, unlike the losses caused by
    // a box further down.
    EXPECT_FALSE(out.within_program);
    EXPECT_FALSE(window.state().focused);
    EXPECT_FALSE(input.HasFocus());
    EXPECT_FALSE(input.ReadKeyboard(keys));
    // Without the focus a box has nothing to take.
    window.AskYesNo(u"", u"Leave?");
    EXPECT_EQ(window.pending_events(), 0u);

    Event gained;
    gained.type = EventType::FocusGained;
    window.QueueEvent(gained);
    ASSERT_TRUE(window.PollEvent(out));
    EXPECT_TRUE(input.HasFocus());
    EXPECT_TRUE(input.ReadKeyboard(keys));

    // Each row names a box, the preset answer and the number of events it should leave: a loss and
    // a gain when it is shown, none when it cannot be shown.
    const struct {
        const char* box;
        bool question;
        platform::WindowSystem::Answer answer;
        size_t events;
    } cases[] = {
        {"question", true, platform::WindowSystem::Answer::No, 2},
        {"message", false, platform::WindowSystem::Answer::No, 2},
        {"question that cannot be shown", true, platform::WindowSystem::Answer::Unavailable, 0},
    };
    for (const auto& c : cases) {
        window.SetAnswer(c.answer);
        if (c.question) {
            window.AskYesNo(u"", u"Leave?");
        } else {
            window.ShowMessage(u"", u"Note");
        }
        // Stops the test on a wrong count, since the polls below rely on exactly two events being
        // queued.
        ASSERT_EQ(window.pending_events(), c.events) << c.box;
        if (c.events == 0) {
            continue;
        }
        ASSERT_TRUE(window.PollEvent(out));
        EXPECT_EQ(out.type, EventType::FocusLost) << c.box;
        EXPECT_TRUE(out.within_program) << c.box;
        EXPECT_FALSE(input.HasFocus()) << c.box;
        // Polling the gain empties the queue and gives the focus back, so the next row starts from
        // the same state as this one.
        ASSERT_TRUE(window.PollEvent(out));
        EXPECT_EQ(out.type, EventType::FocusGained) << c.box;
        EXPECT_TRUE(input.HasFocus()) << c.box;
    }
}

TEST(HeadlessWindow, DisplayAcceptsTheDesktopModeUnlessToldOtherwise) {
    platform::headless::HeadlessWindow window;
    window.SetDesktopSize({1366, 768});
    EXPECT_TRUE(window.TestDisplayMode(1366, 768));
    EXPECT_FALSE(window.TestDisplayMode(1920, 1080));
    // An explicit list replaces the default rule: 1366 x 768 was accepted as the desktop size, but
    // is refused once only 640 x 480 is listed.
    window.SetDisplayModes({{640, 480}});
    EXPECT_FALSE(window.TestDisplayMode(1366, 768));
    EXPECT_TRUE(window.ApplyDisplayMode(640, 480));
    EXPECT_EQ(window.state().display_mode.width, 640);
    window.RestoreDesktopMode();
    // A width of 0 means that no display mode is applied.
    EXPECT_EQ(window.state().display_mode.width, 0);
}

TEST(HeadlessWindow, InstanceLockIsHeldOnceAcrossWindows) {
    platform::headless::HeadlessWindow first;
    platform::headless::HeadlessWindow second;
    ASSERT_TRUE(first.AcquireInstanceLock("LockTest0"));
    // The lock belongs to the name, not to the window object, so a second window in the same
    // process is refused until the first lets go.
    EXPECT_FALSE(second.AcquireInstanceLock("LockTest0"));
    first.ReleaseInstanceLock();
    EXPECT_TRUE(second.AcquireInstanceLock("LockTest0"));
}

TEST(HeadlessServices, InstallsAndPutsBackWhatWasThere) {
    // Copied before the install, so it can be compared once the inner scope has ended and the
    // bundle's destructor has put the old services back.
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
