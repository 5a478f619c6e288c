/*
 * Lets actor code run against objects that keep their state in plain fields and log the calls made
 * to them, so a test sets the answers beforehand and reads the vectors afterwards. The source
 * builds sprites from copies of its tables and keeps bare pointers to them; a sprite then changes
 * frame only through Play, Advance or SetFrame. The logs grow in call order and are not trimmed
 * here, so a test that counts calls over a later stretch must clear a log or remember its size
 * first.
 */
#pragma once

// Stand-ins for what the actors talk to, shared by the effect, field-object and enemy tests:
// a sprite player whose animations have fixed frame counts (one frame per update), a source
// of them by project, script hooks that record every call, a camera that records every
// positional sound, and a scripted player for the enemies to act on.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/actors/enemies/enemy.h"
#include "game/actors/enemies/enemy_target.h"
#include "game/actors/objects/actor_sprite.h"
#include "game/actors/objects/script_hooks.h"
#include "game/field/camera.h"

namespace actortest {

// Animations by full name ("pack/name") with their frame counts; one Advance is one frame.
// An animation not listed plays 1 frame (so that follow-ups run) unless `strict` is set.
class ScriptedSprite : public ActorSprite {
public:
    // A defaultFrames of zero or less makes the sprite accept listed animations only.
    ScriptedSprite(std::map<std::string, int32_t> frames, int32_t defaultFrames)
        : frames_(std::move(frames)), defaultFrames_(defaultFrames) {}

    void Play(const char* fullName) override {
        auto it = frames_.find(fullName);
        // An unlisted name is ignored without a log entry, and the animation before it goes on
        // with its frame and loop count.
        if (it == frames_.end() && defaultFrames_ <= 0)
            return;
        current = fullName;
        count_ = it == frames_.end() ? defaultFrames_ : it->second;
        frame_ = 0;
        passes_ = 0;
        // Each accepted Play returns to endless looping, so SetLoopCount has to come after Play to
        // have an effect.
        loops_ = 0;
        playing_ = true;
        played.push_back(current);
    }
    void SetLoopCount(int32_t loops) override { loops_ = loops; }
    // The elapsed time is ignored: one call is one frame, whatever the step.
    void Advance(float) override {
        if (!playing_)
            return;
        // With 10 frames and a loop count of 1, the tenth call reaches 10, completes the pass,
        // steps back to frame 9 and stops. With a loop count of 0 it wraps to frame 0 and goes on.
        if (++frame_ >= count_) {
            ++passes_;
            if (loops_ != 0 && passes_ >= loops_) {
                // The last frame stays current after the stop; max keeps the index at 0 for an
                // animation listed with no frames.
                frame_ = std::max(count_ - 1, 0);
                playing_ = false;
            } else {
                frame_ = 0;
            }
        }
    }
    float CurrentFrame() const override { return float(frame_); }
    int32_t FrameCount() const override { return count_; }
    bool IsPlaying() const override { return playing_; }
    // Moves within the current animation without touching the pass count or restarting a stopped
    // one. Before the first accepted Play the count is 0 and the call does nothing, which also
    // keeps the clamp range valid.
    void SetFrame(float frame) override {
        if (count_ > 0)
            frame_ = std::clamp(int32_t(frame), 0, count_ - 1);
    }
    // The position is the same on every frame and a listed part is always visible. The outputs are
    // left unwritten when the part is not listed.
    bool FindPart(const char* name, float* x, float* y, bool* visible) const override {
        auto it = parts.find(name);
        if (it == parts.end())
            return false;
        *x = it->second.first;
        *y = it->second.second;
        *visible = true;
        return true;
    }
    void Draw(RenderContext&, TlShape&, const float colour[4]) override {
        // Copies four floats and keeps only the latest draw's colour.
        drawnColour.assign(colour, colour + 4);
        ++draws;
    }

    // The name after the pack.
    std::string Name() const {
        // Only the first slash splits the name: "pack/walk" gives "walk", and a name without a
        // slash comes back whole.
        const size_t slash = current.find('/');
        return slash == std::string::npos ? current : current.substr(slash + 1);
    }

    std::string current;
    // Full names of the accepted plays, repeats included.
    std::vector<std::string> played;
    std::map<std::string, std::pair<float, float>> parts;
    std::vector<float> drawnColour;
    int32_t draws = 0;

private:
    std::map<std::string, int32_t> frames_;
    int32_t defaultFrames_;
    int32_t count_ = 0;
    int32_t frame_ = 0;
    // Passes completed since the last accepted Play, compared with loops_ to decide when to stop.
    int32_t passes_ = 0;
    int32_t loops_ = 0;
    bool playing_ = false;
};

// Makes scripted sprites for any project; frame counts by "pack/name", the rest 10 frames.
class ScriptedSpriteSource : public ActorSpriteSource {
public:
    std::unique_ptr<ActorSprite> Create(const char* project) override {
        // A project listed in missing yields null and leaves no trace in made or projects, so a
        // test can exercise the path without a sprite.
        if (std::find(missing.begin(), missing.end(), project) != missing.end())
            return nullptr;
        // The tables are copied here, so later changes to frames or parts reach only sprites
        // created afterwards.
        auto sprite = std::make_unique<ScriptedSprite>(frames, defaultFrames);
        sprite->parts = parts;
        // The caller owns the sprite; this pointer dangles once the caller destroys it. Entries in
        // made and projects share an index.
        made.push_back(sprite.get());
        projects.push_back(project);
        return sprite;
    }
    void QueueProject(std::vector<TlLoaderNode*>&, const char* path, const char*) override {
        queued.push_back(path);
    }

    std::map<std::string, int32_t> frames;
    std::map<std::string, std::pair<float, float>> parts;
    int32_t defaultFrames = 10;
    std::vector<std::string> missing;
    std::vector<ScriptedSprite*> made;
    std::vector<std::string> projects;
    std::vector<std::string> queued;
};

// One script call as the hooks saw it; started is true for Start and false for Call.
struct HookCall {
    std::string function;
    std::vector<std::string> arguments;
    bool started;
};

// Runs no script: Call answers from results, which a test fills by function name.
class RecordingHooks : public ScriptHooks {
public:
    std::string Call(const char* function, std::span<const char* const> arguments) override {
        Record(function, arguments, false);
        auto it = results.find(function);
        // A function without an entry answers with an empty string, and the call is logged all the
        // same.
        return it == results.end() ? std::string() : it->second;
    }
    void Start(const char* function, std::span<const char* const> arguments) override {
        Record(function, arguments, true);
    }

    std::map<std::string, std::string> results;
    std::vector<HookCall> calls;

private:
    void Record(const char* function, std::span<const char* const> arguments, bool started) {
        HookCall call{function, {}, started};
        // Arguments are copied, so the log outlives the caller's buffers; a null argument is kept
        // as "(null)" because a string cannot be built from a null pointer.
        for (const char* argument : arguments)
            call.arguments.push_back(argument ? argument : "(null)");
        calls.push_back(std::move(call));
    }
};

// Logs the sound instead of passing it to the base class; sounds and soundAt grow together, so
// equal indexes belong to one call.
class ListeningCamera : public CameraManager {
public:
    void PlaySound3D(int32_t index, const Vector3& position) override {
        sounds.push_back(index);
        soundAt.push_back(position);
    }
    int32_t Count(int32_t index) const {
        return int32_t(std::count(sounds.begin(), sounds.end(), index));
    }
    std::vector<int32_t> sounds;
    std::vector<Vector3> soundAt;
};

// A player that only records what the enemies do to it and answers from its fields.
class ScriptedPlayer : public EnemyTarget {
public:
    Vector3 Position() const override { return position; }
    int32_t Mode() const override { return mode; }
    // Logs every request, even one that sets the mode already held. Writing the mode field
    // directly leaves no entry in modes.
    void SetMode(int32_t value) override {
        mode = value;
        modes.push_back(value);
    }
    bool ControlLock() const override { return lock; }
    void ClearMenuPending() override { menuPending = false; }
    bool GetDir() const override { return facing; }
    void SetDir(bool value) override { facing = value; }
    // Accepts every request and goes through SetMode, so the change also shows up in modes. The
    // swarm value is only set here; nothing in this class counts it down.
    bool StartSwarm(bool value) override {
        facing = value;
        SetMode(kModeSwarm);
        swarm = 60;
        // With scriptAnimation set, the queued index stays as it was.
        if (!scriptAnimation)
            queued = 82;
        return true;
    }
    void PlayAnimeIndex(int32_t index) override {
        animation = index;
        animations.push_back(index);
    }
    int32_t AnimationIndex() const override { return animation; }
    // Hit points stop at 0 but the log keeps the full amount: 1200 against 1000 leaves 0 and
    // records 1200.
    void Damage(int32_t amount) override {
        hitPoints = std::max(hitPoints - amount, 0);
        damage.push_back(amount);
    }
    int32_t HitPoints() const override { return hitPoints; }
    int32_t MaxHitPoints() const override { return maxHitPoints; }
    // Reads the enemy's type at once, so a non-null enemy must be alive here; null clears both the
    // holder and the kind.
    void SetGrabber(EnemyObject* enemy) override {
        holder = enemy;
        holdKind = enemy ? enemy->GetType() : 0;
    }
    // Compares before clearing, so an enemy that is not the current holder cannot release another
    // one's hold.
    void ForgetHolder(const EnemyObject* enemy) override {
        if (enemy && holder == enemy)
            holder = nullptr;
    }
    void StopHorizontal() override { ++stops; }
    // Starts the count afresh; a test then writes presses itself, as no method here raises it.
    void StartStruggle(int32_t target, int32_t prompt) override {
        struggleTarget = target;
        promptState = prompt;
        presses = 0;
    }
    // True means too few presses: with a target of 5, 4 presses give true and 5 give false. The
    // state is kept, so asking again gives the same answer and only raises finishes.
    bool ResolveFinish() override {
        ++finishes;
        return presses < struggleTarget;
    }

    Vector3 position{0, 0, 0};
    int32_t mode = 0;
    std::vector<int32_t> modes;
    bool lock = false;
    bool menuPending = true;
    bool facing = false;
    bool scriptAnimation = false;
    // Stays -1 until StartSwarm queues an animation index.
    int32_t queued = -1;
    int32_t animation = 0;
    std::vector<int32_t> animations;
    int32_t swarm = 0;
    int32_t hitPoints = 1000;
    int32_t maxHitPoints = 1000;
    std::vector<int32_t> damage;
    EnemyObject* holder = nullptr;
    int32_t holdKind = 0;
    int32_t stops = 0;
    int32_t struggleTarget = 0;
    int32_t promptState = 0;
    int32_t presses = 0;
    int32_t finishes = 0;
};

}  // namespace actortest
