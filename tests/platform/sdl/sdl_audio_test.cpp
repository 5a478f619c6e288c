#include "platform/sdl/sdl_audio.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

struct PullCount {
    std::atomic<size_t> frames{0};
};

void Pull(void* user, int16_t* stereo, size_t frames) {
    auto* count = static_cast<PullCount*>(user);
    for (size_t i = 0; i < frames * 2; ++i) {
        stereo[i] = 0;
    }
    count->frames += frames;
}

TEST(SdlAudio, PullsFromItsOwnThreadUntilClosed) {
    // SDL's dummy driver runs the callback on a timer without any hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::sdl::SdlAudio audio;
    PullCount count;
    EXPECT_FALSE(audio.Open(48000, nullptr, &count));
    ASSERT_TRUE(audio.Open(48000, &Pull, &count));
    EXPECT_TRUE(audio.IsOpen());
    for (int i = 0; i < 200 && count.frames.load() == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(count.frames.load(), 0u);
    audio.Close();
    EXPECT_FALSE(audio.IsOpen());
    size_t after = count.frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(count.frames.load(), after);  // nothing runs once closed
    audio.Pump(1600);                       // has its own clock: pumping does nothing
    EXPECT_EQ(count.frames.load(), after);
}

}  // namespace
