/*
 * Loads sprite projects and keeps them in a table that the worker and the game thread share under
 * one mutex. Reading, decoding and texture loading happen on a private object before List takes
 * the lock, so lookups never wait for a load. Lookups hand out shared pointers, and the release
 * methods move theirs out of the table first, so a project's data goes away when its last holder
 * lets go.
 */
#include "render/sprite/resource_manager.h"

#include <vector>

#include "render/sprite/sprite_bridge.h"
#include "render/sprite/ssbp_reader.h"
#include "render/texture_package.h"

namespace ss {

ResourceManager::~ResourceManager() {
    ReleaseAll();
}

ResourceManager& ResourceManager::GetInstance() {
    static ResourceManager manager;
    return manager;
}

// The folder is cut before the extension, so a dot in a folder name does no harm:
// "a.b/cha_00.ssbp" gives "cha_00". Without a dot the name stays whole.
std::string ResourceManager::ProjectName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

bool ResourceManager::List(std::shared_ptr<ProjectResource> project) {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& listed : projects_) {
        // The first stays: a second copy never reached the game thread, so dropping it here
        // deletes no GL texture on the worker.
        if (listed->name == project->name)
            return false;
    }
    projects_.push_back(std::move(project));
    return true;
}

std::string ResourceManager::AddProject(const char* ssbpPath, const char* imageBaseName) {
    if (!ssbpPath)
        return {};
    std::vector<uint8_t> bytes;
    if (!OpenSpriteStudioFile(ssbpPath, &bytes))
        return {};
    auto project = std::make_shared<ProjectResource>();
    project->name = ProjectName(ssbpPath);
    if (!ReadSsbp(bytes, &project->data, nullptr))
        return {};
    // Must follow ReadSsbp: the cell records keep pointers into data.cells, so that vector may not
    // change afterwards.
    project->cells.Init(project->data, imageBaseName);
    // Copied now because the move below empties the pointer. The name is returned even when List
    // keeps an earlier project.
    const std::string name = project->name;
    List(std::move(project));
    return name;
}

bool ResourceManager::AddProjectData(const std::string& name, std::span<const uint8_t> bytes,
                                     const TexturePackage* package, std::string* error) {
    auto project = std::make_shared<ProjectResource>();
    project->name = name;
    if (!ReadSsbp(bytes, &project->data, error))
        return false;
    const TexturePackage none;
    project->cells.InitFromPackage(project->data, package ? *package : none);
    List(std::move(project));
    return true;
}

// An unknown name changes nothing. If a player still holds the project, its textures are deleted
// later, on the thread that drops the last pointer.
void ResourceManager::Release(const std::string& name) {
    std::shared_ptr<ProjectResource> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = projects_.begin(); it != projects_.end(); ++it) {
            if ((*it)->name == name) {
                dropped = std::move(*it);
                projects_.erase(it);
                break;
            }
        }
    }
    // Released outside the lock: the worker may be listing another project meanwhile.
}

void ResourceManager::ReleaseAll() {
    // Declared outside the inner block so that it outlives the guard and the projects are
    // destroyed after unlocking.
    std::vector<std::shared_ptr<ProjectResource>> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        dropped.swap(projects_);
    }
}

std::shared_ptr<ProjectResource> ResourceManager::Find(const std::string& name) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& listed : projects_) {
        if (listed->name == name)
            return listed;
    }
    return nullptr;
}

size_t ResourceManager::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return projects_.size();
}

}  // namespace ss
