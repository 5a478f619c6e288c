/*
 * Tests the heap that manages one caller-supplied slice of memory, including its bookkeeping.
 * Small tests pin down limits, rounding, alignment, ownership and in-place resizing on a buffer
 * owned by the test. A random workload then compares the heap with a map of live blocks, checking
 * byte patterns and neighbours as it goes. CheckConsistency is called after the risky steps, so
 * damage is found near its cause, and freeing everything must restore the largest free block.
 */
#include "runtime/segregated_fit_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

// A heap on a 16-byte aligned buffer owned by the test.
struct HeapOnBuffer {
    // Rounds the byte count up to whole 16-byte chunks and adds one spare, so 8192 bytes take 513
    // chunks. The heap is told the exact count, not the rounded one, and its pointer stays null if
    // creation is refused.
    explicit HeapOnBuffer(size_t bytes) : storage((bytes + 15) / 16 + 1) {
        base = reinterpret_cast<uint8_t*>(storage.data());
        size = bytes;
        heap = SegregatedFitHeap::Create(base, bytes);
    }
    // The end is exclusive, so a block may finish exactly at base + size. The spare chunk counts
    // as outside.
    bool Inside(const void* p, size_t n) const {
        auto* b = static_cast<const uint8_t*>(p);
        return b >= base && b + n <= base + size;
    }
    struct alignas(16) Chunk {
        uint8_t bytes[16];
    };
    // Must not be resized after construction, because base and heap point into this storage.
    std::vector<Chunk> storage;
    uint8_t* base = nullptr;
    size_t size = 0;
    SegregatedFitHeap* heap = nullptr;
};

TEST(SegregatedFitHeap, CreationHonoursItsLimits) {
    EXPECT_EQ(SegregatedFitHeap::Create(nullptr, 1 << 20), nullptr);
    HeapOnBuffer tooSmall(SegregatedFitHeap::MinBlockBytes() - 1);
    EXPECT_EQ(tooSmall.heap, nullptr);
    HeapOnBuffer smallest(SegregatedFitHeap::MinBlockBytes());
    ASSERT_NE(smallest.heap, nullptr);
    EXPECT_NE(smallest.heap->Malloc(16), nullptr);
    // The limit holds however the block is aligned.
    for (size_t shift = 1; shift < 16; ++shift) {
        // The extra 16 bytes leave room for a start shifted by up to 15. The constructor has
        // already built a heap here and the second Create writes over it, so room.heap must not be
        // used.
        HeapOnBuffer room(SegregatedFitHeap::MinBlockBytes() + 16);
        SegregatedFitHeap* heap =
            SegregatedFitHeap::Create(room.base + shift, SegregatedFitHeap::MinBlockBytes());
        ASSERT_NE(heap, nullptr) << shift;
        void* p = heap->Malloc(16);
        ASSERT_NE(p, nullptr) << shift;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_TRUE(room.Inside(p, 16));
        EXPECT_TRUE(heap->CheckConsistency());
    }
    // The Script pool's 8 KB slice still holds a working heap, but not an 8 KB block.
    HeapOnBuffer script(8192);
    ASSERT_NE(script.heap, nullptr);
    EXPECT_NE(script.heap->Malloc(300), nullptr);
    // The slice is as large as the request, but the bookkeeping lives in it too, so even an unused
    // heap can't satisfy it.
    EXPECT_EQ(script.heap->Malloc(8192), nullptr);
    EXPECT_TRUE(script.heap->CheckConsistency());
}

TEST(SegregatedFitHeap, RefusesZeroAndHugeRequests) {
    HeapOnBuffer h(1 << 16);
    ASSERT_NE(h.heap, nullptr);
    EXPECT_EQ(h.heap->Malloc(0), nullptr);
    EXPECT_EQ(h.heap->Malloc(size_t{1} << 30), nullptr);
    // Rounding this size up to a multiple of 16 would wrap around to a tiny number, so it must be
    // refused before the arithmetic.
    EXPECT_EQ(h.heap->Malloc(SIZE_MAX), nullptr);
    EXPECT_EQ(h.heap->Memalign(256, 0), nullptr);
    EXPECT_EQ(h.heap->Memalign(256, size_t{1} << 30), nullptr);
    EXPECT_EQ(h.heap->Memalign(48, 64), nullptr);  // not a power of two
    void* p = h.heap->Malloc(64);
    // A refused Realloc returns null without freeing, so p remains valid and can be freed by the
    // zero-size call that follows.
    EXPECT_EQ(h.heap->Realloc(p, size_t{1} << 30), nullptr);
    EXPECT_EQ(SegregatedFitHeap::BlockSize(p), 64u);  // old block untouched
    EXPECT_EQ(h.heap->Realloc(p, 0), nullptr);        // frees
    EXPECT_TRUE(h.heap->CheckConsistency());
}

// Ownership is decided by the heap that is asked. Realloc and Free on a foreign block must leave
// both heaps as they were, so the real owner can still free it afterwards.
TEST(SegregatedFitHeap, BlocksOfAnotherHeapAreNotTaken) {
    HeapOnBuffer a(1 << 16);
    HeapOnBuffer b(1 << 16);
    ASSERT_NE(a.heap, nullptr);
    ASSERT_NE(b.heap, nullptr);
    void* mine = a.heap->Malloc(64);
    void* theirs = b.heap->Malloc(64);
    EXPECT_TRUE(a.heap->Owns(mine));
    EXPECT_FALSE(a.heap->Owns(theirs));
    EXPECT_FALSE(a.heap->Owns(a.base));  // the heap's own bookkeeping is no block
    EXPECT_EQ(a.heap->Realloc(theirs, 4096), nullptr);
    a.heap->Free(theirs);
    // BlockSize is static and needs no heap, so it can confirm that the block was not changed by
    // the call on the wrong heap.
    EXPECT_EQ(SegregatedFitHeap::BlockSize(theirs), 64u);
    EXPECT_TRUE(a.heap->CheckConsistency());
    EXPECT_TRUE(b.heap->CheckConsistency());
    a.heap->Free(mine);
    b.heap->Free(theirs);
    EXPECT_TRUE(b.heap->CheckConsistency());
}

TEST(SegregatedFitHeap, BlockSizesAreRoundedAndAligned) {
    HeapOnBuffer h(1 << 16);
    struct Case {
        size_t request;
        size_t block;
    };
    // Sizes go up to the next multiple of 16: 17 becomes 32 and 100 becomes 112, while 2048
    // already fits and gains nothing.
    for (Case c : {Case{1, 16}, Case{12, 16}, Case{16, 16}, Case{17, 32}, Case{100, 112},
                   Case{2048, 2048}}) {
        void* p = h.heap->Malloc(c.request);
        ASSERT_NE(p, nullptr) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_GE(SegregatedFitHeap::BlockSize(p), c.request);
        EXPECT_EQ(SegregatedFitHeap::BlockSize(p), c.block) << c.request;
    }
    EXPECT_TRUE(h.heap->CheckConsistency());
}

TEST(SegregatedFitHeap, MemalignGivesTheAlignmentAskedFor) {
    HeapOnBuffer h(1 << 20);
    std::vector<void*> blocks;
    // All fifteen blocks stay live together, so later ones have to be carved from free space whose
    // start depends on the earlier ones.
    for (size_t alignment : {32u, 64u, 128u, 2048u, 4096u}) {
        for (size_t size : {1u, 100u, 5000u}) {
            void* p = h.heap->Memalign(alignment, size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
            EXPECT_GE(SegregatedFitHeap::BlockSize(p), size);
            // Writes every requested byte before the consistency check, so a block that reached
            // into the heap's own data would be caught at once.
            std::memset(p, 0xAB, size);
            blocks.push_back(p);
            ASSERT_TRUE(h.heap->CheckConsistency());
        }
    }
    for (void* p : blocks) {
        h.heap->Free(p);
    }
    EXPECT_TRUE(h.heap->CheckConsistency());
}

TEST(SegregatedFitHeap, ReallocGrowsInPlaceWhenTheNeighbourIsFree) {
    HeapOnBuffer h(1 << 16);
    auto* a = static_cast<uint8_t*>(h.heap->Malloc(64));
    auto* b = static_cast<uint8_t*>(h.heap->Malloc(64));
    for (int i = 0; i < 64; ++i) {
        a[i] = static_cast<uint8_t>(i);
    }
    // The block behind a is now free. Its 64 bytes are enough for a to grow to 128 without moving,
    // which is why the same address is expected.
    h.heap->Free(b);
    auto* grown = static_cast<uint8_t*>(h.heap->Realloc(a, 128));
    EXPECT_EQ(grown, a);
    auto* shrunk = static_cast<uint8_t*>(h.heap->Realloc(grown, 32));
    EXPECT_EQ(shrunk, a);
    // Shrinking gives the tail back to the heap instead of keeping it inside the block.
    EXPECT_EQ(SegregatedFitHeap::BlockSize(shrunk), 32u);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(shrunk[i], i);
    }
    // Blocked by a used neighbour the block moves and keeps its bytes.
    auto* wall = h.heap->Malloc(16);
    (void)wall;
    auto* moved = static_cast<uint8_t*>(h.heap->Realloc(shrunk, 4000));
    // The test requires success and the surviving 32 bytes, but doesn't compare the new address
    // with the old one.
    ASSERT_NE(moved, nullptr);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(moved[i], i);
    }
    EXPECT_TRUE(h.heap->CheckConsistency());
}

// Random allocations, frees and reallocs against a model of what is live: blocks never
// overlap, stay inside the slice, keep their bytes, and everything merges back at the end.
void RunAgainstModel(uint32_t seed, size_t heapBytes, int steps) {
    HeapOnBuffer h(heapBytes);
    ASSERT_NE(h.heap, nullptr);
    // Taken before the first allocation, this is the value the heap has to return to once
    // everything is freed.
    const size_t initialLargest = h.heap->LargestFreeBlock();
    std::mt19937 rng(seed);
    struct Live {
        size_t size;
        uint8_t tag;
    };
    // Ordered by address, so the neighbours of a new block can be found with one lookup.
    std::map<uint8_t*, Live> live;

    auto fill = [](uint8_t* p, size_t n, uint8_t tag) {
        for (size_t i = 0; i < n; ++i) {
            p[i] = static_cast<uint8_t>(tag + i);
        }
    };
    auto intact = [](const uint8_t* p, size_t n, uint8_t tag) {
        for (size_t i = 0; i < n; ++i) {
            if (p[i] != static_cast<uint8_t>(tag + i)) {
                return false;
            }
        }
        return true;
    };
    // Must run before the block enters the map, or the block would be compared with itself. A
    // fatal failure in here leaves just the lambda, not the surrounding function.
    auto admit = [&](uint8_t* p, size_t n) {
        ASSERT_TRUE(h.Inside(p, n));
        ASSERT_GE(SegregatedFitHeap::BlockSize(p), n);
        // Finds the nearest block at or after p. Since the live blocks don't overlap one another,
        // checking this one and the one before it covers the whole map; touching ends are allowed.
        auto next = live.lower_bound(p);
        if (next != live.end()) {
            ASSERT_LE(p + n, next->first) << "overlaps the next block";
        }
        if (next != live.begin()) {
            auto prev = std::prev(next);
            ASSERT_LE(prev->first + prev->second.size, p) << "overlaps the previous block";
        }
    };
    // Six in ten sizes are at most 128 bytes, three in ten at most 4096 and one in ten at most
    // 65536. The mix leaves small gaps between large blocks.
    auto randomSize = [&]() -> size_t {
        const int bucket = static_cast<int>(rng() % 10);
        if (bucket < 6)
            return 1 + rng() % 128;
        if (bucket < 9)
            return 1 + rng() % 4096;
        return 1 + rng() % 65536;
    };

    for (int step = 0; step < steps; ++step) {
        // Values 0 to 3 allocate, 4 to 7 free and 8 or 9 resize. An empty map forces an
        // allocation, so the random pick below has something to choose from.
        const int op = static_cast<int>(rng() % 10);
        if (op < 4 || live.empty()) {
            const size_t n = randomSize();
            const bool aligned = rng() % 8 == 0;
            // The shift runs from 0 to 6, giving alignments from 32 to 2048.
            const size_t alignment = size_t{32} << (rng() % 7);
            auto* p =
                static_cast<uint8_t*>(aligned ? h.heap->Memalign(alignment, n) : h.heap->Malloc(n));
            if (p == nullptr) {
                continue;  // full for now
            }
            if (aligned) {
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            }
            admit(p, n);
            const uint8_t tag = static_cast<uint8_t>(rng());
            fill(p, n, tag);
            live[p] = {n, tag};
        } else {
            auto it = live.begin();
            std::advance(it, rng() % live.size());
            uint8_t* p = it->first;
            // A copy, because erasing the map entry would end the life of a reference to it while
            // the size and tag are still needed.
            const Live entry = it->second;
            ASSERT_TRUE(intact(p, entry.size, entry.tag));
            if (op < 8) {
                h.heap->Free(p);
                live.erase(it);
            } else {
                const size_t n = randomSize();
                auto* q = static_cast<uint8_t*>(h.heap->Realloc(p, n));
                // randomSize returns at least 1, so null here can only mean a refusal and the old
                // block must be intact.
                if (q == nullptr) {
                    ASSERT_TRUE(intact(p, entry.size, entry.tag));  // old block kept
                    continue;
                }
                // The old entry has to go before admit runs. A block resized in place would
                // otherwise collide with its own former entry.
                live.erase(it);
                ASSERT_TRUE(intact(q, std::min(n, entry.size), entry.tag));
                admit(q, n);
                fill(q, n, entry.tag);
                live[q] = {n, entry.tag};
            }
        }
        if (step % 97 == 0) {
            ASSERT_TRUE(h.heap->CheckConsistency()) << "step " << step;
        }
    }
    for (auto& [p, entry] : live) {
        ASSERT_TRUE(intact(p, entry.size, entry.tag));
        h.heap->Free(p);
    }
    ASSERT_TRUE(h.heap->CheckConsistency());
    // Equality means that all free pieces have merged again; a single missed merge would leave a
    // smaller largest block.
    EXPECT_EQ(h.heap->LargestFreeBlock(), initialLargest);
    // With everything back, one block of nearly the whole slice fits again.
    EXPECT_NE(h.heap->Malloc(initialLargest - 256), nullptr);
}

TEST(SegregatedFitHeap, RandomWorkloadMatchesModel) {
    for (uint32_t seed : {1u, 7u, 12345u}) {
        // Adds the seed to any failure message. A fatal failure in the helper returns from the
        // helper alone, so the remaining seeds still run.
        SCOPED_TRACE(seed);
        RunAgainstModel(seed, 1 << 20, 20000);
    }
}

// The largest requests approach the full 65536 bytes of this slice and can't fit even when it is
// empty, so refused allocations and resizes are certain to be part of the run.
TEST(SegregatedFitHeap, RandomWorkloadUnderPressure) {
    // A small heap is full most of the time, so failures and merges dominate.
    RunAgainstModel(99, 64 << 10, 20000);
}

}  // namespace
