#include "runtime/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

std::u16string Format(const char16_t* format, ...) {
    char16_t buffer[kFormatWideCapacity];
    va_list args;
    va_start(args, format);
    const int n = FormatWideStringV(buffer, kFormatWideCapacity, format, args);
    va_end(args);
    EXPECT_GE(n, 0);
    EXPECT_EQ(static_cast<size_t>(n), WideLength(buffer));
    return buffer;
}

TEST(FormatWideString, WideFormatRules) {
    EXPECT_EQ(Format(u"data/game%d", 3), u"data/game3");
    EXPECT_EQ(Format(u"%s.osc", u"field4b"), u"field4b.osc");  // %s is a wide string
    EXPECT_EQ(Format(u"%S|%hs|%ls", "narrow", "h", u"wide"), u"narrow|h|wide");
    EXPECT_EQ(Format(u"%c%c", u'\u3042', 'x'), u"\u3042x");
    EXPECT_EQ(Format(u"[%5d|%-4d|%04d|%+d]", 42, 7, 9, 3), u"[   42|7   |0009|+3]");
    EXPECT_EQ(Format(u"%x %X %o %u", 255u, 255u, 8u, 4000000000u), u"ff FF 10 4000000000");
    EXPECT_EQ(Format(u"%lld %I64d %zu", -5ll, 1ll << 40, size_t{12}), u"-5 1099511627776 12");
    EXPECT_EQ(Format(u"%.2f %e %g", 3.14159, 1000.0, 0.5), u"3.14 1.000000e+03 0.5");
    // The debug pages show floats as the text drawer formats them; a float argument
    // arrives promoted to double.
    EXPECT_EQ(Format(u"[%3.2f|%3.2f|%6.1f]", 0.5f, -12.345f, 2.25), u"[0.50|-12.35|   2.2]");
    EXPECT_EQ(Format(u"%*d|%.*s|%-6s|", 4, 1, 2, u"abcdef", u"ab"), u"   1|ab|ab    |");
    EXPECT_EQ(Format(u"100%%"), u"100%");
    EXPECT_EQ(Format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
    EXPECT_EQ(Format(u"%S", "\x82\xa0"), u"\u3042");  // narrow text is code page 932
}

TEST(FormatWideString, TooLongTextIsCutAndTerminated) {
    char16_t small[8];
    EXPECT_EQ(FormatWideStringN(small, 8, u"%s", u"0123456789"), -1);
    EXPECT_EQ(std::u16string(small), u"0123456");
    EXPECT_EQ(FormatWideStringN(small, 8, u"%d", 1234567), 7);
    EXPECT_EQ(FormatWideStringN(small, 0, u"x"), -1);

    char16_t buffer[kFormatWideCapacity];
    std::u16string longText(300, u'a');
    EXPECT_EQ(FormatWideString(buffer, u"%s", longText.c_str()), -1);
    EXPECT_EQ(WideLength(buffer), kFormatWideCapacity - 1);

    // A cut never leaves half a surrogate pair behind.
    EXPECT_EQ(FormatWideStringN(small, 3, u"a\U0001F600"), -1);
    EXPECT_EQ(std::u16string(small), u"a");
}

TEST(FormatWideString, ExtremeStarWidthsAndPrecisionsStayBounded) {
    char16_t buffer[kFormatWideCapacity];
    struct Case {
        int width;
        int precision;
    };
    // INT_MIN as a width has no positive counterpart; huge values must not make the number
    // formatting allocate gigabytes. Each is cut to the buffer and reported as not fitting.
    for (Case c : {Case{INT_MIN, 1}, Case{INT_MAX, 1}, Case{1, INT_MAX}, Case{-INT_MAX, -1}}) {
        EXPECT_EQ(FormatWideString(buffer, u"%*.*f", c.width, c.precision, 1.5), -1)
            << c.width << " " << c.precision;
        EXPECT_EQ(WideLength(buffer), kFormatWideCapacity - 1);
    }
    // A negative precision counts as none.
    EXPECT_EQ(Format(u"%.*d|%.*s", -3, 42, -1, u"abc"), u"42|abc");
}

TEST(ToLowerWide, AsciiOnlyAndBounded) {
    char16_t name[] = u"ABC.DAT\u00C9";
    ToLowerWide(name);
    EXPECT_EQ(std::u16string(name), u"abc.dat\u00C9");
    char16_t unterminated[4] = {u'A', u'B', u'C', u'D'};
    ToLowerWide(unterminated, 4);
    EXPECT_EQ(std::u16string(unterminated), u"abc");
}

struct Cp932Case {
    const char* bytes;
    const char16_t* text;
};

TEST(ConvertToWide, MatchesCodePage932) {
    const Cp932Case cases[] = {
        {"", u""},
        {"plain.tga", u"plain.tga"},
        {"\x82\xa0\x82\xa2", u"\u3042\u3044"},  // hiragana
        {"\x5c\x7e", u"\\~"},                   // backslash and tilde, not yen and overline
        {"\x87\x40", u"\u2460"},                // row 13 special characters: circled one
        {"\xed\x40", u"\u7e8a"},                // extension kanji of rows 89 to 92
        {"\x81\x60", u"\uff5e"},                // wave dash maps to the fullwidth tilde
        {"\xb1\xdf", u"\uff71\uff9f"},          // half-width katakana
        {"\xf0\x40", u"\ue000"},                // user-defined area
        // Single bytes outside the JIS rows that the code page still maps.
        {"x\x80\xa0y\xfd\xfe\xff", u"x\u0080\uf8f0y\uf8f1\uf8f2\uf8f3"},
    };
    for (const Cp932Case& c : cases) {
        char16_t out[64];
        ASSERT_TRUE(ConvertToWide(out, 64, c.bytes)) << c.bytes;
        EXPECT_EQ(std::u16string(out), c.text) << c.bytes;
        EXPECT_EQ(shift_jis_to_utf_16(c.bytes), c.text);
    }
}

TEST(ConvertToWide, InvalidBytesAreSubstituted) {
    const Cp932Case cases[] = {
        {"a\x82", u"a\u30fb"},          // lead byte cut off at the end
        {"\x82\x20z", u"\u30fb z"},     // bad trail byte: the trail is kept
        {"\x82\xff", u"\u30fb\uf8f3"},  // bad trail byte that is a character of its own
        {"\x81", u"\u30fb"},
    };
    for (const Cp932Case& c : cases) {
        char16_t out[64];
        EXPECT_TRUE(ConvertToWide(out, 64, c.bytes));
        EXPECT_EQ(std::u16string(out), c.text);
        EXPECT_NO_THROW(EXPECT_EQ(shift_jis_to_utf_16(c.bytes), c.text));
    }
    // The string form stops at an embedded NUL.
    EXPECT_EQ(shift_jis_to_utf_16(std::string("ab\0cd", 5)), u"ab");
}

TEST(ConvertToWide, SmallOutputIsCutTerminatedAndReported) {
    char16_t out[4];
    EXPECT_FALSE(ConvertToWide(out, 4, "abcdef"));
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_TRUE(ConvertToWide(out, 4, "abc"));
    EXPECT_FALSE(ConvertToWide(out, 0, "abc"));
    EXPECT_FALSE(ConvertToWide(nullptr, 4, "abc"));
    EXPECT_FALSE(ConvertToWide(out, 4, nullptr));
}

TEST(ReplaceInTextBuffer, ReplacesTheFirstOccurrenceOnly) {
    struct Case {
        const char16_t* text;
        const char16_t* placeholder;
        const char16_t* replacement;
        bool replaced;
        const char16_t* result;
    };
    const Case cases[] = {
        {u"Press A Button or A Button", u"A Button", u"Z", true, u"Press Z or A Button"},
        {u"Press A Button now", u"A Button", u"the Enter key", true, u"Press the Enter key now"},
        {u"A Button", u"A Button", u"", true, u""},
        {u"nothing here", u"A Button", u"Z", false, u"nothing here"},
        {u"text", u"", u"Z", false, u"text"},
    };
    for (const Case& c : cases) {
        CopyWide(GetSharedTextBuffer(), kSharedTextBufferUnits, c.text);
        EXPECT_EQ(ReplaceInTextBuffer(c.placeholder, c.replacement), c.replaced)
            << static_cast<int>(c.result[0]);
        EXPECT_EQ(std::u16string(GetSharedTextBuffer()), c.result);
    }
}

TEST(ReplaceInTextBuffer, ResultThatWouldNotFitLeavesTheBuffer) {
    char16_t buffer[12];
    CopyWide(buffer, 12, u"ab[X]cd");
    EXPECT_FALSE(ReplaceInText(buffer, 12, u"[X]", u"01234567"));
    EXPECT_EQ(std::u16string(buffer), u"ab[X]cd");
    EXPECT_TRUE(ReplaceInText(buffer, 12, u"[X]", u"0123456"));  // 11 units and the NUL
    EXPECT_EQ(std::u16string(buffer), u"ab0123456cd");
}

TEST(GetFileName, TakesThePartAfterTheLastSeparator) {
    struct Case {
        const char16_t* path;
        const char16_t* name;
    };
    for (Case c :
         {Case{u"a/b/c.tga", u"c.tga"}, Case{u"a\\b.tga", u"b.tga"}, Case{u"c.tga", u"c.tga"},
          Case{u"x\\y/z.tga", u"z.tga"}, Case{u"x/y\\z.tga", u"y\\z.tga"}, Case{u"dir/", u""}}) {
        char16_t out[32];
        GetFileName(c.path, out, 32);
        EXPECT_EQ(std::u16string(out), c.name);
    }
    char16_t tiny[3];
    GetFileName(u"a/long.name", tiny, 3);
    EXPECT_EQ(std::u16string(tiny), u"lo");
    GetFileName(u"a/b", nullptr, 0);  // no output: nothing happens
}

}  // namespace
