#pragma once

// The sprite-animation projects the game has loaded, by name. Projects are added on the task
// worker (SSResourceLoader) while the game thread plays and draws others, so the table has a
// lock; a player holds its project through a shared pointer, so releasing a project by name
// never pulls the data out from under a player still using it.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "render/sprite/cell_cache.h"
#include "render/sprite/ssbp_data.h"

namespace ss {

// One loaded project: its decoded file and its textures.
struct ProjectResource {
    std::string name;
    Project data;
    CellCache cells;
};

class ResourceManager {
public:
    ResourceManager() = default;
    ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The process-wide manager, made on first use.
    static ResourceManager& GetInstance();

    // Worker. Reads ssbpPath from "resource/004" (OpenSpriteStudioFile), decodes it, loads
    // its textures from the package imageBaseName and lists it under the file name without
    // folder and extension ("character/cha_00.ssbp" gives "cha_00"), which it returns. A
    // missing or refused file adds nothing and returns "". A name already listed keeps its
    // first project.
    std::string AddProject(const char* ssbpPath, const char* imageBaseName);
    // The same from bytes in memory, with the textures from a package already open (tools
    // and tests). False, with the reason in *error, when the bytes are refused.
    bool AddProjectData(const std::string& name, std::span<const uint8_t> bytes,
                        const TexturePackage* package, std::string* error = nullptr);

    // Game thread (textures may be deleted): drops one project, or all of them.
    void Release(const std::string& name);
    void ReleaseAll();

    // The project listed under name, or null.
    std::shared_ptr<ProjectResource> Find(const std::string& name) const;
    size_t Count() const;

    // The project name of a path: the part after the last "/" or "\", without its extension.
    static std::string ProjectName(const std::string& path);

private:
    bool List(std::shared_ptr<ProjectResource> project);

    mutable std::mutex lock_;
    std::vector<std::shared_ptr<ProjectResource>> projects_;
};

}  // namespace ss
