/*
 * Plays an animation by turning the current frame into one State for each part. SelectProject
 * picks the data, Play picks an animation and Bind sizes the per-part tables for its pack; after
 * that, Advance, SetFrame and SetParentPlacement change the frame and end in Refresh. Refresh
 * rebuilds matrices and states from the frame's records and passes placement and opacity on to
 * instance parts, which are child players, and to effect parts. The query methods read what the
 * latest Refresh left behind.
 */
#include "render/sprite/sprite_player.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "render/sprite/sprite_geometry.h"
#include "render/sprite/ssbp_reader.h"

namespace ss {

namespace {

// Whole frames of a time that may come from large file values, cut toward zero and kept far
// from the limits of the integer arithmetic that follows.
int64_t TruncFrames(double v) {
    // Converting a NaN or an infinity to an integer is undefined, so both become frame 0.
    if (!std::isfinite(v))
        return 0;
    return int64_t(std::clamp(v, -1e12, 1e12));
}

// The colour the multiplying draw can show for a record's colour blend: mix and multiply
// with rate r become a tint of 1 - r + r x colour; add and subtract cannot be shown by a
// multiply and keep the texture's colour. The blend's alpha multiplies the opacity.
uint32_t PackColour(const PartFrame& r) {
    // Opaque white leaves the texture unchanged in a multiplying draw.
    if (!r.hasColour || r.colour.cornerMask == 0)
        return 0xFFFFFFFFu;
    float rate = 0, rgb[3] = {0, 0, 0}, alpha = 0;
    int corners = 0;
    for (int c = 0; c < 4; ++c) {
        // Only corners with their bit set take part in the mean: mask 3 averages corners 0 and 1.
        // The early return guarantees at least one, so the divisions below are defined when a low
        // bit is set.
        if (!(r.colour.cornerMask & (1 << c)))
            continue;
        const uint32_t argb = r.colour.argb[size_t(c)];
        rate += std::clamp(r.colour.rate[size_t(c)], 0.0f, 1.0f);
        rgb[0] += float((argb >> 16) & 0xFF) / 255.0f;
        rgb[1] += float((argb >> 8) & 0xFF) / 255.0f;
        rgb[2] += float(argb & 0xFF) / 255.0f;
        alpha += float(argb >> 24) / 255.0f;
        ++corners;
    }
    rate /= float(corners);
    alpha /= float(corners);
    uint32_t packed = 0;
    for (int k = 0; k < 3; ++k) {
        const float channel = rgb[k] / float(corners);
        // A rate of 0.5 with a channel of 0 gives a tint of 0.5, stored as 128. A rate of 0 gives
        // white whatever the colour.
        const float tint =
            r.colour.function <= kBlendMultiply ? 1.0f - rate + rate * channel : 1.0f;
        // Red goes into the lowest byte, the reverse of the record's order, where blue is lowest.
        packed |= uint32_t(std::lround(std::clamp(tint, 0.0f, 1.0f) * 255.0f)) << (8 * k);
    }
    return packed | uint32_t(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255.0f)) << 24;
}

// A seed per effect part that does not depend on when it was made.
uint32_t EffectSeed(const std::string& project, int part) {
    uint32_t h = 2166136261u;
    for (char c : project)
        h = (h ^ uint8_t(c)) * 16777619u;
    // Multiplication by an odd number keeps different part indexes different, so two effect parts
    // of one project get different seeds.
    return h ^ (uint32_t(part) * 2654435761u);
}

}  // namespace

// The caller owns the returned player. Without a manager the shared instance is used.
Player* Player::Create(ResourceManager* manager) {
    return new Player(manager ? manager : &ResourceManager::GetInstance());
}

Player::Player(ResourceManager* manager, int depth) : manager_(manager), depth_(depth) {
    parentWorld_.SetIdentity();
}

Player::~Player() = default;

// A null or unknown name leaves no project, and Play then does nothing. Clearing the animation
// also turns Advance, SetFrame and Refresh into no-ops until the next successful Play.
void Player::SelectProject(const char* name) {
    project_ = name && manager_ ? manager_->Find(name) : nullptr;
    pack_ = nullptr;
    animation_ = nullptr;
    animationName_.clear();
    playing_ = false;
    frame_ = 0;
    passes_ = 0;
    // Drops the child players and effects that were built from the former project's data.
    Bind(nullptr);
}

// An unknown name returns before anything has changed, so the current animation goes on.
void Player::Play(const char* name) {
    if (!project_ || !name)
        return;
    const AnimePack* pack = nullptr;
    const Animation* animation = project_->data.FindAnimation(name, &pack);
    if (!animation)
        return;
    // Within the same pack the tables stay, and with them the ShowPart overrides and the child
    // players. A change of pack resets them all.
    if (pack != pack_)
        Bind(pack);
    animation_ = animation;
    animationName_ = name;
    frame_ = 0;
    passes_ = 0;
    // Zero means looping without end, so a loop limit has to be set after Play, not before.
    loopCount_ = 0;
    playing_ = true;
    std::fill(independentTime_.begin(), independentTime_.end(), 0.0f);
    Refresh();
}

void Player::PlayInPack(const char* pack, const char* animation) {
    if (!pack || !animation)
        return;
    Play((std::string(pack) + "/" + animation).c_str());
}

// Gives all the per-part tables one entry for each part of the pack, so a part index is valid in
// each of them. The other methods rely on these equal sizes.
void Player::Bind(const AnimePack* pack) {
    pack_ = pack;
    const size_t n = pack ? pack->parts.size() : 0;
    states_.assign(n, State());
    world_.assign(n, Matrix44::GetIdentity());
    // -1 follows the keyed visibility, 0 hides and 1 shows.
    showOverride_.assign(n, -1);
    independentTime_.assign(n, 0.0f);
    // Clearing first destroys the old children and effects; resize alone would keep those at the
    // low indexes.
    children_.clear();
    effects_.clear();
    children_.resize(n);
    effects_.resize(n);
    for (size_t p = 0; p < n; ++p) {
        const Part& part = pack->parts[p];
        // Play on the child calls Bind again, so instances nest. The depth limit ends the chain
        // when an animation contains itself directly or through others.
        if (part.type == kPartInstance && depth_ + 1 < kMaxInstanceDepth &&
            project_->data.FindAnimation(part.refname)) {
            auto child = std::make_unique<Player>(manager_, depth_ + 1);
            child->project_ = project_;
            child->Play(part.refname.c_str());
            child->playing_ = false;  // the parent sets its frame
            children_[p] = std::move(child);
        } else if (part.type == kPartEffect) {
            // A part whose effect file is not found keeps an empty entry, which UpdateEffect
            // skips.
            if (const EffectFile* file = project_->data.FindEffect(part.effectFileName)) {
                effects_[p] = std::make_unique<EffectRenderer>(
                    project_->data, *file, &project_->cells, EffectSeed(project_->name, int(p)));
            }
        }
    }
}

int Player::FrameCount() const {
    return animation_ ? animation_->numFrames : 0;
}

int Player::GetFps() const {
    return animation_ ? animation_->fps : 0;
}

// Zero, negative or non-finite seconds leave the time alone but still refresh the states.
void Player::Advance(float seconds) {
    if (!animation_)
        return;
    if (seconds > 0 && std::isfinite(seconds)) {
        const float step = seconds * float(animation_->fps);
        // These clocks run on even when the animation itself has stopped, and are wrapped so that
        // they stay finite.
        for (float& t : independentTime_)
            t = std::fmod(t + step, 1e9f);
        const int n = animation_->numFrames;
        if (playing_ && n > 0 && step > 0) {
            const float previous = frame_;
            frame_ += step;
            // Written as a negation so that a NaN is caught as well as a frame past the end.
            if (!(frame_ < float(n))) {
                // With 10 frames, 7.5 + 4 = 11.5 stops at frame 9 and drops the excess. The next
                // step of 4 gives 13, which counts as a pass and wraps to 3.
                if (int(previous) < n - 1) {
                    // The step jumped over the last frame: show it once before the wrap.
                    frame_ = float(n - 1);
                } else {
                    if (passes_ < INT_MAX)
                        ++passes_;
                    // After the last allowed pass the animation rests on its final frame.
                    if (loopCount_ > 0 && passes_ >= loopCount_) {
                        frame_ = float(n - 1);
                        playing_ = false;
                    } else {
                        frame_ = std::isfinite(frame_) ? std::fmod(frame_, float(n)) : 0.0f;
                    }
                }
            }
        }
    }
    Refresh();
}

// Values out of range go to the nearest end, and a non-finite one to 0. Whether the animation is
// playing and how many passes it has counted stay as they are.
void Player::SetFrame(float frame) {
    if (!animation_)
        return;
    const int n = animation_->numFrames;
    if (!std::isfinite(frame) || frame < 0 || n == 0)
        frame = 0;
    else if (frame >= float(n))
        frame = float(n - 1);
    frame_ = frame;
    Refresh();
}

// Called by the parent's UpdateInstance. From then on, root parts hang from the given matrix
// instead of the identity.
void Player::SetParentPlacement(float frame, const Matrix44& world, int opacity, bool shown) {
    hasParent_ = true;
    parentWorld_ = world;
    parentOpacity_ = opacity;
    parentShown_ = shown;
    if (animation_ && animation_->numFrames > 0)
        frame_ = std::clamp(frame, 0.0f, float(animation_->numFrames - 1));
    Refresh();
}

int Player::PartIndex(const char* name) const {
    if (!pack_ || !name)
        return -1;
    // If several parts share a name, the first one is found.
    for (size_t p = 0; p < pack_->parts.size(); ++p) {
        if (pack_->parts[p].name == name)
            return int(p);
    }
    return -1;
}

// Gives the part's own point with y pointing down, not the centre of its image. visible reports
// the shown flag, so a part with opacity 0 still counts as visible. The outputs are left untouched
// when the result is false.
bool Player::FindPartState(const char* name, float* x, float* y, bool* visible) const {
    const int p = PartIndex(name);
    if (p < 0 || !animation_)
        return false;
    const State& s = states_[size_t(p)];
    if (x)
        *x = s.originX;
    if (y)
        *y = s.originY;
    if (visible)
        *visible = s.shown;
    return true;
}

// The override lasts until Bind runs again. It acts on this part and on the player or effect it
// holds, but not on its child parts in the same pack, which have flags of their own.
void Player::ShowPart(const char* name, bool visible) {
    const int p = PartIndex(name);
    if (p < 0)
        return;
    showOverride_[size_t(p)] = visible ? 1 : 0;
    Refresh();
}

int Player::GetDrawOrder(int position) const {
    if (!animation_ || animation_->numFrames == 0 || position < 0 ||
        position >= int(states_.size()))
        return -1;
    const int f = std::clamp(int(frame_), 0, animation_->numFrames - 1);
    // The table holds one row of part indexes for each frame: with 5 parts, frame 2 and position 3
    // read entry 13.
    return animation_->drawOrder[size_t(f) * states_.size() + size_t(position)];
}

// The player keeps ownership, and the pointer ends with the next Bind. Null for a part without a
// child player.
Player* Player::GetChildPlayer(int part) const {
    if (part < 0 || size_t(part) >= children_.size())
        return nullptr;
    return children_[size_t(part)].get();
}

EffectRenderer* Player::GetEffectRenderer(int part) const {
    if (part < 0 || size_t(part) >= effects_.size())
        return nullptr;
    return effects_[size_t(part)].get();
}

void Player::Refresh() {
    if (!animation_ || !pack_)
        return;
    const int n = animation_->numFrames;
    const size_t numParts = pack_->parts.size();
    // Without frames there is no record to read, and the clamp below would get an upper limit
    // under its lower one.
    if (n == 0) {
        for (State& s : states_)
            s.visible = false;
        return;
    }
    const int f = std::clamp(int(frame_), 0, n - 1);
    const Project& data = project_->data;
    for (size_t p = 0; p < numParts; ++p) {
        const Part& part = pack_->parts[p];
        const PartFrame& r = animation_->Record(f, int(p), int(numParts));
        // Parents come before their children, so their world matrices are ready.
        Matrix44& world = world_[p];
        world = part.parent < 0 ? (hasParent_ ? parentWorld_ : Matrix44::GetIdentity())
                                : world_[size_t(part.parent)];
        // The parent's matrix stands on the left, so its position, turn and scale carry over to
        // the part.
        world.Multiply(LocalMatrix(r.posX, r.posY, 0, r.rotX, r.rotY, r.rotZ, r.scaleX, r.scaleY));

        State& s = states_[p];
        // Starting from a fresh state keeps the cell and texture of an earlier frame from
        // surviving in a part that has none now.
        s = State();
        const int8_t shownOverride = showOverride_[p];
        s.shown = (shownOverride >= 0 ? shownOverride == 1 : !r.Hidden()) && parentShown_;
        // The opacity comes from the enclosing instance, not from parent parts in the same pack:
        // 200 under an instance at 128 gives 200 x 128 / 255 = 100.
        s.opacity = std::min<int>(r.opacity, 255) * parentOpacity_ / 255;
        s.flipFlags = uint16_t((r.FlipH() ? kFlipHorizontal : 0) | (r.FlipV() ? kFlipVertical : 0));
        s.blendType = part.blend;
        s.colour = PackColour(r);
        PlaceOrigin(world, &s);
        // Parts without a quad keep their own point as their position; PlaceQuad replaces it for
        // the others.
        s.x = s.originX;
        s.y = s.originY;

        if (part.type == kPartNormal && r.cellIndex >= 0) {
            const Cell& cell = data.cells[size_t(r.cellIndex)];
            s.cellIndex = r.cellIndex;
            s.textureIndex = project_->cells.TextureIndexOfCell(r.cellIndex);
            s.cellX = cell.x;
            s.cellY = cell.y;
            s.cellWidth = cell.width;
            s.cellHeight = cell.height;
            // The cell's pivot turns with a flip of the image; the part's own does not.
            const float cpx = r.FlipH() ? -cell.pivotX : cell.pivotX;
            const float cpy = r.FlipV() ? -cell.pivotY : cell.pivotY;
            const float px = r.pivotX + cpx;
            // The two pivots count y in opposite directions, hence the minus sign.
            const float pyUp = r.pivotY - cpy;
            // Pivots are fractions of the size, and the quad lies opposite to them: pivot 0.5 with
            // size 100 puts the centre at -50, so the part's point is on the right edge.
            float cx = -px * r.sizeX;
            float cy = -pyUp * r.sizeY;
            // A quad cannot bend: corner offsets move it by their mean.
            if (r.vertexMask) {
                // One corner moved by 8 shifts the whole quad by 2.
                for (const auto& corner : r.vertexOffset) {
                    cx += float(corner[0]) / 4.0f;
                    cy += float(corner[1]) / 4.0f;
                }
            }
            PlaceQuad(world, cx, cy, r.sizeX, r.sizeY, cell.width, cell.height, &s);
            s.visible = s.shown && s.opacity > 0 && s.scaleX != 0 && s.scaleY != 0;
        } else if (part.type == kPartInstance) {
            UpdateInstance(int(p), r, world, s.opacity, s.shown);
        } else if (part.type == kPartEffect) {
            UpdateEffect(int(p), r, world, s.opacity, s.shown);
        }
    }
}

// Works out the child's frame from the key alone, without stepping it, so jumps in either
// direction give the right picture.
void Player::UpdateInstance(int part, const PartFrame& r, const Matrix44& world, int opacity,
                            bool shown) {
    Player* child = children_[size_t(part)].get();
    if (!child)
        return;
    const InstanceKey& key = r.instance;
    const bool independent = (key.loopFlags & kInstanceIndependent) != 0;
    const double t = independent ? double(independentTime_[size_t(part)])
                                 : double(std::clamp(int(frame_), 0, FrameCount() - 1));
    // Frames played since the key: at frame 17 with a key at 10 and speed 0.5 this is 3.5, cut to
    // 3.
    const int64_t elapsed = TruncFrames((t - double(key.curKeyframe)) * double(key.speed));
    // Both ends belong to the range, so 5 to 14 has 10 frames.
    const int64_t length = int64_t(key.endFrame) - int64_t(key.startFrame) + 1;
    // Before the key, or with an empty range, the child keeps the frame it has.
    float childFrame = child->GetFrame();
    if (elapsed >= 0 && length > 0) {
        int64_t loop = elapsed / length;
        int64_t local = elapsed % length;
        const int64_t allowed =
            int64_t(key.loopNum) * ((key.loopFlags & kInstancePingPong) ? 2 : 1);
        // Once the loops are used up, the last frame of the last pass is held. With range 5 to 14,
        // loopNum 2 and elapsed 25, loop 2 is set back to 1 and local to 9, giving frame 14.
        // Ping-pong counts a way there and a way back for each loop, so it would still be running.
        if (!(key.loopFlags & kInstanceInfinite) && loop >= allowed) {
            local = length - 1;
            loop = allowed - 1;
        }
        bool reverse = (key.loopFlags & kInstanceReverse) != 0;
        if ((key.loopFlags & kInstancePingPong) && (loop & 1))
            reverse = !reverse;
        childFrame =
            float(reverse ? int64_t(key.endFrame) - local : int64_t(key.startFrame) + local);
    }
    // Called even for a hidden part, so that the child's states are hidden too.
    child->SetParentPlacement(childFrame, world, opacity, shown && opacity > 0);
}

void Player::UpdateEffect(int part, const PartFrame& r, const Matrix44& world, int opacity,
                          bool shown) {
    EffectRenderer* effect = effects_[size_t(part)].get();
    if (!effect)
        return;
    const EffectKey& key = r.effect;
    const int f = std::clamp(int(frame_), 0, FrameCount() - 1);
    double time;
    // An independent effect runs on its own clock and uses neither the keyframe nor the start
    // time.
    if (key.loopFlags & kEffectIndependent) {
        time = double(independentTime_[size_t(part)]) * double(key.speed);
        if (effect->Length() > 0)
            time = std::fmod(time, double(effect->Length()));
    } else {
        // Jumping back before the key must remove the particles of the later frame.
        if (f < key.curKeyframe) {
            effect->Clear();
            return;
        }
        // At frame 20 with a key at 10, speed 1 and start time 5 this is 15. Under a 60 fps
        // animation, a 30 fps effect then gets 7.5.
        time = double(f - key.curKeyframe) * double(key.speed) + double(key.startTime);
    }
    // Parent frames to effect frames.
    if (animation_->fps > 0)
        time *= double(effect->EffectFps()) / double(animation_->fps);
    effect->Update(float(std::clamp(time, -1e9, 1e9)), world, opacity, shown);
}

}  // namespace ss
