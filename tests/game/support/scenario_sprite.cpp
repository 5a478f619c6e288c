/*
 * Plays clips by time and answers where their parts are and whether they show. PlayerClips builds
 * one clip for each entry of the player's animation table, the constructor files them under pack
 * and name, and Play selects the one that Advance and FindPart then work on. Until a known clip
 * has been played, there is no current clip and those calls do nothing or report failure.
 */
#include "tests/game/support/scenario_sprite.h"

#include <cmath>

#include "game/actors/player/player_animations.h"

namespace scenario {

std::vector<SpriteClip> PlayerClips(int32_t frames, const std::vector<SpriteClip>& overrides) {
    std::vector<SpriteClip> clips;
    for (int32_t i = 0; i < player_anim::kCount; ++i) {
        const player_anim::Entry* entry = player_anim::Find(i);
        SpriteClip clip;
        clip.name = entry->name;
        clip.frames = frames;
        clip.parts = {{"item", 20.0f, -80.0f}, {"light", 30.0f, -90.0f}};
        // The lamp is switched half-way through its switching animations and the throw
        // lets go of the item half-way through the throw-out.
        const int32_t half = frames / 2;
        if (i == 55 || i == 49)
            clip.parts[1].shownFrom = half;
        if (i == 56 || i == 50)
            clip.parts[1].hiddenFrom = half;
        if (i == 61)
            clip.parts[0].hiddenFrom = half;
        clips.push_back(clip);
    }
    // An override replaces the whole clip, parts included, so it must list each part it still
    // needs; an unknown name is added as a new clip.
    for (const SpriteClip& replacement : overrides) {
        bool replaced = false;
        for (SpriteClip& clip : clips) {
            if (clip.name == replacement.name) {
                clip = replacement;
                replaced = true;
            }
        }
        if (!replaced)
            clips.push_back(replacement);
    }
    return clips;
}

ScriptedSprite::ScriptedSprite(std::vector<SpriteClip> clips) {
    for (SpriteClip& clip : clips) {
        // The key is built before the move, which may empty clip.name. Of clips with the same
        // name, the last one stays.
        const std::string key = std::string(player_anim::kPackName) + "/" + clip.name;
        clips_[key] = std::move(clip);
    }
}

void ScriptedSprite::Play(const char* fullName) {
    // Logged before the checks, so null and unknown names appear too, though they leave the
    // current clip running.
    playLog_.emplace_back(fullName ? fullName : "");
    if (!fullName)
        return;
    auto it = clips_.find(fullName);
    if (it == clips_.end())
        return;
    current_ = &it->second;
    currentName_ = fullName;
    frame_ = 0.0f;
    passes_ = 0;
    loops_ = 0;
    playing_ = true;
}

void ScriptedSprite::Advance(float seconds) {
    // Written as a negated comparison so that a NaN step is turned away as well.
    if (!current_ || !playing_ || !(seconds > 0.0f))
        return;
    const float n = float(current_->frames);
    if (!(n > 0.0f))
        return;
    // Clips run at 30 frames a second, and frame_ keeps fractions between calls.
    frame_ += seconds * 30.0f;
    if (frame_ < n)
        return;
    // One call counts as one pass at most, however long the step.
    ++passes_;
    if (loops_ > 0 && passes_ >= loops_) {
        // Holds the last frame: a 10-frame clip with a loop count of 1 stops at 9.
        frame_ = n - 1.0f;
        playing_ = false;
        return;
    }
    // Keeps the overshoot, so 10.5 in a 10-frame clip becomes 0.5.
    frame_ = std::fmod(frame_, n);
}

bool ScriptedSprite::FindPart(const char* name, float* x, float* y, bool* visible) const {
    if (!current_ || !name)
        return false;
    for (const PartTrack& track : current_->parts) {
        if (track.part != name)
            continue;
        const int32_t f = int32_t(std::trunc(frame_));
        // shownFrom is inclusive and hiddenFrom exclusive, with a negative hiddenFrom meaning the
        // part is not hidden again. A hidden part still returns true with its position.
        bool shown = f >= track.shownFrom && (track.hiddenFrom < 0 || f < track.hiddenFrom);
        auto it = overrides_.find(track.part);
        // An override wins over the track on every frame.
        if (it != overrides_.end())
            shown = it->second;
        *x = track.x;
        *y = track.y;
        *visible = shown;
        return true;
    }
    return false;
}

void ScriptedSprite::Draw(RenderContext& context, TlShape& quad, const float colour[4]) {
    (void)context;
    (void)quad;
    (void)colour;
    if (current_)
        ++draws_;
}

// Gives -1 when no override is set, otherwise 1 for shown and 0 for hidden.
int ScriptedSprite::PartOverride(const std::string& name) const {
    auto it = overrides_.find(name);
    if (it == overrides_.end())
        return -1;
    return it->second ? 1 : 0;
}

}  // namespace scenario
