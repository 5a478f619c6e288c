/*
 * Feeds CDecode small in-memory sounds and checks what it makes of them. Each test builds its
 * input, opens it with OpenMemory, then reads the type, format, data range or loop points back
 * through source(). One test also drains Read to compare the decoded samples with the tone that
 * was encoded. Damaged or cut input has to fail at OpenMemory, while sizes that merely claim too
 * much are cut down to the bytes present.
 */
#include "sound/decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound_fixtures.h"
#include "sound_test_env.h"

namespace {

class DecodeTest : public testing::Test {
protected:
    void SetUp() override { soundtest::StartSoundRuntime(); }
};

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST_F(DecodeTest, DetectsTheTypeFromTheFirstBytesOrTheSize) {
    std::vector<uint8_t> wav = soundtest::MakeWav({1, 2, 3, 4}, 1, 48000);
    // The 44-byte header and 10290 two-byte samples come to 20624 bytes, the exact size of an MML
    // block. The signature must therefore win over the size, or this wave would be taken for MML.
    std::vector<uint8_t> wav_mml_size =
        soundtest::MakeWav(std::vector<int16_t>((20624 - 44) / 2, 5), 1, 48000);
    ASSERT_EQ(wav_mml_size.size(), 20624u);
    std::vector<uint8_t> ogg =
        soundtest::EncodeOgg(soundtest::Tone(4800, 1, 440, 48000), 1, 48000, {});
    // The explicit length of 20 keeps the embedded zero bytes, which would otherwise end the
    // string after "RIFF\x10". The fmt chunk announces 16 bytes and none follow.
    std::vector<uint8_t> riff_no_data = Bytes(std::string("RIFF\x10\0\0\0WAVEfmt \x10\0\0\0", 20));
    std::vector<uint8_t> oggs_only = Bytes("OggS and nothing else");
    std::vector<uint8_t> mml(20624, 'x');
    std::vector<uint8_t> garbage(1000, 0x5A);
    // PCM is also the answer for unrecognized bytes, so the type alone doesn't show that data is
    // playable; "opens" holds that second expectation.
    struct Case {
        const char* what;
        const std::vector<uint8_t>* data;
        int32_t type;
        bool opens;
    } cases[] = {
        {"wave", &wav, kSoundTypePcm, true},
        {"wave of the MML size", &wav_mml_size, kSoundTypePcm, true},
        {"ogg", &ogg, kSoundTypeOgg, true},
        {"riff without data", &riff_no_data, kSoundTypePcm, false},
        {"OggS without vorbis", &oggs_only, kSoundTypePcm, false},
        {"mml by size", &mml, kSoundTypeMml, true},
        {"garbage", &garbage, kSoundTypePcm, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CDecode::DetectType(c.data->data(), static_cast<uint32_t>(c.data->size())),
                  c.type);
        CDecode d;
        EXPECT_EQ(d.OpenMemory(c.data->data(), static_cast<uint32_t>(c.data->size())), c.opens);
        if (c.opens) {
            EXPECT_EQ(d.type(), c.type);
        }
    }
    EXPECT_EQ(CDecode::DetectType(nullptr, 0), kSoundTypePcm);
}

TEST_F(DecodeTest, WaveChunksAreFoundAndCheckedAgainstTheEntry) {
    // Four 16-bit samples in two channels make two frames of 4 bytes, hence 8 data bytes after the
    // 44-byte header.
    std::vector<uint8_t> wav = soundtest::MakeWav({10, 20, 30, 40}, 2, 22050);
    CDecode d;
    ASSERT_TRUE(d.OpenMemory(wav.data(), static_cast<uint32_t>(wav.size())));
    const SoundSource& s = d.source();
    EXPECT_EQ(s.format.format_tag, 1);
    EXPECT_EQ(s.format.channels, 2);
    EXPECT_EQ(s.format.samples_per_second, 22050u);
    EXPECT_EQ(s.format.block_align, 4);
    EXPECT_EQ(s.data_size, 8u);
    EXPECT_EQ(s.data_offset, 44u);
    // The source points into the caller's buffer instead of a copy, so the buffer must outlive the
    // decoder's use of it.
    EXPECT_EQ(s.data, wav.data() + 44);
    EXPECT_EQ(s.size, wav.size());

    // A data chunk claiming more than the file holds keeps only the bytes present; so does a
    // RIFF size beyond the entry.
    std::vector<uint8_t> liar = soundtest::MakeWav({1, 2}, 1, 48000, 0xFFFFFFF0);
    liar[4] = liar[5] = liar[6] = liar[7] = 0xFF;
    CDecode l;
    ASSERT_TRUE(l.OpenMemory(liar.data(), static_cast<uint32_t>(liar.size())));
    EXPECT_EQ(l.source().data_size, 4u);
    EXPECT_EQ(l.source().size, liar.size());

    // Cut inside the data chunk header: no data chunk.
    std::vector<uint8_t> cut(wav.begin(), wav.begin() + 40);
    // The data chunk's 8-byte header starts at byte 36, so 40 bytes keep its name but lose its
    // size.
    CDecode c;
    EXPECT_FALSE(c.OpenMemory(cut.data(), static_cast<uint32_t>(cut.size())));
    // A RIFF size that ends before the data chunk hides it.
    std::vector<uint8_t> short_riff = wav;
    // The RIFF size counts from byte 8, so 20 ends the file at byte 28, ahead of the data chunk at
    // 36.
    short_riff[4] = 20;
    short_riff[5] = short_riff[6] = short_riff[7] = 0;
    CDecode sr;
    EXPECT_FALSE(sr.OpenMemory(short_riff.data(), static_cast<uint32_t>(short_riff.size())));
}

struct LoopCase {
    std::vector<std::string> comments;
    uint32_t start, end;
};

TEST_F(DecodeTest, OggLoopPointsFromTheComments) {
    // Comments apply in order, and the length is added to the start known so far: 100 then 500
    // ends at 600, but with the length first the start is still 0 and the end stays 500.
    const LoopCase cases[] = {
        {{"LOOPSTART=100"}, 0, 0},  // read only with at least two comments
        {{"LOOPSTART=100", "LOOPLENGTH=500"}, 100, 600},
        {{"LOOPLENGTH=500", "LOOPSTART=100"}, 100, 500},
        {{"TITLE=x", "LOOPLENGTH=500"}, 0, 500},
        {{"TITLE=x", "ARTIST=y"}, 0, 0},
        {{"LOOPSTART=700", "LOOPLENGTH=-500"}, 0, 0},       // ends before it starts
        {{"LOOPSTART=0", "LOOPLENGTH=99999999999"}, 0, 0},  // far beyond any buffer
    };
    std::vector<int16_t> pcm = soundtest::Tone(4800, 2, 440, 44100);
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.comments[0] + (c.comments.size() > 1 ? " " + c.comments[1] : ""));
        std::vector<uint8_t> ogg = soundtest::EncodeOgg(pcm, 2, 44100, c.comments);
        CDecode d;
        ASSERT_TRUE(d.OpenMemory(ogg.data(), static_cast<uint32_t>(ogg.size())));
        EXPECT_EQ(d.source().loop_start, c.start);
        EXPECT_EQ(d.source().loop_end, c.end);
    }
}

TEST_F(DecodeTest, OggDecodesToSixteenBitPcmOfTheStreamsFormat) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        std::vector<int16_t> pcm = soundtest::Tone(9000, channels, 1000, 32000);
        std::vector<uint8_t> ogg = soundtest::EncodeOgg(pcm, channels, 32000, {});
        CDecode d;
        ASSERT_TRUE(d.OpenMemory(ogg.data(), static_cast<uint32_t>(ogg.size())));
        const platform::audio::PcmFormat& f = d.source().format;
        EXPECT_EQ(f.channels, channels);
        EXPECT_EQ(f.samples_per_second, 32000u);
        EXPECT_EQ(f.bits_per_sample, 16);
        EXPECT_EQ(f.block_align, channels * 2);
        EXPECT_EQ(d.TotalPcmBytes(), 9000 * channels * 2);
        std::vector<int16_t> out;
        std::vector<int16_t> buf(2048);
        // Read counts bytes, so 4096 fills the 2048 samples of the buffer and n / 2 samples are
        // kept.
        for (int32_t n; (n = d.Read(buf.data(), 4096)) > 0;) {
            out.insert(out.end(), buf.begin(), buf.begin() + n / 2);
        }
        // Equal lengths must be asserted first, because the loop below indexes pcm by the size of
        // out.
        ASSERT_EQ(out.size(), pcm.size());
        double err = 0;
        for (size_t i = 1000; i < out.size(); ++i) {
            err = std::max(err, std::abs(static_cast<double>(out[i]) - pcm[i]));
        }
        EXPECT_LT(err, 2000);  // lossy, but the same tone
    }
}

TEST_F(DecodeTest, DamagedOggIsRefused) {
    std::vector<uint8_t> ogg =
        soundtest::EncodeOgg(soundtest::Tone(4800, 1, 440, 48000), 1, 48000, {});
    // Forty bytes keep the "OggS" signature but end inside the first Vorbis header packet.
    std::vector<uint8_t> head(ogg.begin(), ogg.begin() + 40);
    CDecode d;
    EXPECT_FALSE(d.OpenMemory(head.data(), static_cast<uint32_t>(head.size())));
    EXPECT_FALSE(d.IsOpen());
    // A refused open must leave no pointer into the rejected buffer.
    EXPECT_EQ(d.source().data, nullptr);
}

}  // namespace
