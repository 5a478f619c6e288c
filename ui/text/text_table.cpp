/*
 * Turns a block of UTF-16LE bytes into an array of separately allocated, null-terminated strings,
 * and hands them out by index. Load reads the archive entry and passes its bytes to Parse, which
 * empties the old table before filling the new one. The table owns the strings, so a pointer from
 * Get to a stored entry dies at the next Load, Parse or Free.
 */
#include "ui/text/text_table.h"

#include <cstring>
#include <vector>

#include "runtime/file_base.h"
#include "runtime/memory.h"

TextTable::~TextTable() {
    Free();
}

void TextTable::Free() {
    for (int32_t i = 0; i < count_; ++i) {
        delete[] entries_[i];
    }
    delete[] entries_;
    entries_ = nullptr;
    count_ = 0;
}

const char16_t* TextTable::Get(int32_t id) const {
    if (id < 0 || id >= count_) {
        return u"";
    }
    return entries_[id];
}

void TextTable::Parse(const uint8_t* bytes, size_t size) {
    Free();
    if (bytes == nullptr) {
        return;
    }
    const size_t units = size / 2;
    std::vector<char16_t*> entries;
    char16_t current[kMaxEntryUnits + 1];
    size_t length = 0;
    const auto unit = [bytes](size_t i) {
        return static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    const auto close = [&]() {
        auto* copy = new char16_t[length + 1];
        std::memcpy(copy, current, length * sizeof(char16_t));
        copy[length] = u'\0';
        entries.push_back(copy);
        length = 0;
    };
    for (size_t i = 0; i < units; ++i) {
        char16_t c = unit(i);
        if (c == u'\r') {
            continue;
        }
        // "a^,b" becomes the single entry "a,b"; a caret before anything but a comma is kept as
        // text.
        if (c == u'^' && i + 1 < units && unit(i + 1) == u',') {
            ++i;
            c = u',';
        } else if (c == u',') {
            close();
            continue;
        }
        // Excess units are dropped but scanning goes on, so the entry still ends at its comma and
        // later ids don't shift.
        if (length < kMaxEntryUnits) {
            current[length++] = c;
        }
    }
    if (length > 0) {
        close();
    }
    count_ = static_cast<int32_t>(entries.size());
    entries_ = new char16_t*[entries.size() > 0 ? entries.size() : 1];
    for (size_t i = 0; i < entries.size(); ++i) {
        entries_[i] = entries[i];
    }
}

bool TextTable::Load() {
    Free();
    TlFileReader reader;
    bool ok = false;
    if (reader.ReadArchiveEntry(u"resource/004", u"text.csv", GetMemoryPool(MemoryPool::Temp),
                                128)) {
        Parse(reader.GetData(), reader.GetSize());
        ok = reader.GetData() != nullptr;
    }
    reader.Close(true);
    return ok;
}

TextTable& GetTextTable() {
    static TextTable table;
    return table;
}
