// The pool heap against glibc malloc on one mixed-size workload: a window of live blocks in
// which each step frees one block and allocates another of a random size (mostly small,
// some up to 64 KB), after one untimed warm-up pass over the same steps. The worst-case variants
// time every step and report the 99.9th and 99.99th percentiles and the slowest step (the slowest
// also catches preemption). The after-burst variants time the one allocation in which deferred
// merging costs the most.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "runtime/memory.h"
#include "runtime/segregated_fit_heap.h"

namespace {

constexpr size_t kLive = 1024;
constexpr size_t kSteps = 1 << 16;

struct Workload {
    std::vector<size_t> sizes;
    std::vector<size_t> victims;
    Workload() {
        std::mt19937 rng(2024);
        for (size_t i = 0; i < kSteps; ++i) {
            const uint32_t bucket = rng() % 100;
            sizes.push_back(bucket < 70   ? 16 + rng() % 240
                            : bucket < 95 ? 256 + rng() % 3840
                                          : 4096 + rng() % 61440);
            victims.push_back(rng() % kLive);
        }
    }
};
const Workload& GetWorkload() {
    static const Workload w;
    return w;
}

template <typename Alloc, typename Free>
void RunMixed(benchmark::State& state, Alloc alloc, Free release, bool trackWorst) {
    const Workload& w = GetWorkload();
    std::vector<void*> live(kLive, nullptr);
    for (size_t i = 0; i < kLive; ++i) {
        live[i] = alloc(w.sizes[i]);
    }
    // One untimed pass over the whole workload first, so that neither allocator is timed
    // while it first touches its pages (the pool's slice is fresh memory from the C heap,
    // glibc's arena grows on demand): the figures compare steady states.
    for (size_t i = 0; i < kSteps; ++i) {
        release(live[w.victims[i]]);
        live[w.victims[i]] = alloc(w.sizes[i]);
    }
    size_t step = 0;
    std::vector<int64_t> times;
    if (trackWorst) {
        times.reserve(1 << 22);
    }
    for (auto _ : state) {
        const size_t victim = w.victims[step];
        const size_t size = w.sizes[step];
        if (trackWorst) {
            const auto start = std::chrono::steady_clock::now();
            release(live[victim]);
            live[victim] = alloc(size);
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
            if (times.size() < times.capacity()) {
                times.push_back(ns);
            }
        } else {
            release(live[victim]);
            live[victim] = alloc(size);
        }
        benchmark::DoNotOptimize(live[victim]);
        step = (step + 1) % kSteps;
    }
    for (void* p : live) {
        release(p);
    }
    state.SetItemsProcessed(state.iterations());
    if (trackWorst && !times.empty()) {
        std::sort(times.begin(), times.end());
        auto at = [&](double q) {
            return static_cast<double>(times[static_cast<size_t>(q * (times.size() - 1))]);
        };
        state.counters["p999_ns"] = at(0.999);
        state.counters["p9999_ns"] = at(0.9999);
        state.counters["max_ns"] = static_cast<double>(times.back());
    }
}

struct HeapFixture {
    HeapFixture() : block(std::malloc(kBytes)), heap(SegregatedFitHeap::Create(block, kBytes)) {}
    ~HeapFixture() { std::free(block); }
    static constexpr size_t kBytes = 128u << 20;
    void* block;
    SegregatedFitHeap* heap;
};

void BM_SegregatedFitHeap(benchmark::State& state) {
    HeapFixture f;
    RunMixed(
        state, [&](size_t n) { return f.heap->Malloc(n); }, [&](void* p) { f.heap->Free(p); },
        state.range(0) != 0);
}

void BM_GlibcMalloc(benchmark::State& state) {
    RunMixed(
        state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); },
        state.range(0) != 0);
}

// The whole pool path: lock, heap and counters.
void BM_MemoryPool(benchmark::State& state) {
    MemoryPoolSizes sizes = kDefaultMemoryPoolSizes;
    InitializeMemoryPools(sizes);
    CMemory* pool = GetMemoryPool(MemoryPool::Main);
    RunMixed(
        state, [&](size_t n) { return pool->Alloc(n, 16); }, [&](void* p) { pool->Free(p); },
        state.range(0) != 0);
    FinalizeMemoryPools();
}

// The cost of one medium allocation right after a burst of small frees: the case in which an
// allocator that defers merging pays for all of it at once. Only that allocation is timed.
template <typename Alloc, typename Free>
void RunAllocAfterBurst(benchmark::State& state, Alloc alloc, Free release) {
    constexpr size_t kSmall = 8192;
    std::vector<void*> small(kSmall);
    std::vector<void*> fences(kSmall);
    for (auto _ : state) {
        // Small blocks with live fences between them, so freeing them leaves many pieces.
        for (size_t i = 0; i < kSmall; ++i) {
            small[i] = alloc(16 + (i % 4) * 16);
            fences[i] = alloc(32);
        }
        for (size_t i = 0; i < kSmall; ++i) {
            release(small[i]);
        }
        const auto start = std::chrono::steady_clock::now();
        void* medium = alloc(4000);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(medium);
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        release(medium);
        for (void* fence : fences) {
            release(fence);
        }
    }
}

void BM_SegregatedFitHeapAfterBurst(benchmark::State& state) {
    HeapFixture f;
    RunAllocAfterBurst(
        state, [&](size_t n) { return f.heap->Malloc(n); }, [&](void* p) { f.heap->Free(p); });
}

void BM_GlibcMallocAfterBurst(benchmark::State& state) {
    RunAllocAfterBurst(
        state, [](size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
}

BENCHMARK(BM_SegregatedFitHeap)->Arg(0)->Arg(1)->ArgName("worst");
BENCHMARK(BM_GlibcMalloc)->Arg(0)->Arg(1)->ArgName("worst");
BENCHMARK(BM_MemoryPool)->Arg(0)->Arg(1)->ArgName("worst");
BENCHMARK(BM_SegregatedFitHeapAfterBurst)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_GlibcMallocAfterBurst)->UseManualTime()->Iterations(2000);

}  // namespace
