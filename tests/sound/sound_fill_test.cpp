// The background fill of streamed sounds: one engine thread for every sound being filled,
// and the task worker in its place when no engine thread is free.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/mixer.h"
#include "runtime/async_task.h"
#include "runtime/thread.h"
#include "sound/fill_pool.h"
#include "sound/sound_device.h"
#include "sound/sound_handle.h"
#include "sound/sound_resource.h"
#include "sound_fixtures.h"
#include "sound_test_env.h"
#include "tests/support/worker_fixture.h"

namespace {

using platform::audio::Mixer;
using testsupport::WaitFor;

// An engine thread that keeps its place in the thread list until it is let go.
class SlotHolder : public CThreadBase {
public:
    void Run() override {
        std::unique_lock<std::mutex> lock(mutex_);
        released_cv_.wait(lock, [this] { return released_; });
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        released_cv_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable released_cv_;
    bool released_ = false;
};

// Every engine thread still free, held until the object goes.
class TakenSlots {
public:
    TakenSlots() {
        for (int i = 0; i < kMaxEngineThreads; ++i) {
            auto holder = std::make_unique<SlotHolder>();
            if (CreateThreadObj(holder.get(), 0x10000) < 0) {
                break;
            }
            holders_.push_back(std::move(holder));
        }
    }
    ~TakenSlots() {
        for (auto& holder : holders_) {
            holder->Release();
            holder->Stop();
        }
    }
    size_t count() const { return holders_.size(); }

private:
    std::vector<std::unique_ptr<SlotHolder>> holders_;
};

class FillTest : public testing::Test {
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
        CAsynTask::Finalize();
        CSoundResourceManager::GetInstance().ReleaseAll();
        CSoundDevice::Release();
        EXPECT_EQ(SoundFillPool::Shared().JobCount(), 0);
        EXPECT_EQ(Mixer::Shared().BufferCount(), 0u);
    }

    CSoundResource* Add(const std::vector<uint8_t>& bytes, const char16_t* name) {
        CSoundResource* r =
            CSoundResource::LoadMemory(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(r, nullptr);
        if (r != nullptr) {
            CSoundResourceManager::GetInstance().Register(r);
        }
        return r;
    }

    static void Frame() {
        UpdateSoundChannelGroups();
        Mixer::Shared().Discard(1600);
    }

    // The resource's buffer as it stands.
    static std::vector<int16_t> BufferContents(CSoundResource* r) {
        EXPECT_TRUE(r->Lock(0, 0, platform::audio::kLockEntireBuffer));
        std::vector<int16_t> out(r->lock_len1 / 2);
        std::memcpy(out.data(), r->lock_ptr1, out.size() * 2);
        r->Unlock();
        return out;
    }

    // Seconds of a stereo tone at 48 kHz, longer than what a load decodes.
    static std::vector<uint8_t> Track(int seconds, double hz) {
        return soundtest::EncodeOgg(soundtest::Tone(48000 * seconds, 2, hz, 48000), 2, 48000, {});
    }

    CSoundChannel* se_ = nullptr;
    CSoundChannel* bgm_ = nullptr;
};

TEST_F(FillTest, MusicIsFilledWhenEveryEngineThreadIsTaken) {
    ASSERT_TRUE(CAsynTask::Initialize());
    TakenSlots taken;
    ASSERT_GT(taken.count(), 0u);

    std::vector<uint8_t> ogg = Track(4, 392);
    std::vector<int16_t> decoded;
    ASSERT_TRUE(soundtest::DecodeAll(ogg, &decoded));
    CSoundResource* r = Add(ogg, u"music");
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->FillDone());
    bgm_->PlayLoop(r->id);
    // Each frame hands one pass to the worker; each frame waits for the worker to be done.
    for (int frame = 0; frame < 100 && !r->FillDone(); ++frame) {
        Frame();
        ASSERT_TRUE(WaitFor([] { return !CAsynTask::Get()->HasPendingTasks(); }));
    }
    ASSERT_TRUE(r->FillDone());
    EXPECT_EQ(BufferContents(r), decoded);
    bgm_->StopAll(0);
    Frame();
}

TEST_F(FillTest, AnMmlLoopRewindsAtWhatHasBeenRenderedSoFar) {
    // No engine thread and no worker: nothing renders beyond what the load did, and the
    // looping voice goes back to the start once it has played that.
    TakenSlots taken;
    ASSERT_GT(taken.count(), 0u);
    std::vector<uint8_t> mml = soundtest::MakeMml({"T60L1O4@2CEG>C", "T60L1O3@1GGGG"});
    std::vector<int16_t> rendered;
    ASSERT_TRUE(soundtest::DecodeAll(mml, &rendered));
    CSoundResource* r = Add(mml, u"piece");
    ASSERT_NE(r, nullptr);
    const size_t loaded = static_cast<size_t>(r->bytes.load()) / 2;
    ASSERT_EQ(loaded, kLoadDecodeBytes / 2);
    ASSERT_GT(rendered.size(), loaded);
    bgm_->PlayLoop(r->id);
    std::vector<int16_t> heard;
    for (int frame = 0; frame < 100; ++frame) {
        UpdateSoundChannelGroups();
        std::vector<int16_t> stereo(1600 * 2);
        Mixer::Shared().Render(stereo.data(), 1600);
        for (size_t i = 0; i < 1600; ++i) {
            heard.push_back(stereo[2 * i]);
        }
    }
    EXPECT_FALSE(r->FillDone());
    // The cursor is checked once a frame: the frame that passes the end of what was rendered
    // plays on into the silence after it, and the next one starts from the beginning.
    const size_t rewound = (loaded + 1599) / 1600 * 1600;
    for (size_t i = 0; i < heard.size(); ++i) {
        const int16_t expected =
            i < loaded ? rendered[i] : (i < rewound ? 0 : rendered[i - rewound]);
        ASSERT_EQ(heard[i], expected) << i;
    }
    bgm_->StopAll(0);
    Frame();
}

TEST_F(FillTest, StreamedSoundsShareOneEngineThread) {
    std::vector<std::vector<int16_t>> decoded(3);
    std::vector<CSoundResource*> resources;
    const char16_t* names[] = {u"a", u"b", u"c"};
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> ogg = Track(3, 300 + 100 * i);
        ASSERT_TRUE(soundtest::DecodeAll(ogg, &decoded[i]));
        resources.push_back(Add(ogg, names[i]));
        ASSERT_NE(resources.back(), nullptr);
    }
    for (CSoundResource* r : resources) {
        ASSERT_NE(se_->Play(r->id), 0);
    }
    Frame();
    EXPECT_LE(ThreadListCount(), 1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(WaitFor([&] { return resources[i]->FillDone(); })) << i;
        EXPECT_EQ(BufferContents(resources[i]), decoded[i]) << i;
    }
    EXPECT_TRUE(WaitFor([] { return SoundFillPool::Shared().JobCount() == 0; }));
}

TEST_F(FillTest, StoppingOneOfTwoVoicesKeepsTheFillForTheOther) {
    std::vector<uint8_t> ogg = Track(4, 523);
    std::vector<int16_t> decoded;
    ASSERT_TRUE(soundtest::DecodeAll(ogg, &decoded));
    CSoundResource* r = Add(ogg, u"shared");
    ASSERT_NE(r, nullptr);
    int32_t first = se_->Play(r->id);
    int32_t second = se_->Play(r->id);
    Frame();
    ASSERT_TRUE(se_->Find(first)->IsFilling());
    se_->Find(first)->Stop(0);
    Frame();
    EXPECT_EQ(se_->Find(first), nullptr);
    ASSERT_NE(se_->Find(second), nullptr);
    ASSERT_TRUE(WaitFor([&] { return r->FillDone(); }));
    EXPECT_EQ(BufferContents(r), decoded);
}

}  // namespace
