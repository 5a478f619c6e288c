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
    // The camera came back to the player, and the composed frame shows the player lit
    // against the hall's wall, with the item page on the lower screen.
    Hold(30, "");
    EXPECT_NEAR(screen->Camera().target.x, P().LookAtPoint().x, 1.0f);
    Draw();
    const auto bodyOnScreen = [&] {
        Vector3 at = P().Position();
        at.y += 12.0f;
        Vector3 onScreen;
        screen->Camera().WorldToScreen(at, &onScreen);
        return onScreen;
    };
    Vector3 body = bodyOnScreen();
    EXPECT_GT(Brightness(Upper(body.x, body.y)), 90) << "the player's body";
    EXPECT_GT(Brightness(Upper(200.0f, 40.0f)), 120) << "the lit wall behind the player";
    EXPECT_GT(Brightness(Lower(160.0f, 60.0f)), 150) << "the item page";
    KeepFrameIfFailed("live_after_opening");
    // Walking right (towards the hall's far end, down the path) moves the player with a
    // footstep every step.
    const float before = P().Position().x;
    const int32_t walkStart = frame;
    Hold(40, "Right");
    EXPECT_LT(P().Position().x, before - 5.0f);
    EXPECT_GE(SoundFrames(36, walkStart).size(), 3u) << "footsteps";
    // The lamp comes on with a press and reaches full strength.
    Hold(1, "Light");
    Hold(30, "");
    EXPECT_TRUE(P().IsLampOn());
    EXPECT_FLOAT_EQ(P().LampIntensity(), 1.0f);
    Draw();
    body = bodyOnScreen();
    EXPECT_GT(Brightness(Upper(body.x, body.y)), 90);
    KeepFrameIfFailed("live_lamp");
}

}  // namespace
