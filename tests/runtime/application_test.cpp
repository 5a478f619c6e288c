/*
 * Checks the game's window settings, frame skipping, frame clock and main loop without a real
 * window or real time. The skip and clock tests drive their objects directly and compare counters
 * or simulated time. The loop tests run a TestApp on headless services: a hook called from Update
 * queues events or switches the window mode, the loop handles them on later turns, and the test
 * reads the recorded state afterwards. A run normally ends through a close request whose question
 * is answered Yes, so a test that never gets that far would not return.
 */
#include "runtime/application.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_services.h"
#include "runtime/achievements.h"

namespace {

using platform::Event;
using platform::EventType;

Event HostEvent(EventType type) {
    Event event;
    event.type = type;
    return event;
}

// A set repeat flag stands for a key that is being held down, as opposed to a new press.
Event AltEnter(bool repeat) {
    Event event = HostEvent(EventType::KeyDown);
    event.key = 0x1C;
    event.flags.alt = true;
    event.repeat = repeat;
    return event;
}

// ---- Window settings ----

TEST(WindowSettings, ClientAreaIsHalfTheDesktopAtTheScreenRatio) {
    // The client is half the desktop wide and keeps the ratio 544 / 960: for 1366 that is 683 wide
    // and 683 * 544 / 960 = 387.03, so 387 high. The window adds 16 to the width and 39 to the
    // height in all three cases.
    const struct {
        int32_t desktop;
        int32_t width, height, window_width, window_height;
    } cases[] = {
        {1920, 960, 544, 976, 583},
        {1366, 683, 387, 699, 426},
        {2560, 1280, 725, 1296, 764},
    };
    for (const auto& c : cases) {
        const WindowSettings s = MakeGameWindowSettings(c.desktop);
        EXPECT_EQ(s.client_width, c.width) << c.desktop;
        EXPECT_EQ(s.client_height, c.height) << c.desktop;
        EXPECT_EQ(s.window_width, c.window_width) << c.desktop;
        EXPECT_EQ(s.window_height, c.window_height) << c.desktop;
    }
    const WindowSettings s = MakeGameWindowSettings(1920);
    EXPECT_EQ(s.title, u"Morvessa");
    EXPECT_EQ(s.gles_major_version, 2);
    EXPECT_EQ(s.gles_minor_version, 0);
}

// ---- Frame skipping ----

std::vector<int> DrawnFrames(FrameSkipState& state, int64_t rate, int frames) {
    std::vector<int> drawn;
    for (int i = 0; i < frames; ++i) {
        // ShouldDraw moves the counter on, so the value is read first; the result lists the
        // counters of the drawn frames. The state comes in by reference, which lets a spell carry
        // over from one call to the next.
        const int counter = state.draw_counter;
        if (state.ShouldDraw(rate)) {
            drawn.push_back(counter);
        }
    }
    return drawn;
}

TEST(FrameSkip, RateDecidesHowManyFramesAreDrawn) {
    // The pairs sit on both sides of each limit: below 20 one frame in three is drawn, from 20 to
    // 24 one in two, from 25 on all of them.
    const struct {
        int64_t rate;
        int drawn_of_60;
    } cases[] = {
        {0, 20}, {19, 20}, {20, 30}, {24, 30}, {25, 60}, {30, 60},
    };
    for (const auto& c : cases) {
        FrameSkipState state;
        EXPECT_EQ(static_cast<int>(DrawnFrames(state, c.rate, 60).size()), c.drawn_of_60)
            << "rate " << c.rate;
    }
}

TEST(FrameSkip, SlowSpellDrawsEveryThirdCounterAndLastsThirtyFrames) {
    FrameSkipState state;
    state.draw_counter = 7;  // armed at counter 7: draws counters divisible by 3
    std::vector<int> drawn = DrawnFrames(state, 10, 1);
    // The 29 calls cover counters 8 to 36, so the first drawn is 9 and the last 36. With the
    // arming frame that makes 30, which brings the countdown to 0.
    drawn = DrawnFrames(state, 30, 29);  // rate recovered, spell runs on
    EXPECT_EQ(drawn.front(), 9);
    for (int counter : drawn) {
        EXPECT_EQ(counter % 3, 0);
    }
    EXPECT_EQ(state.slow_countdown, 0);
    EXPECT_EQ(DrawnFrames(state, 30, 5).size(), 5u);  // over: every frame again
}

TEST(FrameSkip, SlowSpellIsRearmedWhileTheRateStaysLow) {
    FrameSkipState state;
    DrawnFrames(state, 10, 30);
    EXPECT_EQ(state.slow_countdown, 0);
    // A spell is armed again only once it has run out: this frame sets 30 and uses one of them,
    // leaving 29.
    DrawnFrames(state, 10, 1);
    EXPECT_EQ(state.slow_countdown, 29);
}

TEST(FrameSkip, MediumSpellDrawsOddCountersAndSlowRuleWinsOverIt) {
    FrameSkipState state;
    std::vector<int> drawn = DrawnFrames(state, 22, 10);
    for (int counter : drawn) {
        EXPECT_EQ(counter % 2, 1);
    }
    // The medium spell also lasts 30 frames, of which 10 are used.
    EXPECT_EQ(state.medium_countdown, 20);
    drawn = DrawnFrames(state, 10, 6);  // both spells run: every third
    // Counter 12 is even, so the medium rule would have skipped it; that it is drawn shows the
    // slow rule decides alone. The six frames still come off the medium countdown, 20 - 6 = 14.
    EXPECT_EQ(drawn, (std::vector<int>{12, 15}));
    EXPECT_EQ(state.medium_countdown, 14);  // still counting down
}

// ---- Frame clock ----

class FrameClockTest : public ::testing::Test {
protected:
    platform::headless::HeadlessClock clock_;
    FrameClock frame_clock_;
};

// The simulated clock moves on when it is read, so spinning uses up time just as sleeping does.
// Sleeping in 2 ms steps leaves between 13 and 15 ms to spin away, and at 10 us a read that is far
// more than 100 turns.
TEST_F(FrameClockTest, WaitSleepsWhileMoreThanTheMarginIsLeftThenSpinsToTheFrameEnd) {
    clock_.SetReadStep(10);  // 10 us per read
    frame_clock_.Init(&clock_);
    EXPECT_EQ(clock_.requested_resolution(), 5u);
    frame_clock_.Reset();
    const int64_t top = clock_.Peek();
    frame_clock_.Tick();
    int spins = 0;
    while (frame_clock_.Wait()) {
        ++spins;
    }
    // No rate yet: the margin goes straight to 15 ms.
    EXPECT_EQ(frame_clock_.margin_ms(), 15);
    const double elapsed_ms = static_cast<double>(clock_.Peek() - top) / 1000.0;
    EXPECT_GE(elapsed_ms, FrameClock::kFrameLengthMs);
    EXPECT_LT(elapsed_ms, FrameClock::kFrameLengthMs + 0.1);
    // Sleeping stops once no more than 15 ms are left: 2 ms steps up to ~18.3 ms.
    EXPECT_GE(clock_.slept_ms(), 18);
    EXPECT_LE(clock_.slept_ms(), 20);
    EXPECT_GT(spins, 100);
}

TEST_F(FrameClockTest, CountsTurnsPerSecondAndTheMarginNeverShrinks) {
    frame_clock_.Init(&clock_);
    frame_clock_.Reset();
    // Seventy frames of about 33.3 ms take some 2.3 seconds, long enough for a count over a full
    // second to be finished. The margin must still be the 15 ms it took when no rate was known.
    for (int turn = 0; turn < 70; ++turn) {
        frame_clock_.Tick();
        while (frame_clock_.Wait()) {
        }
    }
    EXPECT_EQ(frame_clock_.turns_per_second(), 30);
    EXPECT_EQ(frame_clock_.margin_ms(), 15);
}

TEST_F(FrameClockTest, MissingFrequencyLeavesOneCountPerSecond) {
    // The second argument makes the frequency read fail, so the 1000 must not be used and the
    // count falls back to 1, not 0.
    clock_.SetFrequency(1000, false);
    frame_clock_.Init(&clock_);
    EXPECT_FALSE(frame_clock_.frequency_read());
    EXPECT_EQ(frame_clock_.frequency(), 1);
}

TEST_F(FrameClockTest, KeepsTheDisplayAwakeEveryTwentyNineSamples) {
    // The display is kept awake through the installed window services, so the clock alone is not
    // enough here and both come from the same set.
    platform::headless::HeadlessServices services;
    services.Install();
    services.clock().SetReadStep(1000);
    frame_clock_.Init(&services.clock());
    frame_clock_.Reset();
    for (int sample = 0; sample < 58; ++sample) {
        // One second passes before each Tick, so each Tick completes one sample; 58 samples are
        // twice 29 and give two pokes.
        services.clock().Advance(1'000'000);
        frame_clock_.Tick();
    }
    EXPECT_EQ(services.window().state().poke_count, 2);
}

// ---- The main loop on the headless back end ----

// Counts what the loop does and stops after a set number of frames through the close
// question, answered Yes.
class TestApp : public CApplication {
public:
    // The application registers itself as the current one and the destructor clears that again, so
    // no pointer to a finished test's application is left behind.
    explicit TestApp(platform::headless::HeadlessServices& services, int frames_to_run)
        : CApplication(MakeGameWindowSettings(1920)),
          services_(services),
          frames_to_run_(frames_to_run) {
        CApplication::SetCurrent(this);
    }
    ~TestApp() override { CApplication::SetCurrent(nullptr); }

    bool Initialize() override {
        ++initialized;
        return initialize_result;
    }
    void Finalize() override { ++finalized; }
    // Step counts turns of the loop, including those that only handle a message, while Update
    // counts frames; the difference shows how many turns went to messages.
    void Step(float, double) override { ++turns; }
    // Frame numbers given to the hook start at 1. The hook runs before the stop check, so events
    // it queues in the last frame stand ahead of the close request.
    void Update() override {
        ++frames;
        if (on_frame) {
            on_frame(frames);
        }
        if (frames == frames_to_run_) {
            Close(true);
        }
    }
    void Render() override { ++renders; }
    void ResizeScreen(float width, float height) override {
        resizes.push_back({static_cast<int>(width), static_cast<int>(height)});
    }

    // The answer is stored now but used only when the loop handles the request and asks. There is
    // one stored answer, so a later call replaces it for questions still to come.
    void Close(bool yes) {
        services_.window().SetYesNoAnswer(yes);
        services_.window().QueueEvent(HostEvent(EventType::CloseRequest));
    }

    platform::headless::HeadlessServices& services_;
    int frames_to_run_;
    bool initialize_result = true;
    int initialized = 0;
    int finalized = 0;
    int turns = 0;
    int frames = 0;
    int renders = 0;
    std::vector<std::pair<int, int>> resizes;
    std::function<void(int)> on_frame;
};

class MainLoopTest : public ::testing::Test {
protected:
    // Frame skipping and focus are globals that outlive a test. Without the reset a spell or a
    // lost focus from the test before would change which frames are drawn or what the hooks see.
    void SetUp() override {
        services_.Install();
        TheFrameSkip = FrameSkipState{};
        WindowHasFocus = true;
    }
    platform::headless::HeadlessServices services_;
};

// Drawing depends on the measured rate: one frame in three for the first 30 frames, then frames 31
// to 40 all drawn once the first second has given a rate, 20 in total. The empty lock at the end
// shows that the single-copy lock is released with the window.
TEST_F(MainLoopTest, RunsFramesPresentsAndShutsDownInOrder) {
    TestApp app(services_, 40);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.initialized, 1);
    EXPECT_EQ(app.finalized, 1);
    EXPECT_EQ(app.frames, 40);
    // The first 30 frames after the reset read a rate of 0: every third is drawn.
    EXPECT_EQ(app.renders, 10 + 10);
    // The picture is fitted to the client area once before the loop.
    ASSERT_FALSE(app.resizes.empty());
    EXPECT_EQ(app.resizes.front(), std::make_pair(960, 544));
    const auto state = services_.window().state();
    EXPECT_FALSE(state.created);  // the window is gone after Run
    EXPECT_EQ(state.questions_asked, 1);
    EXPECT_EQ(state.last_question, u"Are you sure to leave the game?");
    EXPECT_TRUE(state.held_lock.empty());
}

TEST_F(MainLoopTest, ATurnHandlesOneMessageOrRunsOneFrame) {
    TestApp app(services_, 10);
    // The moves are queued before the loop starts and each takes a turn of its own, during which
    // no frame runs.
    for (int i = 0; i < 5; ++i) {
        Event move = HostEvent(EventType::MouseMove);
        move.x = i;
        services_.window().QueueEvent(move);
    }
    app.Run();
    // 5 moves, 10 frames, then one turn takes the close request and one handles it.
    EXPECT_EQ(app.turns, 5 + 10 + 2);
    EXPECT_EQ(app.frames, 10);
}

TEST_F(MainLoopTest, AnsweringNoKeepsRunningAndAsksAgainNextTime) {
    TestApp app(services_, 20);
    app.on_frame = [&](int frame) {
        if (frame == 3 || frame == 8) {
            app.Close(false);
        }
    };
    app.Run();
    EXPECT_EQ(app.frames, 20);
    // Frames 3 and 8 ask and get No; the third question is the one from frame 20, whose Yes ends
    // the run.
    EXPECT_EQ(services_.window().state().questions_asked, 3);
    EXPECT_EQ(app.finalized, 1);
}

TEST_F(MainLoopTest, AYesEndsTheDrainSoALaterCloseRequestAsksNothing) {
    // The limit of 1000 is far away, so only the hook's own requests can end the run at frame 2.
    // The second request is still queued when the first Yes stops the loop from taking more
    // messages.
    TestApp app(services_, 1000);
    app.on_frame = [&](int frame) {
        if (frame == 2) {
            app.Close(true);
            app.Close(true);
        }
    };
    app.Run();
    EXPECT_EQ(app.frames, 2);
    EXPECT_EQ(services_.window().state().questions_asked, 1);
}

// Finalize runs even when Initialize reports failure, so it has to cope with a start that got only
// part of the way.
TEST_F(MainLoopTest, FailedInitializeSkipsTheLoopButStillShutsDown) {
    TestApp app(services_, 5);
    app.initialize_result = false;
    EXPECT_EQ(app.Run(), -1);
    EXPECT_EQ(app.frames, 0);
    EXPECT_EQ(app.finalized, 1);
    EXPECT_FALSE(services_.window().state().created);
}

// Without a window neither Initialize nor Finalize is called, unlike a failed Initialize, where
// Finalize still runs.
TEST_F(MainLoopTest, NoWindowMeansNoRun) {
    services_.window().SetCreateFails(true);
    TestApp app(services_, 5);
    EXPECT_EQ(app.Run(), -1);
    EXPECT_EQ(app.initialized, 0);
    EXPECT_EQ(app.finalized, 0);
}

TEST_F(MainLoopTest, SecondCopyEndsAtOnce) {
    // Window names count up within a process; find the one the game's window gets next.
    std::string next;
    {
        // The name is "Morvessa" and a number, so substr(8) leaves the number. If the probe got 5,
        // the game's window will get 6; creating another window between here and Run would break
        // the guess.
        PlatformWindow probe(&services_.window());
        ASSERT_TRUE(probe.Initialize(u"Morvessa", 10, 10, true));
        next = "Morvessa" + std::to_string(std::stoi(probe.class_name().substr(8)) + 1);
    }
    // A second window object holds the lock under that name and plays the part of the copy already
    // running.
    platform::headless::HeadlessWindow first_copy;
    ASSERT_TRUE(first_copy.AcquireInstanceLock(next));
    TestApp app(services_, 5);
    EXPECT_EQ(app.Run(), -1);
    EXPECT_EQ(app.initialized, 0);
    EXPECT_EQ(app.finalized, 0);
}

TEST_F(MainLoopTest, FocusEventsSetWindowHasFocus) {
    TestApp app(services_, 12);
    std::vector<bool> seen;
    app.on_frame = [&](int frame) {
        seen.push_back(WindowHasFocus);
        if (frame == 2) {
            // The loss is handled on a turn before frame 3, and the gain queued in frame 6 before
            // frame 7, which is where the expected values change.
            services_.window().QueueEvent(HostEvent(EventType::FocusLost));
        }
        if (frame == 6) {
            services_.window().QueueEvent(HostEvent(EventType::FocusGained));
        }
    };
    app.Run();
    // seen[i] is frame i + 1; events queued in a frame count from the next one.
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_TRUE(seen[1]);
    EXPECT_FALSE(seen[2]);
    EXPECT_FALSE(seen[5]);
    EXPECT_TRUE(seen[6]);
}

// If the repeat counted as a press, the second event would switch straight back and frame 3 would
// see mode 0 again.
TEST_F(MainLoopTest, AltEnterTogglesFullScreenOncePerPress) {
    services_.window().SetDisplayModes({{1280, 720}, {1920, 1080}});
    TestApp app(services_, 30);
    std::vector<int32_t> modes;
    app.on_frame = [&](int frame) {
        modes.push_back(app.window_mode());
        if (frame == 2) {
            services_.window().QueueEvent(AltEnter(false));
            services_.window().QueueEvent(AltEnter(true));  // held: the repeat does nothing
        }
        if (frame == 10) {
            Event enter = AltEnter(false);
            enter.flags.alt = false;  // Enter alone changes nothing
            services_.window().QueueEvent(enter);
        }
        if (frame == 20) {
            services_.window().QueueEvent(AltEnter(false));
        }
    };
    app.Run();
    // modes[i] is frame i + 1.
    EXPECT_EQ(modes[1], 0);
    EXPECT_EQ(modes[2], 1);
    EXPECT_EQ(modes[19], 1);
    EXPECT_EQ(modes[20], 0);
}

TEST_F(MainLoopTest, FullScreenTakesTheFirstAcceptedResolutionAndWindowedRestores) {
    // The display offers 640 x 400 first, but that is not a resolution the game accepts, so 1280 x
    // 720 has to be chosen.
    services_.window().SetDisplayModes({{640, 400}, {1280, 720}});
    TestApp app(services_, 3);
    app.on_frame = [&](int frame) {
        if (frame != 1) {
            return;
        }
        // The client area is kept from before the switch, because going back must restore its
        // position as well as its size.
        const platform::Rect before = services_.window().state().client;
        EXPECT_TRUE(app.SetWindowMode(CApplication::kFullScreen));
        auto state = services_.window().state();
        EXPECT_EQ(state.display_mode.width, 1280);
        EXPECT_EQ(state.display_mode.height, 720);
        EXPECT_EQ(state.style, platform::WindowStyle::FullScreen);
        EXPECT_TRUE(state.topmost);
        EXPECT_FALSE(state.cursor_visible);
        EXPECT_EQ(state.client.width, 1280);

        EXPECT_TRUE(app.SetWindowMode(CApplication::kWindowed));
        state = services_.window().state();
        // A width of 0 means no display mode is set any more, so the desktop has its own
        // resolution back.
        EXPECT_EQ(state.display_mode.width, 0);
        EXPECT_EQ(state.style, platform::WindowStyle::Windowed);
        EXPECT_FALSE(state.topmost);
        EXPECT_TRUE(state.cursor_visible);
        EXPECT_EQ(state.client.x, before.x);
        EXPECT_EQ(state.client.y, before.y);
        EXPECT_EQ(state.client.width, before.width);
        EXPECT_EQ(state.client.height, before.height);
    };
    app.Run();
}

TEST_F(MainLoopTest, WindowedModeOnAWindowedWindowAndUnknownModesChangeNothing) {
    TestApp app(services_, 3);
    app.on_frame = [&](int frame) {
        if (frame != 1) {
            return;
        }
        const auto before = services_.window().state();
        // Already windowed: not even shown again.
        EXPECT_TRUE(app.SetWindowMode(CApplication::kWindowed));
        auto after = services_.window().state();
        EXPECT_EQ(after.show_count, before.show_count);
        EXPECT_EQ(services_.window().pending_events(), 0u);
        // Any other mode is shown again and changes nothing else.
        EXPECT_TRUE(app.SetWindowMode(2));
        // The call returns true for a mode it does not know, so true alone does not prove a change
        // of mode; window_mode tells which one is in force.
        after = services_.window().state();
        EXPECT_EQ(after.show_count, before.show_count + 1);
        EXPECT_EQ(after.style, platform::WindowStyle::Windowed);
        EXPECT_EQ(app.window_mode(), CApplication::kWindowed);
        EXPECT_EQ(services_.window().pending_events(), 0u);
    };
    app.Run();
}

// The one mode on offer is not accepted. The call must fail without leaving half a switch behind:
// no topmost flag, no hidden cursor, no changed display mode.
TEST_F(MainLoopTest, FullScreenWithNoAcceptedResolutionStaysWindowedAndFails) {
    services_.window().SetDisplayModes({{1234, 567}});
    TestApp app(services_, 3);
    app.on_frame = [&](int frame) {
        if (frame != 1) {
            return;
        }
        EXPECT_FALSE(app.SetWindowMode(CApplication::kFullScreen));
        const auto state = services_.window().state();
        EXPECT_EQ(app.window_mode(), CApplication::kWindowed);
        EXPECT_EQ(state.style, platform::WindowStyle::Windowed);
        EXPECT_FALSE(state.topmost);
        EXPECT_TRUE(state.cursor_visible);
        EXPECT_EQ(state.display_mode.width, 0);
    };
    app.Run();
}

TEST_F(MainLoopTest, SwitchingAwayMinimisesOnlyAFullScreenWindow) {
    // The hook is installed for the whole program, not for one application, so it is removed after
    // the run to keep it out of later tests.
    PlatformWindow::InstallSwitchHook(SwitchEventHook);
    TestApp app(services_, 12);
    app.on_frame = [&](int frame) {
        // The first loss finds a windowed window and must not minimise it; the second comes after
        // the switch to full screen and accounts for the single minimise.
        if (frame == 2) {
            services_.window().QueueEvent(HostEvent(EventType::FocusLost));
        }
        if (frame == 4) {
            app.SetWindowMode(CApplication::kFullScreen);
            services_.window().QueueEvent(HostEvent(EventType::FocusLost));
        }
    };
    app.Run();
    PlatformWindow::RemoveSwitchHook();
    EXPECT_EQ(services_.window().state().minimize_count, 1);
}

// Only a switch to another program minimises a full-screen window: the program's own close
// question takes the focus too, and that must leave the window where it is.
TEST_F(MainLoopTest, FullScreenStaysUpWhileTheProgramsOwnBoxHasTheFocus) {
    PlatformWindow::InstallSwitchHook(SwitchEventHook);
    TestApp app(services_, 20);
    std::vector<bool> focus;
    app.on_frame = [&](int frame) {
        focus.push_back(WindowHasFocus);
        if (frame == 2) {
            app.SetWindowMode(CApplication::kFullScreen);
            app.Close(false);  // the question takes the focus and gives it back
        }
        if (frame == 6) {
            // This pair imitates by hand what a box of the program does to the focus;
            // within_program is what tells it from a switch to another program.
            Event lost = HostEvent(EventType::FocusLost);
            lost.within_program = true;
            services_.window().QueueEvent(lost);
            services_.window().QueueEvent(HostEvent(EventType::FocusGained));
        }
    };
    app.Run();
    PlatformWindow::RemoveSwitchHook();
    EXPECT_EQ(services_.window().state().minimize_count, 0);
    EXPECT_EQ(app.window_mode(), CApplication::kFullScreen);
    EXPECT_EQ(app.frames, 20);
    // The box's focus loss and gain come and go between frames.
    for (size_t i = 0; i < focus.size(); ++i) {
        EXPECT_TRUE(focus[i]) << i;
    }
}

// A close question that cannot be shown at all must not leave a window that never closes.
TEST_F(MainLoopTest, ACloseQuestionThatCannotBeShownLetsTheCloseGoAhead) {
    TestApp app(services_, 1000);
    app.on_frame = [&](int frame) {
        if (frame == 3) {
            // With no way to ask, the request counts as a Yes. The attempt is still recorded as
            // one question, and the run ends with 0 like a normal close.
            services_.window().SetAnswer(platform::WindowSystem::Answer::Unavailable);
            services_.window().QueueEvent(HostEvent(EventType::CloseRequest));
        }
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 3);
    EXPECT_EQ(services_.window().state().questions_asked, 1);
    EXPECT_EQ(app.finalized, 1);
}

TEST_F(MainLoopTest, ResizeReachesTheScreenOnlyWithAnArea) {
    TestApp app(services_, 6);
    app.on_frame = [&](int frame) {
        if (frame == 2) {
            // A Resized event carries the new width in x and the height in y. The first is sent
            // with no area and must be dropped, so the list holds only the fit made before the
            // loop and 800 x 453.
            Event resized = HostEvent(EventType::Resized);
            services_.window().QueueEvent(resized);  // minimised: 0 x 0
            resized.x = 800;
            resized.y = 453;
            services_.window().QueueEvent(resized);
        }
    };
    app.Run();
    ASSERT_EQ(app.resizes.size(), 2u);
    EXPECT_EQ(app.resizes[1], std::make_pair(800, 453));
    EXPECT_EQ(app.window().width(), 800);
}

}  // namespace
