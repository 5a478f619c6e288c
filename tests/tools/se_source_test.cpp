// The readable sound-effect table: what it refuses, the samples it renders and the table
// rows it writes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/soundgen/se_source.h"

namespace {

using soundgen::ParseSeSource;
using soundgen::SeEntry;

TEST(SeSourceTest, RefusesMalformedLinesNamingTheLine) {
    const struct {
        const char* source;
        const char* message;
    } cases[] = {
        {"0 a.wav tone len=0.1\n0 b.wav tone len=0.1", "line 2: index 0 is listed twice"},
        {"0 a.wav tone len=0.1\n1 a.wav tone len=0.1", "line 2: the file a.wav is listed twice"},
        {"# a comment\n\n5 a.wav tone len=0.1 pitch=3",
         "line 3: a tone layer has no setting 'pitch'"},
        {"5 a.wav noise len=0.1 wave=saw", "line 1: a noise layer has no setting 'wave'"},
        {"5 a.wav tone from=440", "line 1: a tone layer needs len="},
        {"5 a.wav tone len=0.1 amp=2", "line 1: 'amp' is outside 0..1"},
        {"5 a.wav tone len=x", "line 1: 'len' is not a number: 'x'"},
        {"5 A.wav tone len=0.1", "line 1: the file name 'A.wav'"},
        {"5 a.mp3 tone len=0.1", "line 1: the file name 'a.mp3'"},
        {"512 a.wav tone len=0.1", "line 1: the index must be a whole number"},
        {"5 a.wav rest len=1", "line 1: the effect has no tone or noise layer"},
        {"5 a.wav tone len=0.1 |", "line 1: an empty layer"},
        {"5 a.wav tone len=0.1 repeat=0", "line 1: repeat must be a whole number"},
        {"5 a.wav tone len=15 repeat=2 gap=10", "line 1: the layer runs past 20 s"},
    };
    for (const auto& c : cases) {
        std::vector<SeEntry> entries;
        std::string error;
        EXPECT_FALSE(ParseSeSource(c.source, &entries, &error)) << c.source;
        // Searching backwards from position 0 can match only at the very start, so the message is
        // checked as a prefix and whatever the parser adds after it is left open.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.source << ": " << error;
    }
}

// The source lists index 7 before index 2, so entries[0] is the hum and entries[1] the late tone
// in all that follows.
TEST(SeSourceTest, RendersLayersAtTheirTimesAndLoopsSeamlessly) {
    std::vector<SeEntry> entries;
    std::string error;
    ASSERT_TRUE(
        ParseSeSource("7 late.wav tone from=500 len=0.1 at=0.2 decay=0 | rest len=0.5\n"
                      "2 hum.ogg tone from=400 len=1 amp=0.5 decay=0  # a loop\n",
                      &entries, &error))
        << error;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].index, 2);  // in index order
    EXPECT_TRUE(entries[0].loop);
    EXPECT_FALSE(entries[1].loop);

    // At 10000 samples a second the tone starts at 0.2 s, sample 2000, and lasts 0.1 s, up to
    // sample 3000. The rest of 0.5 s gives the 5000 samples in total.
    const std::vector<int16_t> late = soundgen::RenderSe(entries[1], 10000);
    ASSERT_EQ(late.size(), 5000u);  // the rest sets the length
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(late[i], 0) << i;  // silent until the tone's start
    int peak = 0;
    for (size_t i = 2000; i < 3000; ++i)
        peak = std::max(peak, std::abs(int(late[i])));
    EXPECT_GT(peak, 7000);  // amp 0.25 of full scale, no decay
    for (size_t i = 3000; i < late.size(); ++i)
        ASSERT_EQ(late[i], 0) << i;

    // A steady loop keeps its level across the seam: no fade at either side of it.
    // 400 Hz at 24000 samples a second: 60 samples a period.
    const std::vector<int16_t> hum = soundgen::RenderSe(entries[0], 24000);
    ASSERT_EQ(hum.size(), 24000u);
    // The window is one whole period, so the level it gives does not depend on the phase it starts
    // at. The last start that stays inside the buffer is hum.size() - 60.
    auto rms = [&](size_t from) {
        double sum = 0;
        for (size_t i = from; i < from + 60; ++i)
            sum += double(hum[i]) * hum[i];
        return std::sqrt(sum / 60.0);
    };
    // A sine's RMS is its peak divided by the square root of 2, here 16383.5 / 1.414, or about
    // 11585.
    const double steady = 0.5 * 32767 / std::sqrt(2.0);
    // The middle sets the level within 2 percent. The two ends get 10 percent, still tight enough
    // to catch a fade: a linear one across a whole period would leave less than 60 percent of the
    // level.
    EXPECT_NEAR(rms(12000), steady, steady * 0.02);
    EXPECT_NEAR(rms(0), steady, steady * 0.1) << "the loop fades in";
    EXPECT_NEAR(rms(hum.size() - 60), steady, steady * 0.1) << "the loop fades out";
    // The same source renders the same samples.
    EXPECT_EQ(soundgen::RenderSe(entries[0], 24000), hum);
}

// Short sounds within a loop (a heartbeat, a drip) stay whole, the first one included.
TEST(SeSourceTest, EventsWithinALoopAreLeftWhole) {
    std::vector<SeEntry> entries;
    ASSERT_TRUE(
        ParseSeSource("1 beat.ogg tone from=60 len=0.1 decay=0 | tone from=60 len=0.1 "
                      "decay=0 at=0.5 | rest len=1",
                      &entries, nullptr));
    // At this rate the beats cover samples 0 to 999 and 5000 to 5999, and the rest of 1 s
    // stretches the loop to 10000 samples.
    const std::vector<int16_t> beat = soundgen::RenderSe(entries[0], 10000);
    ASSERT_EQ(beat.size(), 10000u);
    auto peak = [&](size_t from, size_t count) {
        int out = 0;
        for (size_t i = from; i < from + count; ++i)
            out = std::max(out, std::abs(int(beat[i])));
        return out;
    };
    EXPECT_GT(peak(0, 1000), 7000);
    // Both beats have the same settings, so their peaks must agree exactly, although the first one
    // touches the loop's seam.
    EXPECT_EQ(peak(0, 1000), peak(5000, 1000));
    EXPECT_EQ(peak(1000, 4000), 0);
}

// The highest index is 3, so the table holds rows 0 to 3 of 132 bytes each, 528 in all, though
// only two effects are listed.
TEST(SeSourceTest, TheTableHasARowPerIndexUpToTheHighest) {
    std::vector<SeEntry> entries;
    ASSERT_TRUE(ParseSeSource("3 c.wav tone len=0.1\n1 b_2.ogg noise len=0.1", &entries, nullptr));
    const std::vector<uint8_t> table = soundgen::MakeSeTable(entries);
    ASSERT_EQ(table.size(), 4u * 132);
    // Reads a row's name from its fifth byte on as 16-bit units, low byte first, until a zero
    // unit. Row 1 starts at byte 132, so its name starts at 136. The loop has no other bound and
    // relies on that terminator.
    auto name = [&](int row) {
        std::u16string out;
        for (size_t i = size_t(row) * 132 + 4; table[i] != 0 || table[i + 1] != 0; i += 2)
            out.push_back(char16_t(table[i] | table[i + 1] << 8));
        return out;
    };
    // Indexes the source does not list keep a row with an empty name, so a row's position stays
    // equal to its index.
    EXPECT_EQ(name(0), u"");
    EXPECT_EQ(name(1), u"b_2.ogg");
    EXPECT_EQ(name(2), u"");
    EXPECT_EQ(name(3), u"c.wav");
}

}  // namespace
