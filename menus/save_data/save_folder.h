#pragma once

// Where the save files live and how they reach the disk. Every file is written whole through
// the durable writer (runtime/durable_file.h) and read through a file object; a "<name>.tmp"
// beside a file is a version that never became the file and is never read. After every save
// write and every successful save read the worker pauses 300 times 2 ms, as the save screens
// expect; the pause goes through a sleeper that tests replace, else through the platform
// clock.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class DurableFileSystem;
class TlFileSystem;

class SaveFolder {
public:
    using Sleeper = std::function<void(uint32_t milliseconds)>;

    static constexpr uint32_t kPauseSteps = 300;
    static constexpr uint32_t kPauseStepMs = 2;

    // "data" in the working folder, the host's calls, real sleeps.
    SaveFolder();
    // A folder path (UTF-16, "/" or "\" between folders); a null file system is the host's,
    // an empty sleeper sleeps on the platform clock (for real without one).
    explicit SaveFolder(std::u16string folder, DurableFileSystem* fileSystem = nullptr,
                        Sleeper sleeper = {});

    const std::u16string& GetPath() const { return folder_; }
    // "<folder>/<name>".
    std::u16string PathOf(std::u16string_view name) const;

    // Writes `size` bytes as the whole new file `name`; the result code (0, 1, 7, 8, 10, 14).
    int32_t Write(std::u16string_view name, const void* data, uint32_t size) const;
    // Reads the first `size` bytes of `name` into `out`; the result code. A file shorter than
    // `size` gives 14 and `out` is left as it was; one longer is read only up to `size`.
    int32_t Read(std::u16string_view name, uint8_t* out, uint32_t size) const;
    // Deletes `name` through the save-data file object; true when it is gone (also when it
    // was missing), the file object's result code in `result` (1 when it was missing).
    bool Delete(TlFileSystem& files, std::u16string_view name, int32_t* result) const;

    // 300 sleeps of 2 ms.
    void Pause() const;

    // A folder that could not be made: every write and delete is refused at once with 7
    // (write-protected) and touches nothing; reads go on.
    void DisableSaving() { savingDisabled_ = true; }
    bool IsSavingEnabled() const { return !savingDisabled_; }

    DurableFileSystem* GetFileSystem() const { return fileSystem_; }

private:
    std::u16string folder_;
    DurableFileSystem* fileSystem_ = nullptr;
    Sleeper sleeper_;
    bool savingDisabled_ = false;
};
