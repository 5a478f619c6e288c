#pragma once

#include <string>
#include <string_view>

namespace platform::sdl {

// A lock file in the user's runtime folder, held with flock for as long as the object holds
// it (and released by the system when the process ends, however it ends).
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // False when another process holds the lock of that name, or the file cannot be made.
    bool Acquire(std::string_view name);
    void Release();
    bool held() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // $XDG_RUNTIME_DIR, else the temporary folder with the user id in the file name.
    static std::string PathFor(std::string_view name);

private:
    int fd_ = -1;
    std::string path_;
};

}  // namespace platform::sdl
