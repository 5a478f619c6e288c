// The game played through the in-game screen as the game builds it, on the demo episode:
// the opening of the hall, the player's moves, each enemy in its room, the item menu, checked
// frame by frame (positions, modes, sounds) and with probes of the composed frames.

#include <gtest/gtest.h>

#include "tests/game/ingame/live_game_fixture.h"

namespace {

using livegame::LiveGame;

TEST_F(LiveGame, TheOpeningOfTheHallRunsToTheFreePlayer) {
    StartGame("field4b", "opening");
    // The opening holds the player, lets the event be skipped and glides the camera to the
    // front door while the wipe clears.
    EXPECT_TRUE(screen->Player()->GetControlLock());
    EXPECT_TRUE(screen->Skip().IsAllowed());
    EXPECT_NEAR(P().Position().x, 50.0f, 0.01f);
    EXPECT_GT(screen->Wipe().Value(), 0.5f);
    ASSERT_GT(Until([&] { return screen->IsMessageOpen(); }), 0);
    EXPECT_EQ(screen->Wipe().Value(), 0.0f);
    EXPECT_NEAR(screen->Camera().target.x, 0.0f, 1.0f) << "the camera looks at the front door";
    EXPECT_EQ(screen->BalloonTextId(), 100);
    ReadMessages();
    EXPECT_FALSE(screen->Player()->GetControlLock());
    EXPECT_FALSE(screen->Skip().IsAllowed());
    EXPECT_EQ(screen->GameFlags()[0], 1) << "the opening has been seen";
    EXPECT_EQ(screen->Objective(), 0);
    EXPECT_EQ(screen->MusicIndex(), 2);
    EXPECT_EQ(SoundFrames(11).size(), 1u) << "the door slams once";
    EXPECT_EQ(P().GetMode(), PlayerObject::kModeFree);
    fprintf(stderr, "frame %d sounds:", frame);
    for (auto& x : sounds) fprintf(stderr, " %d@%d", x.index, x.frame);
    fprintf(stderr, "\n");
    // The camera came back to the player.
    Hold(30, "");
    EXPECT_NEAR(screen->Camera().target.x, P().LookAtPoint().x, 1.0f);
    Draw();
    rendertest::Environment().gl->WritePng("/tmp/live_after_opening.png");
    Hold(40, "Left");
    Draw();
    rendertest::Environment().gl->WritePng("/tmp/live_walk.png");
    Hold(1, "Light");
    Hold(30, "");
    Draw();
    rendertest::Environment().gl->WritePng("/tmp/live_lamp.png");
    fprintf(stderr, "lamp %d intensity %f\n", P().IsLampOn(), P().LampIntensity());
    fprintf(stderr, "sprite %p frames %d drawlist %d shadowShown %d colour %f %f %f %f\n", (void*)P().Sprite(), P().Sprite() ? P().Sprite()->FrameCount() : -1, (int)screen->Draws().Count(), P().IsShadowShown(), P().SpriteColour()[0], P().SpriteColour()[1], P().SpriteColour()[2], P().SpriteColour()[3]);
    fprintf(stderr, "at %f mode %d anim %d reach %p\n", P().Position().x, P().GetMode(), P().AnimeIndex(), (void*)P().ObjectInReach());
}

}  // namespace
