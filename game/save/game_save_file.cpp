#include "game/save/game_save_file.h"

#include <cstring>

#include "runtime/file_base.h"
#include "runtime/memory.h"

namespace {

constexpr uint32_t kReadAlignment = 128;

// Takes the image out of a reader that holds exactly one; the reader is closed either way.
int32_t TakeImage(TlFileReader& reader, GameSaveImage* image) {
    int32_t result = 0;
    if (reader.GetData() == nullptr || reader.GetSize() != kGameSaveImageBytes) {
        result = kGameSaveBadImage;
    } else {
        std::memcpy(image->data(), reader.GetData(), kGameSaveImageBytes);
    }
    reader.Close(true);
    return result;
}

}  // namespace

int32_t WriteGameSaveFile(const char16_t* path, const GameSaveImage& image) {
    TlFileWriter writer;
    writer.BeginWrite(path, image.data(), kGameSaveImageBytes);
    int step;
    do {
        step = writer.WriteStep();
    } while (step == 0);
    const int32_t code = step == 1 ? 0 : writer.GetResultCode();
    // The image is the caller's; the writer never owned it.
    writer.Close(false);
    return step == 1 || code != 0 ? code : kFileResultOther;
}

int32_t ReadGameSaveFile(const char16_t* path, GameSaveImage* image) {
    TlFileReader reader;
    reader.BeginRead(path, GetMemoryPool(MemoryPool::Main), kReadAlignment, 0);
    // One byte more than an image: enough to tell a longer file from a save, and a file of
    // any size costs no more than that.
    int step;
    do {
        step = reader.ReadStep(kGameSaveImageBytes + 1, CFileBase::kWholeFile);
    } while (step == 0);
    if (step != 1) {
        const int32_t code = reader.GetResultCode();
        reader.Close(true);
        return code != 0 ? code : kFileResultOther;
    }
    return TakeImage(reader, image);
}

int32_t ReadEventSaveEntry(const char16_t* entryName, GameSaveImage* image) {
    TlFileReader reader;
    if (!reader.ReadArchiveEntry(kEventSaveArchive, entryName, GetMemoryPool(MemoryPool::Temp),
                                 kReadAlignment)) {
        // The archive read keeps no error of its own: a missing entry and an unreadable
        // archive both count as missing.
        reader.Close(true);
        return kFileResultMissing;
    }
    return TakeImage(reader, image);
}
