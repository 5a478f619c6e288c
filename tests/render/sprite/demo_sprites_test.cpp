// The demo data's sprite projects, as the build bakes them: each loads through the loader node
// from the packed archives, plays the animations the game asks for by name and draws.

#include <gtest/gtest.h>

#include <filesystem>

#include "render/gl_api.h"
#include "render/render_context.h"
#include "render/shape.h"
#include "render/sprite/sprite_bridge.h"
#include "render/sprite/sprite_player.h"
#include "render/texture.h"
#include "tests/render/render_fixture.h"

namespace {

// What one baked project must offer. The name is what the loader has to write back, and the
// animation count is a lower bound, so data can gain animations without failing the test. The
// animations list must not be empty because its first entry is the one drawn; parts may be empty.
struct DemoProject {
    const char* path;
    const char* package;
    const char* name;
    int minimumAnimations;
    std::vector<const char*> animations;
    std::vector<const char*> parts;
};

const DemoProject kProjects[] = {
    {"character/cha_00.ssbp",
     "character/character.ctpk",
     "cha_00",
     135,
     {"cha_00/0000_idle", "cha_00/0100_walk", "cha_00/0200_run", "cha_00/0600_ladderup",
      "cha_00/0700_crouch", "cha_00/0930_light_on", "cha_00/0940_light_off",
      "cha_00/2020_throw_out", "cha_00/4710_charg", "cha_00/6500_getcaught4",
      "cha_00/1221_run_out"},
     {"item", "light", "l_ude_1", "l_ude_2", "l_te", "l_ude_1_light", "l_ude_2_light",
      "l_te_light"}},
    {"enemy/ene_000.ssbp",
     "enemy/enemy.ctpk",
     "ene_000",
     41,
     {"ene_000/0000_idle", "ene_000/2110_finish_death", "ene_000/4100_kick"},
     {"light"}},
    {"enemy/ene_010.ssbp",
     "enemy/enemy.ctpk",
     "ene_010",
     46,
     {"ene_010/0201_run", "ene_010/2010_attack_out", "ene_010/6230_laugh1"},
     {"light"}},
    {"enemy/ene_020.ssbp", "enemy/enemy.ctpk", "ene_020", 1, {"ene_020/0100_walk"}, {}},
    {"enemy/ene_030.ssbp",
     "enemy/enemy.ctpk",
     "ene_030",
     44,
     {"ene_030/2000_roar", "ene_030/4010_eat_in", "ene_030/3030_lost"},
     {}},
    {"enemy/ene_050.ssbp",
     "enemy/enemy.ctpk",
     "ene_050",
     2,
     {"ene_050/0000_idle", "ene_050/0100_fly"},
     {}},
    {"ui_gameover.ssbp", "ui.ctpk", "ui_gameover", 1, {"gameover/gameover"}, {}},
};

// Puts the built archives where the loader node looks for them: 004 holds the sprite projects and
// 002 their texture packages. Without built demo data the tests are skipped, not failed.
class DemoSprites : public rendertest::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked again
        // here before any more setup is done.
        if (IsSkipped())
            return;
        const std::filesystem::path demo =
            std::filesystem::path(MORVESSA_TEST_BINARY_DIR) / "demo" / "resource";
        if (!std::filesystem::exists(demo / "004"))
            GTEST_SKIP() << "the demo data is not built";
        for (const char* archive : {"002", "004"})
            rendertest::Environment().folder->Write(archive,
                                                    rendertest::ReadFileBytes(demo / archive));
    }
    // Runs after the test body has ended, when the players, which are locals holding a pointer to
    // the manager, are already gone.
    void TearDown() override { manager.ReleaseAll(); }
    ss::ResourceManager manager;
};

TEST_F(DemoSprites, EveryProjectLoadsPlaysAndDraws) {
    CGraphic::GetInstance().SetScreenSize(rendertest::kSurfaceWidth, rendertest::kSurfaceHeight,
                                          400, 240, 1, 1);
    UseSimpleShader();
    RenderContext context;
    context.Reset();
    context.SetScreen(0);
    context.UploadCameraMatrices();
    context.SetBlendMode(0);
    TlShape quad;
    quad.shapePool = GetMemoryPool(MemoryPool::Vertex);
    // A square of side 1 centred on the origin. Corners and UVs are listed in the same order, so
    // (-0.5, -0.5) takes UV (0, 0) and (0.5, 0.5) takes (1, 1).
    const float corners[] = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
    quad.SetQuad(corners, uvs);

    for (const DemoProject& demo : kProjects) {
        SCOPED_TRACE(demo.name);
        // Cleared for each project, so a load that writes nothing cannot pass with the name left
        // by the project before it.
        char name[64] = {};
        SSResourceLoader(&manager, demo.path, demo.package, name, sizeof name).Execute();
        // The lookup below uses this name, so a mismatch ends the test at once, and the projects
        // after it in the table are not tried.
        ASSERT_STREQ(name, demo.name);
        const auto project = manager.Find(name);
        ASSERT_NE(project, nullptr);
        int animations = 0;
        // Animations are spread over the packs of a project, so the total is summed across them
        // before it is compared.
        for (const ss::AnimePack& pack : project->data.packs)
            animations += int(pack.animations.size());
        EXPECT_GE(animations, demo.minimumAnimations);
        // An empty texture here means that a cell map's image did not come out of the package.
        for (size_t t = 0; t < project->cells.TextureCount(); ++t)
            EXPECT_FALSE(project->cells.GetTexture(int(t))->IsEmpty()) << "texture " << t;

        ss::Player player(&manager);
        player.SelectProject(name);
        for (const char* animation : demo.animations) {
            player.Play(animation);
            // Reading the name back shows that the request took effect and that the frame count
            // below belongs to this animation.
            EXPECT_EQ(player.GetAnimationName(), animation);
            EXPECT_GT(player.FrameCount(), 0) << animation;
        }
        // These lookups run while the last animation of the list is current. The three outputs may
        // be null when just the part's existence matters.
        for (const char* part : demo.parts)
            EXPECT_TRUE(player.FindPartState(part, nullptr, nullptr, nullptr)) << part;

        // A few frames drawn in the middle of the screen leave some of the picture there.
        player.Play(demo.animations[0]);
        // Alpha is cleared to 0 as well, because the count below takes a pixel as drawn when its
        // alpha is above 0.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // Ten steps of 1/30 s move a third of a second into the animation, so the picture is not
        // merely its first frame.
        for (int i = 0; i < 10; ++i)
            player.Advance(1.0f / 30.0f);
        context.model.SetIdentity();
        context.Translate({200, 200, 0});
        DrawSpriteAnimation(&player, context, quad, 1, 1, 1, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        int drawn = 0;
        // Samples each fourth pixel of a block 200 wide and 400 high: 100 rows of 50 columns,
        // 5,000 samples. More than 5 hits is a low bar that small sprites can still pass.
        for (int y = 40; y < 440; y += 4) {
            for (int x = 300; x < 500; x += 4)
                drawn += Gl().Pixel(x, y).a > 0;
        }
        EXPECT_GT(drawn, 5) << "pixels of " << demo.name;
    }
    quad.Release();
}

// The player's lamp: the lit forms start hidden and ShowPart swaps them; the instance part
// (the eyes) and the hood's effect part play.
TEST_F(DemoSprites, LampPartsInstanceAndEffect) {
    // The name buffer is left out here; the projects are selected below by their file names
    // without folder and extension.
    SSResourceLoader(&manager, "character/cha_00.ssbp", "character/character.ctpk").Execute();
    SSResourceLoader(&manager, "enemy/ene_010.ssbp", "enemy/enemy.ctpk").Execute();
    ss::Player player(&manager);
    player.SelectProject("cha_00");
    player.Play("cha_00/0000_idle");
    // Starts as true so that the false expected below can come from nothing but the call.
    bool visible = true;
    ASSERT_TRUE(player.FindPartState("l_te_light", nullptr, nullptr, &visible));
    EXPECT_FALSE(visible);
    // Both parts are switched by hand and the states are read again with no Advance between, so
    // ShowPart has to take effect at once.
    player.ShowPart("l_te", false);
    player.ShowPart("l_te_light", true);
    ASSERT_TRUE(player.FindPartState("l_te_light", nullptr, nullptr, &visible));
    EXPECT_TRUE(visible);
    ASSERT_TRUE(player.FindPartState("l_te", nullptr, nullptr, &visible));
    EXPECT_FALSE(visible);
    // The lamp comes on halfway through "0930_light_on": the part "light" shows.
    player.Play("cha_00/0930_light_on");
    ASSERT_TRUE(player.FindPartState("light", nullptr, nullptr, &visible));
    EXPECT_FALSE(visible);
    // Frames count from 0, so the last one is FrameCount() - 1. Jumping there updates the part
    // states without playing the frames in between.
    player.SetFrame(float(player.FrameCount() - 1));
    ASSERT_TRUE(player.FindPartState("light", nullptr, nullptr, &visible));
    EXPECT_TRUE(visible);
    // The hand point lets go of the thrown item during "2020_throw_out".
    player.Play("cha_00/2020_throw_out");
    ASSERT_TRUE(player.FindPartState("item", nullptr, nullptr, &visible));
    EXPECT_TRUE(visible);
    player.SetFrame(float(player.FrameCount() - 1));
    ASSERT_TRUE(player.FindPartState("item", nullptr, nullptr, &visible));
    EXPECT_FALSE(visible);
    // GetChildPlayer gives null for a part that is no instance, so this counts the instance parts,
    // of which there must be exactly one.
    int children = 0;
    for (int p = 0; p < player.GetPartCount(); ++p)
        children += player.GetChildPlayer(p) != nullptr;
    EXPECT_EQ(children, 1);

    ss::Player hood(&manager);
    hood.SelectProject("ene_010");
    hood.Play("ene_010/0000_idle");
    size_t particles = 0;
    // Sixty steps of 1/30 s are two seconds of play, which gives the effect time to emit; the
    // particles are counted just once, after the last step.
    for (int i = 0; i < 60; ++i)
        hood.Advance(1.0f / 30.0f);
    for (int p = 0; p < hood.GetPartCount(); ++p) {
        if (ss::EffectRenderer* effect = hood.GetEffectRenderer(p))
            particles += effect->Particles().size();
    }
    EXPECT_GT(particles, 0u);
}

}  // namespace
