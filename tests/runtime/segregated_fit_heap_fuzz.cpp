// Drives the pool heap with an operation stream taken from the input: allocations (plain and
// aligned), frees and reallocs on a small heap, checking the bookkeeping as it goes and that
// every live block keeps its bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/segregated_fit_heap.h"

namespace {

// The 16-byte alignment fixes the start of the heap, so the same input gives the same block
// layout.
struct alignas(16) Arena {
    uint8_t bytes[32768];
};

struct Live {
    uint8_t* p;
    size_t n;
    uint8_t tag;
};

// The expected byte depends on its position: tag 250 gives 250 to 255, then 0, 1 and so on. Bytes
// copied to a shifted place are therefore noticed, not just overwritten ones.
bool Intact(const Live& b) {
    for (size_t i = 0; i < b.n; ++i) {
        if (b.p[i] != static_cast<uint8_t>(b.tag + i)) {
            return false;
        }
    }
    return true;
}

void Fill(const Live& b) {
    for (size_t i = 0; i < b.n; ++i) {
        b.p[i] = static_cast<uint8_t>(b.tag + i);
    }
}

}  // namespace

// The first input byte picks the heap size and each following group of three bytes is one
// operation. A broken rule ends in a trap, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Arena arena;
    // The remainder keeps the size from 4096 to below 32768, inside the arena. A first byte of 100
    // gives 4096 + 11300 = 15396.
    const size_t heapBytes = size > 0 ? 4096 + (data[0] * 113u) % (sizeof(arena) - 4096) : 8192;
    SegregatedFitHeap* heap = SegregatedFitHeap::Create(arena.bytes, heapBytes);
    if (heap == nullptr) {
        return 0;
    }
    std::vector<Live> live;
    for (size_t i = 1; i + 2 < size; i += 3) {
        const uint8_t op = data[i] % 4;
        // Ranges from 0 to 255 * 17 + 255 = 4590, so zero-size requests occur as well.
        const size_t amount = static_cast<size_t>(data[i + 1]) * 17 + data[i + 2];
        // With nothing live any operation becomes an allocation, which also keeps the remainder by
        // live.size() below from dividing by zero.
        if (op == 0 || live.empty()) {
            auto* p = static_cast<uint8_t*>(heap->Malloc(amount));
            if (p != nullptr) {
                live.push_back({p, amount, data[i + 2]});
                Fill(live.back());
            }
        } else if (op == 1) {
            const size_t alignment = size_t{16} << (data[i + 2] % 8);
            auto* p = static_cast<uint8_t*>(heap->Memalign(alignment, amount));
            if (p != nullptr) {
                if (reinterpret_cast<uintptr_t>(p) % alignment != 0) {
                    __builtin_trap();
                }
                live.push_back({p, amount, data[i + 1]});
                Fill(live.back());
            }
        } else {
            const size_t index = data[i + 1] % live.size();
            Live& b = live[index];
            if (!Intact(b)) {
                __builtin_trap();
            }
            if (op == 2) {
                heap->Free(b.p);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
            } else {
                auto* q = static_cast<uint8_t*>(heap->Realloc(b.p, amount));
                // Null with a nonzero amount means the request was refused, so the entry stays and
                // its bytes are checked again later. Null with amount 0 means the block was freed.
                if (q != nullptr || amount == 0) {
                    if (q != nullptr) {
                        // Only the shorter of the old and new lengths is guaranteed to survive, so
                        // the pattern is checked over that part before the block is refilled.
                        const Live moved{q, amount < b.n ? amount : b.n, b.tag};
                        if (!Intact(moved)) {
                            __builtin_trap();
                        }
                        b = {q, amount, b.tag};
                        Fill(b);
                    } else {
                        live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
                    }
                }
            }
        }
        if (!heap->CheckConsistency()) {
            __builtin_trap();
        }
    }
    for (const Live& b : live) {
        if (!Intact(b)) {
            __builtin_trap();
        }
        heap->Free(b.p);
    }
    if (!heap->CheckConsistency()) {
        __builtin_trap();
    }
    return 0;
}
