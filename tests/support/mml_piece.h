#pragma once

// A music macro piece rendered by the game's own decoder, as the reference an audio capture
// is compared with: the mono samples from its start, at most `samples` of them (fewer when the
// piece ends; none when the file does not open as a piece).

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "runtime/trig.h"
#include "sound/decode.h"
#include "sound/mml_decode.h"
#include "tests/support/file_io.h"

namespace testsupport {

inline std::vector<int16_t> RenderMmlPiece(const std::filesystem::path& file, size_t samples) {
    const std::string text = ReadFile(file);
    const std::vector<uint8_t> block(text.begin(), text.end());
    std::vector<int16_t> out;
    InitializeTrigTables();
    SoundSource source;
    CMmlDecode decoder(&source);
    if (decoder.Open(block.data(), static_cast<uint32_t>(block.size()))) {
        while (out.size() < samples) {
            const int16_t* rendered = decoder.RenderBlock();
            if (rendered == nullptr) {
                break;
            }
            out.insert(out.end(), rendered, rendered + CMmlDecode::kBlockSamples);
        }
    }
    out.resize(std::min(out.size(), samples));
    FinalizeTrigTables();
    return out;
}

}  // namespace testsupport
