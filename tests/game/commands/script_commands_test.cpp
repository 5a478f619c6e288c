// Commands 1 to 34 run from a field script on the in-game screen, with fakes for the actors.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "tests/game/commands/command_fixture.h"

namespace {

using ingametest::FakeEnemy;
using ingametest::FakeFieldObject;

// Lengths in the scripts are tenths of a world unit and times are milliseconds, so 100 shows up as
// 10.0 in the checks. RunBody brings up a field with the given commands, and RunNow runs more
// commands on the screen that is already up.
class ScriptCommandsTest : public commandtest::CommandScriptTest {};

TEST_F(ScriptCommandsTest, MovesPlaceOrSendAndGiveTheirTime) {
    struct Case {
        const char* call;
        const char* result;
        const char* playerDid;
        Vector3 at;
        float speed;
    };
    // The last argument is the time and picks the kind of move. 1000 ms is 1000 / 30 = 33 whole
    // frames, so 10 units go at 10 / 33 a frame and the command gives 33 * 33 = 1089. With -1 the
    // player keeps its own speed of 0.3, and 10 / 0.3 * 33 gives 1100. Zero or -5 places at once
    // with an empty result; a timed move over no distance also places, but gives 0.
    const Case cases[] = {
        {"MoveTo \"Player\" 100 0 0 0", "", "place", {10, 0, 0}, 0.0f},
        {"MoveTo \"Player\" 100 0 0 1000", "1089", "walk", {0, 0, 0}, 10.0f / 33.0f},
        {"MoveTo \"Player\" 100 0 0 -1", "1100", "walk", {0, 0, 0}, 0.3f},
        {"MoveTo \"Player\" 0 0 0 1000", "0", "place", {0, 0, 0}, 0.0f},
        {"MoveTo \"Player\" 100 0 0 -5", "", "place", {10, 0, 0}, 0.0f},
        {"MoveAdd \"Player\" 0 0 0 500", "0", "place", {0, 0, 0}, 0.0f},
        {"MoveAdd \"Player\" 0 50 0 0", "", "place", {0, 5, 0}, 0.0f},
        {"MoveToObject \"Player\" \"door\" 0", "", "place", {0, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        RunBody(std::string("#0 = ") + c.call);
        EXPECT_EQ(Global(0), c.result) << c.call;
        ASSERT_FALSE(player->log.empty()) << c.call;
        EXPECT_EQ(player->log[0], c.playerDid) << c.call;
        EXPECT_EQ(player->log.back(), "relocate") << "the first move after a field load";
        if (std::string(c.playerDid) == "walk") {
            EXPECT_FLOAT_EQ(player->walkSpeed, c.speed) << c.call;
            EXPECT_FLOAT_EQ(player->walkTarget.x, 10.0f) << c.call;
        } else {
            EXPECT_FLOAT_EQ(player->object.position.x, c.at.x) << c.call;
            EXPECT_FLOAT_EQ(player->object.position.y, c.at.y) << c.call;
        }
        // The next RunBody starts a new field, so the old screens go first. The new field is also
        // what makes relocate appear again for each case.
        system.CloseAllScreens();
        Frames(2);
    }
}

TEST_F(ScriptCommandsTest, MovesReachEnemiesAndFieldObjectsAndSkipTheMissing) {
    // The dog covers 5 units at its own 0.5 a frame, so 10 frames * 33 gives 330. A name that
    // matches nothing leaves an empty result and the script goes on.
    RunBody(
        "AddEnemy \"Player\" 0 0 0 2 \"dog\" 0\n #0 = MoveTo \"dog\" 50 0 0 -1\n"
        " #1 = MoveTo \"door\" 0 0 100 1000\n #2 = MoveTo \"nobody\" 1 2 3 0\n"
        " MoveTo \"Player\" 0 0 0 0\n MoveTo \"Player\" 0 0 0 0");
    FakeEnemy* dog = enemies->Get("dog");
    ASSERT_NE(dog, nullptr);
    EXPECT_FLOAT_EQ(dog->moveSpeed, 0.5f);
    EXPECT_EQ(Global(0), "330");
    EXPECT_FLOAT_EQ(door->moveSpeed, 10.0f / 33.0f);
    EXPECT_FLOAT_EQ(door->moveTarget.z, 10.0f);
    EXPECT_EQ(Global(1), "1089");
    EXPECT_EQ(Global(2), "");
    EXPECT_EQ(std::count(player->log.begin(), player->log.end(), "relocate"), 1);
}

TEST_F(ScriptCommandsTest, RotationsAndColoursTakeThirtyFramesASecond) {
    // Here 1000 ms counts as 30 frames and 500 ms as 15, while a move gets 33 frames from the same
    // 1000. Degrees become radians, and colours from 0 to 255 become 0 to 1.
    RunBody(
        "AddEnemy \"Player\" 0 0 0 1 \"giant\" 0\n RotateAdd \"giant\" 0 90 0 1000\n"
        " ColorTo \"door\" 255 0 0 255 500\n RotateAdd \"Player\" 90 0 0 0");
    FakeEnemy* giant = enemies->Get("giant");
    ASSERT_NE(giant, nullptr);
    EXPECT_EQ(giant->rotationSteps, 30);
    EXPECT_FLOAT_EQ(giant->rotation.y, std::numbers::pi_v<float> / 2.0f);
    EXPECT_EQ(door->colourFrames, 15);
    EXPECT_EQ(door->colour[0], 1.0f);
    EXPECT_EQ(door->colour[1], 0.0f);
    EXPECT_EQ(door->colour[3], 1.0f);
}

TEST_F(ScriptCommandsTest, AnimationsPlayFreshAndGiveTheirLength) {
    // The empty body only brings the field up, so that the frame count can be set and the log
    // emptied before the commands run.
    RunBody("");
    player->animation.frameCount = 30;
    player->animation.log.clear();
    RunNow(
        "#0 = PlayAnime \"Player\" \"0100_walk\" #1 = GetAnimeName \"Player\" "
        "PlayAnimeNextLoop \"Player\" \"0200_run\" 3 PlayAnimeSwitch \"door\" \"a\" \"b\"");
    // 30 frames at 33 ms each.
    EXPECT_EQ(Global(0), "990");
    EXPECT_EQ(Global(1), "0100_walk");
    // PlayAnime follows its play with a blank next, switch and stop. They come before 0200_run is
    // queued, so they don't wipe it.
    EXPECT_EQ(player->animation.log,
              (std::vector<std::string>{"play 0100_walk 1", "next  0", "switch ,", "stop ,",
                                        "next 0200_run 3"}));
    EXPECT_EQ(door->animation.log, std::vector<std::string>{"switch a,b"});
}

TEST_F(ScriptCommandsTest, DistanceIsInTenthsBetweenTwoObjects) {
    // 3 and 4 units away from the door at the origin make 5, which goes back to the script as 50.
    RunBody(
        "MoveTo \"Player\" 30 40 0 0\n #0 = Distance \"Player\" \"door\" 0\n"
        " #1 = Distance \"Player\" \"nobody\" 0");
    EXPECT_EQ(Global(0), "50");
    EXPECT_EQ(Global(1), "50") << "a missing object stands at the origin";
}

TEST_F(ScriptCommandsTest, StatesAndHooksStayWithinTheirObjects) {
    // Hook numbers are checked per object: the player takes 0 and drops 1, the enemy takes 3 and
    // drops 4 and -1.
    RunBody(
        "AddEnemy \"Player\" 0 0 0 2 \"dog\" 0\n SetState \"Player\" 2\n SetState \"dog\" 5\n"
        " SetTriggerEvent \"Player\" 0 \"OnTrigger\"\n SetTriggerEvent \"Player\" 1 \"Nope\"\n"
        " SetTriggerEvent \"dog\" 3 \"OnLost\"\n SetTriggerEvent \"dog\" 4 \"Nope\"\n"
        " SetTriggerEvent \"dog\" -1 \"Nope\"\n SetObjectEnable \"door\" \"false\"\n"
        " ControlLock \"true\"\n AddEnemy \"Player\" 0 0 0 9 \"odd\" 0");
    EXPECT_EQ(player->mode, PlayerLink::kModeLampOff);
    EXPECT_FALSE(player->lampOn);
    EXPECT_EQ(player->triggerName, "OnTrigger");
    FakeEnemy* dog = enemies->Get("dog");
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->state, 5);
    EXPECT_EQ(dog->hooks, (std::map<int32_t, std::string>{{3, "OnLost"}}));
    EXPECT_FALSE(door->object.enabled);
    EXPECT_TRUE(player->controlLock);
    EXPECT_EQ(enemies->Get("odd"), nullptr);

    struct Case {
        int32_t state;
        int32_t mode;
        int32_t animation;
    };
    // The mode starts at 4 and the animation at -1 so that an untouched value shows. State 3 sets
    // both, and state 7 changes neither.
    for (const Case c : {Case{0, 0, -1}, Case{1, 9, -1}, Case{3, 10, 60}, Case{7, 4, -1}}) {
        player->mode = 4;
        player->animeIndex = -1;
        RunNow("SetState \"Player\" " + std::to_string(c.state));
        EXPECT_EQ(player->mode, c.mode) << c.state;
        EXPECT_EQ(player->animeIndex, c.animation) << c.state;
    }
}

TEST_F(ScriptCommandsTest, WipesRunInFloatAndZeroIsInstant) {
    RunBody("WipeIn 0");
    EXPECT_EQ(screen->Wipe().Value(), 0.0f);
    RunNow("WipeOut 1000");
    // 1000 ms is 30 frames; an integer division of 1 by 30 would leave the speed at 0.
    EXPECT_FLOAT_EQ(screen->Wipe().Speed(), 1.0f / 30.0f);
}

TEST_F(ScriptCommandsTest, CameraMovesHoldGlideAndHandBack) {
    RunBody("#0 = MoveCamera \"Player\" 0 0 0 0 -1");
    EXPECT_LT(screen->CameraMoveSpeed(), 0.0f) << "held where it looks";
    EXPECT_EQ(Global(0), "");
    const Vector3 held = screen->Camera().target;
    Frames(3);
    EXPECT_FLOAT_EQ(screen->Camera().target.x, held.x);

    // The door stands at the origin, so x is just the offset, while y comes out 15 above it with
    // no offset asked for. The glide gives back its 1000 unchanged, and the shake's 1000 ms
    // becomes 1000 / 30 = 33 frames.
    RunNow("#1 = MoveCamera \"door\" 100 0 0 0 1000 #2 = ShakeCamera 1000 5 0");
    EXPECT_EQ(Global(1), "1000");
    EXPECT_FLOAT_EQ(screen->CameraMoveTarget().x, 10.0f);
    EXPECT_FLOAT_EQ(screen->CameraMoveTarget().y, 15.0f);
    EXPECT_GT(screen->CameraMoveSpeed(), 0.0f);
    EXPECT_EQ(screen->Camera().shakeDuration, 33);
    EXPECT_FLOAT_EQ(screen->Camera().shakeAmplitude, 0.5f);
    EXPECT_EQ(screen->Camera().shakeFlags, 0);
    Frames(40);
    EXPECT_NEAR(screen->Camera().target.x, 10.0f, 1e-3f) << "glided there and stays";

    RunNow("MoveCamera \"Player\" 0 0 0 0 0");
    EXPECT_EQ(screen->CameraMoveSpeed(), 0.0f) << "handed back to the player";
}

TEST_F(ScriptCommandsTest, MoveCameraLimitedKeepsToThePlayersBounds) {
    RunBody("");
    // Without the clamp the target would be 10.0, the offset of 100 in tenths.
    player->clampX = 4.0f;
    RunNow("MoveCameraLimited \"door\" 100 0 0 0 0");
    EXPECT_FLOAT_EQ(screen->CameraMoveTarget().x, 4.0f);
}

TEST_F(ScriptCommandsTest, TextWaitsToBeReadUnlessNoWait) {
    // The second argument is the no-wait switch. With 1 the script is held for one frame only, so
    // the second text soon replaces the first; with 0 it stays held.
    RunBody("SetText 12 1\n #0 = \"next frame\"\n SetText 13 0\n #1 = \"read\"");
    EXPECT_EQ(message->shown, 12);
    EXPECT_EQ(Global(0), "");
    Frame();
    EXPECT_EQ(Global(0), "next frame");
    EXPECT_EQ(message->shown, 13);
    Frames(5);
    EXPECT_EQ(Global(1), "") << "held until the player reads it";
}

TEST_F(ScriptCommandsTest, LoadsHoldTheirCallerOneFrame) {
    // A marker is written to #0 after each load, so its value tells how far the thread got.
    WriteScripts({{"field4b",
                   "function Init(event) {\n LoadField \"room\"\n #0 = \"field\"\n"
                   " LoadScript \"field9\" \"door\"\n #0 = \"after\"\n}\n"}});
    Start("field4b", "opening", ActionScreen::kNewGameSlot);
    Frames(3);
    EXPECT_TRUE(screen->IsFieldChanging());
    EXPECT_EQ(Global(0), "") << "LoadField holds its caller while the field loads";
    Frame();
    // In the frame the field came in the script went on, asked for the next script and
    // waits; the script load queued in the same frame replaces every thread.
    EXPECT_EQ(Global(0), "field");
    EXPECT_EQ(batches.back(),
              (std::vector<std::string>{"script field9 door", "ScreenLoadFinishLoader"}));
    EXPECT_FALSE(screen->IsFieldLoaded()) << "a script change resets the field first";
    Frames(2);
    // The thread that would have written "after" is gone, so the old value stays.
    EXPECT_EQ(Global(0), "field");
}

TEST_F(ScriptCommandsTest, BalloonsRememberTheirTargetByName) {
    RunBody("OpenBalloon \"door\" 10 20 5");
    EXPECT_EQ(std::string(screen->BalloonTarget()), "door");
    EXPECT_FLOAT_EQ(screen->BalloonOffset().x, 1.0f);
    EXPECT_FLOAT_EQ(screen->BalloonOffset().y, 2.0f);
    EXPECT_EQ(screen->BalloonTextId(), 5);
    // A name that finds no object clears the stored target instead of keeping "door".
    screen->OpenBalloon("nobody", {0, 0, 0}, 6);
    EXPECT_EQ(std::string(screen->BalloonTarget()), "");
}

}  // namespace
