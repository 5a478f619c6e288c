/*
 * Checks the player's animation table by itself, then how the player plays from it. Playing an
 * index starts that animation and queues the table's follow-up, which a later update starts once
 * the sprite reaches its last frame. Tests that count frames first put the player in a mode that
 * starts no animation of its own, as otherwise the mode could replace the one being watched. The
 * scenario supplies the player, its sprite and the frame stepping.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "game/actors/player/player_animations.h"
#include "tests/game/support/scenario.h"

namespace {

using scenario::Scenario;
using scenario::ScenarioOptions;

// Used by each scenario in these tests, none of which depends on the camera following the player.
ScenarioOptions StillCamera() {
    ScenarioOptions options;
    options.followCamera = false;
    return options;
}

TEST(PlayerAnimationTable, NamesAndFollowUps) {
    struct Case {
        int32_t index;
        const char* name;
        int32_t followUp;
    };
    // A follow-up equal to its own index makes a loop, as with 0, 68 and 121, and -1 means that
    // nothing comes next. Indexes 57 and 136 lie near the two ends of the door animations and both
    // end that way.
    const Case cases[] = {
        {0, "0000_idle", 0},          {3, "0110_walk_in", 1},
        {12, "0300_jump", -1},        {13, "0310_jump_in", 12},
        {52, "0900_turn", 0},         {57, "0950_door_siderock", -1},
        {59, "2000_throw", 61},       {60, "2010_throw_in", 59},
        {68, "2200_down", 68},        {92, "4080_stride_out", 7},
        {118, "6130_pratfall1", 68},  {121, "1000_idle", 121},
        {122, "1100_walk", 123},      {131, "1220_run_out", 123},
        {134, "6500_getcaught4", -1}, {136, "0960_door_backrock", -1},
    };
    for (const Case& c : cases) {
        const player_anim::Entry* entry = player_anim::Find(c.index);
        ASSERT_NE(entry, nullptr) << c.index;
        EXPECT_STREQ(entry->name, c.name) << c.index;
        EXPECT_EQ(player_anim::FollowUp(c.index), c.followUp) << c.index;
    }
    // The table covers 0 to 136. One step outside on either side gives no entry and no follow-up,
    // so callers may pass any index.
    EXPECT_EQ(player_anim::Find(-1), nullptr);
    EXPECT_EQ(player_anim::Find(137), nullptr);
    EXPECT_EQ(player_anim::FollowUp(-1), -1);
    EXPECT_EQ(player_anim::FollowUp(137), -1);
}

// The alert set lies 121 entries above the plain one, so 1 pairs with 122 and 11 with 132.
TEST(PlayerAnimationTable, AlertSetRepeatsTheFirstTwelveAndDuplicatesFindTheFirst) {
    for (int32_t i = 0; i <= 11; ++i) {
        const char* plain = player_anim::Find(i)->name;
        const char* alert = player_anim::Find(i + 121)->name;
        // Same number after the first digit, same role ("0100_walk" / "1100_walk").
        EXPECT_STREQ(plain + 1, alert + 1) << i;
        const int32_t follow = player_anim::FollowUp(i);
        // A follow-up inside the first twelve moves up with the set: 1 leads to 2, so 122 leads to
        // 123. One outside is shared by both sets. The sum relies on each of the twelve having a
        // follow-up, since -1 would become 120.
        EXPECT_EQ(player_anim::FollowUp(i + 121), follow <= 11 ? follow + 121 : follow) << i;
    }
    EXPECT_EQ(player_anim::IndexOf("0950_door_siderock"), 57);
    // Index 136 has this name as well; a lookup by name returns the lower index.
    EXPECT_EQ(player_anim::IndexOf("0960_door_backrock"), 58);
    EXPECT_EQ(player_anim::IndexOf("6120_pratfall0_in"), 117);
    EXPECT_EQ(player_anim::IndexOf("nothing"), -1);
    EXPECT_EQ(player_anim::IndexOf(nullptr), -1);
    // Every name but the two repeats is found at its own index.
    for (int32_t i = 0; i < 135; ++i)
        EXPECT_EQ(player_anim::IndexOf(player_anim::Find(i)->name), i);
}

TEST(PlayerAnimation, AlertPlaysTheAlertSetAndQueuesItsFollowUp) {
    Scenario s(StillCamera());
    s.player.SetAlert(true);
    s.player.PlayAnimeIndex(1);
    EXPECT_EQ(s.player.AnimeIndex(), 122);
    EXPECT_EQ(s.player.QueuedIndex(), 123);
    EXPECT_EQ(s.Sprite().CurrentName(), "cha_00/1100_walk");
    // Index 41 lies past the first twelve and has no alert version, so it plays unchanged even
    // during an alert.
    s.player.PlayAnimeIndex(41);
    EXPECT_EQ(s.player.AnimeIndex(), 41);
    // Leaving the alert takes effect with the next animation played; 1 is then no longer raised to
    // 122.
    s.player.SetAlert(false);
    s.player.PlayAnimeIndex(1);
    EXPECT_EQ(s.player.AnimeIndex(), 1);
    EXPECT_EQ(s.Sprite().CurrentName(), "cha_00/0100_walk");
}

TEST(PlayerAnimation, FollowUpStartsOnTheLastFrameOnly) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0});
    s.player.WriteMode(PlayerObject::kModeDead);  // a mode that plays nothing of its own
    s.player.PlayAnimeIndex(1);                   // ten frames, then 2
    for (int frame = 0; frame < 9; ++frame) {
        s.Step();
        ASSERT_EQ(s.player.AnimeIndex(), 1) << "frame " << frame;
    }
    s.Step();  // the update that sees frame 9 = frame count - 1
    EXPECT_EQ(s.player.AnimeIndex(), 2);
    // Index 2 leads back to 1, so the walk goes on by switching between the two.
    EXPECT_EQ(s.player.QueuedIndex(), 1);
}

TEST(PlayerAnimation, AChainWithoutFollowUpStaysOnItsLastFrame) {
    Scenario s(StillCamera());
    s.Place({0, 0, 0});
    s.player.WriteMode(PlayerObject::kModeDead);
    s.player.PlayAnimeIndex(12);
    // Three times the length of a ten-frame animation, enough to show that it neither restarts nor
    // runs past frame 9.
    s.Run(30);
    EXPECT_EQ(s.player.AnimeIndex(), 12);
    EXPECT_EQ(s.Sprite().CurrentFrame(), 9.0f);
}

// The facing changes only when the animation finishes, so the player keeps the old direction while
// the turn is still being shown.
TEST(PlayerAnimation, TurnsAndGetUpsInvertTheFacingWhenTheyEnd) {
    struct Case {
        int32_t index;
        bool flips;
    };
    // Three of the flipping indexes are paired with the one just below, which must not flip: 70
    // with 69, 79 with 78 and 94 with 93.
    const Case cases[] = {{51, true}, {52, true},  {70, true},  {79, true},
                          {94, true}, {69, false}, {78, false}, {93, false}};
    for (const Case& c : cases) {
        // A new scenario for each case, since a flip would otherwise carry over into the next
        // one's starting direction.
        Scenario s(StillCamera());
        s.Place({0, 0, 0}, true);
        s.player.WriteMode(PlayerObject::kModeDead);
        s.player.PlayAnimeIndex(c.index);
        s.Run(9);
        EXPECT_TRUE(s.player.GetDir()) << c.index << " flipped before its end";
        s.Run(1);
        EXPECT_EQ(s.player.GetDir(), !c.flips) << c.index;
        if (c.flips) {
            // The facing vector is the path direction mirrored in x and z.
            EXPECT_EQ(s.player.FacingVector().x, 1.0f) << c.index;
        }
    }
}

// A name is looked up in the table to set the index, so the repeated door name gives 57, the first
// of the two. A name the table lacks leaves the index at -1.
TEST(PlayerAnimation, PlayingByNameGoesThroughTheAssistantAndQueuesNothing) {
    Scenario s(StillCamera());
    s.player.PlayAnime("0950_door_siderock", 1);
    EXPECT_EQ(s.player.AnimeIndex(), 57);
    EXPECT_EQ(s.player.QueuedIndex(), -1);
    EXPECT_TRUE(s.player.IsPlaying());
    EXPECT_STREQ(s.player.GetAnimeName(), "0950_door_siderock");
    s.player.PlayAnime("not_in_the_table", 1);
    EXPECT_EQ(s.player.AnimeIndex(), -1);
}

// A player built without a scenario has no sprite, yet the index and the queue must still be kept.
// An index outside the table, such as 200, is stored as given and queues nothing.
TEST(PlayerAnimation, WithoutASpriteOnlyTheIndexesChange) {
    PlayerObject player;
    player.PlayAnimeIndex(3);
    EXPECT_EQ(player.AnimeIndex(), 3);
    EXPECT_EQ(player.QueuedIndex(), 1);
    player.PlayAnimeIndex(200);
    EXPECT_EQ(player.AnimeIndex(), 200);
    EXPECT_EQ(player.QueuedIndex(), -1);
}

}  // namespace
