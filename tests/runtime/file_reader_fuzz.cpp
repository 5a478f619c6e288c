// Hostile script text: tokens and values never read past the data or write past the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/file_base.h"
#include "runtime/memory.h"

namespace {

bool SetUpOnce() {
    return InitializeMemoryPools(kDefaultMemoryPoolSizes);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = SetUpOnce();
    (void)ready;
    if (size == 0) {
        return 0;
    }
    CMemory* pool = GetMemoryPool(MemoryPool::Main);
    void* block = pool->Alloc(size, 4);
    if (block == nullptr) {
        return 0;
    }
    std::memcpy(block, data, size);
    TlFileReader reader;
    reader.SetData(nullptr, block, static_cast<uint32_t>(size));
    reader.SetPool(pool);

    // The first byte picks how tokens and values interleave.
    const uint8_t mix = data[0];
    char token[TlFileReader::kTokenBufferBytes];
    for (int turn = 0; reader.GetRemaining() > 0 && turn < 100000; ++turn) {
        const size_t before = reader.GetCursor();
        if ((mix >> (turn % 8)) & 1) {
            reader.ReadU32();
        } else {
            const int length = reader.ReadToken(token);
            if (length > 0) {
                // NUL bytes are ordinary token characters; the terminator follows the token.
                if (length > 256 || token[length - 1] != 0) {
                    __builtin_trap();
                }
                for (int i = 0; i + 1 < length; ++i) {
                    if (IsBlank(token[i])) {
                        __builtin_trap();
                    }
                }
            }
        }
        if (reader.GetCursor() > size || (reader.GetCursor() == before && !reader.HasFailed())) {
            __builtin_trap();
        }
        if (reader.HasFailed()) {
            break;
        }
    }
    reader.Close(true);
    return 0;
}
