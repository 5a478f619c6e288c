/*
 * Drives ss::Player through small sprite projects and checks the frames, part states, child
 * players and particles it reports. A typical test lists a project with a ResourceManager, selects
 * it on a player by name, plays an animation named "pack/animation", and then moves time. Advance
 * moves by elapsed seconds and obeys looping, while SetFrame jumps straight to a frame. The
 * project has to be listed before it is selected, because a player that selects an unlisted name
 * has nothing to play. Instance and effect parts are reached through the parent player by part
 * index, and their contents follow the parent's frame.
 */
#include "render/sprite/sprite_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/render/render_env.h"
#include "tests/render/sprite/sprite_fixture.h"
#include "tests/render/sprite/sprite_samples.h"

namespace {

// One game update at 30 updates a second: "walk" (30 fps) moves one frame per step, "fast" (60
// fps) moves two.
constexpr float kStep = 1.0f / 30.0f;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rendertest::EnsurePools();
        spritetest::AddBaked(manager, "walker", spritetest::kWalkSource);
        player = std::make_unique<ss::Player>(&manager);
        player->SelectProject("walker");
    }
    // Frames shown by successive updates.
    std::vector<int> Run(int updates) {
        // Each update is made before its frame is recorded, so entry i is the frame after i + 1
        // updates and the starting frame 0 is not listed. The cast drops any fraction.
        std::vector<int> shown;
        for (int i = 0; i < updates; ++i) {
            player->Advance(kStep);
            shown.push_back(int(player->GetFrame()));
        }
        return shown;
    }
    // Declared before the player, which holds a pointer to it: members are destroyed in reverse
    // order, so the player goes first.
    ss::ResourceManager manager;
    std::unique_ptr<ss::Player> player;
};

TEST_F(PlayerTest, LoopCountStopsOnTheLastFrame) {
    player->Play("p/walk");
    player->SetLoop(1);
    EXPECT_EQ(player->FrameCount(), 10);
    // Nine updates reach frame 9. The tenth would wrap, but the single allowed pass is used up, so
    // the frame holds at 9 instead of returning to 0.
    EXPECT_EQ(Run(12), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9}));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->GetPasses(), 1);
}

TEST_F(PlayerTest, EndlessLoopWrapsAndCountsPasses) {
    player->Play("p/walk");
    EXPECT_TRUE(player->IsPlaying());
    // Ten frames per pass make entry i equal to (i + 1) % 10: entry 8 is frame 9, entry 9 wraps to
    // 0, and entry 24 is 25 % 10 = 5 after two wraps.
    const std::vector<int> shown = Run(25);
    EXPECT_EQ(shown[8], 9);
    EXPECT_EQ(shown[9], 0);
    EXPECT_EQ(shown[24], 5);
    EXPECT_EQ(player->GetPasses(), 2);
    EXPECT_TRUE(player->IsPlaying());
}

// At 60 fps a game update moves two frames; the last frame is still shown on every pass, so
// that a caller waiting for trunc(frame) >= frames - 1 sees it.
TEST_F(PlayerTest, EveryPassShowsItsLastFrame) {
    player->Play("p/fast");
    player->SetLoop(2);
    // From 4 a step of two would reach 6, past the last frame, so 5 is shown first. The next step
    // goes from 5 to 7, which wraps to 7 - 6 = 1. The second pass lands on 5 by itself (1, 3, 5)
    // and, being the last one allowed, stays there.
    EXPECT_EQ(Run(9), (std::vector<int>{2, 4, 5, 1, 3, 5, 5, 5, 5}));
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->GetPasses(), 2);
}

TEST_F(PlayerTest, WrittenFrameIsShownAndKeptInRange) {
    player->Play("p/walk");
    // Written frames are limited to 0..9 for this 10-frame animation. Fractions survive (7.5 stays
    // 7.5), and NaN, which no range comparison would catch, becomes 0.
    const std::pair<float, float> cases[] = {{4, 4}, {7.5f, 7.5f}, {100, 9}, {-3, 0}, {NAN, 0}};
    for (const auto& [written, expected] : cases) {
        player->SetFrame(written);
        EXPECT_EQ(player->GetFrame(), expected) << written;
    }
    player->SetFrame(4);
    float x = 0, y = 0;
    bool visible = false;
    ASSERT_TRUE(player->FindPartState("body", &x, &y, &visible));
    // Part y grows downward: 10 above the root in the file is -10 here.
    EXPECT_FLOAT_EQ(x, 4);
    EXPECT_FLOAT_EQ(y, -10);
    // The hand has no x of its own and takes the body's 4. Its y adds up along the parents: 10 for
    // the body plus 5 for the hand gives 15 up, so -15. Frame 4 is the last one before its hide
    // key at 5.
    ASSERT_TRUE(player->FindPartState("hand", &x, &y, &visible));
    EXPECT_FLOAT_EQ(x, 4);
    EXPECT_FLOAT_EQ(y, -15);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(player->FindPartState("foot", &x, &y, &visible));
}

TEST_F(PlayerTest, KeyedHideAndShowPartOverride) {
    player->Play("p/walk");
    struct Case {
        int frame;
        int override;  // -1 none, else ShowPart's argument
        bool visible;
    };
    // An override outlasts later SetFrame calls and wins over the hide key, in both directions:
    // frame 7 is shown although keyed hidden, frame 2 is hidden although keyed visible. The rows
    // without an override must come first, since nothing in the loop removes one once set.
    const Case cases[] = {{4, -1, true}, {5, -1, false}, {9, -1, false},
                          {7, 1, true},  {2, 1, true},   {2, 0, false}};
    for (const Case& c : cases) {
        if (c.override >= 0)
            player->ShowPart("hand", c.override == 1);
        player->SetFrame(float(c.frame));
        // Starts as the opposite of the expected value, so a lookup that succeeds without writing
        // the flag still fails the check.
        bool visible = !c.visible;
        ASSERT_TRUE(player->FindPartState("hand", nullptr, nullptr, &visible));
        EXPECT_EQ(visible, c.visible) << c.frame << " " << c.override;
    }
    // Only the named part changes; the body keeps its keyed visibility.
    player->ShowPart("body", false);
    player->SetFrame(0);
    // Parts are indexed in the order the pack lists them: 0 root, 1 body, 2 hand. The hand's
    // latest override, from the final row above, is also "hidden".
    EXPECT_FALSE(player->GetPartState(1).visible);
    EXPECT_EQ(player->GetPartState(2).shown, false);
}

TEST_F(PlayerTest, UnknownNamesPlayNothing) {
    ss::Player lost(&manager);
    lost.SelectProject("nobody");
    lost.Play("p/walk");
    lost.Advance(kStep);
    EXPECT_FALSE(lost.HasAnimation());
    EXPECT_EQ(lost.FrameCount(), 0);
    EXPECT_EQ(lost.GetPartCount(), 0);
    EXPECT_FALSE(lost.FindPartState("body", nullptr, nullptr, nullptr));

    player->Play("p/walk");
    player->Advance(kStep);
    // A name that cannot be found, whether animation or pack, leaves the current animation and its
    // frame as they were: still "p/walk" at frame 1.
    player->Play("p/nothing");
    player->PlayInPack("q", "walk");
    EXPECT_EQ(player->GetAnimationName(), "p/walk");
    EXPECT_EQ(player->GetFrame(), 1);
    player->PlayInPack("p", "still");
    EXPECT_EQ(player->FrameCount(), 1);
}

TEST_F(PlayerTest, ReleasingOneProjectKeepsTheRest) {
    spritetest::AddBaked(manager, "other", spritetest::kWalkSource);
    // A second copy under a name already listed is dropped; the first stays.
    spritetest::AddBaked(manager, "other", spritetest::kWalkSource);
    // "walker" and one "other". The repeated add still reports success, which AddBaked checks, but
    // makes no new entry.
    EXPECT_EQ(manager.Count(), 2u);
    player->Play("p/walk");
    manager.Release("walker");
    EXPECT_EQ(manager.Find("walker"), nullptr);
    EXPECT_NE(manager.Find("other"), nullptr);
    // The player keeps the project it holds until it selects another.
    player->Advance(kStep);
    EXPECT_EQ(player->GetFrame(), 1);
    ss::Player late(&manager);
    late.SelectProject("walker");
    // Selecting after the release finds nothing, even though the first player is still running the
    // same project.
    EXPECT_FALSE(late.GetProject());
    manager.ReleaseAll();
    EXPECT_EQ(manager.Count(), 0u);
}

// Both slash directions end the folder part, and a name with no extension is kept whole.
TEST(ResourceManagerNames, ProjectNameIsTheFileNameWithoutExtension) {
    EXPECT_EQ(ss::ResourceManager::ProjectName("character/cha_00.ssbp"), "cha_00");
    EXPECT_EQ(ss::ResourceManager::ProjectName("enemy\\ene_000.ssbp"), "ene_000");
    EXPECT_EQ(ss::ResourceManager::ProjectName("ui_gameover.ssbp"), "ui_gameover");
    EXPECT_EQ(ss::ResourceManager::ProjectName("plain"), "plain");
}

// A child pack "c" whose part "dot" moves to x = frame, and a parent pack whose instance part
// "inner", 100 to the right, plays it with the instance values of the case.
std::string InstanceSource(const std::string& instance, int keyFrame) {
    // The instance argument is the text of a JSON object, spliced in as the value of the single
    // key at keyFrame. In the parent pack "inner" is part 1, the index the tests pass to
    // GetChildPlayer.
    return R"({"packs": [
      {"name": "c", "parts": [{"name": "root"}, {"name": "dot", "parent": "root", "type": "null"}],
       "animations": [{"name": "count", "frames": 10, "tracks": {"dot": {"x": [[0, 0], [9, 9]]}}}]},
      {"name": "p", "parts": [{"name": "root"},
         {"name": "inner", "parent": "root", "type": "instance", "ref": "c/count"}],
       "setup": {"inner": {"x": 100}},
       "animations": [{"name": "a", "frames": 12,
         "tracks": {"inner": {"instance": [[)" +
           std::to_string(keyFrame) + ", " + instance + "]]}}}]}]}";
}

TEST(PlayerInstances, ChildFrameFollowsTheInstanceValues) {
    rendertest::EnsurePools();
    struct Case {
        const char* name;
        const char* instance;
        int keyFrame;
        std::vector<int> frames;  // child frame at parent frames 0, 1, ...
    };
    // The end frame is inclusive. "twice" covers 2..4, three frames, so it restarts at parent
    // frame 3 and holds 4 once both passes are done. "ping-pong" runs a full pass each way, which
    // shows 5 twice at the turn. "double speed" goes 2, 4 and then stops at 5 rather than reaching
    // 6. "placed later" keeps the child at 0 until its key at parent frame 3, and counts from
    // there.
    const Case cases[] = {
        {"once", R"({"start": 2, "end": 5})", 0, {2, 3, 4, 5, 5, 5, 5}},
        {"reverse", R"({"start": 2, "end": 5, "reverse": true})", 0, {5, 4, 3, 2, 2, 2}},
        {"ping-pong",
         R"({"start": 2, "end": 5, "pingpong": true})",
         0,
         {2, 3, 4, 5, 5, 4, 3, 2, 2, 2}},
        {"endless", R"({"start": 2, "end": 5, "infinite": true})", 0, {2, 3, 4, 5, 2, 3, 4, 5, 2}},
        {"twice", R"({"start": 2, "end": 4, "loop": 2})", 0, {2, 3, 4, 2, 3, 4, 4, 4}},
        {"double speed", R"({"start": 2, "end": 5, "speed": 2})", 0, {2, 4, 5, 5}},
        {"to the end", R"({"start": 7})", 0, {7, 8, 9, 9}},
        {"placed later", R"({"start": 2, "end": 5})", 3, {0, 0, 0, 2, 3, 4, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh manager for each case: the project name "x" is reused, and a second add under a
        // listed name would be dropped.
        ss::ResourceManager manager;
        spritetest::AddBaked(manager, "x", InstanceSource(c.instance, c.keyFrame));
        ss::Player player(&manager);
        player.SelectProject("x");
        player.Play("p/a");
        ss::Player* child = player.GetChildPlayer(1);
        ASSERT_NE(child, nullptr);
        for (size_t f = 0; f < c.frames.size(); ++f) {
            // Only the parent is moved; the child's frame is worked out from the parent's.
            player.SetFrame(float(f));
            EXPECT_EQ(int(child->GetFrame()), c.frames[f]) << "parent frame " << f;
            // The child is placed at the instance part.
            float x = 0;
            ASSERT_TRUE(child->FindPartState("dot", &x, nullptr, nullptr));
            // Positions read from a child already include the instance part's offset: child frame
            // 5 puts the dot at 100 + 5 = 105.
            EXPECT_FLOAT_EQ(x, 100.0f + float(c.frames[f]));
        }
    }
}

TEST(PlayerInstances, HiddenInstanceHidesItsChild) {
    rendertest::EnsurePools();
    ss::ResourceManager manager;
    spritetest::AddBaked(manager, "x", InstanceSource("{}", 0));
    ss::Player player(&manager);
    player.SelectProject("x");
    player.Play("p/a");
    bool visible = false;
    ASSERT_TRUE(player.GetChildPlayer(1)->FindPartState("dot", nullptr, nullptr, &visible));
    EXPECT_TRUE(visible);
    // No SetFrame or Advance follows, so the override has to reach the child at once.
    player.ShowPart("inner", false);
    ASSERT_TRUE(player.GetChildPlayer(1)->FindPartState("dot", nullptr, nullptr, &visible));
    EXPECT_FALSE(visible);
}

// A chain of instance parts ten packs deep (legal: no cycle) nests only as deep as the
// player allows.
TEST(PlayerInstances, NestingDepthIsCapped) {
    rendertest::EnsurePools();
    std::string source = R"({"packs": [)";
    for (int i = 0; i < 10; ++i) {
        source += std::string(i ? "," : "") + R"({"name": "p)" + std::to_string(i) +
                  R"(", "parts": [{"name": "root"})";
        if (i < 9) {
            // Pack i points at animation "a" of pack i + 1; the last pack, p9, has only a root and
            // ends the chain.
            source += R"(, {"name": "next", "parent": "root", "type": "instance", "ref": "p)" +
                      std::to_string(i + 1) + R"(/a"})";
        }
        source += R"(], "animations": [{"name": "a", "frames": 2}]})";
    }
    source += "]}";
    ss::ResourceManager manager;
    spritetest::AddBaked(manager, "chain", source);
    ss::Player player(&manager);
    player.SelectProject("chain");
    player.Play("p0/a");
    int depth = 0;
    // The part count is tested first because p9 has no part 1 to ask about.
    for (ss::Player* p = &player; p->GetPartCount() > 1 && p->GetChildPlayer(1);
         p = p->GetChildPlayer(1)) {
        ++depth;
    }
    // The outermost player uses up one level itself, so the children number one less than the
    // limit.
    EXPECT_EQ(depth, ss::kMaxInstanceDepth - 1);
}

// The real instance file: the child animation's root sits on the instance part wherever the
// head carries it.
TEST(PlayerInstances, SampleFaceFollowsTheHead) {
    SKIP_WITHOUT_SAMPLES();
    rendertest::EnsurePools();
    ss::ResourceManager manager;
    std::string error;
    ASSERT_TRUE(manager.AddProjectData(
        "instance_test", spritetest::SampleBytes(spritetest::kSamples[2]), nullptr, &error))
        << error;
    ss::Player player(&manager);
    player.SelectProject("instance_test");
    player.Play("character_template_2head/walk");
    int instance = -1;
    // The index found in the first pack is used on the player below, so that pack must be the one
    // being played.
    for (const ss::Part& part : manager.Find("instance_test")->data.packs[0].parts) {
        if (part.name == "face_base")
            instance = part.index;
    }
    ASSERT_GE(instance, 0);
    ss::Player* child = player.GetChildPlayer(instance);
    ASSERT_NE(child, nullptr);
    float lowest = 1e9f, highest = -1e9f;
    for (int f = 0; f < player.FrameCount(); ++f) {
        player.SetFrame(float(f));
        const ss::State& face = player.GetPartState(instance);
        EXPECT_FLOAT_EQ(child->GetPartState(0).originX, face.originX) << f;
        EXPECT_FLOAT_EQ(child->GetPartState(0).originY, face.originY) << f;
        // The child keeps step with the parent up to frame 10 and then holds there.
        EXPECT_EQ(int(child->GetFrame()), std::min(f, 10)) << f;
        lowest = std::min(lowest, face.originY);
        highest = std::max(highest, face.originY);
    }
    // The head bobs while walking, and the face with it; it sits above the feet.
    EXPECT_GT(highest - lowest, 0.5f);
    // Y grows downward, so "highest" is the largest number and the lowest point on screen; below
    // zero means the face stays above the root on every frame.
    EXPECT_LT(highest, 0.0f);
}

// A part turned a quarter turn counter-clockwise in the file (y up) carries its child from
// +x to +y, which is up, so negative y here; the turn itself reads clockwise-negative.
TEST(PlayerGeometry, RotationAndYAxis) {
    rendertest::EnsurePools();
    ss::ResourceManager manager;
    spritetest::AddBaked(manager, "t", R"({
      "cellMaps": [{"name": "m", "image": "m.png", "size": [32, 32],
                    "cells": [{"name": "c", "rect": [0, 0, 8, 4], "pivot": [-0.5, 0]}]}],
      "packs": [{"name": "p", "parts": [{"name": "root"},
          {"name": "arm", "parent": "root", "cell": "c"},
          {"name": "tip", "parent": "arm", "type": "null"}],
        "setup": {"arm": {"cell": "c", "rotation": 90, "scaleX": 2}, "tip": {"x": 10}},
        "animations": [{"name": "a", "frames": 1}]}]})");
    ss::Player player(&manager);
    player.SelectProject("t");
    player.Play("p/a");
    float x = 0, y = 0;
    ASSERT_TRUE(player.FindPartState("tip", &x, &y, nullptr));
    // The tip is 10 along the arm, doubled to 20 by scaleX; the quarter turn moves that from x to
    // up, giving (0, -20).
    EXPECT_NEAR(x, 0, 1e-4);
    EXPECT_NEAR(y, -20, 1e-4);
    const ss::State& arm = player.GetPartState(1);
    EXPECT_NEAR(arm.rotation, -90, 1e-3);
    EXPECT_NEAR(arm.scaleX, 2, 1e-5);
    EXPECT_NEAR(arm.scaleY, 1, 1e-5);
    // The cell's pivot is its left edge: the quad's centre lies half its (scaled) width
    // along the arm, which points up.
    EXPECT_NEAR(arm.x, 0, 1e-4);
    // The 8-pixel cell is 16 wide after scaling, and half of that is the 8 upwards.
    EXPECT_NEAR(arm.y, -8, 1e-4);
    EXPECT_TRUE(arm.visible);
}

// The lock argument is either empty or a whole JSON member with its trailing comma, since it is
// spliced in just before "emitters".
std::string EffectSource(const std::string& lock) {
    return R"({
      "cellMaps": [{"name": "m", "image": "m.png", "size": [16, 16],
                    "cells": [{"name": "spark", "rect": [0, 0, 4, 4]}]}],
      "effects": [{"name": "dust", )" +
           lock + R"( "emitters": [{"cell": "spark", "blend": "add", "behaviours": {
          "basic": {"maxParticles": 12, "perEmission": 2, "interval": 3, "lifetime": 40,
                    "speed": [1, 3], "lifespan": [10, 20], "angle": 0, "angleVariance": 90},
          "gravity": [0, -0.05], "rotation": {"start": [0, 90], "add": [-2, 2]},
          "alphaFade": [20, 60], "size": {"x": [1, 2], "y": [1, 2]},
          "initColour": ["#FFFFFFFF", "#FF8080FF"], "infinite": true}}]}],
      "packs": [{"name": "p", "parts": [{"name": "root"},
          {"name": "fx", "parent": "root", "type": "effect", "effect": "dust"}],
        "setup": {"fx": {"x": 50}},
        "animations": [{"name": "a", "frames": 30}]}]})";
}

// Returns a copy, so a stored list keeps its frame's values while the player moves on. Without an
// effect at part 1 the list is empty.
std::vector<ss::State> Particles(ss::Player& player) {
    ss::EffectRenderer* effect = player.GetEffectRenderer(1);
    return effect ? effect->Particles() : std::vector<ss::State>{};
}

// Compares floats exactly, not within a tolerance, because a replay has to give the same values.
// The size check leaves this helper early, before the loop could index past the shorter list.
void ExpectSameParticles(const std::vector<ss::State>& a, const std::vector<ss::State>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].x, b[i].x);
        EXPECT_EQ(a[i].y, b[i].y);
        EXPECT_EQ(a[i].rotation, b[i].rotation);
        EXPECT_EQ(a[i].scaleX, b[i].scaleX);
        EXPECT_EQ(a[i].colour, b[i].colour);
    }
}

TEST(PlayerEffects, AnEffectReplaysIdentically) {
    rendertest::EnsurePools();
    for (const char* lock : {"", R"("lockSeed": 7,)"}) {
        SCOPED_TRACE(lock);
        ss::ResourceManager manager;
        spritetest::AddBaked(manager, "fx", EffectSource(lock));
        ss::Player first(&manager), second(&manager);
        for (ss::Player* p : {&first, &second}) {
            p->SelectProject("fx");
            p->Play("p/a");
        }
        // Entry i holds the particles after i + 1 updates. The animation has 30 frames, so 40
        // updates also run through a wrap.
        std::vector<std::vector<ss::State>> seen;
        for (int i = 0; i < 40; ++i) {
            first.Advance(kStep);
            second.Advance(kStep);
            seen.push_back(Particles(first));
            ExpectSameParticles(seen.back(), Particles(second));
            // The limit is the emitter's maxParticles.
            EXPECT_LE(seen.back().size(), 12u);
        }
        // Some particles exist, additive, around the effect part (x 50).
        const std::vector<ss::State>& late = seen[20];
        ASSERT_FALSE(late.empty());
        for (const ss::State& s : late) {
            EXPECT_EQ(s.blendType, ss::kBlendAdd);
            EXPECT_NEAR(s.x, 50, 80);
        }
        // Writing an earlier frame shows that frame's particles again.
        first.SetFrame(5);
        // Entry 4 was recorded at frame 5 of the first pass. The player is by now at frame 10 of
        // the second, so this jump goes backwards and must still rebuild the same particles.
        ExpectSameParticles(Particles(first), seen[4]);
        // Frames differ from each other: the particles move.
        EXPECT_NE(seen[10][0].y, seen[11][0].y);
    }
}

}  // namespace
