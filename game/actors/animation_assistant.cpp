/*
 * Chooses which named animation an actor's player runs and when the footstep sounds fall. Callers
 * leave requests as a queued follow-up, an alternating pair and two stop names, and these wait
 * until Update sees the current animation on its last frame. Update then picks one in the order
 * stop, pair, follow-up and starts it through PlayAnime, which also refreshes the footstep flags
 * that Update reads right afterwards. A player has to be attached and PlayAnime called before
 * Update does any work.
 */
#include "game/actors/animation_assistant.h"

#include <cmath>
#include <cstring>
#include <string>

#include "game/actors/animation_player.h"
#include "game/field/camera.h"

namespace {

constexpr const char* kFootstepNames[15] = {
    "0100_walk",          "0101_walk",     "0200_run",          "0201_run",     "0500_frontmove",
    "0520_frontmove_out", "0530_backmove", "0550_backmove_out", "0900_turn",    "1200_run",
    "1201_run",           "1210_run_in",   "1211_run_in",       "1220_run_out", "1221_run_out",
};
// Each entry has to stand in the footstep list too, since PlayAnime looks here only after a match
// there.
constexpr const char* kTwoStepNames[2] = {"0500_frontmove", "0530_backmove"};

// Copies at most 255 bytes and a terminator; longer names are cut.
void CopyName(char* out, const char* name) {
    // strncpy writes no terminator when the name fills all its bytes, so the last byte is set by
    // hand.
    std::strncpy(out, name, AnimationAssistant::kNameBytes - 1);
    out[AnimationAssistant::kNameBytes - 1] = '\0';
}

bool IsSet(const char* name) {
    return name && name[0] != '\0';
}

}  // namespace

bool AnimationAssistant::IsFootstepName(const char* name) {
    for (const char* entry : kFootstepNames) {
        if (std::strcmp(entry, name) == 0)
            return true;
    }
    return false;
}

bool AnimationAssistant::IsTwoStepName(const char* name) {
    for (const char* entry : kTwoStepNames) {
        if (std::strcmp(entry, name) == 0)
            return true;
    }
    return false;
}

void AnimationAssistant::SetPackName(const char* pack) {
    CopyName(packName_, pack ? pack : "");
}

void AnimationAssistant::PlayAnime(const char* name, int32_t loop) {
    if (!player_ || !name) {
        playing_ = false;
        return;
    }
    const std::string full = std::string(packName_) + "/" + name;
    player_->Play(full.c_str());
    // A negative loop leaves the count to the player.
    if (loop >= 0)
        player_->SetLoopCount(loop);
    // The name may be the current name itself (a replay); copy through a buffer.
    char copy[kNameBytes];
    CopyName(copy, name);
    std::memcpy(currentName_, copy, kNameBytes);
    playing_ = true;
    footstep_ = false;
    twoStep_ = false;
    if (IsFootstepName(currentName_)) {
        footstep_ = true;
        twoStep_ = IsTwoStepName(currentName_);
    }
}

void AnimationAssistant::PlayAnimeNext(const char* name, int32_t loop) {
    if (IsSet(name)) {
        CopyName(nextName_, name);
        nextLoop_ = loop;
        nextPending_ = true;
    } else {
        // The old name may stay in its buffer, as Update goes by the pending flag.
        nextLoop_ = 0;
        nextPending_ = false;
    }
}

void AnimationAssistant::PlayAnimeSwitch(const char* first, const char* second) {
    if (IsSet(first) && IsSet(second)) {
        CopyName(switchNames_[0], first);
        CopyName(switchNames_[1], second);
        switchIndex_ = 0;
    } else {
        switchIndex_ = -1;
    }
}

void AnimationAssistant::PlayAnimeStop(const char* first, const char* second) {
    const char* names[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        stopSet_[i] = IsSet(names[i]);
        if (stopSet_[i])
            CopyName(stopNames_[i], names[i]);
    }
}

int32_t AnimationAssistant::GetFrameCount() const {
    if (!player_)
        return 0;
    // Only the low 16 bits survive: 70000 frames would read as 4464.
    return int32_t(int16_t(player_->FrameCount()));
}

bool AnimationAssistant::Update(const Vector3& position, CameraManager* camera,
                                int32_t soundIndex) {
    if (!player_ || !playing_)
        return playing_;
    int32_t f = int32_t(std::trunc(player_->CurrentFrame()));
    int32_t n = player_->FrameCount();
    // With 10 frames this is reached at frame 9; an animation of 0 frames counts as ended at once.
    if (f >= n - 1) {
        // The flip comes first because the branches below replace the current name.
        if (std::strcmp(currentName_, kTurnAnimation) == 0)
            SetDir(!GetDir());
        if (stopSet_[0] && IsStopped()) {
            // The pair member that would play next picks its stop animation; the first one
            // plays when no pair runs or when the second is picked but not set.
            const int which = (switchIndex_ == 1 && stopSet_[1]) ? 1 : 0;
            char name[kNameBytes];
            std::memcpy(name, stopNames_[which], kNameBytes);
            PlayAnime(name, 1);
            stopSet_[0] = stopSet_[1] = false;
            switchIndex_ = -1;
        } else if (switchIndex_ != -1 && !IsStopped()) {
            char name[kNameBytes];
            std::memcpy(name, switchNames_[switchIndex_], kNameBytes);
            PlayAnime(name, 1);
            // The index names the member to play next, so it runs 0, 1, 0.
            switchIndex_ = (switchIndex_ + 1) % 2;
        } else if (nextPending_) {
            char name[kNameBytes];
            std::memcpy(name, nextName_, kNameBytes);
            PlayAnime(name, nextLoop_);
            nextPending_ = false;
        } else {
            // Later updates return at the top until PlayAnime raises the flag again.
            playing_ = false;
        }
        // An actor that stopped with no stop animation set loses its pair here, so the pair does
        // not resume by itself when the actor moves again.
        if (switchIndex_ != -1 && IsStopped())
            switchIndex_ = -1;
    }
    if (soundIndex == -1 || !(footstep_ || twoStep_))
        return playing_;
    // Read again, as PlayAnime may just have put a new animation at frame 0, whose first step is
    // due now.
    f = int32_t(std::trunc(player_->CurrentFrame()));
    n = player_->FrameCount();
    if (camera) {
        if (f == 0)
            camera->PlaySound3D(soundIndex, position);
        // Of 12 frames, 0 and 6 sound.
        if (twoStep_ && f == n / 2)
            camera->PlaySound3D(soundIndex, position);
    }
    return playing_;
}
