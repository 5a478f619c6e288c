/*
 * Lays out short messages with a small test font and checks the resulting segments, then steps the
 * layout frame by frame to check how the text is typed out. SetText splits a message into a linked
 * list of segments at its codes and line ends. Update then shows characters, counts waits and
 * reacts to an advance, and Draw turns the shown part into sprites in the drawer. Expected
 * positions follow from the font's fixed letter size, so they can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "render/font_sprite.h"
#include "render/text_sprite_list.h"
#include "tests/render/font_fixture.h"
#include "tests/render/render_env.h"
#include "ui/text/message_layout.h"

namespace {

// Letters of the test font measure 2 units each, plus 4: "ab" is 8 x 6.
class MessageLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        rendertest::EnsurePools();
        drawer.SetFontMap(&font.map);
        layout.SetDrawer(&drawer);
    }

    // Copies the linked list into a vector so tests can index it. The pointers are borrowed from
    // the layout, so take them again after another SetText.
    std::vector<const MessageLine*> Segments() const {
        std::vector<const MessageLine*> out;
        for (const MessageLine* s = layout.First(); s != nullptr; s = s->next) {
            out.push_back(s);
        }
        return out;
    }
    void Updates(int n, bool advance = false) {
        for (int i = 0; i < n; ++i) {
            layout.Update(advance);
        }
    }

    // The drawer is given the font's map and the layout is given the drawer. Members are destroyed
    // in reverse order, so each goes before the one it was given.
    fonttest::LayoutFont font{10};
    TextSpriteList drawer;
    MessageLayout layout;
};

// "ab" is 2 * 2 + 4 = 8 wide, so "cd" starts at x 8 on the same line and the total width is 16.
// The code itself is not among the 4 characters.
TEST_F(MessageLayoutTest, AColourCodeStartsASegmentAfterTheMeasuredText) {
    ASSERT_TRUE(layout.SetText(u"ab#c(1)cd"));
    const auto segments = Segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(std::u16string(segments[0]->text), u"ab");
    EXPECT_EQ(segments[0]->x, 0);
    EXPECT_EQ(segments[0]->colour[0], 189);
    EXPECT_EQ(std::u16string(segments[1]->text), u"cd");
    EXPECT_EQ(segments[1]->x, 8);
    EXPECT_EQ(segments[1]->y, 0);
    EXPECT_EQ(segments[1]->colour[0], 255);
    EXPECT_EQ(segments[1]->colour[1], 0);
    EXPECT_EQ(layout.TotalCharacters(), 4);
    EXPECT_EQ(layout.Width(), 16);
    EXPECT_EQ(layout.Height(), 6);
}

TEST_F(MessageLayoutTest, CodesAndTheirEdgeCases) {
    struct Case {
        const char16_t* text;
        std::u16string shown;  // all segment texts joined
        // A code with text before it opens a new segment even if nothing follows, so "ab#c" gives
        // 2. A code at the very start adds none, so "#c(9)ab" gives 1.
        int segments;
    };
    const Case cases[] = {
        {u"a##b", u"a#b", 1},   {u"a#xb", u"ab", 2},  // an unknown code goes with its letter
        {u"#cab", u"b", 1},      // no parenthesis: colour 0, one character swallowed
        {u"ab#", u"ab", 1},      // a number sign at the end
        {u"ab#c", u"ab", 2},     // a code letter at the end
        {u"ab#c(", u"ab", 2},    // an open parenthesis at the end
        {u"ab#w(12", u"ab", 2},  // an unclosed number
        {u"#c(9)ab", u"ab", 1},  // a colour outside the table changes nothing
        {u"#v(3)!", u"!", 1},    // no variables given
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(layout.SetText(c.text));
        std::u16string joined;
        for (const MessageLine* s : Segments()) {
            joined += s->text;
        }
        EXPECT_EQ(joined, c.shown) << std::string(c.shown.begin(), c.shown.end());
        EXPECT_EQ(static_cast<int>(Segments().size()), c.segments)
            << std::string(c.shown.begin(), c.shown.end());
    }
}

TEST_F(MessageLayoutTest, NumbersReadLikeALongInBaseZeroClampedToS32) {
    struct Case {
        const char16_t* text;
        int32_t value;
        int32_t consumed;
    };
    const Case cases[] = {
        {u"(12)x", 12, 4},
        {u"(0x10)", 16, 6},
        {u"(010)", 8, 5},
        {u"(-5)", -5, 4},
        {u"(+7)", 7, 4},
        {u"( 3)", 3, 4},
        {u"(99999999999)", INT32_MAX, 13},
        {u"(-99999999999)", INT32_MIN, 14},
        {u"(123456789012345678)", INT32_MAX, 20},
        {u"(12", 12, 3},
        {u"x", 0, 1},
        {u"", 0, 0},
        {u"(4\u30FB2)", 4, 5},
    };
    for (const Case& c : cases) {
        // Starts at -1, a value no case expects, so the empty text passes only if the function
        // really writes 0.
        int32_t consumed = -1;
        EXPECT_EQ(ReadMessageCodeNumber(c.text, &consumed), c.value);
        EXPECT_EQ(consumed, c.consumed);
    }
}

// Slots run from 0 to 31. Numbers 32 and -1 fall outside and insert nothing, while the text around
// them stays.
TEST_F(MessageLayoutTest, VariablesAreInsertedOnlyForTheir32Numbers) {
    MessageVariables variables;
    variables.values[3] = "Tom";
    variables.values[31] = "X";
    ASSERT_TRUE(layout.SetText(u"hi #v(3)#v(31)#v(32)#v(-1)!", &variables));
    std::u16string joined;
    for (const MessageLine* s : Segments()) {
        joined += s->text;
    }
    EXPECT_EQ(joined, u"hi TomX!");
}

// The empty line makes no segment but still takes height: "cd" starts at 6 + 16 = 22. The width is
// that of the widest line, not a sum.
TEST_F(MessageLayoutTest, LinesStackAndAnEmptyLineCounts16) {
    ASSERT_TRUE(layout.SetText(u"ab\n\ncd"));
    const auto segments = Segments();
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1]->y, 22);
    EXPECT_EQ(layout.Height(), 6 + 16 + 6);
    EXPECT_EQ(layout.Width(), 8);
}

// The code leaves an empty segment at the end. The line must still measure 6 from "ab", not 16 as
// an empty line would.
TEST_F(MessageLayoutTest, AMessageEndingInACodeKeepsItsLastLine) {
    ASSERT_TRUE(layout.SetText(u"ab#c(0)"));
    EXPECT_EQ(layout.Height(), 6);
}

TEST_F(MessageLayoutTest, WithoutADrawerNothingChanges) {
    MessageLayout bare;
    EXPECT_FALSE(bare.SetText(u"abc"));
    EXPECT_EQ(bare.First(), nullptr);
}

// The advance finishes all six characters within one Update, and the fast state is switched off
// again once the text is complete.
TEST_F(MessageLayoutTest, OneCharacterAFrameAndAnAdvanceShowsTheRest) {
    ASSERT_TRUE(layout.SetText(u"abcdef"));
    layout.Update(false);
    EXPECT_EQ(layout.ShownCharacters(), 1);
    layout.Update(true);
    EXPECT_EQ(layout.ShownCharacters(), 6);
    EXPECT_TRUE(layout.IsComplete());
    EXPECT_FALSE(layout.IsFast());
}

// The first Update only starts the wait. The next 16 use up the 500 ms, and the one that reaches
// zero shows no character yet; that takes one more Update.
TEST_F(MessageLayoutTest, AWaitAtTheStartCountsDownBeforeTheFirstCharacter) {
    ASSERT_TRUE(layout.SetText(u"#w(500)ab"));
    layout.Update(false);
    EXPECT_EQ(layout.WaitMs(), 500);
    Updates(16);
    EXPECT_EQ(layout.WaitMs(), 0);
    EXPECT_EQ(layout.ShownCharacters(), 0);
    layout.Update(false);
    EXPECT_EQ(layout.ShownCharacters(), 1);
}

// A wait of -1 has no end of its own: five plain updates change nothing. The advance is spent on
// leaving the stop, so the count stays at 2 until the following Update.
TEST_F(MessageLayoutTest, AStopWaitsForAnAdvanceThatShowsNothingNew) {
    ASSERT_TRUE(layout.SetText(u"ab#w(-1)cd"));
    Updates(2);
    EXPECT_EQ(layout.ShownCharacters(), 2);
    EXPECT_TRUE(layout.IsWaiting());
    Updates(5);
    EXPECT_EQ(layout.ShownCharacters(), 2);
    layout.Update(true);
    EXPECT_FALSE(layout.IsWaiting());
    EXPECT_EQ(layout.ShownCharacters(), 2);
    layout.Update(false);
    EXPECT_EQ(layout.ShownCharacters(), 3);
}

// One advance shows "abc" and starts the wait of 100. Fast typing ends there, so "de" is not shown
// along with it.
TEST_F(MessageLayoutTest, AnAdvanceStopsAtTheNextWait) {
    ASSERT_TRUE(layout.SetText(u"abc#w(100)de"));
    layout.Update(true);
    EXPECT_EQ(layout.ShownCharacters(), 3);
    EXPECT_EQ(layout.WaitMs(), 100);
    EXPECT_FALSE(layout.IsFast());
}

// The value changes as soon as the last character of a segment is shown: after "ab" it is already
// 7, before "c" appears. With no segment left it is -1.
TEST_F(MessageLayoutTest, SegmentValuesReachTheOwner) {
    ASSERT_TRUE(layout.SetText(u"#s(5)ab#s(7)cd"));
    EXPECT_EQ(layout.CurrentSValue(), 5);
    Updates(2);
    EXPECT_EQ(layout.CurrentSValue(), 7);
    Updates(2);
    EXPECT_EQ(layout.CurrentSValue(), -1);
}

TEST_F(MessageLayoutTest, DrawShowsTheShownPartWithAShadowBelowRight) {
    ASSERT_TRUE(layout.SetText(u"ab\ncd"));
    Updates(3);
    // Cleared so that the count below covers just the sprites this Draw adds.
    drawer.Clear();
    layout.Draw(10, 100, 0, true);
    // Three characters are shown, "ab" and "c", in two segments. Each gives a shadow sprite
    // followed by its text sprite, so the text lies over the shadow: indices 0 and 2 are shadows,
    // 1 and 3 text.
    ASSERT_EQ(drawer.GetSpriteCount(), 4u);
    const auto at = [this](size_t i) {
        const Transform2DEasy& t = drawer.GetSprite(i)->transform;
        return std::pair<float, float>(t.position[0], t.position[1]);
    };
    EXPECT_EQ(at(0), std::make_pair(11.0f, 101.0f));
    EXPECT_EQ(at(1), std::make_pair(10.0f, 100.0f));
    // The second line's top 6 is spaced by 1.0666667: 6.4 + 100, truncated.
    EXPECT_EQ(at(3), std::make_pair(10.0f, 106.0f));
    EXPECT_EQ(drawer.GetSprite(3)->GetTextLength(), 1u);
    EXPECT_FLOAT_EQ(drawer.GetSprite(2)->transform.colour[0], 8.0f / 255.0f);
    EXPECT_FLOAT_EQ(drawer.GetSprite(3)->transform.colour[0], 189.0f / 255.0f);
}

}  // namespace
