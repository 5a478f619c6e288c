#include "platform/sdl/sdl_key_codes.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace {

using platform::sdl::DikFromScancode;
using platform::sdl::KeyLayout;
using platform::sdl::ScancodeFromDik;

// A US layout: the punctuation keys carry the symbols of their US labels.
int32_t UsLayout(int scancode) {
    switch (scancode) {
        case SDL_SCANCODE_EQUALS:
            return SDLK_EQUALS;
        case SDL_SCANCODE_LEFTBRACKET:
            return SDLK_LEFTBRACKET;
        case SDL_SCANCODE_RIGHTBRACKET:
            return SDLK_RIGHTBRACKET;
        case SDL_SCANCODE_SEMICOLON:
            return SDLK_SEMICOLON;
        case SDL_SCANCODE_APOSTROPHE:
            return SDLK_QUOTE;
        case SDL_SCANCODE_BACKSLASH:
            return SDLK_BACKSLASH;
        default:
            return SDLK_UNKNOWN;
    }
}

// A Japanese layout: "^ @ [" and "; : ]" where the US one has "= [ ]" and "; ' \".
int32_t JapaneseLayout(int scancode) {
    switch (scancode) {
        case SDL_SCANCODE_EQUALS:
            return SDLK_CARET;
        case SDL_SCANCODE_LEFTBRACKET:
            return SDLK_AT;
        case SDL_SCANCODE_RIGHTBRACKET:
            return SDLK_LEFTBRACKET;
        case SDL_SCANCODE_SEMICOLON:
            return SDLK_SEMICOLON;
        case SDL_SCANCODE_APOSTROPHE:
            return SDLK_COLON;
        case SDL_SCANCODE_BACKSLASH:
            return SDLK_RIGHTBRACKET;
        default:
            return SDLK_UNKNOWN;
    }
}

// The Japanese symbols, each on a key other than the one a Japanese layout puts it on (a "^"
// where "[" is, as a French layout has it).
int32_t ShuffledLayout(int scancode) {
    switch (scancode) {
        case SDL_SCANCODE_EQUALS:
            return SDLK_COLON;
        case SDL_SCANCODE_LEFTBRACKET:
            return SDLK_CARET;
        case SDL_SCANCODE_APOSTROPHE:
            return SDLK_AT;
        default:
            return SDLK_UNKNOWN;
    }
}

struct KeyCase {
    SDL_Scancode scancode;
    uint8_t dik;
};

// Anchor keys with the DirectInput codes of their keys, written from the code list (not from
// the translation table), so a slip in the table shows up here.
constexpr KeyCase kAnchors[] = {
    // Letters, in alphabetical order.
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_Z, 0x2C},
    // Digits of the main block: 0 comes after 9.
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_9, 0x0A},
    // Function keys: F11 and F12 are not after F10.
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    // Modifiers, left and right.
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    // Arrows and the block above them.
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    // Keypad.
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    // The editing and control keys the window's key events carry.
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_SPACE, 0x39},
    // Punctuation.
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    // Locks, the ISO extra key and print screen.
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
};

TEST(SdlKeyCodes, AnchorKeysHaveTheirDirectInputCodes) {
    for (const KeyCase& key : kAnchors) {
        EXPECT_EQ(int{DikFromScancode(key.scancode)}, int{key.dik})
            << SDL_GetScancodeName(key.scancode);
    }
}

struct LayoutCase {
    const char* layoutName;
    KeyLayout layout;
    SDL_Scancode scancode;
    uint8_t dik;
};

// The three keys take the Japanese codes only where the layout gives them the symbol of that
// code; every other key, the media key sharing the circumflex code included, stays positional.
constexpr LayoutCase kLayoutCases[] = {
    {"Japanese", JapaneseLayout, SDL_SCANCODE_EQUALS, 0x90},
    {"Japanese", JapaneseLayout, SDL_SCANCODE_LEFTBRACKET, 0x91},
    {"Japanese", JapaneseLayout, SDL_SCANCODE_APOSTROPHE, 0x92},
    {"Japanese", JapaneseLayout, SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {"Japanese", JapaneseLayout, SDL_SCANCODE_SEMICOLON, 0x27},
    {"Japanese", JapaneseLayout, SDL_SCANCODE_BACKSLASH, 0x2B},
    {"Japanese", JapaneseLayout, SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {"Japanese", JapaneseLayout, SDL_SCANCODE_AUDIOPREV, 0x90},
    {"US", UsLayout, SDL_SCANCODE_EQUALS, 0x0D},
    {"US", UsLayout, SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {"US", UsLayout, SDL_SCANCODE_APOSTROPHE, 0x28},
    {"US", UsLayout, SDL_SCANCODE_AUDIOPREV, 0x90},
    {"shuffled", ShuffledLayout, SDL_SCANCODE_EQUALS, 0x0D},
    {"shuffled", ShuffledLayout, SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {"shuffled", ShuffledLayout, SDL_SCANCODE_APOSTROPHE, 0x28},
    {"none", nullptr, SDL_SCANCODE_EQUALS, 0x0D},
    {"none", nullptr, SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {"none", nullptr, SDL_SCANCODE_APOSTROPHE, 0x28},
};

TEST(SdlKeyCodes, JapaneseKeysFollowTheLayoutsSymbols) {
    for (const LayoutCase& key : kLayoutCases) {
        EXPECT_EQ(int{DikFromScancode(key.scancode, key.layout)}, int{key.dik})
            << key.layoutName << " " << SDL_GetScancodeName(key.scancode);
    }
}

// The way back finds the main-block keys on a Japanese layout, and the US codes of those keys
// lose their key there.
TEST(SdlKeyCodes, JapaneseCodesMapBackToTheirKeys) {
    EXPECT_EQ(ScancodeFromDik(0x90, JapaneseLayout), SDL_SCANCODE_EQUALS);
    EXPECT_EQ(ScancodeFromDik(0x91, JapaneseLayout), SDL_SCANCODE_LEFTBRACKET);
    EXPECT_EQ(ScancodeFromDik(0x92, JapaneseLayout), SDL_SCANCODE_APOSTROPHE);
    EXPECT_EQ(ScancodeFromDik(0x0D, JapaneseLayout), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(ScancodeFromDik(0x28, JapaneseLayout), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(ScancodeFromDik(0x90, UsLayout), SDL_SCANCODE_AUDIOPREV);
    EXPECT_EQ(ScancodeFromDik(0x91, UsLayout), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(ScancodeFromDik(0x92, UsLayout), SDL_SCANCODE_UNKNOWN);
}

// Every key of a standard 105-key (ISO) PC keyboard.
constexpr SDL_Scancode kIsoKeyboard[] = {
    SDL_SCANCODE_ESCAPE, SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3, SDL_SCANCODE_F4,
    SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_F7, SDL_SCANCODE_F8, SDL_SCANCODE_F9,
    SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12, SDL_SCANCODE_PRINTSCREEN,
    SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_PAUSE,
    // Number row.
    SDL_SCANCODE_GRAVE, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
    SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0,
    SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS, SDL_SCANCODE_BACKSPACE,
    // Top letter row.
    SDL_SCANCODE_TAB, SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R,
    SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P,
    SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET,
    // Home row, with the ISO key left of Enter.
    SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F,
    SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L,
    SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_NONUSHASH, SDL_SCANCODE_RETURN,
    // Bottom letter row, with the ISO key right of left Shift.
    SDL_SCANCODE_LSHIFT, SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_Z, SDL_SCANCODE_X,
    SDL_SCANCODE_C, SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M,
    SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH, SDL_SCANCODE_RSHIFT,
    // Space row.
    SDL_SCANCODE_LCTRL, SDL_SCANCODE_LGUI, SDL_SCANCODE_LALT, SDL_SCANCODE_SPACE, SDL_SCANCODE_RALT,
    SDL_SCANCODE_RGUI, SDL_SCANCODE_APPLICATION, SDL_SCANCODE_RCTRL,
    // Editing block and arrows.
    SDL_SCANCODE_INSERT, SDL_SCANCODE_HOME, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_DELETE,
    SDL_SCANCODE_END, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_UP, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN,
    SDL_SCANCODE_RIGHT,
    // Keypad.
    SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_KP_DIVIDE, SDL_SCANCODE_KP_MULTIPLY,
    SDL_SCANCODE_KP_MINUS, SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_8, SDL_SCANCODE_KP_9,
    SDL_SCANCODE_KP_PLUS, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_6,
    SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_ENTER,
    SDL_SCANCODE_KP_0, SDL_SCANCODE_KP_PERIOD};
static_assert(std::size(kIsoKeyboard) == 105);

TEST(SdlKeyCodes, EveryKeyOfAFullKeyboardHasACode) {
    for (SDL_Scancode scancode : kIsoKeyboard) {
        EXPECT_NE(int{DikFromScancode(scancode)}, 0) << SDL_GetScancodeName(scancode);
    }
}

// Different physical keys never share a code, except where two scancodes name what is one
// key to the code set: the two mute scancodes, and the ANSI backslash key and the ISO key
// left of Enter, which send the same scan code. Each code maps back to a key that has it.
// On a Japanese layout the circumflex key shares its code with previous track, as the code set
// has it.
TEST(SdlKeyCodes, NoTwoKeysShareACodeButTheKnownAliases) {
    const std::set<std::set<int>> usAliases = {
        {SDL_SCANCODE_AUDIOMUTE, SDL_SCANCODE_MUTE},
        {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH},
    };
    std::set<std::set<int>> japaneseAliases = usAliases;
    japaneseAliases.insert({SDL_SCANCODE_EQUALS, SDL_SCANCODE_AUDIOPREV});
    const struct {
        const char* name;
        KeyLayout layout;
        const std::set<std::set<int>>& aliases;
    } layouts[] = {{"US", UsLayout, usAliases}, {"Japanese", JapaneseLayout, japaneseAliases}};
    for (const auto& layout : layouts) {
        std::map<uint8_t, std::set<int>> keysOfCode;
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
            const uint8_t dik = DikFromScancode(scancode, layout.layout);
            if (dik != 0) {
                keysOfCode[dik].insert(scancode);
            }
        }
        for (const auto& [dik, keys] : keysOfCode) {
            if (keys.size() > 1) {
                EXPECT_EQ(layout.aliases.count(keys), 1u)
                    << layout.name << ": code " << int{dik} << " is shared by "
                    << SDL_GetScancodeName(static_cast<SDL_Scancode>(*keys.begin())) << " and "
                    << SDL_GetScancodeName(static_cast<SDL_Scancode>(*keys.rbegin()));
            }
            EXPECT_EQ(keys.count(ScancodeFromDik(dik, layout.layout)), 1u)
                << layout.name << ": code " << int{dik};
        }
    }
}

TEST(SdlKeyCodes, KeysWithoutACodeAndBadValuesGiveZero) {
    const int none[] = {SDL_SCANCODE_UNKNOWN,
                        SDL_SCANCODE_F16,
                        SDL_SCANCODE_F24,
                        SDL_SCANCODE_HELP,
                        SDL_SCANCODE_UNDO,
                        SDL_SCANCODE_KP_00,
                        SDL_SCANCODE_MODE,
                        SDL_SCANCODE_LANG1,
                        -1,
                        SDL_NUM_SCANCODES,
                        100000};
    for (int scancode : none) {
        EXPECT_EQ(int{DikFromScancode(scancode)}, 0) << scancode;
    }
    // Codes no key sends map back to no key.
    for (uint8_t dik : {uint8_t{0x00}, uint8_t{0x54}, uint8_t{0xFF}}) {
        EXPECT_EQ(ScancodeFromDik(dik), SDL_SCANCODE_UNKNOWN) << int{dik};
    }
}

}  // namespace
