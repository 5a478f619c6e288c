#pragma once

// Plays one animation of a sprite-animation project: the frame position and its passes,
// the state of every part at the current frame (for drawing and for the game's queries),
// the child players of instance parts and the particle effects of effect parts.
//
// Timing: Advance(s) moves the frame position by s x the animation's frame rate. At the end
// it wraps to 0 and counts a pass; with a loop count n > 0 the n-th pass stops on the last
// frame and clears the playing flag. Callers detect the end by trunc(frame) >= frames - 1, so
// every pass shows its last frame for at least one update even when a step would jump it.
// Game thread only (the project it plays comes from the resource manager under its lock).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/sprite/resource_manager.h"
#include "render/sprite/sprite_effect.h"
#include "render/sprite/sprite_state.h"
#include "runtime/matrix.h"

namespace ss {

class Player {
public:
    // A player bound to manager (the process-wide one when null); the caller deletes it.
    static Player* Create(ResourceManager* manager = nullptr);
    explicit Player(ResourceManager* manager, int depth = 0);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // A name no project has leaves the player without a project: it plays and draws nothing.
    void SelectProject(const char* name);
    // "pack/animation" from frame 0, endless until a loop count is set; a name the project
    // lacks changes nothing.
    void Play(const char* name);
    void PlayInPack(const char* pack, const char* animation);

    void SetLoop(int count) { loopCount_ = count < 0 ? 0 : count; }
    int GetLoop() const { return loopCount_; }
    int GetPasses() const { return passes_; }
    bool IsPlaying() const { return playing_; }

    // Advances by seconds (0, negative or not finite only refreshes the parts).
    void Advance(float seconds);
    float GetFrame() const { return frame_; }
    // Sets the frame position (kept inside the animation) and refreshes the parts.
    void SetFrame(float frame);
    // Frames of the current animation, 0 without one.
    int FrameCount() const;
    int GetFps() const;
    bool HasAnimation() const { return animation_ != nullptr; }
    const std::string& GetAnimationName() const { return animationName_; }

    // The part's current position (y down) and keyed visibility; false when the current
    // animation has no part of that name.
    bool FindPartState(const char* name, float* x, float* y, bool* visible) const;
    // Overrides the keyed visibility of the part until changed again or the pack changes.
    void ShowPart(const char* name, bool visible);

    // For drawing: parts in draw order (back to front) and each part's data by part index.
    int GetPartCount() const { return int(states_.size()); }
    int GetDrawOrder(int position) const;
    const State& GetPartState(int part) const { return states_[size_t(part)]; }
    Player* GetChildPlayer(int part) const;
    EffectRenderer* GetEffectRenderer(int part) const;
    CellCache* GetCellCache() const { return project_ ? &project_->cells : nullptr; }
    const ProjectResource* GetProject() const { return project_.get(); }

    // Set by a parent player for the child of an instance part: the frame to show and the
    // instance part's world matrix, opacity and keyed visibility.
    void SetParentPlacement(float frame, const Matrix44& world, int opacity, bool shown);

private:
    void Bind(const AnimePack* pack);
    void Refresh();
    int PartIndex(const char* name) const;
    void UpdateInstance(int part, const PartFrame& record, const Matrix44& world, int opacity,
                        bool shown);
    void UpdateEffect(int part, const PartFrame& record, const Matrix44& world, int opacity,
                      bool shown);

    ResourceManager* manager_;
    int depth_;
    std::shared_ptr<ProjectResource> project_;
    const AnimePack* pack_ = nullptr;
    const Animation* animation_ = nullptr;
    std::string animationName_;
    float frame_ = 0;
    int loopCount_ = 0;
    int passes_ = 0;
    bool playing_ = false;

    // By part index.
    std::vector<State> states_;
    std::vector<Matrix44> world_;
    std::vector<int8_t> showOverride_;  // -1 none, 0 hidden, 1 shown
    std::vector<std::unique_ptr<Player>> children_;
    std::vector<std::unique_ptr<EffectRenderer>> effects_;
    // Frames counted by instance and effect parts that keep their own time.
    std::vector<float> independentTime_;

    // Placement given by a parent player (identity for a top-level player).
    bool hasParent_ = false;
    Matrix44 parentWorld_{};
    int parentOpacity_ = 255;
    bool parentShown_ = true;
};

}  // namespace ss
