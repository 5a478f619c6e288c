// The sound buffers under the resources: a lock is the buffer's own memory, a new buffer
// costs no page until it is written, and the output never reads a span that is locked.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/mixer.h"

namespace {

using namespace platform::audio;

// Pages of [p, p + bytes) that are backed by memory.
size_t ResidentPages(void* p, size_t bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(p) / page * page;
    const uintptr_t end = reinterpret_cast<uintptr_t>(p) + bytes;
    std::vector<unsigned char> resident((end - begin + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0) {
        ADD_FAILURE() << "mincore failed";
        return SIZE_MAX;
    }
    size_t n = 0;
    for (unsigned char r : resident) {
        n += r & 1;
    }
    return n;
}

std::vector<int16_t> RenderLeft(Mixer& m, size_t frames) {
    std::vector<int16_t> stereo(frames * 2);
    m.Render(stereo.data(), frames);
    std::vector<int16_t> left(frames);
    for (size_t i = 0; i < frames; ++i) {
        left[i] = stereo[2 * i];
    }
    return left;
}

TEST(SoundBufferTest, ALockIsTheBuffersOwnMemory) {
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(PcmFormat::Integer(2, 44100, 16), 4096);
    ASSERT_NE(b, nullptr);
    void* whole = nullptr;
    uint32_t whole_len = 0;
    ASSERT_TRUE(b->Lock(0, 0, &whole, &whole_len, nullptr, nullptr, kLockEntireBuffer));
    EXPECT_EQ(whole_len, 4096u);
    // Written and handed back with no length: the bytes are in the buffer all the same.
    std::memset(whole, 0x11, 64);
    ASSERT_TRUE(b->Unlock(whole, 0, nullptr, 0));

    void* part = nullptr;
    uint32_t part_len = 0;
    ASSERT_TRUE(b->Lock(1000, 8, &part, &part_len, nullptr, nullptr, 0));
    EXPECT_EQ(part, static_cast<uint8_t*>(whole) + 1000);
    ASSERT_TRUE(b->Unlock(part, part_len, nullptr, 0));

    // A duplicate shares the memory and its lock.
    SoundBuffer* dup = m.Duplicate(b);
    ASSERT_TRUE(dup->Lock(0, 4, &part, &part_len, nullptr, nullptr, 0));
    EXPECT_EQ(part, whole);
    EXPECT_EQ(static_cast<uint8_t*>(part)[0], 0x11);
    void* other = nullptr;
    uint32_t other_len = 0;
    EXPECT_FALSE(b->Lock(0, 4, &other, &other_len, nullptr, nullptr, 0));
    EXPECT_FALSE(b->Unlock(static_cast<uint8_t*>(part) + 2, 2, nullptr, 0));  // not its region
    EXPECT_TRUE(dup->Unlock(part, part_len, nullptr, 0));
}

TEST(SoundBufferTest, ALargeBufferTouchesNoPageUntilWritten) {
    // A three-minute stereo track at 44.1 kHz.
    constexpr uint32_t kBytes = 180u * 44100u * 4u;
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(PcmFormat::Integer(2, 44100, 16), kBytes);
    ASSERT_NE(b, nullptr);
    SoundBuffer* dup = m.Duplicate(b);
    ASSERT_NE(dup, nullptr);
    void* p = nullptr;
    uint32_t len = 0;
    ASSERT_TRUE(b->Lock(0, 0, &p, &len, nullptr, nullptr, kLockEntireBuffer));
    ASSERT_EQ(len, kBytes);
    EXPECT_EQ(ResidentPages(p, len), 0u);
    // Writing the first 256 KiB makes just those pages real.
    std::memset(p, 0x22, 0x40000);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    EXPECT_EQ(ResidentPages(p, len), 0x40000 / page);
    ASSERT_TRUE(b->Unlock(p, 0x40000, nullptr, 0));
}

TEST(SoundBufferTest, NewBuffersAreSilentInEveryFormat) {
    struct Case {
        uint16_t channels, bits;
        uint32_t bytes;
    } cases[] = {{1, 16, 64}, {2, 16, 1u << 20}, {1, 8, 64}, {2, 8, 1u << 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.bytes << " bytes");
        Mixer m;
        SoundBuffer* b = m.CreateBuffer(PcmFormat::Integer(c.channels, 48000, c.bits), c.bytes);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->Play(kPlayLooping));
        for (int16_t s : RenderLeft(m, 256)) {
            ASSERT_EQ(s, 0);
        }
    }
}

TEST(SoundBufferTest, TheOutputPlaysALockedSpanAsSilenceAndTheRestAsWritten) {
    Mixer m;
    SoundBuffer* b = m.CreateBuffer(PcmFormat::Integer(1, 48000, 16), 16);  // eight frames
    void* p1 = nullptr;
    uint32_t l1 = 0;
    ASSERT_TRUE(b->Lock(0, 0, &p1, &l1, nullptr, nullptr, kLockEntireBuffer));
    const int16_t ramp[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(p1, ramp, sizeof(ramp));
    ASSERT_TRUE(b->Unlock(p1, l1, nullptr, 0));
    ASSERT_TRUE(b->Play(kPlayLooping));

    // Frames 6, 7 and (wrapped) 0 locked.
    void* p2 = nullptr;
    uint32_t l2 = 0;
    ASSERT_TRUE(b->Lock(12, 6, &p1, &l1, &p2, &l2, 0));
    EXPECT_EQ(RenderLeft(m, 10), (std::vector<int16_t>{0, 2, 3, 4, 5, 6, 0, 0, 0, 2}));
    const int16_t tail[2] = {-7, -8};
    const int16_t head[1] = {-1};
    std::memcpy(p1, tail, sizeof(tail));
    std::memcpy(p2, head, sizeof(head));
    ASSERT_TRUE(b->Unlock(p1, l1, p2, l2));
    EXPECT_EQ(RenderLeft(m, 8), (std::vector<int16_t>{3, 4, 5, 6, -7, -8, -1, 2}));
}

}  // namespace
