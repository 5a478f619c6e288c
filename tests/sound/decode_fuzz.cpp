// Format detection, RIFF/Ogg/MML parsing and a bounded decode of arbitrary bytes; the same
// bytes also as the text of an MML block.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/decode.h"
#include "sound_test_env.h"

namespace {

void Exercise(const uint8_t* data, uint32_t size) {
    CDecode d;
    if (!d.OpenMemory(data, size)) {
        return;
    }
    const SoundSource& s = d.source();
    if (d.type() == kSoundTypePcm && s.data != nullptr && s.data_size != 0) {
        // Every byte the decoder points at must lie inside the input.
        volatile uint8_t sink = s.data[0] ^ s.data[s.data_size - 1];
        (void)sink;
    }
    d.TotalPcmBytes();
    std::vector<uint8_t> buf(4096);
    uint32_t total = 0;
    for (int32_t n; total < (1u << 18) && (n = d.Read(buf.data(), 4096)) > 0;) {
        total += static_cast<uint32_t>(n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (soundtest::StartSoundRuntime(), true);
    (void)started;
    if (size > (1u << 20)) {
        return 0;
    }
    // An exact-size copy, so reads past the end are caught.
    std::vector<uint8_t> copy(data, data + size);
    Exercise(copy.data(), static_cast<uint32_t>(copy.size()));

    std::vector<uint8_t> block(kMmlBlockBytes, 0);
    std::memcpy(block.data() + 64, data, std::min<size_t>(size, kMmlBlockBytes - 64));
    Exercise(block.data(), kMmlBlockBytes);
    return 0;
}
