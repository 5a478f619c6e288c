#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// UTF-16 text helpers. Every function that writes takes the output's capacity in UTF-16 units
// (terminator included) and always leaves the output terminated when the capacity is > 0.

// Capacity FormatWideString assumes for its buffer.
inline constexpr size_t kFormatWideCapacity = 256;
// The shared text buffer's length in units.
inline constexpr size_t kSharedTextBufferUnits = 1024;
// What invalid code page 932 bytes turn into (KATAKANA MIDDLE DOT, which the game's font has).
inline constexpr char16_t kInvalidTextSubstitute = u'\u30FB';

// Wide printf formatting in which %s and %c take wide (char16_t) arguments, %S / %hs / %hc
// narrow (code page 932) ones and %ls / %lc wide ones; also d i u o x X p e E f F g G a A and
// %% with flags, width, precision, '*' and the length prefixes h hh l ll L z j t I64 I32.
// %n writes nothing. Returns the units written without the terminator, or -1 when the text
// did not fit (the output then holds as much as fits, terminated).
int FormatWideStringV(char16_t* buffer, size_t capacity, const char16_t* format, va_list args);
int FormatWideStringN(char16_t* buffer, size_t capacity, const char16_t* format, ...);
// The same into a buffer of 256 units.
int FormatWideString(char16_t* buffer, const char16_t* format, ...);

size_t WideLength(const char16_t* text);
// Copies src (truncated to fit) into dst; returns false when it had to truncate.
bool CopyWide(char16_t* dst, size_t capacity, const char16_t* src);
// Compares two NUL-terminated texts unit by unit.
int CompareWide(const char16_t* a, const char16_t* b);

// Lower-cases A-Z in place; stops at the terminator or after capacity - 1 units, where it
// terminates the text.
void ToLowerWide(char16_t* text, size_t capacity = kFormatWideCapacity);

// Code page 932 byte text to UTF-16. Invalid or cut-off byte sequences become
// kInvalidTextSubstitute. False (output terminated but maybe cut short) when the output was
// too small or the arguments are unusable; an empty text gives an empty output.
bool ConvertToWide(char16_t* output, size_t capacity, const char* text);
// The same for strings; never throws for bad input (invalid bytes are substituted).
std::u16string shift_jis_to_utf_16(const std::string& text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// The shared text buffer of the text drawing.
char16_t* GetSharedTextBuffer();
// Replaces the first occurrence of placeholder in the shared text buffer. False, buffer
// unchanged, when the placeholder is empty or absent or the result would not fit.
bool ReplaceInTextBuffer(const char16_t* placeholder, const char16_t* replacement);
// The same on any buffer of the given capacity.
bool ReplaceInText(char16_t* buffer, size_t capacity, const char16_t* placeholder,
                   const char16_t* replacement);

// The part of path after its last "/", else after its last "\", else the whole path.
// Nothing happens when output is null.
void GetFileName(const char16_t* path, char16_t* output, size_t capacity);
