#include "sound/mml_decode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/random.h"
#include "runtime/trig.h"
#include "sound_fixtures.h"
#include "sound_test_env.h"

namespace {

class MmlTest : public testing::Test {
protected:
    void SetUp() override { soundtest::StartSoundRuntime(); }

    // Every sample of the piece through Read, in reads of `chunk` bytes.
    std::vector<int16_t> RenderAll(const std::vector<std::string>& tracks, int chunk = 4096) {
        block_ = soundtest::MakeMml(tracks);
        source_ = SoundSource();
        decoder_ = std::make_unique<CMmlDecode>(&source_);
        EXPECT_TRUE(decoder_->Open(block_.data(), static_cast<uint32_t>(block_.size())));
        measured_ = decoder_->MeasureSamples(1u << 30);
        std::vector<int16_t> out;
        std::vector<int16_t> buf(static_cast<size_t>(chunk) / 2 + 1);
        for (;;) {
            int32_t n = decoder_->Read(buf.data(), chunk);
            if (n <= 0) {
                break;
            }
            EXPECT_EQ(n % 2, 0);
            out.insert(out.end(), buf.begin(), buf.begin() + n / 2);
        }
        return out;
    }

    std::vector<uint8_t> block_;
    SoundSource source_;
    std::unique_ptr<CMmlDecode> decoder_;
    uint32_t measured_ = 0;
};

// Indices of sign changes from negative to non-negative.
std::vector<size_t> RisingEdges(const std::vector<int16_t>& s, size_t begin, size_t end) {
    std::vector<size_t> edges;
    for (size_t i = begin + 1; i < end && i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            edges.push_back(i);
        }
    }
    return edges;
}

size_t LastNonZero(const std::vector<int16_t>& s) {
    for (size_t i = s.size(); i > 0; --i) {
        if (s[i - 1] != 0) {
            return i;
        }
    }
    return 0;
}

TEST_F(MmlTest, OpenNeedsTheExactBlockSize) {
    std::vector<uint8_t> small(20623, 0);
    SoundSource src;
    CMmlDecode d(&src);
    EXPECT_FALSE(d.Open(small.data(), 20623));
    std::vector<uint8_t> block = soundtest::MakeMml({"A"});
    ASSERT_TRUE(d.Open(block.data(), 20624));
    EXPECT_EQ(src.size, 20624u);
    EXPECT_EQ(src.data_size, 20624u);
    EXPECT_EQ(src.format.samples_per_second, 48000u);
    EXPECT_EQ(src.format.channels, 1u);
    EXPECT_EQ(src.format.block_align, 2u);
}

TEST_F(MmlTest, A4IsA440HzSquareOfHalfASecond) {
    for (const char* text : {"A4", "A"}) {
        SCOPED_TRACE(text);
        std::vector<int16_t> s = RenderAll({text, "R1"});
        // The rest track keeps the piece going, so the whole note is heard.
        std::vector<size_t> edges = RisingEdges(s, 0, 24000);
        ASSERT_GE(edges.size(), 200u);
        double period = static_cast<double>(edges.back() - edges.front()) / (edges.size() - 1);
        EXPECT_NEAR(48000.0 / period, 440.0, 1.0);
        EXPECT_EQ(s[10], 15 * 8191 / 15);
        EXPECT_EQ(s[80], 15 * -8192 / 15);
        // Cut to whole periods, it ends before sample 24000 and never after.
        size_t end = LastNonZero(std::vector<int16_t>(s.begin(), s.begin() + 30000));
        EXPECT_LE(end, 24000u);
        EXPECT_GT(end, 24000u - 3 * 110);
    }
}

TEST_F(MmlTest, HalfTheTempoDoublesTheNote) {
    std::vector<int16_t> fast = RenderAll({"C", "R1R1"});
    std::vector<int16_t> slow = RenderAll({"T60C", "R1R1"});
    size_t a = LastNonZero(std::vector<int16_t>(fast.begin(), fast.begin() + 60000));
    size_t b = LastNonZero(std::vector<int16_t>(slow.begin(), slow.begin() + 60000));
    EXPECT_NEAR(static_cast<double>(b) / a, 2.0, 0.03);  // both are cut to whole periods
}

TEST_F(MmlTest, PieceLengthIsWholeBlocksOfTheLongestChannel) {
    struct Case {
        std::vector<std::string> tracks;
        size_t samples;
    } cases[] = {
        // A quarter at 120 is 24000 samples: 11 whole blocks, the tail is dropped.
        {{"C"}, 11 * 2048},
        {{"C", "R2"}, 23 * 2048},  // the half rest lasts 48000
        {{"", "", "CC"}, 23 * 2048},
        {{"C04"}, 11 * 2048},     // "04" reads 4 and stops at the second "4"
        {{"V15 C"}, 0},           // the space ends the only channel at once
        {{"C\r\nC"}, 11 * 2048},  // the line feed is removed, the carriage return stops it
        {{"C*comment*"}, 11 * 2048},
        {{"C*unpaired C C"}, 11 * 2048},
        {{"C8.&C16"}, (18000 + 6000) / 2048 * 2048},
        {{"L8CC"}, 11 * 2048},
        {{"T240C"}, 12000 / 2048 * 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks[0]);
        std::vector<int16_t> s = RenderAll(c.tracks);
        EXPECT_EQ(s.size(), c.samples);
        EXPECT_EQ(measured_, c.samples);
    }
}

TEST_F(MmlTest, ReadKeepsTheRemainderOfABlock) {
    std::vector<int16_t> whole = RenderAll({"O5C@2D@1E"}, 4096);
    std::vector<int16_t> pieces = RenderAll({"O5C@2D@1E"}, 1000);
    EXPECT_EQ(whole, pieces);
    EXPECT_EQ(source_.position, whole.size() * 2);
}

TEST_F(MmlTest, TheLoopEndIsTheLongestChannelsSampleCount) {
    struct Case {
        std::vector<std::string> tracks;
        uint32_t loop_end;
    } cases[] = {
        {{"C"}, 24000},  // beyond the 11 whole blocks that are heard
        {{"C", "R2"}, 48000}, {{"R2", "C"}, 48000}, {{"", "", "CC", "C"}, 48000},
        {{"C8.&C16"}, 24000}, {{"T240C"}, 12000},   {{"L8CDE", "C2.", "R1"}, 96000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks[0]);
        RenderAll(c.tracks);
        EXPECT_EQ(source_.loop_end, c.loop_end);
    }
}

// Frequency of the square wave between two samples, from its rising edges.
double MeasuredHz(const std::vector<int16_t>& s, size_t begin, size_t end) {
    std::vector<size_t> edges = RisingEdges(s, begin, end);
    if (edges.size() < 3) {
        return 0;
    }
    return 48000.0 * static_cast<double>(edges.size() - 1) /
           static_cast<double>(edges.back() - edges.front());
}

double NoteHz(int note) {
    return 440.0 * std::pow(2.0, (note - 57) / 12.0);
}

TEST_F(MmlTest, PitchOfLettersAccidentalsOctavesAndNoteNumbers) {
    struct Case {
        const char* text;
        int note;
        size_t samples;  // how long the note sounds
    } cases[] = {
        // The semitone table in octave 4.
        {"O4C", 48, 24000},
        {"O4D", 50, 24000},
        {"O4E", 52, 24000},
        {"O4F", 53, 24000},
        {"O4G", 55, 24000},
        {"O4A", 57, 24000},
        {"O4B", 59, 24000},
        // Accidentals: "#" and "+" up, "-" down, both cancel.
        {"O4C#", 49, 24000},
        {"O4C+", 49, 24000},
        {"O4D-", 49, 24000},
        {"O4C-", 47, 24000},
        {"O4B#", 60, 24000},
        {"O4C#-", 48, 24000},
        // Octaves, set and stepped.
        {"O5C", 60, 24000},
        {"O4>C", 60, 24000},
        {"O4<C", 36, 24000},
        {"O4<<A", 33, 24000},
        {"O2>>A", 57, 24000},
        // Note numbers; without one the default length's value is the number.
        {"N57", 57, 24000},
        {"N60", 60, 24000},
        {"N45", 45, 24000},
        {"L48N", 48, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int16_t> s = RenderAll({c.text, "R1"});
        EXPECT_NEAR(MeasuredHz(s, 0, c.samples), NoteHz(c.note), NoteHz(c.note) * 0.003);
    }
}

TEST_F(MmlTest, WaveformShapesOverAPeriod) {
    // 440 Hz: sample p is at phase p × 330 hundredths of a degree.
    struct Case {
        int waveform;
        int volume;
    } cases[] = {{0, 15}, {1, 15}, {2, 15}, {3, 15}, {0, 7}, {1, 7}, {2, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "@" << c.waveform << " V" << c.volume);
        std::vector<int16_t> s = RenderAll(
            {"@" + std::to_string(c.waveform) + "V" + std::to_string(c.volume) + "A", "R1"});
        const int hi = c.volume * 8191 / 15;
        const int lo = c.volume * -8192 / 15;
        const int span = c.volume * 16383 / 15;
        for (int p = 0; p < 2000; ++p) {
            const int t = p * 330 % 36000;
            int expected = 0;
            switch (c.waveform) {
                case 0:
                    expected = t < 18000 ? hi : lo;
                    break;
                case 1:
                    expected = t <= 8999    ? hi * t / 9000
                               : t <= 26999 ? hi - span * (t - 9000) / 18000
                                            : lo + hi * (t - 27000) / 9000;
                    break;
                case 2:
                    expected = hi - span * t / 36000;
                    break;
                case 3:
                    // A fifth of the square's height, from a table of 1/16 degree steps.
                    expected = static_cast<int>(std::sin(t / 100.0 * M_PI / 180.0) * hi / 5.0);
                    break;
            }
            ASSERT_NEAR(s[static_cast<size_t>(p)], expected, c.waveform == 3 ? 3 : 0) << p;
        }
    }
}

TEST_F(MmlTest, NoiseHasItsOwnGeneratorSeededByThePiece) {
    CRandBase reference;
    reference.Seed(777);
    const uint32_t first = reference.GenRand();
    GetRandom().Seed(777);
    std::vector<int16_t> a = RenderAll({"@4V15C", "R1"});
    // The game's generator gave nothing to the synthesizer.
    EXPECT_EQ(GetRandom().GenRand(), first);
    // The same piece sounds the same every time; another piece differently.
    EXPECT_EQ(RenderAll({"@4V15C", "R1"}), a);
    std::vector<int16_t> b = RenderAll({"@4V15C", "R1R1"});
    EXPECT_NE(std::vector<int16_t>(b.begin(), b.begin() + 2000),
              std::vector<int16_t>(a.begin(), a.begin() + 2000));
}

TEST_F(MmlTest, VolumeAndWaveforms) {
    std::vector<int16_t> silent = RenderAll({"V0C", "R1"});
    for (size_t i = 0; i < 24000; ++i) {
        ASSERT_EQ(silent[i], 0) << i;
    }
    auto peak = [](const std::vector<int16_t>& s) {
        int m = 0;
        for (size_t i = 0; i < 20000; ++i) {
            m = std::max(m, std::abs(static_cast<int>(s[i])));
        }
        return m;
    };
    int square = peak(RenderAll({"@0A", "R1"}));
    int sine = peak(RenderAll({"@3A", "R1"}));
    int saw = peak(RenderAll({"@2A", "R1"}));
    int tri = peak(RenderAll({"@1A", "R1"}));
    EXPECT_NEAR(sine, square / 5.0, square * 0.01);
    EXPECT_NEAR(saw, 8191, 60);
    EXPECT_NEAR(tri, 8191, 60);
    // Louder than 15 is held at 15.
    std::vector<int16_t> loud = RenderAll({"V99A", "R1"});
    EXPECT_EQ(peak(loud), square);
    // Noise stays within the volume's range and is not constant.
    std::vector<int16_t> noise = RenderAll({"@4V15C", "R1"});
    int distinct = 0;
    for (size_t i = 1; i < 2000; ++i) {
        distinct += noise[i] != noise[i - 1];
        ASSERT_GE(noise[i], -8192);
        ASSERT_LE(noise[i], 8191);
    }
    EXPECT_GT(distinct, 1000);
}

TEST_F(MmlTest, ChannelsAreSummedWithClipping) {
    std::vector<int16_t> one = RenderAll({"A"});
    std::vector<int16_t> five = RenderAll({"A", "A", "A", "A", "A"});
    ASSERT_EQ(one.size(), five.size());
    EXPECT_EQ(five[10], 32767);
    EXPECT_EQ(five[80], -32768);
}

TEST_F(MmlTest, TempoChangeRescalesEveryChannelsCurrentNote) {
    // Channel 2 changes the tempo while channel 1 holds a whole note.
    std::vector<int16_t> s = RenderAll({"A1", "R8T240R1"});
    size_t end = LastNonZero(s);
    // Channel 2 reaches the "T" (after its 12000-sample rest) while filling the sixth block, when
    // channel 1 has already rendered 12288 samples of its note; the rest of the note then goes at
    // double speed.
    EXPECT_NEAR(static_cast<double>(end), 12288 + (96000 - 12288) / 2.0, 400);
}

}  // namespace

namespace {

// The first `blocks` blocks of a piece, or fewer when it ends first.
std::vector<int16_t> FirstBlocks(const std::vector<std::string>& tracks, int blocks) {
    std::vector<uint8_t> block = soundtest::MakeMml(tracks);
    SoundSource source;
    CMmlDecode d(&source);
    EXPECT_TRUE(d.Open(block.data(), static_cast<uint32_t>(block.size())));
    std::vector<int16_t> out;
    for (int i = 0; i < blocks; ++i) {
        const int16_t* b = d.RenderBlock();
        if (b == nullptr) {
            break;
        }
        out.insert(out.end(), b, b + CMmlDecode::kBlockSamples);
    }
    return out;
}

TEST_F(MmlTest, NumbersBeyondAnyPitchOrLengthStaySilentAndInRange) {
    std::string tied_to_the_limit = "T8A1";
    for (int i = 0; i < 1000; ++i) {
        tied_to_the_limit += "&A1";
    }
    struct Case {
        const char* what;
        std::vector<std::string> tracks;
        bool audible;
    } cases[] = {
        {"octave past any integer pitch", {"O2147483647C", "R1"}, false},
        {"above 48 kHz", {"O12C", "R1"}, false},
        {"far below hearing", {"<<<<<<<<<<C", "R1"}, false},
        {"note number past any pitch", {"N2147483647", "R1"}, false},
        {"note number from a huge default length", {"L2147483647N", "R1"}, false},
        // A note held at the longest length, then slowed eightfold by the other channel.
        {"slowed past the longest note", {tied_to_the_limit, "T1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> s = FirstBlocks(c.tracks, 12);
        ASSERT_EQ(s.size(), 12u * CMmlDecode::kBlockSamples);
        // Silent throughout, or still sounding in the last block (the slowed note).
        int peak = 0;
        for (size_t i = c.audible ? s.size() - CMmlDecode::kBlockSamples : 0; i < s.size(); ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        }
        EXPECT_EQ(peak != 0, c.audible);
    }
}

}  // namespace
