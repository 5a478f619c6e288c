// The demo music list: its parser and table, every piece it generates checked by the game's
// own decoders, and the packed table played row by row through morvessa-headless.
#include "tools/soundgen/music_list.h"
#include "tools/soundgen/sound_writer.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "runtime/trig.h"
#include "sound/mml_decode.h"
#include "sound/sound_tables.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using soundgen::MusicTrack;

// Binary mode hands over the bytes unchanged, which matters because the same helper reads both the
// track list and the captured WAV. A file that cannot be opened gives an empty string, so callers
// need a check of their own, as the size assertion on the capture is.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns one. After a failed parse the test is marked failed but the caller still
// gets whatever the vector holds.
std::vector<MusicTrack> DemoTracks() {
    std::vector<MusicTrack> tracks;
    std::string error;
    EXPECT_TRUE(soundgen::ParseMusicList(
        ReadText(fs::path(MORVESSA_TEST_SOURCE_DIR) / "assets/music/tracks.txt"), &tracks, &error))
        << error;
    return tracks;
}

TEST(MusicList, TheDemoNamesSixteenRowsOfBothKinds) {
    const std::vector<MusicTrack> tracks = DemoTracks();
    // Has to stop the test on failure: with no tracks the set of rows would be empty, and reading
    // its first and last element below would be undefined.
    ASSERT_EQ(tracks.size(), 16u);
    std::set<int32_t> rows;
    std::set<std::string> generated;
    int mml = 0;
    int ogg = 0;
    for (const MusicTrack& t : tracks) {
        rows.insert(t.row);
        // The size test keeps the subtraction from wrapping on names shorter than four characters,
        // and it also leaves a bare ".mml" out of the count.
        const bool isMml = t.name.size() > 4 && t.name.substr(t.name.size() - 4) == ".mml";
        mml += isMml;
        ogg += !isMml;
        if (t.kind != MusicTrack::Kind::kKept) {
            // The names are gathered in a full pass before the check below, so a kept row may play
            // a piece that a later row of the list generates.
            generated.insert(t.name);
        }
    }
    // A row that makes no piece plays one the list makes or one the archive's folder holds.
    for (const MusicTrack& t : tracks) {
        if (t.kind == MusicTrack::Kind::kKept) {
            EXPECT_TRUE(generated.count(t.name) == 1 ||
                        fs::exists(fs::path(MORVESSA_TEST_SOURCE_DIR) / "assets/005" / t.name))
                << t.name;
        }
    }
    // The parser refuses a row named twice, so sixteen tracks mean sixteen distinct rows. With the
    // lowest at 0 and the highest at 15 there can be no gap.
    EXPECT_EQ(*rows.begin(), 0);
    EXPECT_EQ(*rows.rbegin(), 15);
    EXPECT_GT(mml, 0);
    EXPECT_GT(ogg, 0);
}

// A typing slip in a voice ends it at once, silently: every voice must play a while.
TEST(MusicList, EveryGeneratedPieceDecodesAndLastsASecondPerVoice) {
    // Set up before the first voice is decoded and torn down after the last, so decoding added to
    // this test belongs between the two calls.
    InitializeTrigTables();
    for (const MusicTrack& t : DemoTracks()) {
        SCOPED_TRACE(t.name);
        const std::vector<uint8_t> bytes = soundgen::RenderMusicTrack(t);
        // A kept row only points at an existing piece, so rendering it must give no bytes at all.
        if (t.kind == MusicTrack::Kind::kKept) {
            EXPECT_TRUE(bytes.empty());
            continue;
        }
        ASSERT_FALSE(bytes.empty());
        if (t.kind == MusicTrack::Kind::kOgg) {
            // "OggS" is the mark that opens a page of an Ogg stream. The Ogg pieces are checked no
            // further here; only the MML ones go through a decoder.
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "OggS");
            continue;
        }
        for (const std::string& voice : t.voices) {
            // The voice is wrapped as a piece of its own. Measured together, a long voice would
            // hide one that stops early.
            const std::vector<uint8_t> alone = soundgen::MakeMml({voice});
            SoundSource source;
            CMmlDecode decoder(&source);
            ASSERT_TRUE(decoder.Open(alone.data(), static_cast<uint32_t>(alone.size())));
            // At least kRate samples, one second's worth at that rate, must come out. The braces
            // make an unsigned temporary of the constant and refuse at compile time a value that
            // does not fit.
            EXPECT_GE(decoder.MeasureSamples(CMmlDecode::kRate * 60), uint32_t{CMmlDecode::kRate})
                << voice;
        }
    }
    FinalizeTrigTables();
}

TEST(MusicList, BadLinesAreRefusedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"x a.mml", "line 1: a row number 0 to 255 comes first"},
        {"# c\n\n256 a.mml", "line 3: a row number 0 to 255 comes first"},
        {"0 a.mml\n0 b.mml", "line 2: row 0 is named twice"},
        {"1", "line 1: a file name of 1 to 63 characters follows the row"},
        {"1 a.wav T90C", "line 1: only .mml and .ogg tracks are generated"},
        {"1 a.mml T90C | | D", "line 1: an MML voice is empty or holds a space"},
        {"1 a.mml A|B|C|D|E|F", "line 1: an MML piece has one to five voices"},
        {"1 a.ogg A4", "line 1: an Ogg track needs beat= and at least one chord"},
        {"1 a.ogg beat=0 A4", "line 1: beat must be between 0.05 and 10 seconds"},
        {"1 a.ogg beat=1 A4+H2", "line 1: \"H2\" is not a note"},
    };
    for (const Case& c : cases) {
        std::vector<MusicTrack> tracks;
        std::string error;
        EXPECT_FALSE(soundgen::ParseMusicList(c.text, &tracks, &error)) << c.text;
        // The whole message is compared, so rewording an error in the parser means changing it
        // here too.
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(MusicList, NoteNames) {
    // Equal temperament from A4 = 440 Hz, with a factor of 2^(1/12) per semitone: C4 lies nine
    // semitones lower, 440 * 2^(-9/12) = 261.6256, and Bb2 one above A2, 110 * 1.059463 =
    // 116.5409.
    const std::pair<const char*, double> notes[] = {
        {"A4", 440.0}, {"A3", 220.0}, {"C4", 261.6256}, {"C#4", 277.1826}, {"Bb2", 116.5409}};
    for (const auto& [name, hz] : notes) {
        double got = 0.0;
        ASSERT_TRUE(soundgen::NoteFrequency(name, &got)) << name;
        EXPECT_NEAR(got, hz, 0.001) << name;
    }
    // "A" and "A#" lack an octave, "H4" and "a4" have no valid letter, "A9" is out of the octave
    // range and "A44" has a character too many.
    for (const char* bad : {"", "A", "H4", "A#", "A9", "a4", "A44"}) {
        double got = 0.0;
        EXPECT_FALSE(soundgen::NoteFrequency(bad, &got)) << bad;
    }
}

TEST(MusicList, TheTableHasARecordPerRowUpToTheLast) {
    std::vector<MusicTrack> tracks;
    std::string error;
    ASSERT_TRUE(soundgen::ParseMusicList("2 two.mml T90C\n0 zero.ogg\n", &tracks, &error));
    // The list names row 2 before row 0 and leaves out row 1. The image must still be placed by
    // row number, with a blank record filling the gap, hence three records for two tracks.
    const std::vector<uint8_t> image = soundgen::BgmTableImage(tracks);
    ASSERT_EQ(image.size(), 3u * kSoundTableRecordBytes);
    // The parsed table is kept outside the test, where the GetBgm functions below read it, so this
    // call has to come before them.
    ParseSoundTable(false, image.data(), static_cast<uint32_t>(image.size()));
    EXPECT_EQ(GetBgmCount(), 3);
    EXPECT_EQ(std::u16string(GetBgmName(0)), u"zero.ogg");
    // A row without a name still counts in the table but yields a null pointer, which callers must
    // test before using the name.
    EXPECT_EQ(GetBgmName(1), nullptr);
    EXPECT_EQ(std::u16string(GetBgmName(2)), u"two.mml");
}

// Each row of the packed table played in turn through the game: every one is heard.
TEST(MusicList, EveryRowOfThePackedTablePlays) {
    const fs::path tool = fs::path(MORVESSA_TEST_BINARY_DIR) / "tools/headless/morvessa-headless";
    const fs::path resources = fs::path(MORVESSA_TEST_BINARY_DIR) / "demo/resource";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    ASSERT_TRUE(fs::exists(resources / "005"));
    testsupport::TempDir dir;
    fs::create_directories(dir / "game");
    fs::copy(resources, dir / "game/resource", fs::copy_options::recursive);
    // Half a second per row at the 30 frames a second used below. Row 0 is cued at frame 1, row 1
    // at 16 and row 15 at 226, within a run of 241 frames.
    constexpr int kFramesPerRow = 15;
    std::string cues;
    for (int row = 0; row < 16; ++row) {
        cues +=
            " --play-bgm " + std::to_string(row) + "@" + std::to_string(1 + row * kFramesPerRow);
    }
    const std::string command = "'" + tool.string() + "' --workdir '" + (dir / "game").string() +
                                "' --audio-wav '" + (dir / "capture.wav").string() + "' --frames " +
                                std::to_string(16 * kFramesPerRow + 1) + cues + " > '" +
                                (dir / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(dir / "out.txt");
    const std::string wav = ReadText(dir / "capture.wav");
    ASSERT_GT(wav.size(), 44u);
    const size_t samplesPerFrame = 48000 / 30;
    for (int row = 0; row < 16; ++row) {
        // The frames of the row after its first: the voice sounds from the next frame on.
        const size_t begin = (static_cast<size_t>(row * kFramesPerRow) + 3) * samplesPerFrame;
        // For row 0 the window is samples 4800 to 25600, thirteen frames that stop where the cue
        // of row 1 falls. For row 15 it ends at 241 * 1600, exactly the length of the run, which
        // is why the run has one extra frame.
        const size_t end = (static_cast<size_t>((row + 1) * kFramesPerRow) + 1) * samplesPerFrame;
        double sum = 0.0;
        for (size_t s = begin; s < end; ++s) {
            // Skips the 44 byte WAV header, then steps four bytes at a time: two 16-bit channels,
            // of which only the first is read.
            const size_t at = 44 + 4 * s;
            ASSERT_LT(at + 1, wav.size());
            // The low byte comes first. Going through uint8_t stops a byte of 0x80 or more from
            // spreading its sign over the other one: 0x18, 0xFC joins to 0xFC18, which the outer
            // cast turns into -1000.
            const auto sample = static_cast<int16_t>(static_cast<uint8_t>(wav[at]) |
                                                     static_cast<uint8_t>(wav[at + 1]) << 8);
            sum += static_cast<double>(sample) * sample;
        }
        // Root mean square of the window. Silence gives 0, so 100 out of a full scale of 32767
        // asks for audible sound without fixing how loud a piece is.
        EXPECT_GT(std::sqrt(sum / static_cast<double>(end - begin)), 100.0) << "row " << row;
    }
}

}  // namespace
