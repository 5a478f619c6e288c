#pragma once

// The message text table: every text the player sees, by id, from the entry "text.csv" of
// "resource/004" (UTF-16LE). Entries are separated by commas; "^," is a comma inside an
// entry; CR is dropped everywhere and LF stays in the entry; an entry keeps at most 1023
// units. Entry n is text id n; a last entry without a trailing comma counts when it is not
// empty.

#include <cstddef>
#include <cstdint>

class TextTable {
public:
    static constexpr size_t kMaxEntryUnits = 1023;

    TextTable() = default;
    ~TextTable();
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // Reads and parses "text.csv" of "resource/004"; a missing entry leaves the table empty
    // (false).
    bool Load();
    // Replaces the table with the entries of UTF-16LE bytes (an odd last byte is ignored).
    void Parse(const uint8_t* bytes, size_t size);
    void Free();

    int32_t Count() const { return count_; }
    // The entry of id; an id outside the table gives the empty text, so a missing or short
    // "text.csv" shows nothing rather than reading past the table.
    const char16_t* Get(int32_t id) const;

private:
    char16_t** entries_ = nullptr;
    int32_t count_ = 0;
};

// The one global table.
TextTable& GetTextTable();
