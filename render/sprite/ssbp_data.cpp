/*
 * Looks up animations and effects of a decoded project by name and turns a behaviour's raw word
 * into a float. FindAnimation relies on the index that BuildIndex makes, so BuildIndex must run
 * again whenever packs or animations are added, removed or renamed.
 */
#include "render/sprite/ssbp_data.h"

#include <cstring>

namespace ss {

float Behaviour::Float(size_t i) const {
    const uint32_t w = Word(i);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

void Project::BuildIndex() {
    animationIndex.clear();
    for (size_t p = 0; p < packs.size(); ++p) {
        const AnimePack& pack = packs[p];
        for (size_t a = 0; a < pack.animations.size(); ++a) {
            // The first of two equal keys wins, as a lookup by name would find it first.
            animationIndex.emplace(pack.name + "/" + pack.animations[a].name,
                                   std::make_pair(int(p), int(a)));
        }
    }
}

const Animation* Project::FindAnimation(const std::string& key, const AnimePack** pack) const {
    const auto found = animationIndex.find(key);
    if (found == animationIndex.end())
        return nullptr;
    // The index holds positions, not pointers, so it stays right when the project is moved or
    // copied.
    const AnimePack& owner = packs[size_t(found->second.first)];
    if (pack)
        *pack = &owner;
    return &owner.animations[size_t(found->second.second)];
}

const EffectFile* Project::FindEffect(const std::string& name) const {
    for (const EffectFile& effect : effectFiles) {
        if (effect.name == name)
            return &effect;
    }
    return nullptr;
}

}  // namespace ss
