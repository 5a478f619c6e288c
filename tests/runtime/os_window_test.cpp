/*
 * Checks how the window layer turns host input into window events, and how it probes display
 * modes. A headless host stands in for the real window: a test queues a host event on it,
 * PumpMessage translates one event, and PopEvent hands out the results. The other tests call the
 * key filter and the mode probe directly. The probe writes its results into the global
 * DisplayModeTable, so the table has to be read before the next probe changes it.
 */
#include "runtime/os_window.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_services.h"
#include "runtime/application.h"

namespace {

using platform::Event;
using platform::EventType;

// Most accepted keys come back unchanged. Keypad Enter is folded onto Enter, so 0x9C gives 28 just
// as 0x1C does, and 0 stands for a key without a code.
TEST(VirtualKeyToScanCode, KeepsTheKeysKeyEventsKnowAndDropsTheRest) {
    const struct {
        uint32_t key;
        uint32_t expected;
        const char* what;
    } cases[] = {
        {0x2A, 42, "left Shift"},    {0x36, 54, "right Shift"},
        {0x1D, 29, "left Ctrl"},     {0x9D, 157, "right Ctrl"},
        {0x38, 56, "left Alt"},      {0xB8, 184, "right Alt"},
        {0x1C, 28, "Enter"},         {0x9C, 28, "keypad Enter"},
        {0x1E, 0x1E, "A"},           {0x2C, 0x2C, "Z"},
        {0x0B, 0x0B, "0"},           {0x58, 0x58, "F12"},
        {0x52, 0x52, "keypad 0"},    {0xB5, 0xB5, "keypad /"},
        {0xC5, 0xC5, "Pause"},       {0xDD, 0xDD, "Applications"},
        {0x2B, 0x2B, "backslash"},   {0xCB, 0xCB, "Left"},
        {0x53, 0, "keypad decimal"}, {0x3A, 0, "Caps Lock"},
        {0x45, 0, "Num Lock"},       {0x46, 0, "Scroll Lock"},
        {0xB7, 0, "Print Screen"},   {0x29, 0, "backquote"},
        {0x28, 0, "apostrophe"},     {0x00, 0, "no key"},
        {0x1234, 0, "out of range"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyToScanCode(c.key), c.expected) << c.what;
    }
}

// Gives a test an initialized window on its own headless host, so events left in one test can't
// reach the next.
class PlatformWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window_.Initialize(u"Test", 320, 200, true)); }

    // Pumps one host event and returns the window events it produced.
    std::vector<WindowEvent> Pump(const Event& event) {
        host_.QueueEvent(event);
        // This is a non-fatal check because fatal assertions can't be used in a function that
        // returns a value.
        EXPECT_TRUE(window_.PumpMessage());
        std::vector<WindowEvent> out;
        WindowEvent e;
        // The queue is drained completely, so what the next call returns comes from its own event
        // alone. One host event may produce several window events.
        while (window_.PopEvent(e)) {
            out.push_back(e);
        }
        return out;
    }

    // The host must be declared before the window, which keeps its address. Members are destroyed
    // in reverse order, so the host also outlives the window's cleanup.
    platform::headless::HeadlessWindow host_;
    PlatformWindow window_{&host_};
};

TEST_F(PlatformWindowTest, PumpTakesOneHostEventAtATime) {
    // With nothing queued, PumpMessage returns false, which lets a caller use it as the condition
    // of a loop.
    EXPECT_FALSE(window_.PumpMessage());
    Event close;
    close.type = EventType::CloseRequest;
    host_.QueueEvent(close);
    host_.QueueEvent(close);
    EXPECT_TRUE(window_.PumpMessage());
    // Two close requests went in and one pump moved exactly one of them, leaving the other with
    // the host.
    EXPECT_EQ(window_.queued_events(), 1u);
    EXPECT_EQ(host_.pending_events(), 1u);
}

TEST_F(PlatformWindowTest, KeyEventsCarryTheFilteredCodeAndTheFlagBytes) {
    Event key;
    key.type = EventType::KeyDown;
    key.key = 0x9C;  // keypad Enter
    key.flags.alt = true;
    key.flags.windows = true;
    key.flags.tab = true;
    key.repeat = true;
    // The flags are packed one per byte with the value 1. In param[1] Alt is the lowest byte and
    // Windows the highest, giving 0x01000001; in param[2] Tab is the low byte and repeat the next,
    // giving 0x0101.
    const auto events = Pump(key);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kWindowEventKeyDown);
    EXPECT_EQ(events[0].param[0], 0x1C);
    EXPECT_EQ(static_cast<uint32_t>(events[0].param[1]), 0x01000001u);  // Alt, Windows
    EXPECT_EQ(events[0].param[2], 0x0101);                              // Tab, repeat
    EXPECT_TRUE(KeyEventFlagSet(events[0], kKeyFlagAlt));
    EXPECT_FALSE(KeyEventFlagSet(events[0], kKeyFlagCtrl));
    EXPECT_TRUE(KeyEventFlagSet(events[0], kKeyFlagRepeat));

    // The event is reused, so its flags are still set and just the type and key change. A key
    // without a code still produces an event, with 0 as its code.
    key.type = EventType::KeyUp;
    key.key = 0x3A;  // Caps Lock: no code
    const auto up = Pump(key);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].type, kWindowEventKeyUp);
    EXPECT_EQ(up[0].param[0], 0);
}

TEST_F(PlatformWindowTest, FirstMouseMoveAnnouncesTheMouseOnce) {
    Event move;
    move.type = EventType::MouseMove;
    move.x = 70000;  // client coordinates are 16-bit
    move.y = -3;
    auto events = Pump(move);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kWindowEventMouseEntered);
    EXPECT_EQ(events[1].type, kWindowEventMouseMove);
    // The coordinate is cut to 16 bits: 70000 - 65536 = 4464. The negative y shows that the value
    // stays signed.
    EXPECT_EQ(events[1].param[0], static_cast<int16_t>(70000));
    EXPECT_EQ(events[1].param[1], -3);
    // The window remembers that the mouse has entered, so the same move now yields a single event.
    events = Pump(move);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kWindowEventMouseMove);
}

TEST_F(PlatformWindowTest, WheelAndButtonsTranslate) {
    const struct {
        int32_t delta;
        // 120 units make one notch, and the division cuts toward zero: -119 gives 0, where
        // rounding down would give -1. A delta below one notch still produces an event.
        int32_t notches;
    } wheels[] = {{120, 1}, {-120, -1}, {240, 2}, {60, 0}, {-119, 0}};
    for (const auto& w : wheels) {
        Event wheel;
        wheel.type = EventType::Wheel;
        wheel.wheel = w.delta;
        const auto events = Pump(wheel);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, kWindowEventWheel);
        EXPECT_EQ(events[0].param[0], w.notches) << w.delta;
    }
    Event button;
    button.type = EventType::ButtonUp;
    button.button = 4;
    button.x = 12;
    button.y = 34;
    const auto events = Pump(button);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kWindowEventButtonUp);
    EXPECT_EQ(events[0].param[0], 4);
    // The button number comes first, followed by the client position as x and y.
    EXPECT_EQ(events[0].param[1], 12);
    EXPECT_EQ(events[0].param[2], 34);
}

TEST_F(PlatformWindowTest, MovedAndResizedUpdateTheCachedRectangle) {
    Event moved;
    moved.type = EventType::Moved;
    moved.x = 40;
    moved.y = 50;
    Pump(moved);
    Event resized;
    resized.type = EventType::Resized;
    // For a resize the x and y fields carry the new width and height. The events returned by Pump
    // are ignored because this test is about the cached values.
    resized.x = 640;
    resized.y = 363;
    Pump(resized);
    EXPECT_EQ(window_.x(), 40);
    EXPECT_EQ(window_.y(), 50);
    EXPECT_EQ(window_.width(), 640);
    EXPECT_EQ(window_.height(), 363);
}

TEST_F(PlatformWindowTest, HoldsTheInstanceLockAndKeepAwakeWhileItExists) {
    // This is a copy of the host's state, so it has to be fetched again after Destroy to see the
    // change.
    auto state = host_.state();
    EXPECT_TRUE(state.keep_awake);
    EXPECT_FALSE(state.held_lock.empty());
    EXPECT_EQ(state.title, u"Test");
    // A second host object plays another process. The lock is shared between hosts by name, so it
    // is refused while the window holds it and granted once Destroy has released it.
    platform::headless::HeadlessWindow other_process;
    EXPECT_FALSE(other_process.AcquireInstanceLock(window_.class_name()));
    window_.Destroy();
    state = host_.state();
    EXPECT_FALSE(state.keep_awake);
    EXPECT_TRUE(state.held_lock.empty());
    EXPECT_TRUE(other_process.AcquireInstanceLock(window_.class_name()));
}

TEST(DisplayModes, ProbeMarksTheUsableModesAndScoresThemAgainstTheClient) {
    platform::headless::HeadlessWindow host;
    host.SetDisplayModes({{640, 400}, {1280, 720}, {960, 544}});
    int usable = 0;
    // The result is an index into the table, and the count of usable modes comes back through the
    // pointer.
    const int best = ProbeDisplayModes(host, 960, 544, &usable);
    EXPECT_EQ(usable, 3);
    EXPECT_EQ(best, 15);  // 960 x 544 itself
    EXPECT_EQ(DisplayModeTable[15].score, 0);
    EXPECT_EQ(DisplayModeTable[4].usable, 1);
    EXPECT_EQ(DisplayModeTable[1].usable, 0);
    // 1280 x 720: |1777 - 1764| + 320 + 176
    EXPECT_EQ(DisplayModeTable[4].score, 13 + 320 + 176);

    // A client no mode comes near: every score is capped and none qualifies.
    EXPECT_EQ(ProbeDisplayModes(host, 2'000'000'000, 1, &usable), 0);
    EXPECT_EQ(usable, 3);
    // The ratio and the width difference are each held at 65536, while the height difference of
    // 719 is small enough to count in full. The capped total is 131791.
    EXPECT_EQ(DisplayModeTable[4].score, 65536 + 65536 + (720 - 1));

    host.SetDisplayModes({});
    // The count was 3 before this call, so the probe must overwrite it rather than add to it.
    EXPECT_EQ(ProbeDisplayModes(host, 960, 544, &usable), 0);
    EXPECT_EQ(usable, 0);
}

}  // namespace
