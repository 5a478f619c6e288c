// The save-image reader on arbitrary bytes: it accepts or refuses without reading outside
// the image, and whatever it accepts holds together and builds back into a valid image.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "game/save/game_save_image.h"

namespace {

bool TextFieldOk(const GameSaveData::Text& text) {
    const size_t length = strnlen(text.data(), text.size());
    if (length >= text.size()) {
        return false;
    }
    for (size_t i = length; i < text.size(); ++i) {
        if (text[i] != '\0') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Short inputs stand for the start of an image, so that most runs reach the parser.
    std::vector<uint8_t> bytes(data, data + size);
    if (size > 0 && size < kGameSaveImageBytes && (data[0] & 1) != 0) {
        bytes.resize(kGameSaveImageBytes, 0);
    }
    GameSaveData read;
    const GameSaveData before = read;
    const int32_t result = ParseGameSaveImage(bytes, &read);
    if (result != 0) {
        if (!(read == before) || (result != kGameSaveBadImage && result != kGameSaveNewerVersion)) {
            std::abort();
        }
        return 0;
    }
    for (const int32_t item : read.itemSlots) {
        if (item < -1 || item >= GameSaveData::kUsableItemCount) {
            std::abort();
        }
    }
    if (read.areaIndex >= GameSaveData::kAreaCount || read.playTimeMs > kMaxPlayTimeMs ||
        !TextFieldOk(read.scriptName) || !TextFieldOk(read.scriptArgument)) {
        std::abort();
    }
    for (const GameSaveData::Text& global : read.globals) {
        if (!TextFieldOk(global)) {
            std::abort();
        }
    }
    // What was read is a fixed point: built and read again it stays the same.
    GameSaveImage image;
    BuildGameSaveImage(read, &image);
    GameSaveData again;
    if (ParseGameSaveImage(image, &again) != 0 || !(again == read)) {
        std::abort();
    }
    return 0;
}
