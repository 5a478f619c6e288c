// Arbitrary music-macro text in the five tracks of an MML block (a 0xFF byte starts the next
// track): measuring and a bounded render stay inside the block and always make progress.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/mml_decode.h"
#include "sound_test_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (soundtest::StartSoundRuntime(), true);
    (void)started;
    // An exact-size block, so reads past it are caught; tracks may fill their space with no
    // terminator.
    std::vector<uint8_t> block(kMmlBlockBytes, 0);
    int track = 0;
    uint32_t column = 0;
    for (size_t i = 0; i < size && track < CMmlDecode::kTracks; ++i) {
        if (data[i] == 0xFF) {
            ++track;
            column = 0;
            continue;
        }
        if (column < CMmlDecode::kTrackBytes) {
            block[CMmlDecode::kHeaderBytes + track * CMmlDecode::kTrackBytes + column++] = data[i];
        }
    }
    SoundSource source;
    auto decoder = std::make_unique<CMmlDecode>(&source);
    if (!decoder->Open(block.data(), static_cast<uint32_t>(block.size()))) {
        __builtin_trap();
    }
    constexpr uint32_t kBlocks = 24;
    const uint32_t measured = decoder->MeasureSamples(kBlocks * CMmlDecode::kBlockSamples);
    uint32_t rendered = 0;
    while (rendered < kBlocks && decoder->RenderBlock() != nullptr) {
        ++rendered;
    }
    // The dry run counts what the render produces.
    if (measured != rendered * static_cast<uint32_t>(CMmlDecode::kBlockSamples)) {
        __builtin_trap();
    }
    return 0;
}
