/*
 * Checks the table that splits a UTF-16 file into numbered entries, and the tool code that writes
 * such a file from a readable source. The table tests build their input from string literals,
 * parse it and compare the entries by id. The source tests go the other way round: numbered lines
 * are parsed into entries, written out as bytes and read back through the same table, so the
 * writer's escaping and the reader's rules are held against each other.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <vector>

#include "tools/textcsv/text_csv_writer.h"
#include "ui/text/text_table.h"

namespace {

// Writes the low byte first by shifting, so the bytes are the same whatever the byte order of the
// machine running the test.
std::vector<uint8_t> Utf16Le(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

std::vector<std::u16string> Entries(const TextTable& table) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < table.Count(); ++i) {
        out.emplace_back(table.Get(i));
    }
    return out;
}

// A comma ends an entry, and text left at the end of the file forms one more only if there is
// some: "a,b," gives 2 entries. A circumflex counts as an escape just before a comma; elsewhere it
// is ordinary text. Only CR is dropped, so a line end after a comma puts a line feed at the front
// of the next entry.
TEST(TextTable, ParsesEntriesByTheRulesOfTheFile) {
    struct Case {
        const char* name;
        std::u16string file;
        std::vector<std::u16string> entries;
    };
    const Case cases[] = {
        {"three words", u"one,two,three", {u"one", u"two", u"three"}},
        {"circumflex comma", u"a^,b,c", {u"a,b", u"c"}},
        {"circumflex alone", u"a^b,^", {u"a^b", u"^"}},
        {"trailing comma adds nothing", u"a,b,", {u"a", u"b"}},
        {"empty entries in the middle count", u"a,,b", {u"a", u"", u"b"}},
        {"CR dropped, LF kept", u"a\r\nb,c\nd", {u"a\nb", u"c\nd"}},
        {"lines ending in a comma", u"one,\r\ntwo,\r\nthree", {u"one", u"\ntwo", u"\nthree"}},
        {"a final comma and line end adds a line-feed entry", u"one,\r\n", {u"one", u"\n"}},
        {"empty file", u"", {}},
    };
    for (const Case& c : cases) {
        TextTable table;
        const std::vector<uint8_t> bytes = Utf16Le(c.file);
        table.Parse(bytes.data(), bytes.size());
        EXPECT_EQ(Entries(table), c.entries) << c.name;
    }
}

// The 477 units beyond the limit are skipped up to the comma. If they spilled into an entry of
// their own, "y" would no longer be id 1 and all later ids would shift.
TEST(TextTable, AnEntryKeepsAtMost1023Units) {
    std::u16string file(1500, u'x');
    file += u",y";
    TextTable table;
    const std::vector<uint8_t> bytes = Utf16Le(file);
    table.Parse(bytes.data(), bytes.size());
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(std::u16string(table.Get(0)).size(), 1023u);
    EXPECT_EQ(std::u16string(table.Get(1)), u"y");
}

// Two units take 4 bytes; the fifth is half a unit and must not be read as a character.
TEST(TextTable, AnOddLastByteIsIgnored) {
    std::vector<uint8_t> bytes = Utf16Le(u"ab");
    bytes.push_back('c');
    TextTable table;
    table.Parse(bytes.data(), bytes.size());
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(std::u16string(table.Get(0)), u"ab");
}

// Asked once before any Parse as well, so an empty table must cope too. With two entries, id 2 is
// the first one past the end.
TEST(TextTable, IdsOutsideTheTableGiveTheEmptyText) {
    TextTable table;
    EXPECT_EQ(std::u16string(table.Get(1209)), u"");
    const std::vector<uint8_t> bytes = Utf16Le(u"a,b");
    table.Parse(bytes.data(), bytes.size());
    for (int32_t id : {-1, 2, 1209, INT32_MAX}) {
        EXPECT_EQ(std::u16string(table.Get(id)), u"") << id;
    }
    EXPECT_EQ(std::u16string(table.Get(1)), u"b");
}

// Comment and blank lines are skipped, and a number alone gives an empty entry. The comma in "Yes,
// and no" would split the entry on reading unless the writer escapes it.
TEST(TextCsvSource, RoundTripsThroughTheGameFormat) {
    const std::string source =
        "# comment\n"
        "0 Yes, and no\n"
        "\n"
        "1\n"
        "2 Two lines\\nhere ^ and a \\\\ backslash\n"
        "3 caf\xC3\xA9\r\n";
    std::vector<std::u16string> entries;
    std::string error;
    ASSERT_TRUE(textcsv::ParseSource(source, &entries, &error)) << error;
    const std::vector<std::u16string> expected = {
        u"Yes, and no", u"", u"Two lines\nhere ^ and a \\ backslash", u"caf\u00E9"};
    EXPECT_EQ(entries, expected);
    const std::vector<uint8_t> csv = textcsv::WriteTextCsv(entries);
    TextTable table;
    table.Parse(csv.data(), csv.size());
    EXPECT_EQ(Entries(table), expected);
}

// Ids must start at 0 and rise by one, so a jump from 0 to 2 fails on the second line. The byte
// 0xFF cannot occur in UTF-8.
TEST(TextCsvSource, RefusesGapsAndBadLines) {
    struct Case {
        const char* source;
        const char* line;
    };
    const Case cases[] = {
        {"0 a\n2 b\n", "line 2"},         {"1 a\n", "line 1"},    {"0 a\nx b\n", "line 2"},
        {"0 bad \\q escape\n", "line 1"}, {"0 \xFF\n", "line 1"},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> entries;
        std::string error;
        EXPECT_FALSE(textcsv::ParseSource(c.source, &entries, &error)) << c.source;
        // True only when the message begins with the expected line number, so the wording after it
        // is free to change.
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
    }
}

TEST(TextCsvSource, TheDemoTextHasEveryEntryThePartsIndex) {
    std::vector<std::u16string> entries;
    std::string error;
    std::FILE* f = std::fopen(MORVESSA_TEST_SOURCE_DIR "/assets/text/messages.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::string source;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), f)) > 0;) {
        source.append(buffer, n);
    }
    std::fclose(f);
    ASSERT_TRUE(textcsv::ParseSource(source, &entries, &error)) << error;
    ASSERT_GE(entries.size(), 1475u);
    EXPECT_EQ(entries[1209], u"Yes");
    EXPECT_EQ(entries[1210], u"No");
}

}  // namespace
