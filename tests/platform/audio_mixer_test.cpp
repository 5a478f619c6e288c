/*
 * Checks the software mixer by writing known samples into buffers, rendering a few frames and
 * comparing the output exactly, apart from the gain table, which allows for rounding. Samples go
 * in through Lock and Unlock, Play starts a buffer at its cursor, and each Render call carries on
 * where the last one ended. Offsets, sizes and cursors count bytes, while Render counts stereo
 * frames, so many expectations turn one into the other. The last tests put AudioOutput on top,
 * first without a device and then with a headless one that appears late.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/audio_output.h"
#include "platform/audio/auto_reset_event.h"
#include "platform/audio/mixer.h"
#include "platform/headless/headless_audio.h"

using namespace platform::audio;

namespace {

PcmFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
    return PcmFormat::Integer(channels, rate, bits);
}

// Writes s16 samples at the start of the buffer through lock/unlock.
void Fill(SoundBuffer* b, const std::vector<int16_t>& samples) {
    // An entire-buffer lock gives a single span from byte 0, so p2 is passed back unused. A failed
    // assertion here leaves this helper but not the test that called it.
    void* p1;
    void* p2;
    uint32_t l1, l2;
    ASSERT_TRUE(b->Lock(0, 0, &p1, &l1, &p2, &l2, kLockEntireBuffer));
    ASSERT_GE(l1, samples.size() * 2);
    std::memcpy(p1, samples.data(), samples.size() * 2);
    ASSERT_TRUE(b->Unlock(p1, l1, p2, 0));
}

// Counts up from `start`: Ramp(4) is 1, 2, 3, 4. Starting at 1 rather than 0 keeps the first
// sample distinct from silence.
std::vector<int16_t> Ramp(size_t n, int start = 1) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = static_cast<int16_t>(start + static_cast<int>(i));
    }
    return v;
}

// Two samples per frame, left then right. The call moves the playing buffers on, so the order of
// renders in a test matters.
std::vector<int16_t> Render(Mixer& m, size_t frames) {
    std::vector<int16_t> out(frames * 2);
    m.Render(out.data(), frames);
    return out;
}

// A mono source without pan sounds the same on both sides, so one side is enough to compare.
std::vector<int16_t> Left(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> l(stereo.size() / 2);
    for (size_t i = 0; i < l.size(); ++i) {
        l[i] = stereo[2 * i];
    }
    return l;
}

}  // namespace

TEST(AudioMixerLock, RegionsAndFailures) {
    // The buffer has 1000 bytes. A region past the end goes on at the start: 900 + 200 gives 100
    // bytes at the tail and 100 at the head. Refused are an offset at or past the end, a length
    // above 1000, and a length of 0 unless the whole buffer is asked for, where offset and length
    // are ignored.
    struct Case {
        uint32_t offset, bytes, flags;
        bool ok;
        uint32_t len1, len2;
    } cases[] = {
        {0, 0, kLockEntireBuffer, true, 1000, 0},
        {700, 5, kLockEntireBuffer, true, 1000, 0},
        {0, 100, 0, true, 100, 0},
        {900, 100, 0, true, 100, 0},
        {900, 200, 0, true, 100, 100},
        {500, 1000, 0, true, 500, 500},
        {999, 2, 0, true, 1, 1},
        {1000, 1, 0, false, 0, 0},
        {1200, 4, 0, false, 0, 0},
        {0, 1001, 0, false, 0, 0},
        {0, 0, 0, false, 0, 0},
    };
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 1000);
    ASSERT_NE(b, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " bytes " << c.bytes);
        void* p1 = nullptr;
        void* p2 = nullptr;
        uint32_t l1 = 0, l2 = 0;
        ASSERT_EQ(b->Lock(c.offset, c.bytes, &p1, &l1, &p2, &l2, c.flags), c.ok);
        if (!c.ok) {
            continue;
        }
        EXPECT_EQ(l1, c.len1);
        EXPECT_EQ(l2, c.len2);
        // The second pointer is null exactly when the region does not wrap, so callers can test it
        // before writing.
        EXPECT_EQ(p2 == nullptr, c.len2 == 0);
        // A second lock while one is outstanding fails.
        void* q;
        uint32_t ql;
        EXPECT_FALSE(b->Lock(0, 4, &q, &ql, nullptr, nullptr, 0));
        EXPECT_TRUE(b->Unlock(p1, l1, p2, l2));
        EXPECT_FALSE(b->Unlock(p1, l1, p2, l2));
    }
}

TEST(AudioMixerLock, WrappedRegionLandsAtStart) {
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 8);  // four frames
    void* p1;
    void* p2;
    uint32_t l1, l2;
    // Byte 4 is the third frame. Of the 6 bytes, 4 fill frames three and four and the other 2 land
    // in frame one. Frame two is left unwritten and renders as 0.
    ASSERT_TRUE(b->Lock(4, 6, &p1, &l1, &p2, &l2, 0));
    const int16_t tail[2] = {30, 40};
    const int16_t head[1] = {10};
    std::memcpy(p1, tail, 4);
    std::memcpy(p2, head, 2);
    ASSERT_TRUE(b->Unlock(p1, l1, p2, l2));
    ASSERT_TRUE(b->Play(0));
    EXPECT_EQ(Left(Render(m, 4)), (std::vector<int16_t>{10, 0, 30, 40}));
}

TEST(AudioMixerBuffers, FormatsAndSizesThatAreRefused) {
    Mixer m;
    // Each format departs from an accepted one in a single property, so each refusal has one
    // cause. The block alignment of 3 contradicts two channels of 16 bits, which take 4 bytes.
    PcmFormat compressed = Pcm(2, 44100);
    compressed.format_tag = 0x0161;
    PcmFormat wide = Pcm(2, 44100, 24);
    PcmFormat surround = Pcm(6, 44100);
    PcmFormat bad_align = Pcm(2, 44100);
    bad_align.block_align = 3;
    EXPECT_EQ(m.CreateBuffer(compressed, 4096), nullptr);
    EXPECT_EQ(m.CreateBuffer(wide, 4096), nullptr);
    EXPECT_EQ(m.CreateBuffer(surround, 4096), nullptr);
    EXPECT_EQ(m.CreateBuffer(bad_align, 4096), nullptr);
    // The sizes are refused at both ends: 2 bytes hold a single mono frame, and the other is one
    // byte over the maximum.
    EXPECT_EQ(m.CreateBuffer(Pcm(1, 48000), 2), nullptr);
    EXPECT_EQ(m.CreateBuffer(Pcm(1, 48000), kMaxBufferBytes + 1), nullptr);
    EXPECT_EQ(m.BufferCount(), 0u);
}

TEST(AudioMixerPlayback, SameRateMonoIsCopiedToBothSides) {
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 16);
    Fill(b, Ramp(8));
    ASSERT_TRUE(b->Play(0));
    std::vector<int16_t> out = Render(m, 10);
    // 16 bytes are eight frames, so the last two of the ten rendered are silence and the buffer
    // has stopped by itself.
    std::vector<int16_t> expect{1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 0, 0, 0, 0};
    EXPECT_EQ(out, expect);
    // Set to a value that is no valid result, so a GetStatus that writes nothing would be noticed.
    uint32_t status = 99;
    ASSERT_TRUE(b->GetStatus(&status));
    EXPECT_EQ(status, 0u);
}

TEST(AudioMixerPlayback, EightBitAndStereoSources) {
    Mixer m;
    SoundBuffer* u8 = m.CreateBuffer(Pcm(1, 48000, 8), 4);
    void* p1;
    uint32_t l1;
    ASSERT_TRUE(u8->Lock(0, 4, &p1, &l1, nullptr, nullptr, 0));
    // 8-bit samples are unsigned around 128 and are scaled by 256: 129 becomes 256, 127 becomes
    // -256 and 255 becomes 127 * 256 = 32512.
    const uint8_t bytes[4] = {128, 129, 127, 255};
    std::memcpy(p1, bytes, 4);
    ASSERT_TRUE(u8->Unlock(p1, 4, nullptr, 0));
    u8->Play(0);
    EXPECT_EQ(Left(Render(m, 4)), (std::vector<int16_t>{0, 256, -256, 127 * 256}));

    // The first buffer has played to its end, so it adds nothing to this stereo pair, which must
    // come out with its sides unmixed.
    SoundBuffer* st = m.CreateBuffer(Pcm(2, 48000), 8);
    Fill(st, {100, -200, 300, -400});
    st->Play(0);
    EXPECT_EQ(Render(m, 2), (std::vector<int16_t>{100, -200, 300, -400}));
}

TEST(AudioMixerPlayback, LoopingWrapsAndCursorAdvances) {
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 8);
    Fill(b, {1, 2, 3, 4});
    ASSERT_TRUE(b->Play(kPlayLooping));
    EXPECT_EQ(Left(Render(m, 10)), (std::vector<int16_t>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    uint32_t play = 0;
    ASSERT_TRUE(b->GetCurrentPosition(&play, nullptr));
    // Ten frames over a loop of four end two frames in, and two mono 16-bit frames are 4 bytes.
    EXPECT_EQ(play, 4u);
    uint32_t status = 0;
    b->GetStatus(&status);
    EXPECT_EQ(status, kStatusPlaying | kStatusLooping);
}

TEST(AudioMixerPlayback, StopKeepsThePositionAndSetPositionIsChecked) {
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 16);
    Fill(b, Ramp(8));
    b->Play(0);
    Render(m, 3);
    b->Stop();
    uint32_t play = 0;
    b->GetCurrentPosition(&play, nullptr);
    // Three frames of 2 bytes each. Rendering while stopped doesn't move the cursor, so playing
    // again goes on with sample 4.
    EXPECT_EQ(play, 6u);
    EXPECT_EQ(Left(Render(m, 2)), (std::vector<int16_t>{0, 0}));
    b->Play(0);
    EXPECT_EQ(Left(Render(m, 2)), (std::vector<int16_t>{4, 5}));
    // The size itself is already out of range. Byte 14 is the eighth and last frame, so one sample
    // is heard and then silence.
    EXPECT_FALSE(b->SetCurrentPosition(16));
    EXPECT_TRUE(b->SetCurrentPosition(14));
    EXPECT_EQ(Left(Render(m, 2)), (std::vector<int16_t>{8, 0}));
}

TEST(AudioMixerPlayback, StopEventOnNaturalEndAndOnStop) {
    Mixer m;
    platform::AutoResetEvent event;
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 8);
    b->SetStopEvent(&event);
    b->Play(0);
    // Three of the four frames leave the buffer playing; the second render runs past its end and
    // sets the event.
    Render(m, 3);
    EXPECT_FALSE(event.TryWait());
    Render(m, 3);
    EXPECT_TRUE(event.TryWait());
    // The event resets itself when a wait succeeds, so one end gives one signal.
    EXPECT_FALSE(event.TryWait());

    b->Play(kPlayLooping);
    Render(m, 20);
    // Five turns of the loop are not an end, so the event stays unset until Stop.
    EXPECT_FALSE(event.TryWait());
    b->Stop();
    EXPECT_TRUE(event.TryWait());
}

TEST(AudioMixerPlayback, EndRestartRepeatsTheTailSampleExactly) {
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 10);
    Fill(b, {1, 2, 3, 4, 5});
    // The buffer has 10 bytes, so a restart at 10 has no frame to go on with.
    ASSERT_FALSE(b->SetEndRestart(10));
    // A stereo buffer of 2.5 frames: byte 9 lies in the partial frame, so there is no
    // frame to go on at.
    SoundBuffer* odd = m.CreateBuffer(Pcm(2, 48000), 10);
    EXPECT_FALSE(odd->SetEndRestart(9));
    EXPECT_TRUE(odd->SetEndRestart(4));
    m.Release(odd);
    ASSERT_TRUE(b->SetEndRestart(4));
    b->Play(0);
    // Byte 4 is the third frame: after 1 to 5 the tail 3, 4, 5 repeats without a gap, 5 + 3 + 3 =
    // 11 frames.
    EXPECT_EQ(Left(Render(m, 11)), (std::vector<int16_t>{1, 2, 3, 4, 5, 3, 4, 5, 3, 4, 5}));
    // With the looping flag the whole buffer repeats and the restart point is unused.
    b->SetCurrentPosition(0);
    b->Play(kPlayLooping);
    EXPECT_EQ(Left(Render(m, 7)), (std::vector<int16_t>{1, 2, 3, 4, 5, 1, 2}));
}

TEST(AudioMixerPlayback, DuplicatePlaysWhileItsOriginalIsWritten) {
    Mixer m;
    SoundBuffer* original = m.CreateBuffer(Pcm(1, 48000), 16);
    Fill(original, Ramp(8, 10));
    SoundBuffer* dup = m.Duplicate(original);
    ASSERT_NE(dup, nullptr);
    ASSERT_TRUE(dup->Play(kPlayLooping));
    // Four frames put the duplicate's cursor at byte 8, exactly where the region locked below
    // begins.
    EXPECT_EQ(Left(Render(m, 4)), (std::vector<int16_t>{10, 11, 12, 13}));

    // Rewrite the second half of the shared samples while the duplicate plays on: the
    // locked span is heard as silence, the rest as it was.
    void* p1;
    uint32_t l1;
    ASSERT_TRUE(original->Lock(8, 8, &p1, &l1, nullptr, nullptr, 0));
    EXPECT_EQ(Left(Render(m, 2)), (std::vector<int16_t>{0, 0}));  // not blocked
    const int16_t fresh[4] = {-1, -2, -3, -4};
    std::memcpy(p1, fresh, 8);
    ASSERT_TRUE(original->Unlock(p1, 8, nullptr, 0));
    // The two silent frames still moved the cursor on, to the seventh. It therefore hears the last
    // two new samples and then wraps to the untouched first half.
    EXPECT_EQ(Left(Render(m, 4)), (std::vector<int16_t>{-3, -4, 10, 11}));

    // Each has its own cursor and status; releasing the original keeps the samples alive.
    uint32_t status = 0;
    original->GetStatus(&status);
    EXPECT_EQ(status, 0u);
    m.Release(original);
    EXPECT_EQ(Left(Render(m, 2)), (std::vector<int16_t>{12, 13}));
    EXPECT_EQ(m.BufferCount(), 1u);
}

TEST(AudioMixerGain, VolumeAndPanTable) {
    // Values are hundredths of a decibel, so the factor is 10^(v / 2000): -2000 gives 0.1 and -600
    // gives 0.501187. Positive pan lowers the left side and negative pan the right, multiplied
    // with the volume, which is why the last case has the square on the left.
    struct Case {
        int32_t volume, pan;
        double left, right;
    } cases[] = {
        {0, 0, 1.0, 1.0},
        {-1250, 0, 0.237137, 0.237137},
        {-2000, 0, 0.1, 0.1},
        {-10000, 0, 0.0, 0.0},
        {0, 2000, 0.1, 1.0},
        {0, -2000, 1.0, 0.1},
        {-600, 600, 0.501187 * 0.501187, 0.501187},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
        Mixer m;
        SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 4);
        Fill(b, {20000, 20000});
        ASSERT_TRUE(b->SetVolume(c.volume));
        ASSERT_TRUE(b->SetPan(c.pan));
        b->Play(0);
        std::vector<int16_t> out = Render(m, 1);
        EXPECT_NEAR(out[0], 20000 * c.left, 1.0);
        EXPECT_NEAR(out[1], 20000 * c.right, 1.0);
    }
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 4);
    // Volume runs from -10000 to 0 and can't amplify; pan runs from -10000 to 10000. A refused
    // value leaves the old one, still 0 here.
    EXPECT_FALSE(b->SetVolume(1));
    EXPECT_FALSE(b->SetVolume(-10001));
    EXPECT_FALSE(b->SetPan(10001));
    EXPECT_FALSE(b->SetPan(-10001));
    int32_t v = 1;
    b->GetVolume(&v);
    EXPECT_EQ(v, 0);
}

TEST(AudioMixerMix, VoicesAreSummedAndClipped) {
    Mixer m;
    SoundBuffer* a = m.CreateBuffer(Pcm(1, 48000), 4);
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 4);
    Fill(a, {30000, -30000});
    Fill(b, {30000, -30000});
    a->Play(0);
    b->Play(0);
    // The sums of 60000 and -60000 stop at the 16-bit limits; without clipping they would wrap and
    // change sign.
    EXPECT_EQ(Left(Render(m, 2)), (std::vector<int16_t>{32767, -32768}));
}

TEST(AudioMixerMix, OtherRatesAreResampled) {
    Mixer m(48000);
    // At half the output rate each source frame lasts two output frames, so 100 frames cover 200.
    // A constant signal must pass through unchanged, whatever is interpolated.
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 24000), 200);
    std::vector<int16_t> dc(100, 1000);
    Fill(b, dc);
    b->Play(0);
    std::vector<int16_t> out = Left(Render(m, 210));
    for (size_t i = 0; i < 200; ++i) {
        ASSERT_EQ(out[i], 1000) << i;
    }
    EXPECT_EQ(out[205], 0);
    // Linear interpolation halfway between two source frames.
    Mixer m2(48000);
    SoundBuffer* r = m2.CreateBuffer(Pcm(1, 24000), 4);
    Fill(r, {0, 1000});
    r->Play(0);
    // The last source frame has no successor to blend with, so its value is held for both of its
    // output frames.
    EXPECT_EQ(Left(Render(m2, 4)), (std::vector<int16_t>{0, 500, 1000, 1000}));
}

TEST(AudioOutput, SilentSinkAdvancesOneGameFramePerService) {
    Mixer m(48000);
    AudioOutput out(m);
    // Without a device the output still counts as open and keeps the buffers moving, so code that
    // waits for a sound to end does not wait forever.
    out.Open(nullptr);
    EXPECT_TRUE(out.IsOpen());
    EXPECT_FALSE(out.HasDevice());
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 3200 * 2);
    b->Play(0);
    out.Service();
    uint32_t play = 0;
    b->GetCurrentPosition(&play, nullptr);
    // One service moves on 1600 frames, a thirtieth of a second at 48000. The buffer holds 3200,
    // so the second service reaches its end.
    EXPECT_EQ(play, 1600u * 2);
    out.Service();
    uint32_t status = 1;
    b->GetStatus(&status);
    EXPECT_EQ(status, 0u);
}

TEST(AudioOutput, HeadlessDeviceRendersWhenPumpedAndRetriesWhenMissing) {
    Mixer m(48000);
    AudioOutput out(m);
    platform::headless::HeadlessAudio device;
    device.SetAvailable(false);
    EXPECT_FALSE(out.Open(&device));
    std::vector<int16_t> heard;
    device.SetListener([&](const int16_t* s, size_t frames, int rate) {
        EXPECT_EQ(rate, 48000);
        // `frames` counts stereo pairs, hence twice as many samples to copy.
        heard.insert(heard.end(), s, s + frames * 2);
    });
    device.SetAvailable(true);
    int tries = 0;
    while (!out.RetryDevice()) {
        // Most calls may return false without a device, but one within the retry interval has to
        // succeed. The assertion also keeps the loop from running on.
        ASSERT_LT(++tries, AudioOutput::kRetryInterval + 1);
    }
    EXPECT_TRUE(out.HasDevice());
    SoundBuffer* b = m.CreateBuffer(Pcm(1, 48000), 4);
    Fill(b, {7, 8});
    b->Play(0);
    out.Service();
    // One service delivers 1600 frames of two samples. The mono 7 and 8 fill samples 0 to 3, and
    // silence follows from sample 4.
    ASSERT_EQ(heard.size(), 3200u);
    EXPECT_EQ(heard[0], 7);
    EXPECT_EQ(heard[3], 8);
    EXPECT_EQ(heard[4], 0);
    out.Close();
    EXPECT_FALSE(device.IsOpen());
}
