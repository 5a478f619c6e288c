/*
 * Drives MessageLayoutText from a parsed text table through to the end of typing. Each test picks
 * an entry by index, then compares the laid-out segments or steps the text with Update, whose
 * argument matters only once the text waits for the player.
 */
#include "game/ingame/message_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script/interpreter.h"
#include "render/text_sprite_list.h"
#include "tests/render/font_fixture.h"
#include "tests/render/render_env.h"
#include "ui/text/text_table.h"

namespace {

// Low byte first with no byte order mark, so 'h' (0x0068) becomes 68 00.
std::vector<uint8_t> Utf16Le(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// Joins the segments in list order, including those not typed yet, so it can be checked before the
// first Update.
std::u16string Shown(const MessageLayout& layout) {
    std::u16string out;
    for (const MessageLine* s = layout.First(); s != nullptr; s = s->next) {
        out += s->text;
    }
    return out;
}

class MessageLayoutTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        rendertest::EnsurePools();
        drawer.SetFontMap(&font.map);
        const std::vector<uint8_t> bytes = Utf16Le(u"zero,hi #v(2)#s(1)ab#w(-1)#s(3)cd,");
        table.Parse(bytes.data(), bytes.size());
    }

    // Declared before the drawer, which is given a pointer to its map, so it is destroyed after
    // it.
    fonttest::LayoutFont font{10};
    TextSpriteList drawer;
    TextTable table;
};

TEST_F(MessageLayoutTextTest, TypesTheTableTextWithTheScriptsGlobals) {
    MessageLayoutText text(&table, &drawer);
    Interpreter interpreter;
    // Set before SetText, which already puts the value in place of #v(2).
    interpreter.Global(2).Assign("Bo");
    text.SetText(1, &interpreter);
    EXPECT_EQ(Shown(text.Layout()), u"hi Boabcd");
    EXPECT_FALSE(text.IsComplete());
    // The situation sound of a segment shows once it is reached; none while the text waits.
    for (int i = 0; i < 5 && text.CurrentSValue() != 1; ++i) {
        text.Update(false);
    }
    EXPECT_EQ(text.CurrentSValue(), 1);
    for (int i = 0; i < 10; ++i) {
        text.Update(false);
    }
    EXPECT_TRUE(text.Layout().IsWaiting());
    EXPECT_EQ(text.CurrentSValue(), -1);
    // The #w(-1) wait outlasted ten false updates; a single true one releases it and "cd" can
    // type.
    text.Update(true);
    for (int i = 0; i < 10; ++i) {
        text.Update(false);
    }
    EXPECT_TRUE(text.IsComplete());
}

TEST_F(MessageLayoutTextTest, MissingTextsShowNothing) {
    MessageLayoutText text(&table, &drawer);
    // The table has no entry 99.
    text.SetText(99, nullptr);
    EXPECT_EQ(Shown(text.Layout()), u"");
    MessageLayoutText noTable(nullptr, &drawer);
    noTable.SetText(0, nullptr);
    noTable.Update(false);
    EXPECT_TRUE(noTable.IsComplete());
    EXPECT_EQ(Shown(noTable.Layout()), u"");
}

}  // namespace
