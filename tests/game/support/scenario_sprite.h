#pragma once

// A scripted sprite-animation player for actor tests: each animation is a name with a frame
// count and the tracks of a few parts (a fixed position and the frames on which the part is
// shown). It keeps the timing rules of the real player: 30 frames a second, a pass wraps to
// frame 0, a loop count n > 0 stops on the last frame after n passes with the playing flag
// cleared, an unknown name changes nothing.

#include <map>
#include <string>
#include <vector>

#include "game/actors/objects/actor_sprite.h"

namespace scenario {

struct PartTrack {
    std::string part;
    float x = 0.0f;
    float y = 0.0f;
    // Shown from this frame on, and hidden again from hiddenFrom on (-1: never).
    int32_t shownFrom = 0;
    int32_t hiddenFrom = -1;
};

struct SpriteClip {
    std::string name;
    int32_t frames = 10;
    std::vector<PartTrack> parts;
};

// The player's 137 animations ("cha_00/<name>") with `frames` frames each, the hand part
// "item" and the lamp part "light" on every one of them: "light" shows from half-way through
// the light-on animations and hides from half-way through the light-off ones, "item" hides
// from half-way through the throw-out. `overrides` replace clips by name.
std::vector<SpriteClip> PlayerClips(int32_t frames = 10,
                                    const std::vector<SpriteClip>& overrides = {});

class ScriptedSprite : public ActorSprite {
public:
    explicit ScriptedSprite(std::vector<SpriteClip> clips);

    void Play(const char* fullName) override;
    void SetLoopCount(int32_t loops) override { loops_ = loops < 0 ? 0 : loops; }
    void Advance(float seconds) override;
    float CurrentFrame() const override { return frame_; }
    int32_t FrameCount() const override { return current_ ? current_->frames : 0; }
    bool IsPlaying() const override { return playing_; }
    // Set directly (also without a current animation, as a damaged project would leave it).
    void SetFrame(float frame) override { frame_ = frame; }
    bool FindPart(const char* name, float* x, float* y, bool* visible) const override;
    void ShowPart(const char* name, bool visible) override { overrides_[name] = visible; }
    void Draw(RenderContext& context, TlShape& quad, const float colour[4]) override;

    const std::string& CurrentName() const { return currentName_; }
    // Every name Play was given, known or not.
    const std::vector<std::string>& PlayLog() const { return playLog_; }
    // The override of a part: 1 shown, 0 hidden, -1 none.
    int PartOverride(const std::string& name) const;
    int DrawCount() const { return draws_; }

private:
    std::map<std::string, SpriteClip> clips_;
    const SpriteClip* current_ = nullptr;
    std::string currentName_;
    float frame_ = 0.0f;
    int32_t loops_ = 0;
    int32_t passes_ = 0;
    bool playing_ = false;
    std::map<std::string, bool> overrides_;
    std::vector<std::string> playLog_;
    int draws_ = 0;
};

}  // namespace scenario
