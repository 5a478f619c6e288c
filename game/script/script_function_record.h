#pragma once

#include <cstdint>
#include <string_view>

// One row of a function table: a script's own function (entry = byte offset of its start in
// the source text) or a provider's command (entry = the provider's command id).
struct ScriptFunctionRecord {
    static constexpr int kNameBytes = 32;

    char name[kNameBytes] = {};
    int32_t entry = 0;
    int32_t argumentCount = 0;
    uint8_t external = 0;

    constexpr std::string_view Name() const { return std::string_view(name, NameLength()); }

private:
    constexpr int NameLength() const {
        int n = 0;
        while (n < kNameBytes && name[n] != '\0') {
            ++n;
        }
        return n;
    }
};
