#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Every value of the event-script language: a byte text of at most 31 bytes, NUL-terminated
// and zero-filled in a fixed 32-byte field. Longer texts are cut at 31 bytes, so no operation
// ever needs more room than the field.
class ScriptValue {
public:
    static constexpr size_t kFieldBytes = 32;
    static constexpr size_t kMaxLength = kFieldBytes - 1;

    ScriptValue() = default;
    // Null gives the empty value.
    explicit ScriptValue(const char* text) { Assign(text); }
    explicit ScriptValue(std::string_view text) { Assign(text); }
    static ScriptValue FromInt(int32_t value);

    void Assign(const char* text);
    void Assign(std::string_view text);
    void AssignInt(int32_t value);
    void Clear();

    const char* Text() const { return text_; }
    std::string_view View() const { return std::string_view(text_); }
    bool Empty() const { return text_[0] == '\0'; }

    // Signed decimal reading: leading blanks skipped, optional sign, digits up to the first
    // other byte; no digits read as 0 and readings beyond the 32-bit range are clamped to it.
    int32_t ToInt() const;
    // Numeric when the reading is not 0 or the text starts with the digit zero.
    bool IsNumeric() const;
    // Only the exact text "true" is true.
    bool IsTrue() const;

    // The first text followed by the second, cut at 31 bytes.
    static ScriptValue Concat(const ScriptValue& first, const ScriptValue& second);

    // Both fields are zero-filled behind their texts, so the fields compare whole.
    friend bool operator==(const ScriptValue& a, const ScriptValue& b) {
        return std::memcmp(a.text_, b.text_, kFieldBytes) == 0;
    }

private:
    char text_[kFieldBytes] = {};
};

// The numeric reading of a byte text (see ScriptValue::ToInt).
int32_t ReadScriptInt(std::string_view text);
