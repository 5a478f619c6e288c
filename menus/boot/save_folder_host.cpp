#include "menus/boot/save_folder_host.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/durable_file.h"

bool SaveFolderHost::IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int SaveFolderHost::MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0) {
        return errno != 0 ? errno : EIO;
    }
    // The folder exists once its entry is on the disk; a failed sync cannot undo the mkdir
    // and leaves the entry to the file system's own schedule.
    const int parent = ::open(ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent >= 0) {
        ::fsync(parent);
        ::close(parent);
    }
    return 0;
}

SaveFolderHost& HostSaveFolder() {
    static SaveFolderHost host;
    return host;
}
