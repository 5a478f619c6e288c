#pragma once

// How the boot screen finds and makes the save folder. The base class makes the host's calls;
// tests replace it to act out a disk that refuses (a read-only working folder stops nobody who
// runs as root).

#include <string>

class SaveFolderHost {
public:
    virtual ~SaveFolderHost() = default;
    // True when `path` (UTF-8, relative to the working folder) names a folder; a link to a
    // folder counts.
    virtual bool IsFolder(const std::string& path);
    // Makes the folder `path`; 0, or the errno of the failure (EEXIST when something that is
    // not a folder has the name). The folder it was made in is synced afterwards, so that the
    // new folder is still there after a crash, with the files written into it.
    virtual int MakeFolder(const std::string& path);
};

// The host's calls, for the life of the process.
SaveFolderHost& HostSaveFolder();
