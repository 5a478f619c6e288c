/*
 * Wraps one animation player bound to a named project, and makes such wrappers only for projects
 * that the resource manager can already find. The loader nodes it queues are built on that same
 * manager, so Create looks in the place they were given.
 */
#include "game/actors/objects/project_sprite.h"

#include "render/sprite/resource_manager.h"
#include "render/sprite/sprite_bridge.h"

ProjectSprite::ProjectSprite(ss::ResourceManager* manager, const char* project) : player_(manager) {
    player_.SelectProject(project);
}

bool ProjectSprite::FindPart(const char* name, float* x, float* y, bool* visible) const {
    // The answer lands in locals first, so the caller's three outputs keep their values when the
    // part is not found.
    float px = 0.0f, py = 0.0f;
    bool shown = false;
    if (!player_.FindPartState(name, &px, &py, &shown))
        return false;
    *x = px;
    *y = py;
    *visible = shown;
    return true;
}

void ProjectSprite::Draw(RenderContext& context, TlShape& quad, const float colour[4]) {
    DrawSpriteAnimation(&player_, context, quad, colour[0], colour[1], colour[2], colour[3]);
}

ss::ResourceManager& ProjectSpriteSource::Manager() const {
    return manager_ ? *manager_ : ss::ResourceManager::GetInstance();
}

std::unique_ptr<ActorSprite> ProjectSpriteSource::Create(const char* project) {
    // The test comes before construction because the constructor selects the project without
    // checking the outcome.
    if (!project || !Manager().Find(project))
        return nullptr;
    return std::make_unique<ProjectSprite>(&Manager(), project);
}

void ProjectSpriteSource::QueueProject(std::vector<TlLoaderNode*>& batch, const char* path,
                                       const char* package) {
    batch.push_back(new SSResourceLoader(&Manager(), path, package));
}
