/*
 * Hands SDL events built by hand to SdlWindow::Translate and checks the program events that come
 * out: key codes, modifier flags, window changes, mouse buttons and wheel steps. No event queue
 * lies between, so each test decides the exact order the window sees. Key codes pass two stages:
 * Translate gives the full table code, and VirtualKeyToScanCode narrows it to the codes the
 * program knows. The last tests cover UTF-16 to UTF-8 conversion and the lock that lets one holder
 * at a time take a name.
 */
#include "platform/sdl/sdl_window.h"
#include "platform/utf8.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/sdl/sdl_instance_lock.h"
#include "platform/sdl/sdl_key_codes.h"
#include "runtime/os_window.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::Event;
using platform::EventType;

// The code a key event of the window carries for an SDL key.
uint32_t WindowKeyCode(SDL_Scancode scancode) {
    // Keypad Enter, for example, is 0x9C in the table and leaves the second step as 28, the code
    // of Return.
    return VirtualKeyToScanCode(platform::sdl::DikFromScancode(scancode));
}

// Expected codes are the table codes in decimal: right Ctrl 157 is 0x9D, Up 200 is 0xC8. Caps Lock
// has the table code 0x3A, so its 0 comes from VirtualKeyToScanCode, while SDL_SCANCODE_UNKNOWN is
// already 0 in the table.
TEST(SdlKeyTranslation, WindowKeyEventsCarryTheCodesOfTheKnownKeys) {
    const struct {
        SDL_Scancode scancode;
        uint32_t code;
    } cases[] = {
        {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_RSHIFT, 54},
        {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_KP_ENTER, 28},
        {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_M, 50},
        {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_KP_0, 82},
        {SDL_SCANCODE_KP_MULTIPLY, 55},
        {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_PAUSE, 197},
        {SDL_SCANCODE_LGUI, 219},
        {SDL_SCANCODE_RGUI, 220},
        {SDL_SCANCODE_APPLICATION, 221},
        {SDL_SCANCODE_SEMICOLON, 39},
        {SDL_SCANCODE_EQUALS, 13},
        {SDL_SCANCODE_BACKSLASH, 43},
        // Keys the window's key events do not know.
        {SDL_SCANCODE_KP_PERIOD, 0},
        {SDL_SCANCODE_CAPSLOCK, 0},
        {SDL_SCANCODE_NUMLOCKCLEAR, 0},
        {SDL_SCANCODE_SCROLLLOCK, 0},
        {SDL_SCANCODE_PRINTSCREEN, 0},
        {SDL_SCANCODE_GRAVE, 0},
        {SDL_SCANCODE_APOSTROPHE, 0},
        {SDL_SCANCODE_F13, 0},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowKeyCode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
    }
}

class SdlTranslateTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so key state the window remembers does not
    // leak from one test to the next.
    platform::sdl::SdlWindow window_;
    // Reused by the Translate calls of a test, so a call is asserted to succeed before its fields
    // are read; otherwise values from the step before could pass.
    Event event_;
};

TEST_F(SdlTranslateTest, KeysCarryTheFullTableCodeAndTheRepeatFlag) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    // Keypad Enter tells the two stages apart: a code already narrowed would be 0x1C here, not
    // 0x9C.
    key.key.keysym.scancode = SDL_SCANCODE_KP_ENTER;
    key.key.repeat = 1;
    ASSERT_TRUE(window_.Translate(key, event_));
    EXPECT_EQ(event_.type, EventType::KeyDown);
    EXPECT_EQ(event_.key, 0x9Cu);  // the window filters it to Enter
    EXPECT_TRUE(event_.repeat);
}

// Zero initialisation leaves the repeat count at 0, and the modifiers travel inside the event
// instead of through SDL_SetModState.
SDL_Event KeyEvent(Uint32 type, SDL_Scancode scancode, Uint16 mods) {
    SDL_Event key{};
    key.type = type;
    key.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.scancode = scancode;
    key.key.keysym.mod = mods;
    return key;
}

// Each flag has a fixed place, so one comparison covers all five and a failure shows the whole
// set: Alt with Shift reads "A-S--".
std::string FlagText(const platform::KeyFlags& f) {
    return std::string(f.alt ? "A" : "-") + (f.ctrl ? "C" : "-") + (f.shift ? "S" : "-") +
           (f.windows ? "W" : "-") + (f.tab ? "T" : "-");
}

TEST_F(SdlTranslateTest, KeyFlagsComeFromTheEventsOwnModifiers) {
    // SDL's live state says otherwise: a queued event keeps the modifiers it was sent with.
    SDL_SetModState(static_cast<SDL_Keymod>(KMOD_RCTRL | KMOD_RSHIFT));
    const struct {
        Uint16 mods;
        const char* flags;
    } cases[] = {
        {KMOD_NONE, "-----"},
        {KMOD_LALT, "A----"},
        {KMOD_RALT, "A----"},
        {KMOD_LCTRL, "-C---"},
        {KMOD_RCTRL, "-C---"},
        {KMOD_LSHIFT, "--S--"},
        {KMOD_RSHIFT, "--S--"},
        {KMOD_LGUI, "---W-"},
        {KMOD_RGUI, "---W-"},
        {KMOD_NUM | KMOD_CAPS, "-----"},  // lock states are no modifier
        {KMOD_LALT | KMOD_LCTRL | KMOD_LSHIFT | KMOD_RGUI, "ACSW-"},
    };
    for (const auto& c : cases) {
        // A is no modifier itself, so the flags can come only from the mods field, on the press
        // and the release alike.
        for (const Uint32 type : {Uint32{SDL_KEYDOWN}, Uint32{SDL_KEYUP}}) {
            ASSERT_TRUE(window_.Translate(KeyEvent(type, SDL_SCANCODE_A, c.mods), event_));
            EXPECT_EQ(FlagText(event_.flags), c.flags) << "mods " << c.mods << " type " << type;
        }
    }
    // The modifier state is global to SDL and outlives the fixture, so it is cleared for the tests
    // that follow.
    SDL_SetModState(KMOD_NONE);
}

TEST_F(SdlTranslateTest, AFastAltReturnKeepsAltOnTheReturnKeyDown) {
    // As a key macro sends it, all queued before the first is taken: Alt down, Return down
    // (with Alt), Alt up, Return up (without).
    const struct {
        Uint32 type;
        SDL_Scancode scancode;
        Uint16 mods;
        EventType expected_type;
        uint32_t key;
        bool alt;
    } sequence[] = {
        {SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_LALT, EventType::KeyDown, 56, true},
        {SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, EventType::KeyDown, 28, true},
        {SDL_KEYUP, SDL_SCANCODE_LALT, KMOD_NONE, EventType::KeyUp, 56, false},
        {SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_NONE, EventType::KeyUp, 28, false},
    };
    // The second step is the telling one: flags read from the keyboard's state after the whole
    // burst would show Alt as already released.
    for (const auto& step : sequence) {
        ASSERT_TRUE(window_.Translate(KeyEvent(step.type, step.scancode, step.mods), event_));
        EXPECT_EQ(event_.type, step.expected_type);
        EXPECT_EQ(VirtualKeyToScanCode(event_.key), step.key);
        EXPECT_EQ(event_.flags.alt, step.alt) << SDL_GetScancodeName(step.scancode);
    }
}

// SDL has no modifier bit for Tab, so the window has to remember it between Translate calls. All
// key events here carry KMOD_NONE, and the rows depend on their order.
TEST_F(SdlTranslateTest, TabFlagFollowsTheTabKeyEventsSeenSoFar) {
    const struct {
        Uint32 type;
        SDL_Scancode scancode;
        bool tab;
    } sequence[] = {
        {SDL_KEYDOWN, SDL_SCANCODE_A, false},
        {SDL_KEYDOWN, SDL_SCANCODE_TAB, true},  // Tab's own press carries it, as Alt's does
        {SDL_KEYDOWN, SDL_SCANCODE_TAB, true},  // a repeat
        {SDL_KEYUP, SDL_SCANCODE_A, true},
        {SDL_KEYDOWN, SDL_SCANCODE_LALT, true},
        {SDL_KEYUP, SDL_SCANCODE_TAB, false},
        {SDL_KEYUP, SDL_SCANCODE_LALT, false},
        {SDL_KEYDOWN, SDL_SCANCODE_A, false},
    };
    // The failure message gives the index because the same key appears in several rows.
    for (size_t i = 0; i < std::size(sequence); ++i) {
        const auto& step = sequence[i];
        ASSERT_TRUE(window_.Translate(KeyEvent(step.type, step.scancode, KMOD_NONE), event_));
        EXPECT_EQ(event_.flags.tab, step.tab) << "step " << i;
    }
    // Other events in between leave it alone.
    ASSERT_TRUE(window_.Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_TAB, KMOD_NONE), event_));
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    ASSERT_TRUE(window_.Translate(motion, event_));
    ASSERT_TRUE(window_.Translate(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_B, KMOD_NONE), event_));
    EXPECT_TRUE(event_.flags.tab);
}

TEST_F(SdlTranslateTest, WindowEventsMapToHostEvents) {
    const struct {
        Uint8 window_event;
        EventType type;
    } cases[] = {
        {SDL_WINDOWEVENT_CLOSE, EventType::CloseRequest},
        {SDL_WINDOWEVENT_MOVED, EventType::Moved},
        {SDL_WINDOWEVENT_SIZE_CHANGED, EventType::Resized},
        {SDL_WINDOWEVENT_MINIMIZED, EventType::Resized},
        {SDL_WINDOWEVENT_FOCUS_LOST, EventType::FocusLost},
        {SDL_WINDOWEVENT_FOCUS_GAINED, EventType::FocusGained},
    };
    for (const auto& c : cases) {
        SDL_Event sdl{};
        sdl.type = SDL_WINDOWEVENT;
        sdl.window.event = c.window_event;
        sdl.window.data1 = 640;
        sdl.window.data2 = 363;
        ASSERT_TRUE(window_.Translate(sdl, event_)) << int(c.window_event);
        EXPECT_EQ(event_.type, c.type) << int(c.window_event);
        // With none of the program's boxes up, a focus loss is a switch to another program.
        EXPECT_FALSE(event_.within_program) << int(c.window_event);
    }
    // A minimize is reported as Resized, and its x and y must both read 0.
    SDL_Event minimized{};
    minimized.type = SDL_WINDOWEVENT;
    minimized.window.event = SDL_WINDOWEVENT_MINIMIZED;
    ASSERT_TRUE(window_.Translate(minimized, event_));
    EXPECT_EQ(event_.x, 0);
    EXPECT_EQ(event_.y, 0);
    // An exposed event has no counterpart in the program; the false return tells the caller that
    // there is no event to handle.
    SDL_Event exposed{};
    exposed.type = SDL_WINDOWEVENT;
    exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
    EXPECT_FALSE(window_.Translate(exposed, event_));
}

TEST_F(SdlTranslateTest, MouseButtonsAndWheelUseTheWindowsNumbering) {
    // SDL numbers the middle button 2 and the right one 3, so these two swap places; the others
    // keep their numbers.
    const struct {
        Uint8 sdl_button;
        int32_t button;
    } buttons[] = {{SDL_BUTTON_LEFT, 1},
                   {SDL_BUTTON_RIGHT, 2},
                   {SDL_BUTTON_MIDDLE, 3},
                   {SDL_BUTTON_X1, 4},
                   {SDL_BUTTON_X2, 5}};
    for (const auto& b : buttons) {
        SDL_Event sdl{};
        sdl.type = SDL_MOUSEBUTTONDOWN;
        sdl.button.button = b.sdl_button;
        sdl.button.x = 5;
        sdl.button.y = 6;
        ASSERT_TRUE(window_.Translate(sdl, event_));
        EXPECT_EQ(event_.type, EventType::ButtonDown);
        EXPECT_EQ(event_.button, b.button);
        EXPECT_EQ(event_.x, 5);
    }
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    // SDL 2 reports the wheel both as whole steps and as a float, so the two are kept in
    // agreement.
    wheel.wheel.preciseY = -1.0f;
    ASSERT_TRUE(window_.Translate(wheel, event_));
    // One notch is 120 units, as in Windows wheel messages: -1 gives -120.
    EXPECT_EQ(event_.wheel, -120);
    // A flipped wheel reports its steps with the opposite sign, so the same -1 must now give 120.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    ASSERT_TRUE(window_.Translate(wheel, event_));
    EXPECT_EQ(event_.wheel, 120);
}

TEST(SdlText, Utf16BecomesUtf8) {
    EXPECT_EQ(platform::Utf16ToUtf8(u"Morvessa"), "Morvessa");
    // Covers the two, three and four byte forms; the last character is a surrogate pair in UTF-16
    // and must become one sequence, not two.
    EXPECT_EQ(platform::Utf16ToUtf8(u"\u00e9\u3042\U0001F600"),
              "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
    // A high surrogate with no low one after it becomes U+FFFD, and the "a" behind it must
    // survive.
    const char16_t lone[] = {0xD800, u'a', 0};
    // The literal is split because "a" is a hex digit and would otherwise be read as part of the
    // \xBD escape.
    EXPECT_EQ(platform::Utf16ToUtf8(lone),
              "\xEF\xBF\xBD"
              "a");
}

TEST(SdlInstanceLock, ASecondHolderIsRefusedUntilTheFirstLetsGo) {
    testsupport::TempDir dir;
    // The lock file's directory comes from this variable, so it must be set before the first
    // Acquire.
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1), 0);
    platform::sdl::InstanceLock first;
    platform::sdl::InstanceLock second;
    ASSERT_TRUE(first.Acquire("Morvessa0"));
    EXPECT_EQ(first.path(), (dir / "Morvessa0.lock").string());
    // Both holders live in one process, so the lock must belong to the object: a POSIX fcntl
    // record lock belongs to the process and would let the second one in.
    EXPECT_FALSE(second.Acquire("Morvessa0"));
    EXPECT_TRUE(second.Acquire("Morvessa1"));
    first.Release();
    // This object has already taken Morvessa1, so Acquire must also work on a lock that was used
    // before.
    EXPECT_TRUE(second.Acquire("Morvessa0"));
    // The name becomes part of a file name, so one that would lead out of the directory is
    // refused.
    EXPECT_FALSE(first.Acquire("../escape"));
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
