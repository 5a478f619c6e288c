/*
 * Plays named animations through an AnimationAssistant against a scripted player that only counts
 * frames, and checks what starts next, when the facing flips and when footsteps sound. An
 * assistant step looks at the player's current frame; on the last one it picks the follow-up from
 * the stop names, the pair or the queued animation. The actor records what is started and the
 * camera records the sounds, so the tests can compare those lists with hand-counted frames. Order
 * matters within a frame: the assistant steps first and the player advances afterwards.
 */
#include "game/actors/animation_assistant.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/actors/animation_player.h"
#include "game/field/camera.h"

namespace {

// A player whose animations have fixed frame counts; one Advance of 1/30 s is one frame.
class ScriptedPlayer : public AnimationPlayer {
public:
    explicit ScriptedPlayer(std::map<std::string, int32_t> frames) : frames_(std::move(frames)) {}
    void Play(const char* fullName) override {
        auto it = frames_.find(fullName);
        if (it == frames_.end())
            return;
        current = fullName;
        count_ = it->second;
        frame_ = 0;
        passes_ = 0;
        // Each Play goes back to one loop, so a loop count has to be set after Play, not before.
        loops_ = 1;
        playing_ = true;
    }
    void SetLoopCount(int32_t loops) override { loops_ = loops; }
    void Advance(float) override {
        if (!playing_)
            return;
        if (++frame_ >= count_) {
            ++passes_;
            // Zero loops means endless. With one loop of 4 frames, the fourth Advance ends the
            // pass: the frame stays at 3 and playing stops. With two loops that call goes back to
            // frame 0, and the eighth one stops.
            if (loops_ != 0 && passes_ >= loops_) {
                frame_ = count_ - 1;
                playing_ = false;
            } else {
                frame_ = 0;
            }
        }
    }
    float CurrentFrame() const override { return float(frame_); }
    int32_t FrameCount() const override { return count_; }
    bool IsPlaying() const override { return playing_; }

    std::string current;

private:
    std::map<std::string, int32_t> frames_;
    int32_t count_ = 0;
    int32_t frame_ = 0;
    int32_t passes_ = 0;
    int32_t loops_ = 1;
    bool playing_ = false;
};

class ListeningCamera : public CameraManager {
public:
    void PlaySound3D(int32_t index, const Vector3& position) override {
        sounds.push_back(index);
        soundX.push_back(position.x);
    }
    std::vector<int32_t> sounds;
    std::vector<float> soundX;
};

class Actor : public AnimationAssistant {
public:
    void PlayAnime(const char* name, int32_t loop) override {
        // The assistant starts its follow-ups through this override too, so they land in the same
        // list as those a test starts. Null gets a printable name because a std::string must not
        // be built from a null pointer.
        started.push_back(name ? name : "(null)");
        AnimationAssistant::PlayAnime(name, loop);
    }
    bool IsStopped() const override { return stopped; }
    bool GetDir() const override { return dir; }
    void SetDir(bool facing) override {
        dir = facing;
        // Counts calls, not changes of value, so a second flip back would still be noticed.
        ++flips;
    }

    bool stopped = false;
    bool dir = false;
    int flips = 0;
    std::vector<std::string> started;
};

class AssistantTest : public ::testing::Test {
protected:
    // The keys hold the pack name and a slash in front of the short names the tests pass. The
    // length of "huge" does not fit in 16 bits.
    AssistantTest()
        : player({{"cha/0100_walk", 4},
                  {"cha/0101_walk", 4},
                  {"cha/0900_turn", 3},
                  {"cha/0500_frontmove", 20},
                  {"cha/0500_frontmove_long", 21},
                  {"cha/0530_backmove", 20},
                  {"cha/stop_a", 2},
                  {"cha/stop_b", 2},
                  {"cha/idle", 5},
                  {"cha/huge", 70000}}) {
        actor.SetPlayer(&player);
        actor.SetPackName("cha");
    }
    // One game frame as an owner runs it: the assistant's step, then the player advances.
    bool Frame(int32_t sound = -1) {
        // The step sees the frame before it advances: the first call after PlayAnime sees frame 0,
        // and the fourth sees the last frame of a 4-frame animation.
        const bool playing = actor.Update({1, 2, 3}, &camera, sound);
        player.Advance(1.0f / 30.0f);
        return playing;
    }
    void Frames(int n, int32_t sound = -1) {
        for (int i = 0; i < n; ++i)
            Frame(sound);
    }

    ScriptedPlayer player;
    ListeningCamera camera;
    Actor actor;
};

using Names = std::vector<std::string>;

TEST_F(AssistantTest, TheEndOfAnAnimationStartsTheStopPairOrQueuedAnimation) {
    struct Case {
        const char* name;
        const char* stop0;
        const char* stop1;
        bool pair;
        const char* next;
        int framesMoving;  // frames before the actor stops (-1 never)
        int frames;
        Names expected;  // animations started after the first
        int32_t switchIndex;
    };
    // With the 4-frame walks, ends fall on f = 3, 6 and 9: a follow-up starts and advances to its
    // frame 1 within the same call, so its own end is three calls away. Stopping at 5 therefore
    // acts on the end at 6, and stopping at 9 on the end at 9, since the flag is set before the
    // step.
    const Case cases[] = {
        {"moving with a pair alternates its members",
         "",
         "",
         true,
         nullptr,
         -1,
         12,
         {"0100_walk", "0101_walk", "0100_walk"},
         1},
        // Stopped when the pair's 0100_walk ends: member 1 would play next, stop 1 plays.
        {"both stop names, stopped at index 1",
         "stop_a",
         "stop_b",
         true,
         nullptr,
         5,
         12,
         {"0100_walk", "stop_b"},
         -1},
        // Stopped when 0101_walk ends: member 0 would play next, stop 0 plays.
        {"both stop names, stopped at index 0",
         "stop_a",
         "stop_b",
         true,
         nullptr,
         9,
         16,
         {"0100_walk", "0101_walk", "stop_a"},
         -1},
        {"only the first stop name plays at index 1",
         "stop_a",
         "",
         true,
         nullptr,
         5,
         12,
         {"0100_walk", "stop_a"},
         -1},
        {"only the second stop name: no stop, the pair is dropped",
         "",
         "stop_b",
         true,
         nullptr,
         5,
         12,
         {"0100_walk"},
         -1},
        {"stop names while moving without a pair: the queued animation",
         "stop_a",
         "stop_b",
         false,
         "idle",
         -1,
         12,
         {"idle"},
         -1},
        {"stop names while moving, nothing queued: idle",
         "stop_a",
         "",
         false,
         nullptr,
         -1,
         12,
         {},
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        actor.started.clear();
        actor.stopped = false;
        // One actor serves all the cases, so these four calls replace what the last case left;
        // empty names clear a setting. Starting on 0101_walk lets the pair continue with its
        // member 0.
        actor.PlayAnime("0101_walk", 1);
        actor.PlayAnimeSwitch(c.pair ? "0100_walk" : "", c.pair ? "0101_walk" : "");
        actor.PlayAnimeStop(c.stop0, c.stop1);
        actor.PlayAnimeNext(c.next, 0);
        for (int f = 0; f < c.frames; ++f) {
            if (f == c.framesMoving)
                actor.stopped = true;
            Frame();
        }
        const Names started(actor.started.begin() + 1, actor.started.end());
        EXPECT_EQ(started, c.expected);
        EXPECT_EQ(actor.GetSwitchIndex(), c.switchIndex);
        if (!c.pair && !c.next) {
            EXPECT_FALSE(actor.IsPlaying());
        }
    }
}

TEST_F(AssistantTest, TheTurnFlipsTheFacingOnceAtItsLastFrameBeforeTheFollowUp) {
    actor.PlayAnime("0900_turn", 1);
    actor.PlayAnimeNext("idle", 1);
    Frames(2);
    EXPECT_EQ(actor.flips, 0);
    Frame();  // frame 2 of 3: the last
    EXPECT_EQ(actor.flips, 1);
    EXPECT_TRUE(actor.dir);
    // The step that flips the facing has also started the follow-up. The name comes back without
    // the pack.
    EXPECT_STREQ(actor.GetAnimeName(), "idle");
    // Runs well past the end of idle, to show that the end of another animation does not flip the
    // facing.
    Frames(10);
    EXPECT_EQ(actor.flips, 1);
    EXPECT_FALSE(actor.IsPlaying());
    EXPECT_FALSE(actor.IsNextPending());
}

// The end of an animation is found by its frame alone, so a walk keeps going as a pair of
// members, each sounding when it starts.
TEST_F(AssistantTest, FootstepsSoundAtFrameZeroAndHalfwayForTheTwoStepAnimations) {
    struct Case {
        const char* first;
        const char* second;
        int32_t sound;
        int frames;
        size_t expected;
    };
    const Case cases[] = {
        // A member's last frame already starts the next one, so 4-frame members start on
        // updates 0, 3, 6 and 9, and 20-frame ones on 0, 19 and 38 (halfway on 10 and 29).
        {"0100_walk", "0101_walk", 7, 12, 4},
        {"0500_frontmove", "0530_backmove", 7, 40, 5},
        {"0100_walk", "0101_walk", -1, 12, 0},  // no sound index
        {"idle", "idle", 7, 15, 0},             // not a footstep animation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        // Only the indices are cleared; soundX keeps growing, so its front at the end of the test
        // is still the very first footstep.
        camera.sounds.clear();
        actor.PlayAnime(c.first, 1);
        // The other member goes first in the pair because c.first is already playing.
        actor.PlayAnimeSwitch(c.second, c.first);
        Frames(c.frames, c.sound);
        EXPECT_EQ(camera.sounds.size(), c.expected);
        for (int32_t s : camera.sounds)
            EXPECT_EQ(s, c.sound);
    }
    EXPECT_TRUE(AnimationAssistant::IsTwoStepName("0530_backmove"));
    EXPECT_FALSE(AnimationAssistant::IsFootstepName("0500_frontmove_long"));
    EXPECT_EQ(camera.soundX.front(), 1.0f);  // at the actor's position
}

TEST_F(AssistantTest, ATwoStepAnimationOfOddLengthSoundsAtHalfRoundedDown) {
    // A 21-frame two-step animation ("0500_frontmove" played from a 21-frame pack).
    ScriptedPlayer odd({{"cha/0500_frontmove", 21}});
    actor.SetPlayer(&odd);
    actor.PlayAnime("0500_frontmove", 0);
    std::vector<int> soundFrames;
    for (int f = 0; f < 21; ++f) {
        // A sound shows as a change in the count across the step. The frame is read before
        // Advance, so it is the one the step saw; half of 21 rounds down to 10.
        const size_t before = camera.sounds.size();
        actor.Update({0, 0, 0}, &camera, 3);
        if (camera.sounds.size() != before)
            soundFrames.push_back(int(odd.CurrentFrame()));
        odd.Advance(1.0f / 30.0f);
    }
    EXPECT_EQ(soundFrames, (std::vector<int>{0, 10}));
}

TEST_F(AssistantTest, EmptyNamesClearQueuedPairAndStopState) {
    actor.PlayAnimeNext("idle", 2);
    EXPECT_TRUE(actor.IsNextPending());
    actor.PlayAnimeNext("", 2);
    EXPECT_FALSE(actor.IsNextPending());
    actor.PlayAnimeSwitch("0100_walk", "0101_walk");
    EXPECT_EQ(actor.GetSwitchIndex(), 0);
    // Without a second name the whole pair is dropped, while the stop names below are kept or
    // cleared one by one.
    actor.PlayAnimeSwitch("0100_walk", nullptr);
    EXPECT_EQ(actor.GetSwitchIndex(), -1);
    actor.PlayAnimeStop("stop_a", nullptr);
    EXPECT_TRUE(actor.IsStopSet(0));
    EXPECT_FALSE(actor.IsStopSet(1));
    EXPECT_EQ(actor.GetFrameCount(), 0);
    actor.PlayAnime("huge", 0);
    // 70000 - 65536 leaves 4464.
    EXPECT_EQ(actor.GetFrameCount(), int32_t(int16_t(70000)));  // read as 16 bits
}

// SetPlayer is not called here, so PlayAnime has nothing to play on, and even the animation's name
// stays empty.
TEST(AssistantWithoutPlayer, NothingPlaysAndNothingSounds) {
    Actor actor;
    ListeningCamera camera;
    actor.PlayAnime("0100_walk", 0);
    EXPECT_FALSE(actor.IsPlaying());
    EXPECT_EQ(actor.GetFrameCount(), 0);
    EXPECT_FALSE(actor.Update({0, 0, 0}, &camera, 1));
    EXPECT_TRUE(camera.sounds.empty());
    EXPECT_EQ(actor.flips, 0);
    EXPECT_STREQ(actor.GetAnimeName(), "");
}

}  // namespace
