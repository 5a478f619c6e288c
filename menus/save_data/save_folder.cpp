#include "menus/save_data/save_folder.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/clock.h"
#include "platform/services.h"
#include "runtime/file_base.h"
#include "runtime/memory.h"

namespace {

// Save reads ask for the archives' alignment.
constexpr uint32_t kReadAlignment = 128;

}  // namespace

SaveFolder::SaveFolder() : folder_(u"data") {}

SaveFolder::SaveFolder(std::u16string folder, DurableFileSystem* fileSystem, Sleeper sleeper)
    : folder_(std::move(folder)), fileSystem_(fileSystem), sleeper_(std::move(sleeper)) {}

std::u16string SaveFolder::PathOf(std::u16string_view name) const {
    std::u16string path = folder_;
    if (!path.empty() && path.back() != u'/' && path.back() != u'\\') {
        path += u'/';
    }
    path += name;
    return path;
}

int32_t SaveFolder::Write(std::u16string_view name, const void* data, uint32_t size) const {
    if (savingDisabled_) {
        return kFileResultWriteProtected;
    }
    const std::u16string path = PathOf(name);
    TlFileWriter writer;
    writer.SetFileSystem(fileSystem_);
    writer.BeginWrite(path.c_str(), data, size);
    int step;
    do {
        step = writer.WriteStep();
    } while (step == 0);
    const int32_t result = writer.GetResultCode();
    // The data are the caller's: nothing to free.
    writer.Close(false);
    return result;
}

int32_t SaveFolder::Read(std::u16string_view name, uint8_t* out, uint32_t size) const {
    const std::u16string path = PathOf(name);
    TlFileReader reader;
    reader.BeginRead(path.c_str(), GetMemoryPool(MemoryPool::Main), kReadAlignment, 0);
    // The buffer holds the fixed layout and no more, whatever the file's size: the first
    // step opens the file and clips what is read to it.
    int step = reader.ReadStep(size, CFileBase::kWholeFile);
    if (step == 0 && reader.GetSize() < size) {
        reader.Close(true);
        return kFileResultOther;
    }
    while (step == 0) {
        step = reader.ReadStep(size, CFileBase::kWholeFile);
    }
    if (step != 1 || reader.GetData() == nullptr || reader.GetSize() < size) {
        const int32_t result = reader.GetResultCode();
        reader.Close(true);
        return result != kFileResultSuccess ? result : kFileResultOther;
    }
    std::memcpy(out, reader.GetData(), size);
    reader.Close(true);
    return kFileResultSuccess;
}

bool SaveFolder::Delete(TlFileSystem& files, std::u16string_view name, int32_t* result) const {
    if (savingDisabled_) {
        if (result != nullptr) {
            *result = kFileResultWriteProtected;
        }
        return false;
    }
    const std::u16string path = PathOf(name);
    files.BeginDelete(path.c_str());
    int step;
    do {
        step = files.DeleteStep();
    } while (step == 0);
    const int32_t code = files.GetResultCode();
    if (result != nullptr) {
        *result = code;
    }
    // A missing file is as gone as a deleted one.
    return step == 1 || files.GetError() == kFileErrorNotFound;
}

void SaveFolder::Pause() const {
    // Without a sleeper of its own the pause is the platform clock's: real time in the game,
    // the fake clock's in a headless run, where it costs no wall time.
    platform::Clock* clock = sleeper_ ? nullptr : platform::Current().clock;
    for (uint32_t i = 0; i < kPauseSteps; ++i) {
        if (sleeper_) {
            sleeper_(kPauseStepMs);
        } else if (clock != nullptr) {
            clock->SleepMs(kPauseStepMs);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(kPauseStepMs));
        }
    }
}
