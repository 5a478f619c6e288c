/*
 * Decodes code page 932 text to UTF-16 and formats, copies, compares, lower-cases and edits
 * zero-terminated UTF-16 strings in fixed buffers. The printf-style calls all end in
 * FormatWideStringV, which parses the format itself, leaves the digits of numbers to snprintf and
 * writes through the bounded WideOut. Narrow string arguments and the two code page 932 converters
 * go through DecodeCp932, which hands each decoded unit to a callback that may stop it. Capacities
 * count char16_t units including the terminator. What persists between calls is the shared text
 * buffer and the iconv descriptors held per thread.
 */
#include "runtime/text.h"

#include <errno.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/utf8.h"

namespace {

// One buffer for the whole process, empty at start because statics are zeroed. Nothing here locks
// it, so callers must keep their uses apart and expect the next writer to overwrite the text.
char16_t g_sharedText[kSharedTextBufferUnits];

// Bounded writer: keeps the last unit free for the terminator and notes an overflow.
class WideOut {
public:
    WideOut(char16_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

    // With capacity 4 three units are stored and the fourth only sets overflow_. From then on
    // length_ cannot grow, so later units are dropped too and the result is a clean prefix without
    // gaps.
    void Put(char16_t c) {
        if (length_ + 1 < capacity_) {
            buffer_[length_++] = c;
        } else {
            overflow_ = true;
        }
    }
    // Stopping at the first overflow keeps a huge field width from looping on after the buffer is
    // full.
    void PutRepeated(char16_t c, size_t n) {
        for (size_t i = 0; i < n && !overflow_; ++i) {
            Put(c);
        }
    }
    // Widens each byte as it is, which is right only for ASCII such as snprintf's number output;
    // code page 932 text has to go through DecodeCp932.
    void PutAscii(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            Put(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
        }
    }
    // Must be called once writing is done, since nothing else terminates the buffer. Returns the
    // length without the terminator, or -1 when text was cut; the cut text is still terminated and
    // usable. With capacity 0 the buffer is not touched.
    int Finish() {
        if (capacity_ == 0) {
            return -1;
        }
        // Do not leave half of a surrogate pair at a cut.
        if (overflow_ && length_ > 0 && buffer_[length_ - 1] >= 0xD800 &&
            buffer_[length_ - 1] <= 0xDBFF) {
            // Example: capacity 3 and the units 'a', 0xD83D, 0xDE00. The first two are stored and
            // the third overflows, so the lone 0xD83D is dropped and "a" remains.
            --length_;
        }
        buffer_[length_] = u'\0';
        return overflow_ ? -1 : static_cast<int>(length_);
    }

private:
    char16_t* buffer_;
    size_t capacity_;
    size_t length_ = 0;
    bool overflow_ = false;
};

// The single bytes outside the JIS rows that code page 932 still maps and iconv's "CP932"
// leaves unassigned; any other byte gives the substitute.
char16_t SingleByteBeyondIconv(unsigned char byte) {
    switch (byte) {
        case 0x80:
            return u'\u0080';
        case 0xA0:
            return u'\uF8F0';
        case 0xFD:
            return u'\uF8F1';
        case 0xFE:
            return u'\uF8F2';
        case 0xFF:
            return u'\uF8F3';
        default:
            return kInvalidTextSubstitute;
    }
}

// Feeds the UTF-16 units of code page 932 text to sink; invalid or cut-off sequences become
// the substitute. Stops early when sink returns false.
template <typename Sink>
void DecodeCp932(const char* text, size_t length, Sink&& sink) {
    // One conversion descriptor per thread: opening one is costly and they are not shareable.
    struct Converter {
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        ~Converter() {
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                iconv_close(cd);
            }
        }
    };
    // The variable belongs to the template instantiation, so each sink type has its own descriptor
    // on each thread. It is opened on first use and closed when the thread ends.
    thread_local Converter converter;

    if (converter.cd == reinterpret_cast<iconv_t>(-1)) {
        // Without the converter only ASCII can be trusted.
        for (size_t i = 0; i < length; ++i) {
            const unsigned char b = static_cast<unsigned char>(text[i]);
            if (!sink(b < 0x80 ? static_cast<char16_t>(b) : kInvalidTextSubstitute)) {
                return;
            }
        }
        return;
    }

    // A call with null pointers puts the descriptor back in its initial state. The descriptor
    // outlives the call, and an earlier run may have ended midway because its sink returned false.
    iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = length;
    while (inLeft > 0) {
        // Holds 128 UTF-16 units; longer text takes several rounds, each resuming where iconv left
        // in and inLeft.
        unsigned char chunk[256];
        char* out = reinterpret_cast<char*>(chunk);
        size_t outLeft = sizeof(chunk);
        const size_t result = iconv(converter.cd, &in, &inLeft, &out, &outLeft);
        // errno is read at once, before the sink runs, because other library calls may change it.
        const int error = result == static_cast<size_t>(-1) ? errno : 0;
        const size_t produced = sizeof(chunk) - outLeft;
        // Units converted before an error are delivered first, so the substitute lands in its
        // proper place. The low byte comes first because the target is UTF-16LE.
        for (size_t i = 0; i + 1 < produced; i += 2) {
            if (!sink(static_cast<char16_t>(chunk[i] | (chunk[i + 1] << 8)))) {
                return;
            }
        }
        // Without an error the input is used up and the loop condition ends the work. E2BIG only
        // means that chunk is full, so the next round continues with an empty one.
        if (error == 0 || error == E2BIG) {
            continue;
        }
        // EILSEQ, EINVAL (cut off at the end) or anything else: substitute one byte and resume
        // with the next, so a bad trail byte that is itself a character is kept.
        if (!sink(SingleByteBeyondIconv(static_cast<unsigned char>(*in)))) {
            return;
        }
        // Moving on by a byte after each failure guarantees that the loop ends, even on input that
        // is invalid throughout.
        ++in;
        --inLeft;
        iconv(converter.cd, nullptr, nullptr, nullptr, nullptr);
    }
}

// Returns the first match, or null. Both strings must be terminated, and an empty needle would
// match at once in any non-empty text, so the caller rules it out beforehand.
const char16_t* FindWide(const char16_t* haystack, const char16_t* needle) {
    const size_t n = WideLength(needle);
    for (const char16_t* p = haystack; *p != u'\0'; ++p) {
        if (std::char_traits<char16_t>::compare(p, needle, n) == 0) {
            return p;
        }
    }
    return nullptr;
}

// Widths and precisions beyond this are cut to it: no output buffer is that long, and a
// caller's huge value must not make the number formatting allocate gigabytes.
constexpr int kMaxFieldWidth = 100000;

// One parsed conversion; -1 in width or precision means not given. "%-08.3ld" gives left, zero,
// width 8, precision 3 and Length::Long.
struct Conversion {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = -1;
    int precision = -1;
    enum class Length { None, Char, Short, Long, LongLong, LongDouble, Size, Max, Ptrdiff, Wide };
    Length length = Length::None;
};

// Narrow printf format for one numeric conversion.
std::string NarrowFormat(const Conversion& s, const char* lengthText, char conversion) {
    std::string f = "%";
    if (s.left)
        f += '-';
    if (s.plus)
        f += '+';
    if (s.space)
        f += ' ';
    if (s.alt)
        f += '#';
    if (s.zero)
        f += '0';
    if (s.width >= 0)
        f += std::to_string(s.width);
    if (s.precision >= 0) {
        f += '.';
        f += std::to_string(s.precision);
    }
    f += lengthText;
    f += conversion;
    return f;
}

// T must be exactly the type that the format names, because snprintf reads the value as a variable
// argument and cannot check it. A negative result from snprintf writes nothing.
template <typename T>
void PutNumber(WideOut& out, const std::string& format, T value) {
    char small[128];
    const int n = std::snprintf(small, sizeof(small), format.c_str(), value);
    if (n < 0) {
        return;
    }
    // n leaves out the terminator, so 127 characters still fit in small while 128 need the second
    // pass with a string of n + 1 bytes.
    if (static_cast<size_t>(n) < sizeof(small)) {
        out.PutAscii(small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    out.PutAscii(big.data(), static_cast<size_t>(n));
}

// Width and n both count UTF-16 units: width 6 with 4 units gives 2 of padding. Zeros are used
// only on the left side, as trailing zeros would read as part of the text.
void PutPadded(WideOut& out, const Conversion& s, const char16_t* text, size_t n) {
    const size_t width = s.width > 0 ? static_cast<size_t>(s.width) : 0;
    const size_t pad = width > n ? width - n : 0;
    if (!s.left) {
        out.PutRepeated(s.zero ? u'0' : u' ', pad);
    }
    for (size_t i = 0; i < n; ++i) {
        out.Put(text[i]);
    }
    if (s.left) {
        out.PutRepeated(u' ', pad);
    }
}

void PutWideString(WideOut& out, const Conversion& s, const char16_t* text) {
    if (text == nullptr) {
        text = u"(null)";
    }
    size_t n = 0;
    while (text[n] != u'\0' && (s.precision < 0 || n < static_cast<size_t>(s.precision))) {
        ++n;
    }
    PutPadded(out, s, text, n);
}

void PutNarrowString(WideOut& out, const Conversion& s, const char* text) {
    if (text == nullptr) {
        text = "(null)";
    }
    size_t bytes = 0;
    // Precision counts bytes before decoding, while the width later counts decoded units. With
    // "%.3hs" and two double-byte characters, the first one is kept and the lead byte of the
    // second is decoded alone, as a cut-off sequence.
    while (text[bytes] != '\0' && (s.precision < 0 || bytes < static_cast<size_t>(s.precision))) {
        ++bytes;
    }
    std::u16string wide;
    DecodeCp932(text, bytes, [&](char16_t c) {
        wide.push_back(c);
        return true;
    });
    PutPadded(out, s, wide.data(), wide.size());
}

}  // namespace

// Null counts as length 0; ReplaceInText relies on this to treat a null replacement as an empty
// one.
size_t WideLength(const char16_t* text) {
    if (text == nullptr) {
        return 0;
    }
    size_t n = 0;
    while (text[n] != u'\0') {
        ++n;
    }
    return n;
}

// Returns false when the text was cut, but dst is terminated even then: "abcd" into capacity 4
// leaves "abc". A null src gives an empty string and true.
bool CopyWide(char16_t* dst, size_t capacity, const char16_t* src) {
    if (dst == nullptr || capacity == 0) {
        return false;
    }
    size_t i = 0;
    if (src != nullptr) {
        for (; src[i] != u'\0'; ++i) {
            if (i + 1 >= capacity) {
                dst[i] = u'\0';
                return false;
            }
            dst[i] = src[i];
        }
    }
    dst[i] = u'\0';
    return true;
}

// Both strings must be non-null. The order is by code unit value, and a prefix sorts first: "ab"
// against "abc" gives 0 - 99 = -99. The difference of two 16-bit values cannot overflow an int.
int CompareWide(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b || *a == u'\0') {
            return static_cast<int>(*a) - static_cast<int>(*b);
        }
    }
}

// Returns the units written without the terminator, or -1 on overflow or when there is no buffer.
// A null format gives an empty string and 0.
int FormatWideStringV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args) {
    if (buffer == nullptr || capacity == 0) {
        return -1;
    }
    WideOut out(buffer, capacity);
    if (format == nullptr) {
        return out.Finish();
    }
    va_list ap;
    // Arguments are taken from a copy, so the position of the caller's list does not move. Every
    // way out of the loop must reach the va_end below.
    va_copy(ap, args);
    for (const char16_t* p = format; *p != u'\0'; ++p) {
        if (*p != u'%') {
            out.Put(*p);
            continue;
        }
        ++p;
        if (*p == u'%') {
            out.Put(u'%');
            continue;
        }
        Conversion s;
        // Flags may come in any order and repeat. A leading 0 is taken here, so in "%05d" the zero
        // is a flag and the width that follows is 5.
        for (;; ++p) {
            if (*p == u'-')
                s.left = true;
            else if (*p == u'+')
                s.plus = true;
            else if (*p == u' ')
                s.space = true;
            else if (*p == u'#')
                s.alt = true;
            else if (*p == u'0')
                s.zero = true;
            else
                break;
        }
        if (*p == u'*') {
            const int width = va_arg(ap, int);
            // A negative width means left-justified; INT_MIN has no positive counterpart.
            if (width < 0) {
                s.left = true;
            }
            // The bound is tested before negating, so the negation stays in range: -7 becomes
            // left-justified width 7 and -200000 becomes 100000.
            s.width = width < 0 ? (width < -kMaxFieldWidth ? kMaxFieldWidth : -width)
                                : (width > kMaxFieldWidth ? kMaxFieldWidth : width);
            ++p;
        } else {
            // Without digits the width stays -1. Cutting at every digit keeps the product small:
            // at most 100000 * 10 + 9, far below the int limit.
            for (s.width = *p >= u'0' && *p <= u'9' ? 0 : -1; *p >= u'0' && *p <= u'9'; ++p) {
                s.width = s.width * 10 + (*p - u'0');
                if (s.width > kMaxFieldWidth)
                    s.width = kMaxFieldWidth;
            }
        }
        if (*p == u'.') {
            ++p;
            if (*p == u'*') {
                // A negative precision counts as none.
                const int precision = va_arg(ap, int);
                // Negative values are stored as they are, since the users of precision test for
                // below 0 rather than for -1.
                s.precision = precision > kMaxFieldWidth ? kMaxFieldWidth : precision;
                ++p;
            } else {
                // A dot without digits means precision 0, so "%.s" prints no characters.
                for (s.precision = 0; *p >= u'0' && *p <= u'9'; ++p) {
                    s.precision = s.precision * 10 + (*p - u'0');
                    if (s.precision > kMaxFieldWidth)
                        s.precision = kMaxFieldWidth;
                }
            }
        }
        using L = Conversion::Length;
        // Longer prefixes are tested before their first letter alone; otherwise the second l of
        // "lld" would be taken as the conversion. The && chain stops at the terminator, so a
        // format ending here is not read past its end.
        if (p[0] == u'h' && p[1] == u'h') {
            s.length = L::Char;
            p += 2;
        } else if (p[0] == u'l' && p[1] == u'l') {
            s.length = L::LongLong;
            p += 2;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            s.length = L::LongLong;
            p += 3;
        } else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') {
            // Leaves the length at None, so the argument is read as a plain 32-bit int.
            p += 3;
        } else if (*p == u'h') {
            s.length = L::Short;
            ++p;
        } else if (*p == u'l') {
            s.length = L::Long;
            ++p;
        } else if (*p == u'w') {
            s.length = L::Wide;
            ++p;
        } else if (*p == u'L') {
            s.length = L::LongDouble;
            ++p;
        } else if (*p == u'z') {
            s.length = L::Size;
            ++p;
        } else if (*p == u'j') {
            s.length = L::Max;
            ++p;
        } else if (*p == u't' || *p == u'I') {
            s.length = L::Ptrdiff;
            ++p;
        }
        const char16_t conv = *p;
        // The format ended inside a conversion, as in "abc%5". Leaving the loop here matters
        // because its ++p would step over the terminator.
        if (conv == u'\0') {
            break;
        }
        switch (conv) {
            case u'd':
            case u'i':
            case u'u':
            case u'o':
            case u'x':
            case u'X': {
                const char c = static_cast<char>(conv);
                const bool isSigned = conv == u'd' || conv == u'i';
                switch (s.length) {
                    case L::LongLong:
                        if (isSigned)
                            PutNumber(out, NarrowFormat(s, "ll", c), va_arg(ap, long long));
                        else
                            PutNumber(out, NarrowFormat(s, "ll", c),
                                      va_arg(ap, unsigned long long));
                        break;
                    case L::Long:
                        if (isSigned)
                            PutNumber(out, NarrowFormat(s, "l", c), va_arg(ap, long));
                        else
                            PutNumber(out, NarrowFormat(s, "l", c), va_arg(ap, unsigned long));
                        break;
                    // These three share one path that reads intmax_t or uintmax_t, which requires
                    // size_t and pointer-sized arguments to be as wide as those types.
                    case L::Size:
                    case L::Ptrdiff:
                    case L::Max:
                        if (isSigned)
                            PutNumber(out, NarrowFormat(s, "ll", c),
                                      static_cast<long long>(va_arg(ap, intmax_t)));
                        else
                            PutNumber(out, NarrowFormat(s, "ll", c),
                                      static_cast<unsigned long long>(va_arg(ap, uintmax_t)));
                        break;
                    // Variable arguments shorter than int arrive as int, so the value is cut back
                    // here: 65537 with "%hd" prints 1.
                    case L::Short:
                        if (isSigned)
                            PutNumber(out, NarrowFormat(s, "", c),
                                      static_cast<int>(static_cast<short>(va_arg(ap, int))));
                        else
                            PutNumber(out, NarrowFormat(s, "", c),
                                      static_cast<unsigned>(
                                          static_cast<unsigned short>(va_arg(ap, unsigned))));
                        break;
                    // The same cut to one byte: 300 with "%hhu" prints 44.
                    case L::Char:
                        if (isSigned)
                            PutNumber(out, NarrowFormat(s, "", c),
                                      static_cast<int>(static_cast<signed char>(va_arg(ap, int))));
                        else
                            PutNumber(out, NarrowFormat(s, "", c),
                                      static_cast<unsigned>(
                                          static_cast<unsigned char>(va_arg(ap, unsigned))));
                        break;
                    default:
                        if (isSigned)
                            PutNumber(out, NarrowFormat(s, "", c), va_arg(ap, int));
                        else
                            PutNumber(out, NarrowFormat(s, "", c), va_arg(ap, unsigned));
                        break;
                }
                break;
            }
            case u'e':
            case u'E':
            case u'f':
            case u'F':
            case u'g':
            case u'G':
            case u'a':
            case u'A': {
                const char c = static_cast<char>(conv);
                if (s.length == L::LongDouble) {
                    PutNumber(out, NarrowFormat(s, "L", c), va_arg(ap, long double));
                } else {
                    // A float argument arrives promoted to double, so any length other than L
                    // takes this path.
                    PutNumber(out, NarrowFormat(s, "", c), va_arg(ap, double));
                }
                break;
            }
            case u'c':
            case u'C': {
                // In these wide formats lower-case c and s mean UTF-16, and only h makes them
                // narrow. Upper-case C and S are narrow unless l or w is given. The string case
                // below follows the same rule.
                const bool narrow = conv == u'C' ? s.length != L::Long && s.length != L::Wide
                                                 : s.length == L::Short;
                const int value = va_arg(ap, int);
                if (narrow) {
                    const char byte[2] = {static_cast<char>(value), '\0'};
                    Conversion one = s;
                    // A precision must not shorten a single character: with "%.0hc"
                    // PutNarrowString would otherwise take no bytes.
                    one.precision = -1;
                    PutNarrowString(out, one, byte);
                } else {
                    const char16_t unit = static_cast<char16_t>(value);
                    PutPadded(out, s, &unit, 1);
                }
                break;
            }
            case u's':
            case u'S': {
                const bool narrow = conv == u'S' ? s.length != L::Long && s.length != L::Wide
                                                 : s.length == L::Short;
                if (narrow) {
                    PutNarrowString(out, s, va_arg(ap, const char*));
                } else {
                    PutWideString(out, s, va_arg(ap, const char16_t*));
                }
                break;
            }
            case u'p': {
                // Pointers print as 16 upper-case hex digits.
                Conversion hex = s;
                // Precision 16 supplies the leading zeros, so 0x1234 prints as 0000000000001234,
                // and clearing alt leaves out the 0X prefix.
                hex.precision = 16;
                hex.alt = false;
                PutNumber(out, NarrowFormat(hex, "ll", 'X'),
                          static_cast<unsigned long long>(
                              reinterpret_cast<uintptr_t>(va_arg(ap, void*))));
                break;
            }
            case u'n':
                // Writing through an argument is never done; the pointer is consumed.
                (void)va_arg(ap, void*);
                break;
            // Only the conversion character is written and no argument is taken for it: "%5y"
            // gives "y".
            default:
                // An unknown conversion is copied as it stands.
                out.Put(conv);
                break;
        }
    }
    va_end(ap);
    return out.Finish();
}

int FormatWideStringN(char16_t* buffer, size_t capacity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = FormatWideStringV(buffer, capacity, format, args);
    va_end(args);
    return n;
}

// Takes no capacity, so the buffer must have room for kFormatWideCapacity units; use
// FormatWideStringN for a smaller one.
int FormatWideString(char16_t* buffer, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = FormatWideStringV(buffer, kFormatWideCapacity, format, args);
    va_end(args);
    return n;
}

// Changes A to Z only; other letters, full-width ones included, stay as they are.
void ToLowerWide(char16_t* text, size_t capacity) {
    if (text == nullptr || capacity == 0) {
        return;
    }
    for (size_t i = 0; i < capacity; ++i) {
        if (text[i] == u'\0') {
            return;
        }
        // No terminator was found within capacity, so the last unit is overwritten with one. Text
        // that fits is not affected, as its terminator is seen first.
        if (i + 1 == capacity) {
            text[i] = u'\0';
            return;
        }
        if (text[i] >= u'A' && text[i] <= u'Z') {
            text[i] = static_cast<char16_t>(text[i] - u'A' + u'a');
        }
    }
}

// Returns false when the text was cut, with the part that fits terminated in output. A null text
// also gives false, but then output is left as it was.
bool ConvertToWide(char16_t* output, size_t capacity, const char* text) {
    if (output == nullptr || capacity == 0 || text == nullptr) {
        return false;
    }
    size_t length = 0;
    bool fits = true;
    DecodeCp932(text, std::strlen(text), [&](char16_t c) {
        // Returning false stops the decoder as soon as a unit has no room beside the terminator,
        // so the rest of a long text is not converted.
        if (length + 1 >= capacity) {
            fits = false;
            return false;
        }
        output[length++] = c;
        return true;
    });
    if (!fits && length > 0 && output[length - 1] >= 0xD800 && output[length - 1] <= 0xDBFF) {
        --length;
    }
    output[length] = u'\0';
    return fits;
}

std::u16string shift_jis_to_utf_16(const std::string& text) {
    std::u16string result;
    // An embedded zero byte ends the text, just as it would for a C string.
    const size_t end = text.find('\0');
    DecodeCp932(text.data(), end == std::string::npos ? text.size() : end, [&](char16_t c) {
        result.push_back(c);
        return true;
    });
    return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    return platform::Utf16ToUtf8(text);
}

char16_t* GetSharedTextBuffer() {
    return g_sharedText;
}

// Replaces the first occurrence only. False means nothing was changed: bad arguments, unterminated
// buffer, placeholder absent or result too long. replacement must not point into buffer, because
// the tail is moved before replacement is copied.
bool ReplaceInText(char16_t* buffer, size_t capacity, const char16_t* placeholder,
                   const char16_t* replacement) {
    if (buffer == nullptr || placeholder == nullptr || placeholder[0] == u'\0') {
        return false;
    }
    size_t length = 0;
    // This bounded scan has to come before FindWide, which runs until it meets a terminator.
    while (length < capacity && buffer[length] != u'\0') {
        ++length;
    }
    if (length == capacity) {
        return false;  // not terminated inside its capacity
    }
    const char16_t* found = FindWide(buffer, placeholder);
    if (found == nullptr) {
        return false;
    }
    const size_t at = static_cast<size_t>(found - buffer);
    const size_t oldLength = WideLength(placeholder);
    const size_t newLength = WideLength(replacement);
    // The subtraction cannot wrap, because the placeholder was found inside the text. For "a%sb",
    // placeholder "%s" and a three-unit replacement the need is 4 - 2 + 3 + 1 = 6 units.
    if (length - oldLength + newLength + 1 > capacity) {
        return false;
    }
    const size_t tail = length - at - oldLength + 1;  // with the terminator
    // Source and target overlap, hence memmove. In the same example at is 1, so the tail of 2
    // units, "b" and the terminator, moves from index 3 to index 4.
    std::memmove(buffer + at + newLength, buffer + at + oldLength, tail * sizeof(char16_t));
    // The replacement may be null when its length is 0, and memcpy must not be given a null
    // pointer.
    if (newLength > 0) {
        std::memcpy(buffer + at, replacement, newLength * sizeof(char16_t));
    }
    return true;
}

bool ReplaceInTextBuffer(const char16_t* placeholder, const char16_t* replacement) {
    return ReplaceInText(g_sharedText, kSharedTextBufferUnits, placeholder, replacement);
}

// A path ending in its separator gives an empty name, and a name longer than the capacity is cut
// without notice, since the result of CopyWide is not passed on.
void GetFileName(const char16_t* path, char16_t* output, size_t capacity) {
    if (output == nullptr || capacity == 0) {
        return;
    }
    if (path == nullptr) {
        output[0] = u'\0';
        return;
    }
    const char16_t* slash = nullptr;
    const char16_t* backslash = nullptr;
    for (const char16_t* p = path; *p != u'\0'; ++p) {
        if (*p == u'/')
            slash = p;
        else if (*p == u'\\')
            backslash = p;
    }
    // The last forward slash wins even if a backslash follows it: "a/b\c.txt" gives "b\c.txt".
    // Backslashes count only in a path without forward slashes, so "a\b\c.txt" gives "c.txt".
    const char16_t* name = slash != nullptr       ? slash + 1
                           : backslash != nullptr ? backslash + 1
                                                  : path;
    CopyWide(output, capacity, name);
}
