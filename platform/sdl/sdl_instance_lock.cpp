#include "platform/sdl/sdl_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

namespace platform::sdl {

InstanceLock::~InstanceLock() {
    Release();
}

std::string InstanceLock::PathFor(std::string_view name) {
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (runtime_dir != nullptr && runtime_dir[0] == '/') {
        return std::string(runtime_dir) + "/" + std::string(name) + ".lock";
    }
    return "/tmp/" + std::string(name) + "-" + std::to_string(::getuid()) + ".lock";
}

bool InstanceLock::Acquire(std::string_view name) {
    Release();
    // Names come from the program, but keep them from leaving the folder all the same.
    if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..") {
        return false;
    }
    const std::string path = PathFor(name);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void InstanceLock::Release() {
    if (fd_ < 0) {
        return;
    }
    // The file stays: removing it could let a third copy lock a fresh file while a second
    // still waits on the old one.
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace platform::sdl
