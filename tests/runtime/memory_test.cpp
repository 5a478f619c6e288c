/*
 * Exercises the runtime's memory pools through their public calls: allocation, zeroed allocation,
 * resizing, freeing, counters and typed object creation. The fixture builds the pools from small
 * sizes before a test and finalizes them after it, so the counters start at zero and a test can
 * fill a pool. Most tests follow the same path: take a pool by its enum value, allocate, compare
 * GetInUse and GetPeak with GetBlockSize, then free and expect zero again. The pools are shared
 * global state, so initialization must come before allocation, and a test that changes the sizes
 * has to finalize first.
 */
#include "runtime/memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// Small pools so a test can fill one; every slice keeps its 2048-byte granule.
constexpr MemoryPoolSizes kTestSizes{
    1u << 20,  // System
    4u << 20,  // Main
    1u << 20,  // Graphic
    1u << 20,  // Vertex
    1u << 20,  // Scene
    1u << 20,  // Texture
    2u << 20,  // Sound
    8u << 10,  // Script
    1u << 20,  // RomArc
    1u << 20,  // Temp
};

// Main() looks the pool up on each call instead of caching a pointer, so it also serves tests that
// finalize and initialize the pools again halfway through.
class MemoryPoolTest : public ::testing::Test {
protected:
    // A fatal failure here makes the framework skip the test body but still run TearDown, so
    // finalizing has to cope with pools that did not come up.
    void SetUp() override { ASSERT_TRUE(InitializeMemoryPools(kTestSizes)); }
    void TearDown() override { FinalizeMemoryPools(); }
    CMemory& Main() { return *GetMemoryPool(MemoryPool::Main); }
};

TEST_F(MemoryPoolTest, PoolsHaveTheirNamesAndSizes) {
    struct Case {
        MemoryPool pool;
        const char* name;
        uint32_t size;
    };
    // The names are padded with spaces to 15 characters, for example 11 letters plus 4 spaces for
    // Temp. EXPECT_STREQ compares the padding too, so trimming a name breaks this test.
    for (Case c : {Case{MemoryPool::System, "CMemorySystem  ", 1u << 20},
                   Case{MemoryPool::Sound, "CMemorySound   ", 2u << 20},
                   Case{MemoryPool::RomArc, "CMemoryRomArc  ", 1u << 20},
                   Case{MemoryPool::Script, "CMemoryScript  ", 8u << 10},
                   Case{MemoryPool::Temp, "CMemoryTemp    ", 1u << 20}}) {
        CMemory* pool = GetMemoryPool(c.pool);
        ASSERT_NE(pool, nullptr);
        EXPECT_STREQ(pool->GetName(), c.name);
        EXPECT_EQ(pool->GetSize(), c.size);
        EXPECT_TRUE(pool->IsReady());
    }
}

TEST_F(MemoryPoolTest, SizesAreRaisedToTheSliceGranule) {
    // SetUp has already built the pools with the standard test sizes, so they must go before other
    // sizes can be applied. TearDown then finalizes the second set.
    FinalizeMemoryPools();
    MemoryPoolSizes odd = kTestSizes;
    odd.script = 5000;
    ASSERT_TRUE(InitializeMemoryPools(odd));
    // 5000 lies between 2 * 2048 = 4096 and 3 * 2048 = 6144, and the size goes up to the next
    // multiple, not down.
    EXPECT_EQ(GetMemoryPool(MemoryPool::Script)->GetSize(), 6144u);
}

TEST_F(MemoryPoolTest, RefusesZeroAndHugeRequestsWithoutCounting) {
    EXPECT_EQ(Main().Alloc(0, 4), nullptr);
    EXPECT_EQ(Main().Alloc(size_t{1} << 30, 4), nullptr);
    EXPECT_EQ(Main().Alloc(100, 3), nullptr);  // not a power of two
    EXPECT_EQ(Main().AllocZero(0), nullptr);
    // A refused request must leave both counters alone. The peak matters as much as the current
    // value, because it does not come down again once raised.
    EXPECT_EQ(Main().GetInUse(), 0u);
    EXPECT_EQ(Main().GetPeak(), 0u);
}

TEST_F(MemoryPoolTest, AlignmentRaisesTheSizeAndTheAddress) {
    struct Case {
        size_t size;
        uint32_t alignment;
        // This is a lower bound, not the exact size, since the pool may hand out a larger block. A
        // request of 3000 bytes at alignment 2048 must occupy at least 4096.
        size_t minBlock;
    };
    for (Case c : {Case{1, 4, 1}, Case{1, 2048, 2048}, Case{100, 128, 128}, Case{3000, 2048, 4096},
                   Case{7, 16, 16}}) {
        const uint32_t before = Main().GetInUse();
        void* p = Main().Alloc(c.size, c.alignment);
        ASSERT_NE(p, nullptr);
        const size_t block = Main().GetBlockSize(p);
        EXPECT_GE(block, c.minBlock);
        // Addresses are multiples of 16 even when a smaller alignment is asked for, so alignment 4
        // is checked against 16 and alignment 128 against 128.
        const uintptr_t want = c.alignment < 16 ? 16 : c.alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % want, 0u) << c.alignment;
        // The counter moves by the size of the block, not by the bytes requested. Free can
        // therefore subtract the same amount without knowing the original request.
        EXPECT_EQ(Main().GetInUse(), before + block) << "counted in block sizes";
        Main().Free(p);
        EXPECT_EQ(Main().GetInUse(), before);
    }
}

TEST_F(MemoryPoolTest, CountersFollowAllocAndFreeAndPeakStays) {
    void* a = Main().Alloc(100, 4);
    void* b = Main().Alloc(100, 4);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const uint32_t both = Main().GetInUse();
    EXPECT_GE(both, 200u);
    EXPECT_EQ(Main().GetPeak(), both);
    // Both forms of Free reset the caller's variable: this one through its address, and the one
    // for b below by taking the variable itself. Passing a copy would leave the original pointer
    // dangling.
    Main().Free(&a);
    EXPECT_EQ(a, nullptr);
    Main().Free(b);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(Main().GetInUse(), 0u);
    // The peak is a high-water mark: it keeps the value reached while both blocks were live,
    // although nothing is in use now.
    EXPECT_EQ(Main().GetPeak(), both);
    void* none = nullptr;
    Main().Free(&none);  // a null variable changes nothing
    EXPECT_EQ(Main().GetInUse(), 0u);
}

TEST_F(MemoryPoolTest, AllocZeroClearsRecycledBytes) {
    auto* dirty = static_cast<uint8_t*>(Main().Alloc(256, 16));
    // Filling the block with 0xFF before freeing it means that memory handed out again without
    // clearing would show up as nonzero bytes.
    std::memset(dirty, 0xFF, 256);
    Main().Free(dirty);
    auto* clean = static_cast<uint8_t*>(Main().AllocZero(256));
    ASSERT_NE(clean, nullptr);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(clean[i], 0);
    }
    Main().Free(clean);
}

TEST_F(MemoryPoolTest, ReallocKeepsBytesAndCounts) {
    CMemory& sound = *GetMemoryPool(MemoryPool::Sound);
    // A null block makes Realloc behave like an allocation, so the counter starts from this block.
    auto* p = static_cast<uint8_t*>(sound.Realloc(nullptr, 64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) {
        p[i] = static_cast<uint8_t>(i);
    }
    auto* q = static_cast<uint8_t*>(sound.Realloc(p, 100000));
    ASSERT_NE(q, nullptr);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(q[i], i);
    }
    // After the move only the new block may be counted. A sum of old and new sizes would mean the
    // old 64-byte block was not taken off.
    EXPECT_EQ(sound.GetInUse(), sound.GetBlockSize(q));
    EXPECT_EQ(sound.Realloc(q, size_t{1} << 30), nullptr);  // refused: q stays
    // Null from Realloc has two meanings: with a nonzero size the request was refused and q is
    // still owned by the caller, while with size 0 the block was freed. The counter tells the two
    // apart.
    EXPECT_EQ(sound.GetInUse(), sound.GetBlockSize(q));
    EXPECT_EQ(sound.Realloc(q, 0), nullptr);  // frees
    EXPECT_EQ(sound.GetInUse(), 0u);
}

// A block handed to a pool that did not allocate it is refused and reported; no counter of
// either pool moves, and the block stays valid in its own pool.
TEST_F(MemoryPoolTest, ABlockOfAnotherPoolIsRefusedAndReported) {
    CMemory& main = Main();
    CMemory& system = *GetMemoryPool(MemoryPool::System);
    // A live block gives the System counter a nonzero value, which every round below must leave
    // unchanged.
    void* mine = system.Alloc(64, 4);
    ASSERT_NE(mine, nullptr);
    const uint32_t systemInUse = system.GetInUse();
    const struct {
        const char* what;
        size_t bytes;
        bool realloc;
    } cases[] = {
        {"free", 256, false}, {"realloc", 256, true}, {"free of a large block", 200000, false}};
    for (const auto& c : cases) {
        auto* foreign = static_cast<uint8_t*>(main.Alloc(c.bytes, 4));
        ASSERT_NE(foreign, nullptr) << c.what;
        std::memset(foreign, 0x5A, c.bytes);
        const uint32_t mainInUse = main.GetInUse();

        ::testing::internal::CaptureStderr();
        // The call works on a copy because Free clears the variable it is given. The original
        // pointer is still needed to check the bytes and to free the block in its own pool.
        void* variable = foreign;
        if (c.realloc) {
            EXPECT_EQ(system.Realloc(variable, 512), nullptr) << c.what;
        } else {
            system.Free(&variable);
            // The variable is cleared even though the block was refused, so a caller without
            // another copy of the pointer can no longer reach the block.
            EXPECT_EQ(variable, nullptr) << c.what;
        }
        // Reading the captured text also ends the capture. This has to happen in every round,
        // since the framework allows one stderr capture at a time.
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(report.find("CMemorySystem"), std::string::npos) << c.what << ": " << report;
        EXPECT_NE(report.find("another pool"), std::string::npos) << c.what << ": " << report;

        EXPECT_EQ(system.GetInUse(), systemInUse) << c.what;
        EXPECT_EQ(main.GetInUse(), mainInUse) << c.what;
        EXPECT_EQ(foreign[0], 0x5A) << c.what;
        // The first and last bytes stand for the whole block: a pool that wrongly took it could
        // write its own links or tags at either end.
        EXPECT_EQ(foreign[c.bytes - 1], 0x5A) << c.what;
        main.Free(foreign);
        EXPECT_EQ(main.GetInUse(), 0u) << c.what;
    }
    system.Free(mine);
    EXPECT_EQ(system.GetInUse(), 0u);
}

TEST_F(MemoryPoolTest, ScriptPoolHoldsSmallBlocksOnly) {
    CMemory& script = *GetMemoryPool(MemoryPool::Script);
    void* small = script.Alloc(300, 4);
    EXPECT_NE(small, nullptr);
    // The request equals the whole 8 KB pool, and the heap's bookkeeping takes part of that, so it
    // can't fit even when the pool is empty.
    EXPECT_EQ(script.Alloc(8192, 4), nullptr);
    script.Free(small);
}

TEST_F(MemoryPoolTest, FullPoolFailsCleanly) {
    CMemory& temp = *GetMemoryPool(MemoryPool::Temp);
    std::vector<void*> blocks;
    // The loop ends at the first null. 1 MB holds 16 blocks of 64 KB at the very most, so it is
    // bounded, and more than 10 are expected despite the overhead.
    while (void* p = temp.Alloc(64 << 10, 16)) {
        blocks.push_back(p);
    }
    EXPECT_GT(blocks.size(), 10u);
    const uint32_t full = temp.GetInUse();
    EXPECT_EQ(temp.Alloc(64 << 10, 16), nullptr);
    EXPECT_EQ(temp.GetInUse(), full);
    for (void* p : blocks) {
        temp.Free(p);
    }
    EXPECT_EQ(temp.GetInUse(), 0u);
    // Once empty, one block of nearly the whole slice fits again.
    void* big = temp.Alloc(temp.GetSize() - 8192, 16);
    // This asks for 1048576 - 8192 = 1040384 bytes, which fits only if the freed 64 KB blocks have
    // merged back into one.
    EXPECT_NE(big, nullptr);
    temp.Free(big);
}

TEST_F(MemoryPoolTest, FinalizeTwiceIsHarmlessAndPoolsRefuseAfterwards) {
    FinalizeMemoryPools();
    FinalizeMemoryPools();
    // The pool object can still be reached after finalizing. It reports that it isn't ready and
    // returns null instead of touching released memory.
    EXPECT_FALSE(Main().IsReady());
    EXPECT_EQ(Main().Alloc(16, 16), nullptr);
    void* p = nullptr;
    Main().Free(&p);
    // Finalizing is not the end of the line: the same pools must come up again and serve requests.
    ASSERT_TRUE(InitializeMemoryPools(kTestSizes));
    void* again = Main().Alloc(16, 16);
    EXPECT_NE(again, nullptr);
    Main().Free(again);
}

struct Base {
    virtual ~Base() = default;
    int a = 1;
};
// Deriving from CMemoryMain ties the type to the Main pool, which is why PoolNew needs no pool
// argument. The live counter shows whether constructor and destructor both ran.
struct Counted : CMemoryMain {
    explicit Counted(std::atomic<int>* live) : live(live) { ++*live; }
    ~Counted() { --*live; }
    std::atomic<int>* live;
};
struct Other {
    virtual ~Other() = default;
    double pad[3] = {};
};
// Other comes first, so the Base part sits behind its data and a Base pointer differs from the
// address of the block.
struct Derived : Other, Base {
    explicit Derived(std::atomic<int>* live) : live(live) { ++*live; }
    ~Derived() override { --*live; }
    std::atomic<int>* live;
};

TEST_F(MemoryPoolTest, ObjectsLiveInTheirPool) {
    std::atomic<int> live{0};
    Counted* c = PoolNew<Counted>(&live);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(live, 1);
    EXPECT_GT(Main().GetInUse(), 0u);
    PoolDelete(c);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(Main().GetInUse(), 0u);

    // Through a base that is not at the object's start.
    CMemory& texture = *GetMemoryPool(MemoryPool::Texture);
    Base* b = NewInPool<Derived>(MemoryPool::Texture, &live);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(live, 1);
    // The pointer passed in is not the one the pool handed out. Deletion must run the destructor
    // through the virtual table and free from the start of the complete object, or the Texture
    // counter would not return to zero.
    DeleteInPool(MemoryPool::Texture, b);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(texture.GetInUse(), 0u);
}

// Four threads allocate and free in one pool, each filling its blocks with its own number. If two
// threads got overlapping blocks, one would find the other's number in its bytes.
TEST_F(MemoryPoolTest, ThreadsShareAPoolSafely) {
    CMemory& pool = Main();
    std::vector<std::thread> threads;
    std::atomic<bool> corrupted{false};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(static_cast<uint32_t>(t + 1));
            std::vector<std::pair<uint8_t*, size_t>> mine;
            for (int i = 0; i < 5000; ++i) {
                // A thread holds at most 64 blocks of at most 2000 bytes, so four threads request
                // about 512000 bytes at once, well below the 4 MB pool.
                if (mine.size() < 64 && rng() % 3 != 0) {
                    const size_t n = 1 + rng() % 2000;
                    auto* p = static_cast<uint8_t*>(pool.Alloc(n, 16));
                    if (p != nullptr) {
                        std::memset(p, t + 1, n);
                        mine.emplace_back(p, n);
                    }
                } else if (!mine.empty()) {
                    auto [p, n] = mine.back();
                    mine.pop_back();
                    for (size_t k = 0; k < n; ++k) {
                        if (p[k] != t + 1) {
                            corrupted = true;
                        }
                    }
                    pool.Free(p);
                }
            }
            // Blocks still held after the last step are given back here, otherwise the in-use
            // check after the joins could not expect zero.
            for (auto [p, n] : mine) {
                pool.Free(p);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    EXPECT_FALSE(corrupted);
    EXPECT_EQ(pool.GetInUse(), 0u);
    EXPECT_GT(pool.GetPeak(), 0u);
}

// Uses no fixture because it needs the default sizes, so it has to finalize the pools itself. The
// Graphic pool is 168 * 1048576 = 176160768 bytes, enough for one aligned block of 100 MB.
TEST(MemoryPoolsDefault, StartUpSizesAreAccepted) {
    ASSERT_TRUE(InitializeMemoryPools(kDefaultMemoryPoolSizes));
    EXPECT_EQ(GetMemoryPool(MemoryPool::Graphic)->GetSize(), 176160768u);
    void* p = GetMemoryPool(MemoryPool::Graphic)->Alloc(100u << 20, 128);
    EXPECT_NE(p, nullptr);
    GetMemoryPool(MemoryPool::Graphic)->Free(p);
    FinalizeMemoryPools();
}

}  // namespace
