// Plays the packed demo data's title music and an effect through morvessa-headless and reads
// its audio capture back: silence until the music starts, then the music as the MML
// decoder renders it, with the effect added on top from the frame it was played at.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/audio/audio_output.h"
#include "tests/support/mml_piece.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int64_t kSamplesPerFrame = kRate / platform::audio::AudioOutput::kGameFramesPerSecond;

fs::path HeadlessTool() {
    return fs::path(MORVESSA_TEST_BINARY_DIR) / "tools/headless/morvessa-headless";
}

fs::path DemoResources() {
    return fs::path(MORVESSA_TEST_BINARY_DIR) / "demo/resource";
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// The capture as the tool writes it: a 44-byte header, then s16 stereo.
struct Capture {
    uint32_t rate = 0;
    uint16_t channels = 0;
    std::vector<int16_t> left;
    std::vector<int16_t> right;
};

bool ReadCapture(const fs::path& path, Capture& capture) {
    const std::vector<uint8_t> b = ReadFile(path);
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
        std::string(b.begin() + 36, b.begin() + 40) != "data" || Get16(b, 34) != 16) {
        return false;
    }
    capture.channels = Get16(b, 22);
    capture.rate = Get32(b, 24);
    const size_t data = Get32(b, 40);
    if (capture.channels != 2 || data != b.size() - 44 || data % 4 != 0) {
        return false;
    }
    for (size_t at = 44; at + 4 <= b.size(); at += 4) {
        capture.left.push_back(static_cast<int16_t>(Get16(b, at)));
        capture.right.push_back(static_cast<int16_t>(Get16(b, at + 2)));
    }
    return true;
}

// The title music's piece, rendered by the decoder on its own (its sine voice reads the
// trig table, which the game builds at start-up).
std::vector<int16_t> RenderTitlePiece(size_t samples) {
    return testsupport::RenderMmlPiece(
        fs::path(MORVESSA_TEST_BINARY_DIR) / "demo-generated/005/bgm_title.mml", samples);
}

int64_t FirstSound(const std::vector<int16_t>& samples, int64_t from = 0) {
    for (size_t i = static_cast<size_t>(from); i < samples.size(); ++i) {
        if (samples[i] != 0) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

double Rms(const std::vector<double>& v, int64_t begin, int64_t end) {
    double sum = 0.0;
    for (int64_t i = begin; i < end; ++i) {
        sum += v[static_cast<size_t>(i)] * v[static_cast<size_t>(i)];
    }
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

class SoundPlaybackRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(HeadlessTool()))
            << HeadlessTool() << " is not built (build the morvessa-headless target)";
        ASSERT_TRUE(fs::exists(DemoResources() / "005"))
            << "no packed demo data (build the demo_data target)";
        // A copy: whatever the run writes into its working folder stays out of the build.
        fs::create_directories(dir_ / "game");
        fs::copy(DemoResources(), dir_ / "game/resource", fs::copy_options::recursive);
    }

    // The tool's exit status.
    int Run(const std::string& options) {
        const std::string command = "'" + HeadlessTool().string() + "' --workdir '" +
                                    (dir_ / "game").string() + "' --audio-wav '" + Wav().string() +
                                    "' " + options + " > '" + (dir_ / "out.txt").string() +
                                    "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Output() {
        const std::vector<uint8_t> text = ReadFile(dir_ / "out.txt");
        return std::string(text.begin(), text.end());
    }

    fs::path Wav() const { return dir_ / "capture.wav"; }

    testsupport::TempDir dir_;
};

// The capture's left side less the title piece, aligned on the music's first sample and
// scaled by the gain that fits it best over [start, fit_end); `start` gets that sample.
std::vector<double> MusicResidual(const Capture& capture, int64_t fit_end, int64_t& start) {
    std::vector<double> residual;
    start = FirstSound(capture.left);
    const std::vector<int16_t> piece = RenderTitlePiece(capture.left.size());
    const int64_t reference_start = FirstSound(piece);
    if (start < 0 || reference_start < 0) {
        ADD_FAILURE() << "no music in the capture or the piece";
        return residual;
    }
    const int64_t offset = start - reference_start;
    auto reference = [&](int64_t i) {
        const int64_t at = i - offset;
        return at >= 0 && at < static_cast<int64_t>(piece.size())
                   ? static_cast<double>(piece[static_cast<size_t>(at)])
                   : 0.0;
    };
    double cross = 0.0;
    double power = 0.0;
    for (int64_t i = start; i < fit_end; ++i) {
        cross += capture.left[static_cast<size_t>(i)] * reference(i);
        power += reference(i) * reference(i);
    }
    const double gain = power > 0.0 ? cross / power : 0.0;
    EXPECT_GT(gain, 0.05) << "the music is not the title piece";
    for (int64_t i = 0; i < static_cast<int64_t>(capture.left.size()); ++i) {
        residual.push_back(capture.left[static_cast<size_t>(i)] - gain * reference(i));
    }
    return residual;
}

TEST_F(SoundPlaybackRun, MusicStartsAtItsFrameAndAnEffectAddsOnTop) {
    constexpr int64_t kFrames = 100;
    constexpr int64_t kMusicFrame = 20;
    constexpr int64_t kEffectFrame = 60;
    // se_item.wav: 5512 samples at 22050 Hz.
    constexpr int64_t kEffectSamples = 5512 * kRate / 22050;
    ASSERT_EQ(Run("--frames 100 --play-bgm 0@20 --play-se 2@60"), 0) << Output();
    Capture capture;
    ASSERT_TRUE(ReadCapture(Wav(), capture));
    ASSERT_EQ(capture.rate, uint32_t{kRate});
    ASSERT_EQ(static_cast<int64_t>(capture.left.size()), kFrames * kSamplesPerFrame);
    // The music and the effect sit in the middle: both sides carry the same samples.
    EXPECT_EQ(capture.left, capture.right);

    // Silent until the music's frame; the voice sounds from the next frame's audio on.
    const int64_t effect_frame_sample = kEffectFrame * kSamplesPerFrame;
    int64_t start = -1;
    const std::vector<double> residual = MusicResidual(capture, effect_frame_sample, start);
    ASSERT_FALSE(residual.empty());
    ASSERT_GE(start, kMusicFrame * kSamplesPerFrame);
    ASSERT_LT(start, (kMusicFrame + 2) * kSamplesPerFrame);

    // Until the effect comes in, the capture is the decoder's own rendering of the piece at
    // one gain (the voice's volume), up to rounding.
    const std::vector<double> music(capture.left.begin(), capture.left.end());
    EXPECT_GT(Rms(music, start, effect_frame_sample), 300.0);
    EXPECT_LT(Rms(residual, start, effect_frame_sample), 2.0);

    // The effect: a sound of its own length on top of the music from its frame on.
    int64_t effect_start = -1;
    for (int64_t i = effect_frame_sample; i < static_cast<int64_t>(residual.size()); ++i) {
        if (std::fabs(residual[static_cast<size_t>(i)]) > 8.0) {
            effect_start = i;
            break;
        }
    }
    ASSERT_GE(effect_start, effect_frame_sample) << "the effect was not heard";
    EXPECT_LT(effect_start, (kEffectFrame + 2) * kSamplesPerFrame);
    EXPECT_GT(Rms(residual, effect_start, effect_start + kEffectSamples / 2), 100.0);
    const int64_t after_effect = effect_start + kEffectSamples + kSamplesPerFrame;
    ASSERT_LT(after_effect, static_cast<int64_t>(residual.size()));
    EXPECT_LT(Rms(residual, after_effect, static_cast<int64_t>(residual.size())), 2.0);
}

// Past the part decoded when the music is loaded, the background fill has to keep up.
TEST_F(SoundPlaybackRun, MusicPlaysTheWholePiece) {
    constexpr int64_t kPieceSamples = 256000;
    ASSERT_EQ(Run("--frames 190 --play-bgm 0@5"), 0) << Output();
    Capture capture;
    ASSERT_TRUE(ReadCapture(Wav(), capture));
    int64_t start = -1;
    const std::vector<double> residual = MusicResidual(capture, 100000, start);
    ASSERT_FALSE(residual.empty());
    ASSERT_LE(start + kPieceSamples, static_cast<int64_t>(residual.size()));
    for (int64_t at = start; at + kSamplesPerFrame <= start + kPieceSamples;
         at += kSamplesPerFrame) {
        ASSERT_LT(Rms(residual, at, at + kSamplesPerFrame), 2.0)
            << "the music departs from the piece at sample " << at - start;
    }
}

TEST_F(SoundPlaybackRun, IndexesWithoutATableRowPlayNothing) {
    // SE row 3 is empty; the BGM table has sixteen rows.
    ASSERT_EQ(Run("--frames 20 --play-se 3@5 --play-bgm 16@5 --play-bgm 900@6"), 0) << Output();
    Capture capture;
    ASSERT_TRUE(ReadCapture(Wav(), capture));
    EXPECT_EQ(FirstSound(capture.left), -1);
    EXPECT_EQ(FirstSound(capture.right), -1);
}

TEST_F(SoundPlaybackRun, BadCuesAreRefused) {
    struct Case {
        const char* options;
        int status;
    };
    const Case cases[] = {
        {"--frames 5 --play-bgm 0", 2},
        {"--frames 5 --play-bgm @3", 2},
        {"--frames 5 --play-bgm 0@", 2},
        {"--frames 5 --play-bgm x@3", 2},
        {"--frames 5 --play-se 0@3x", 2},
        {"--frames 5 --play-se -1@3", 2},
        {"--frames 5 --play-se 0@0", 2},
        {"--frames 5 --play-se 0@-4", 2},
        {"--frames 5 --play-se 2147483648@3", 2},
        {"--frames 5 --play-se 0@99999999999999999999", 2},
        {"--frames 5 --play-se 0@1@2", 2},
        // Past the last frame: the run fails rather than pass with the cue unplayed.
        {"--frames 5 --play-se 0@5", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.options), c.status) << c.options << "\n" << Output();
    }
    // Both forms of a value are taken.
    EXPECT_EQ(Run("--frames 5 --play-se=0@2 --play-bgm=1@3"), 0) << Output();
}

}  // namespace
