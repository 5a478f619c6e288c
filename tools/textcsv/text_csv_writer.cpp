/*
 * Parses the message source into UTF-16 entries and turns such entries into the game's bytes. The
 * two functions share nothing but the entry vector, in which an entry's position is its id, so the
 * parser insists on ids without gaps and the writer stores none. Parsing stops at the first bad
 * line and reports it through Fail; entries read before that line stay in the vector.
 */
#include "tools/textcsv/text_csv_writer.h"

#include <charconv>

#include "tools/pack/archive_writer.h"

namespace textcsv {

namespace {

bool Fail(std::string* error, size_t line, const std::string& why) {
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

}  // namespace

bool ParseSource(std::string_view source, std::vector<std::u16string>* entries,
                 std::string* error) {
    entries->clear();
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            end = source.size();
        }
        std::string_view line = source.substr(start, end - start);
        start = end + 1;
        // Counted before the skips below, so comments and empty lines count too and the number
        // matches a text editor's.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        size_t id = 0;
        const auto [next, ec] = std::from_chars(line.data(), line.data() + line.size(), id);
        // A sign, a leading space or an overflowing number makes from_chars fail; "12x" parses as
        // 12 but stops at a character that is not a space.
        if (ec != std::errc() || (next != line.data() + line.size() && *next != ' ')) {
            return Fail(error, lineNumber, "does not start with an id and a space");
        }
        if (id != entries->size()) {
            return Fail(error, lineNumber,
                        "id " + std::to_string(id) + " where " + std::to_string(entries->size()) +
                            " was due");
        }
        // "3" and "3 " both give an empty entry. Just one space is dropped, so further leading
        // spaces belong to the text.
        std::string_view text = next == line.data() + line.size()
                                    ? std::string_view()
                                    : line.substr(static_cast<size_t>(next - line.data()) + 1);
        std::string unescaped;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\') {
                unescaped += text[i];
                continue;
            }
            if (i + 1 < text.size() && text[i + 1] == 'n') {
                unescaped += '\n';
            } else if (i + 1 < text.size() && text[i + 1] == '\\') {
                unescaped += '\\';
            } else {
                return Fail(error, lineNumber, "unknown escape");
            }
            // Steps over the second character of the pair, so a doubled backslash followed by "n"
            // yields a backslash and an "n", not a line break.
            ++i;
        }
        std::u16string wide;
        if (!Utf8ToUtf16(unescaped, &wide)) {
            return Fail(error, lineNumber, "is not UTF-8");
        }
        // Measured after unescaping and in units: a character outside the BMP counts as two.
        if (wide.size() > kMaxEntryUnits) {
            return Fail(error, lineNumber, "longer than 1023 UTF-16 units");
        }
        entries->push_back(std::move(wide));
    }
    return true;
}

std::vector<uint8_t> WriteTextCsv(const std::vector<std::u16string>& entries) {
    std::vector<uint8_t> out;
    const auto put = [&out](char16_t c) {
        out.push_back(static_cast<uint8_t>(c & 0xFF));
        out.push_back(static_cast<uint8_t>(c >> 8));
    };
    // The entries "a,b" and "c" come out as a ^ , b , c: six units, twelve bytes.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            put(u',');
        }
        for (char16_t c : entries[i]) {
            if (c == u',') {
                put(u'^');
            }
            put(c);
        }
    }
    return out;
}

}  // namespace textcsv
