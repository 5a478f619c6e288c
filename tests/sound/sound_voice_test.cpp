// Voices, channels, groups, resources and the background fill, rendered frame by frame:
// each frame is one group update followed by 1600 samples at 48 kHz.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/audio/mixer.h"
#include "sound/sound_device.h"
#include "sound/sound_handle.h"
#include "sound/sound_resource.h"
#include "sound_fixtures.h"
#include "sound_test_env.h"

namespace {

using platform::audio::Mixer;

// 1600 samples at 48 kHz last 1/30 of a second. It counts samples per channel, so a stereo frame
// holds twice as many values.
constexpr size_t kFrame = 1600;

// Each test starts with a device, fresh channel groups and no resources. The cached channel
// pointers are taken after the groups are created and must not be used once TearDown has destroyed
// them.
class VoiceTest : public testing::Test {
protected:
    void SetUp() override {
        soundtest::StartSoundRuntime();
        CSoundDevice::Create(nullptr);
        CreateSoundChannelGroups();
        se_ = SeGroup.Channel(0);
        bgm_ = BgmGroup.Channel(0);
    }
    void TearDown() override {
        DestroySoundChannelGroups();
        CSoundResourceManager::GetInstance().ReleaseAll();
        CSoundDevice::Release();
        // Voices, resources and the device are gone by now, so a buffer still counted here was
        // leaked by one of them.
        EXPECT_EQ(Mixer::Shared().BufferCount(), 0u);
    }

    // Returns the id the manager gave the resource, or 0 if loading failed. Callers often pass a
    // temporary vector, so the resource must not depend on these bytes after LoadMemory returns.
    int32_t Add(const std::vector<uint8_t>& bytes, const char16_t* name = u"x") {
        CSoundResource* r =
            CSoundResource::LoadMemory(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(r, nullptr);
        if (r == nullptr) {
            return 0;
        }
        CSoundResourceManager::GetInstance().Register(r);
        return r->id;
    }

    // One frame: update, then render. Returns the left channel.
    std::vector<int16_t> Frame() {
        // Updating before rendering lets a voice started since the last frame be heard from this
        // frame's first sample, and lets one stopped with no fade fall silent in this same frame.
        UpdateSoundChannelGroups();
        std::vector<int16_t> stereo(kFrame * 2);
        Mixer::Shared().Render(stereo.data(), kFrame);
        std::vector<int16_t> left(kFrame);
        for (size_t i = 0; i < kFrame; ++i) {
            left[i] = stereo[2 * i];
        }
        return left;
    }

    // Buffer volumes run from -10000 (silent) to 0 (full), so the result 1 for a missing voice or
    // buffer cannot be mistaken for a real volume.
    int32_t BufferVolume(CSoundHandle* h) {
        int32_t v = 1;
        if (h == nullptr || h->buffer() == nullptr) {
            return 1;
        }
        h->buffer()->GetVolume(&v);
        return v;
    }

    CSoundChannel* se_ = nullptr;
    CSoundChannel* bgm_ = nullptr;
};

std::vector<int16_t> Ramp(size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        // Values run from 1 to 20000, so they fit 16 bits and are never 0. A zero in the output is
        // therefore silence and not part of the sound.
        v[i] = static_cast<int16_t>(1 + i % 20000);
    }
    return v;
}

// The whole decoded PCM of a stream, read independently.
std::vector<int16_t> DecodeAll(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out;
    EXPECT_TRUE(soundtest::DecodeAll(bytes, &out));
    return out;
}

// The resource's buffer as it stands.
std::vector<int16_t> BufferContents(CSoundResource* r) {
    EXPECT_TRUE(r->Lock(0, 0, platform::audio::kLockEntireBuffer));
    // The locked length is in bytes, hence the division by 2 for 16-bit samples. The data is
    // copied out before Unlock, as the pointer is good only while the lock is held.
    std::vector<int16_t> out(r->lock_len1 / 2);
    std::memcpy(out.data(), r->lock_ptr1, out.size() * 2);
    r->Unlock();
    return out;
}

bool WaitForFill(CSoundResource* r) {
    // Polls for about 4 seconds at most (2000 times 2 ms), so a fill that never ends fails the
    // test and does not hang it.
    for (int i = 0; i < 2000 && !r->FillDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return r->FillDone();
}

TEST(SoundFadeTest, StepsLinearlyAndSettles) {
    SoundFade f;
    f.Set(1.0f);
    f.from = 1.0f;
    f.to = 0.0f;
    f.frames = 4;
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        f.Step();
        seen.push_back(f.current);
    }
    // A drop of 1.0 over 4 frames is 0.25 a step. These fractions are exact in binary, so the
    // floats can be compared for equality. The fifth step changes nothing, because the fade has
    // settled with no frames left and its start value moved to the target.
    EXPECT_EQ(seen, (std::vector<float>{0.75f, 0.5f, 0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(f.frames, 0);
    EXPECT_EQ(f.from, 0.0f);
}

TEST(SoundVolumeCurve, HundredthsOfADecibel) {
    EXPECT_EQ(SoundVolumeToBuffer(1.0f), 0);
    // The checked values fit -5000 * (1 - v)^2: a volume of 0.5 gives -5000 * 0.25 = -1250, and
    // 0.1 gives about -5000 * 0.81 = -4050.
    EXPECT_EQ(SoundVolumeToBuffer(0.5f), -1250);
    // 0.1f is a little above a tenth, so the product is a hair short of -4050 and truncates.
    EXPECT_EQ(SoundVolumeToBuffer(0.1f), -4049);
    // Zero, negative and NaN volumes all go to the floor of -10000, the lowest buffer volume.
    EXPECT_EQ(SoundVolumeToBuffer(0.0f), -10000);
    EXPECT_EQ(SoundVolumeToBuffer(-0.5f), -10000);
    EXPECT_EQ(SoundVolumeToBuffer(std::nanf("")), -10000);
    // Above 1 the curve would rise again; it is held at full volume.
    EXPECT_EQ(SoundVolumeToBuffer(2.0f), 0);
    // The curve itself does not go below -5000, so there is a jump between the smallest positive
    // volume and zero.
    EXPECT_GT(SoundVolumeToBuffer(1e-6f), -5000);
}

TEST_F(VoiceTest, PcmPlaysOnceAndIdlesAfterItsBufferEnds) {
    int32_t id = Add(soundtest::MakeWav(Ramp(2000), 1, 48000));
    int32_t key = se_->Play(id);
    ASSERT_NE(key, 0);
    CSoundHandle* h = se_->Find(key);
    EXPECT_EQ(h->state(), CSoundHandle::kStarting);
    std::vector<int16_t> f1 = Frame();
    EXPECT_EQ(h->state(), CSoundHandle::kPlaying);
    std::vector<int16_t> ramp = Ramp(2000);
    EXPECT_TRUE(std::equal(f1.begin(), f1.end(), ramp.begin()));
    std::vector<int16_t> f2 = Frame();
    // The 2000 samples fill the first frame and 400 of the second, and the rest of that frame is
    // silent. The state still reads kPlaying because only an update can notice the end, which
    // takes the third frame.
    EXPECT_TRUE(std::equal(f2.begin(), f2.begin() + 400, ramp.begin() + 1600));
    EXPECT_EQ(f2[400], 0);
    EXPECT_EQ(h->state(), CSoundHandle::kPlaying);
    Frame();
    EXPECT_EQ(h->state(), CSoundHandle::kIdle);
    // An idle voice no longer answers to its key, though the handle pointer can still be read
    // since the channel owns its voices.
    EXPECT_EQ(se_->Find(key), nullptr);
}

TEST_F(VoiceTest, PlayLoopRepeatsUntilStopped) {
    int32_t id = Add(soundtest::MakeWav(Ramp(1000), 1, 48000));
    int32_t key = se_->PlayLoop(id);
    CSoundHandle* h = se_->Find(key);
    for (int i = 0; i < 5; ++i) {
        std::vector<int16_t> f = Frame();
        // Frame i starts at sample i * 1600 of a 1000-sample loop, so the first values are 1, 601,
        // 201, 801 and 401. A gap or a repeated sample at the seam would shift them.
        EXPECT_EQ(f[0], 1 + static_cast<int>((i * kFrame) % 1000));
    }
    EXPECT_EQ(h->state(), CSoundHandle::kPlaying);
    EXPECT_TRUE(se_->StopAll(0));
    std::vector<int16_t> f = Frame();
    EXPECT_EQ(h->state(), CSoundHandle::kIdle);
    EXPECT_EQ(*std::max_element(f.begin(), f.end()), 0);
}

TEST_F(VoiceTest, StopFadeIsLinearAndCanOnlyBeShortened) {
    int32_t id = Add(soundtest::MakeWav(Ramp(1000), 1, 48000));
    int32_t key = se_->PlayLoop(id);
    CSoundHandle* h = se_->Find(key);
    Frame();
    // 0 is full volume here, so the fade below starts from an unattenuated buffer.
    ASSERT_EQ(BufferVolume(h), 0);
    EXPECT_TRUE(se_->StopAll(30));
    for (int k = 1; k < 30; ++k) {
        Frame();
        ASSERT_EQ(h->state(), CSoundHandle::kEnding) << k;
        // After k updates (30 - k) / 30 of the volume is left, for example 0.9 after 3, and the
        // buffer receives that value through the volume curve. The 30th update, after the loop,
        // makes the voice idle.
        float v = static_cast<float>(30 - k) / 30.0f;
        EXPECT_NEAR(h->stop_fade().current, v, 1e-5f);
        EXPECT_EQ(BufferVolume(h), SoundVolumeToBuffer(v)) << k;
        if (k == 10) {
            EXPECT_FALSE(se_->StopAll(60));  // longer: unchanged
            // The frame count is the length of the whole fade and does not count down: it still
            // reads 30 after 10 updates.
            EXPECT_EQ(h->stop_fade().frames, 30);
        }
    }
    Frame();
    EXPECT_EQ(h->state(), CSoundHandle::kIdle);

    key = se_->PlayLoop(id);
    h = se_->Find(key);
    Frame();
    se_->StopAll(30);
    for (int k = 0; k < 15; ++k) {
        Frame();
    }
    float at = h->stop_fade().current;
    // About 0.5 is left after 15 of 30 frames, and the new fade goes from there to 0 in 10 steps,
    // so the first gives 0.45. StopAll returns false although the fade was changed, so its result
    // does not tell whether a shorter stop took effect.
    EXPECT_FALSE(se_->StopAll(10));  // shorter: restarts from where it is
    for (int k = 1; k < 10; ++k) {
        Frame();
        EXPECT_NEAR(h->stop_fade().current, at * (10 - k) / 10.0f, 1e-5f);
    }
    Frame();
    EXPECT_EQ(h->state(), CSoundHandle::kIdle);
}

TEST_F(VoiceTest, VolumeAndPanReachTheBuffer) {
    // A constant signal makes every sample show the gain directly, whichever index is read.
    int32_t id = Add(soundtest::MakeWav(std::vector<int16_t>(4000, 20000), 1, 48000));
    int32_t key = se_->PlayLoop(id);
    CSoundHandle* h = se_->Find(key);
    se_->SetVolume(key, 0.5f);
    std::vector<int16_t> f = Frame();
    EXPECT_EQ(BufferVolume(h), -1250);
    // -1250 hundredths of a decibel is -12.5 dB, a factor of 10^(-12.5 / 20) = 0.2371, so about
    // 4742 is expected.
    EXPECT_NEAR(f[100], 20000 * 0.2371, 2);
    se_->SetVolume(key, -0.5f);
    Frame();
    EXPECT_EQ(BufferVolume(h), -10000);
    se_->SetVolume(key, 2.0f);
    Frame();
    EXPECT_EQ(BufferVolume(h), 0);
    se_->SetVolume(key, std::nanf(""));
    Frame();
    EXPECT_EQ(BufferVolume(h), -10000);
    se_->SetVolume(key, 1.0f);
    se_->SetVolume(0, 0.1f);  // no voice has key 0
    Frame();
    EXPECT_EQ(BufferVolume(h), 0);

    // Pan maps linearly from -1..1 to -10000..10000, so 0.25 gives 2500. Values outside are
    // clamped, and NaN falls back to the centre.
    struct PanCase {
        float pan;
        int32_t buffer;
    } pans[] = {{-1.0f, -10000}, {0.25f, 2500}, {1.0f, 10000}, {3.0f, 10000}, {std::nanf(""), 0}};
    for (const PanCase& p : pans) {
        se_->SetHandlePan(key, p.pan);
        Frame();
        int32_t got = 0;
        h->buffer()->GetPan(&got);
        EXPECT_EQ(got, p.buffer) << p.pan;
    }
    // Group and channel volumes multiply in.
    SeGroup.SetVolume(0.5f);
    se_->SetHandlePan(key, 0.0f);
    Frame();
    // The voice's 1.0 times the group's 0.5 is 0.5, which the curve turns into -1250.
    EXPECT_EQ(BufferVolume(h), -1250);
}

TEST_F(VoiceTest, TheThirtyThirdEffectIsDropped) {
    int32_t id = Add(soundtest::MakeWav(Ramp(100), 1, 48000));
    std::vector<int32_t> keys;
    for (int i = 0; i < 32; ++i) {
        keys.push_back(se_->Play(id));
        EXPECT_NE(keys.back(), 0);
    }
    EXPECT_EQ(se_->Play(id), 0);
    EXPECT_EQ(se_->Play(9999), 0);  // no such resource
    for (size_t i = 1; i < keys.size(); ++i) {
        // Keys keep growing from one voice to the next, so an old key cannot come to mean a newer
        // voice.
        EXPECT_GT(keys[i], keys[i - 1]);
    }
    // The 100 samples end within the first frame, but the voices become free only when the second
    // frame's update sees it.
    Frame();
    Frame();
    EXPECT_NE(se_->Play(id), 0);  // they ended, so there is room again
}

TEST_F(VoiceTest, OggLoopPointsRepeatTheTailSampleExactly) {
    std::vector<int16_t> pcm = soundtest::Tone(6000, 2, 700, 48000);
    std::vector<uint8_t> ogg =
        soundtest::EncodeOgg(pcm, 2, 48000, {"LOOPSTART=1000", "LOOPLENGTH=2000"});
    // Vorbis is lossy, so the output is compared with an independent decode and not with the tone
    // that was encoded.
    std::vector<int16_t> decoded = DecodeAll(ogg);
    int32_t id = Add(ogg);
    CSoundResource* r = CSoundResourceManager::GetInstance().FindById(id);
    ASSERT_NE(r->buffer, nullptr);
    // The buffer ends at the loop end: (1000 + 2000) frames * 4 bytes for 16-bit stereo = 12000.
    // The other 3000 frames of the stream are left out.
    EXPECT_EQ(r->buffer->Bytes(), 12000u);
    EXPECT_EQ(r->has_loop_points, 1);

    auto left_at = [&](size_t frame) { return decoded[frame * 2]; };
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "PlayLoop" : "Play");
        int32_t key = loop ? se_->PlayLoop(id) : se_->Play(id);
        std::vector<int16_t> heard;
        for (int i = 0; i < 5; ++i) {
            std::vector<int16_t> f = Frame();
            heard.insert(heard.end(), f.begin(), f.end());
        }
        for (size_t i = 0; i < heard.size(); ++i) {
            // Both ways play 3000 frames first. Play then repeats frames 1000 to 2999, while
            // PlayLoop goes back to the start of the buffer: output sample 5000 is frame 1000 with
            // Play and frame 2000 with PlayLoop.
            size_t src = i < 3000 ? i : (loop ? i % 3000 : 1000 + (i - 3000) % 2000);
            ASSERT_EQ(heard[i], left_at(src)) << i;
        }
        CSoundHandle* h = se_->Find(key);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->state(), CSoundHandle::kPlaying);  // ends only when stopped
        se_->StopAll(0);
        Frame();
    }
}

TEST_F(VoiceTest, OggWithoutLoopLengthIsSizedFromTheStreamAndStreamedInTheBackground) {
    // Longer than what the load decodes, so the rest comes from the decode thread.
    std::vector<int16_t> pcm = soundtest::Tone(48000 * 3, 2, 330, 48000);
    std::vector<uint8_t> ogg = soundtest::EncodeOgg(pcm, 2, 48000, {});
    std::vector<int16_t> decoded = DecodeAll(ogg);
    int32_t id = Add(ogg);
    CSoundResource* r = CSoundResourceManager::GetInstance().FindById(id);
    EXPECT_EQ(r->buffer->Bytes(), decoded.size() * 2);
    // Loading decodes only this first part. The atomic byte count tells how far the buffer is
    // filled and reaches the full size when the thread is done.
    EXPECT_EQ(r->bytes.load(), static_cast<int32_t>(kLoadDecodeBytes));
    // Two voices of the same sound; one fill owner.
    int32_t a = se_->Play(id);
    int32_t b = se_->Play(id);
    Frame();
    // The wait has to come before StopAll, because stopping the voice also stops the thread that
    // fills the buffer.
    ASSERT_TRUE(WaitForFill(r));
    EXPECT_EQ(BufferContents(r), decoded);
    EXPECT_EQ(r->bytes.load(), static_cast<int32_t>(decoded.size() * 2));
    se_->StopAll(0);
    Frame();
    EXPECT_EQ(se_->Find(a), nullptr);
    EXPECT_EQ(se_->Find(b), nullptr);
}

TEST_F(VoiceTest, AFillStoppedMidwayIsContinuedByTheNextVoice) {
    std::vector<int16_t> pcm = soundtest::Tone(48000 * 4, 2, 523, 48000);
    std::vector<uint8_t> ogg = soundtest::EncodeOgg(pcm, 2, 48000, {});
    std::vector<int16_t> decoded = DecodeAll(ogg);
    int32_t id = Add(ogg);
    CSoundResource* r = CSoundResourceManager::GetInstance().FindById(id);
    for (int attempt = 0; attempt < 3; ++attempt) {
        se_->Play(id);
        Frame();  // playing: its thread starts filling
        // Waits of 0, 1 and 2 ms stop the fill at different places, so it is taken up again from
        // more than one position.
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt));
        se_->StopAll(0);
        Frame();  // reset: the thread is stopped wherever it is
    }
    se_->Play(id);
    Frame();
    ASSERT_TRUE(WaitForFill(r));
    // A full match shows that the later fill went on where the earlier one stopped, with no part
    // skipped or written twice.
    EXPECT_EQ(BufferContents(r), decoded);
}

TEST_F(VoiceTest, MmlResourcesPlayTheRenderedPiece) {
    std::vector<uint8_t> mml = soundtest::MakeMml({"T240L8O5CDEFGAB>C"});
    std::vector<int16_t> rendered = DecodeAll(mml);
    ASSERT_FALSE(rendered.empty());
    int32_t id = Add(mml);
    CSoundResource* r = CSoundResourceManager::GetInstance().FindById(id);
    ASSERT_NE(r->buffer, nullptr);
    EXPECT_EQ(r->buffer->Bytes(), rendered.size() * 2);
    EXPECT_EQ(r->has_loop_points, 0);
    // The buffer is complete before any voice has played, so an MML piece is rendered while it
    // loads and needs no fill thread.
    EXPECT_EQ(BufferContents(r), rendered);
    se_->Play(id);
    std::vector<int16_t> heard;
    while (heard.size() < rendered.size()) {
        std::vector<int16_t> f = Frame();
        heard.insert(heard.end(), f.begin(), f.end());
    }
    // Whole frames are rendered, so the last one usually runs past the end of the piece and the
    // surplus is cut off.
    heard.resize(rendered.size());
    EXPECT_EQ(heard, rendered);
}

TEST_F(VoiceTest, AnMmlPieceOnPlayLoopStartsAgainAtItsEnd) {
    std::vector<uint8_t> mml = soundtest::MakeMml({"T240L8O5@1CEG>C", "T240L4O3@3GE"});
    std::vector<int16_t> rendered = DecodeAll(mml);
    ASSERT_FALSE(rendered.empty());
    int32_t id = Add(mml);
    ASSERT_TRUE(CSoundResourceManager::GetInstance().FindById(id)->FillDone());
    int32_t key = bgm_->PlayLoop(id);
    std::vector<int16_t> heard;
    // Two and a half passes take the voice over the seam twice.
    while (heard.size() < rendered.size() * 5 / 2) {
        std::vector<int16_t> f = Frame();
        heard.insert(heard.end(), f.begin(), f.end());
    }
    for (size_t i = 0; i < heard.size(); ++i) {
        ASSERT_EQ(heard[i], rendered[i % rendered.size()]) << i;
    }
    EXPECT_EQ(bgm_->Find(key)->state(), CSoundHandle::kPlaying);
}

TEST_F(VoiceTest, ResourcesLoadedWithoutADeviceGetTheirBufferWhenPlayed) {
    CSoundDevice::Release();
    std::vector<int16_t> ramp = Ramp(3000);
    int32_t id = Add(soundtest::MakeWav(ramp, 1, 48000));
    CSoundResource* r = CSoundResourceManager::GetInstance().FindById(id);
    EXPECT_EQ(r->buffer, nullptr);
    // No device: the voice goes through its states silently in one update.
    int32_t key = se_->Play(id);
    Frame();
    EXPECT_EQ(se_->Find(key), nullptr);
    // The device comes back (as the frame tick's retry would make it) and the buffer follows.
    CSoundDevice::Create(nullptr);
    se_->Play(id);
    std::vector<int16_t> f = Frame();
    ASSERT_NE(r->buffer, nullptr);
    // 3000 mono samples of 2 bytes each, the size the buffer would have had if a device had been
    // there at load.
    EXPECT_EQ(r->buffer->Bytes(), 6000u);
    EXPECT_TRUE(std::equal(f.begin(), f.end(), ramp.begin()));

    // A loop span shorter than one fill pass, none of it decoded at load: the voice's
    // thread fills all of it.
    CSoundDevice::Release();
    std::vector<uint8_t> ogg = soundtest::EncodeOgg(soundtest::Tone(6000, 2, 700, 48000), 2, 48000,
                                                    {"LOOPSTART=1000", "LOOPLENGTH=2000"});
    std::vector<int16_t> decoded = DecodeAll(ogg);
    // With no device there is no buffer to decode into, so the byte count stays 0 until a voice
    // plays the sound.
    CSoundResource* loop = CSoundResourceManager::GetInstance().FindById(Add(ogg, u"loop"));
    EXPECT_EQ(loop->buffer, nullptr);
    EXPECT_EQ(loop->bytes.load(), 0);
    CSoundDevice::Create(nullptr);
    se_->Play(loop->id);
    Frame();
    ASSERT_NE(loop->buffer, nullptr);
    EXPECT_EQ(loop->buffer->Bytes(), 12000u);
    ASSERT_TRUE(WaitForFill(loop));
    // 6000 values are the 3000 stereo frames up to the loop end.
    EXPECT_EQ(BufferContents(loop), std::vector<int16_t>(decoded.begin(), decoded.begin() + 6000));
}

TEST_F(VoiceTest, MonoOggLoopPointsCountFourBytesPerFrame) {
    // Loop start 100 and end 600 frames become byte offsets 400 and 2400: in a mono buffer
    // that is frames 200 and 1200, past the 1000 decoded, which are followed by silence.
    std::vector<uint8_t> ogg = soundtest::EncodeOgg(soundtest::Tone(1000, 1, 700, 48000), 1, 48000,
                                                    {"LOOPSTART=100", "LOOPLENGTH=500"});
    std::vector<int16_t> decoded = DecodeAll(ogg);
    ASSERT_EQ(decoded.size(), 1000u);
    CSoundResource* r = CSoundResourceManager::GetInstance().FindById(Add(ogg));
    ASSERT_NE(r->buffer, nullptr);
    // (100 + 500) * 4 = 2400 bytes, which hold 1200 mono samples.
    EXPECT_EQ(r->buffer->Bytes(), 2400u);
    EXPECT_EQ(r->has_loop_points, 1);
    auto buffered = [&](size_t frame) { return frame < decoded.size() ? decoded[frame] : 0; };
    se_->Play(r->id);
    std::vector<int16_t> heard = Frame();
    std::vector<int16_t> second = Frame();
    heard.insert(heard.end(), second.begin(), second.end());
    for (size_t i = 0; i < heard.size(); ++i) {
        // The first pass covers samples 0 to 1199, and each later one covers 200 to 1199. Two
        // frames give 3200 samples, enough for two full repeats.
        size_t frame = i < 1200 ? i : 200 + (i - 1200) % 1000;
        ASSERT_EQ(heard[i], buffered(frame)) << i;
    }
}

TEST_F(VoiceTest, PcmCopyNeverReadsPastTheEntry) {
    // The data chunk is empty: the buffer has the default size and is silent.
    int32_t empty = Add(soundtest::MakeWav({}, 1, 48000));
    CSoundResource* r = CSoundResourceManager::GetInstance().FindById(empty);
    EXPECT_EQ(r->buffer->Bytes(), kDefaultSoundBufferBytes);
    platform::audio::SoundBuffer* before = r->buffer;
    EXPECT_FALSE(r->CreateBuffer(64));  // it has one already, which stays
    EXPECT_EQ(r->buffer, before);
    EXPECT_EQ(r->buffer->Bytes(), kDefaultSoundBufferBytes);
    std::vector<int16_t> contents = BufferContents(r);
    EXPECT_EQ(*std::max_element(contents.begin(), contents.end()), 0);
    // A format the mixer cannot play leaves that one resource without a buffer.
    std::vector<uint8_t> odd = soundtest::MakeWav({1, 2, 3}, 1, 48000);
    // The field is little-endian, so its low byte alone turns 16 bits into 24.
    odd[34] = 24;  // bits per sample
    int32_t bad = Add(odd, u"odd");
    EXPECT_EQ(CSoundResourceManager::GetInstance().FindById(bad)->buffer, nullptr);
    EXPECT_NE(r->buffer, nullptr);
}

TEST_F(VoiceTest, ReleasingAResourceResetsItsVoices) {
    std::vector<int16_t> pcm = soundtest::Tone(48000 * 2, 2, 440, 48000);
    int32_t id = Add(soundtest::EncodeOgg(pcm, 2, 48000, {}));
    CSoundResourceManager& m = CSoundResourceManager::GetInstance();
    // A mark of 0 puts every resource above it, so ReleaseToMark lets go of the playing one as
    // well.
    m.PushMark(0);
    int32_t key = bgm_->PlayLoop(id);
    Frame();
    ASSERT_NE(bgm_->Find(key), nullptr);
    m.ReleaseToMark();
    EXPECT_EQ(m.Count(), 0);
    // No frame has passed since the release: the voice is reset at once and not at the next
    // update, so that it cannot go on using a resource that is gone.
    EXPECT_EQ(bgm_->Find(key), nullptr);
    EXPECT_EQ(bgm_->Voice(0)->state(), CSoundHandle::kIdle);
}

TEST_F(VoiceTest, ManagerIdsMarksAndKeys) {
    CSoundResourceManager& m = CSoundResourceManager::GetInstance();
    std::vector<uint8_t> wav = soundtest::MakeWav(Ramp(10), 1, 48000);
    int32_t a = Add(wav, u"same");
    int32_t b = Add(wav, u"same");
    // The first id is 1 in each test because ReleaseAll in the previous TearDown sets the counter
    // back to 0.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(m.FindByKey(m.FindById(b)->key)->id, a);  // the older one is found by name
    m.ReleaseToMark();                                  // no mark: nothing
    EXPECT_EQ(m.Count(), 2);
    // The mark is a count: the first resource is kept and the ones after it are released.
    m.PushMark(1);
    m.ReleaseToMark();
    EXPECT_EQ(m.Count(), 1);
    EXPECT_EQ(m.FindById(a)->id, a);
    m.ReleaseAll();
    m.PushMark(0);
    m.ReleaseToMark();  // marks but no resources: the mark stays
    EXPECT_EQ(m.marks().size(), 1u);
    EXPECT_EQ(m.last_id(), 0);
}

TEST_F(VoiceTest, OutputOnItsOwnThreadWhileVoicesComeAndGo) {
    // As with a real device: the mixer is pulled from another thread while the game thread
    // plays and stops voices and the decode threads fill their buffers.
    std::vector<int16_t> pcm = soundtest::Tone(48000 * 2, 2, 440, 48000);
    int32_t ogg = Add(soundtest::EncodeOgg(pcm, 2, 48000, {}), u"o");
    int32_t wav = Add(soundtest::MakeWav(Ramp(3000), 1, 22050), u"w");
    std::atomic<bool> done{false};
    std::thread output([&] {
        std::vector<int16_t> out(512);
        // 256 stereo frames need 512 values. The thread uses done by reference, so it must be
        // joined before the test returns.
        while (!done.load()) {
            Mixer::Shared().Render(out.data(), 256);
        }
    });
    for (int frame = 0; frame < 120; ++frame) {
        if (frame % 7 == 0) {
            se_->Play(ogg);
        }
        if (frame % 3 == 0) {
            se_->Play(wav);
        }
        if (frame % 25 == 24) {
            // This happens at frames 24, 49, 74 and 99: the even ones stop at once, and the odd
            // ones fade over 5 frames, so voices are also started while others are ending.
            se_->StopAll(frame % 2 == 0 ? 0 : 5);
        }
        UpdateSoundChannelGroups();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stopping without a fade also cuts short the voices that are still fading, so one update is
    // enough to make them all idle. The output thread is ended only afterwards, so it keeps
    // pulling the mixer during this last stop.
    se_->StopAll(0);
    UpdateSoundChannelGroups();
    done.store(true);
    output.join();
    for (int i = 0; i < se_->count(); ++i) {
        EXPECT_EQ(se_->Voice(i)->state(), CSoundHandle::kIdle);
    }
}

}  // namespace
