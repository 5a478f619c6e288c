#include "platform/sdl/sdl_key_codes.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <set>

namespace {

using platform::sdl::DikFromScancode;
using platform::sdl::ScancodeFromDik;

struct KeyCase {
    SDL_Scancode scancode;
    uint8_t dik;
};

// One key from every block of the keyboard, and the ones whose codes are easy to get wrong.
constexpr KeyCase kKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_KP_COMMA, 0x7E},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

TEST(SdlKeyCodes, KeysMapToTheirDirectInputCodes) {
    for (const KeyCase& key : kKeys) {
        EXPECT_EQ(DikFromScancode(key.scancode), key.dik) << SDL_GetScancodeName(key.scancode);
    }
}

// The main block in scan-code order: row by row, the codes run without gaps.
TEST(SdlKeyCodes, MainBlockRowsRunInScanCodeOrder) {
    const SDL_Scancode rows[][13] = {
        {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
         SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0,
         SDL_SCANCODE_MINUS, SDL_SCANCODE_EQUALS, SDL_SCANCODE_BACKSPACE},
        {SDL_SCANCODE_TAB, SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R,
         SDL_SCANCODE_T, SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O,
         SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET},
        {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G,
         SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON,
         SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_GRAVE, SDL_SCANCODE_LSHIFT},
        {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C, SDL_SCANCODE_V,
         SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD,
         SDL_SCANCODE_SLASH, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_KP_MULTIPLY},
    };
    const uint8_t firstOfRow[] = {0x02, 0x0F, 0x1E, 0x2B};
    for (size_t row = 0; row < 4; ++row) {
        for (size_t k = 0; k < 13; ++k) {
            EXPECT_EQ(DikFromScancode(rows[row][k]), firstOfRow[row] + k)
                << SDL_GetScancodeName(rows[row][k]);
        }
    }
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(DikFromScancode(SDL_SCANCODE_F1 + f), 0x3B + f);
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
        EXPECT_EQ(DikFromScancode(scancode), 0) << scancode;
    }
}

// No two different keys share a code except the two mute keys and the two keys beside Enter,
// and every code maps back to a key that maps to it.
TEST(SdlKeyCodes, CodesAreUniqueAndRoundTrip) {
    std::set<uint8_t> seen;
    int shared = 0;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const uint8_t dik = DikFromScancode(scancode);
        if (dik == 0) {
            continue;
        }
        if (!seen.insert(dik).second) {
            ++shared;
        }
        EXPECT_EQ(DikFromScancode(ScancodeFromDik(dik)), dik);
    }
    EXPECT_EQ(shared, 2);
    EXPECT_EQ(seen.size(), 135u);
    EXPECT_EQ(ScancodeFromDik(0x9C), SDL_SCANCODE_KP_ENTER);
    EXPECT_EQ(ScancodeFromDik(0x54), 0);
}

}  // namespace
