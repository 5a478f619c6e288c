#include "game/script/script_value.h"

#include <cstdio>
#include <cstring>
#include <limits>

ScriptValue ScriptValue::FromInt(int32_t value) {
    ScriptValue result;
    result.AssignInt(value);
    return result;
}

void ScriptValue::Assign(const char* text) {
    if (text == nullptr) {
        Clear();
        return;
    }
    Assign(std::string_view(text));
}

void ScriptValue::Assign(std::string_view text) {
    // The source may alias this value's own field, so copy through a temporary.
    char copy[kFieldBytes] = {};
    const size_t n = text.size() < kMaxLength ? text.size() : kMaxLength;
    std::memcpy(copy, text.data(), n);
    std::memcpy(text_, copy, kFieldBytes);
}

void ScriptValue::AssignInt(int32_t value) {
    char buffer[kFieldBytes] = {};
    std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(value));
    std::memcpy(text_, buffer, kFieldBytes);
}

void ScriptValue::Clear() {
    std::memset(text_, 0, kFieldBytes);
}

int32_t ReadScriptInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate in 64 bits and stop growing once past the 32-bit range, as the C library's
    // reading of a 32-bit long would clamp.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (text[i] - '0');
        }
        ++i;
    }
    int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) {
        value = std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        value = std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// The reading stops at the first byte that is not a digit, the terminator included, so the
// whole field can be handed over without measuring the text.
int32_t ScriptValue::ToInt() const {
    return ReadScriptInt(std::string_view(text_, kFieldBytes));
}

bool ScriptValue::IsNumeric() const {
    return ToInt() != 0 || text_[0] == '0';
}

bool ScriptValue::IsTrue() const {
    return std::memcmp(text_, "true", 5) == 0;
}

ScriptValue ScriptValue::Concat(const ScriptValue& first, const ScriptValue& second) {
    char buffer[kFieldBytes * 2] = {};
    const size_t a = first.View().size();
    const size_t b = second.View().size();
    std::memcpy(buffer, first.text_, a);
    std::memcpy(buffer + a, second.text_, b);
    return ScriptValue(std::string_view(buffer, a + b));
}
