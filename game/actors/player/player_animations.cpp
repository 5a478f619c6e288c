/*
 * Answers look-ups over one constant table: an entry or its follow-up by index, and an index by
 * name. A row's position is its index and the follow-ups are positions too, so inserting, removing
 * or moving a row shifts the numbers behind it, both in the follow-up column and in the code that
 * tests animation indexes as plain numbers. The look-ups take one step and keep no state; walking
 * a chain is left to the caller.
 */
#include "game/actors/player/player_animations.h"

#include <array>
#include <cstring>

namespace player_anim {

namespace {

// A row that names itself repeats (41), two rows that name each other alternate (1 and 2), and a
// longer chain runs out into a loop: 60, 59, 61, then 0. The alert rows already hold full indexes,
// as 122 leads to 123, so the alert offset must not be added to a follow-up again. Too many rows
// fail to compile, but too few would leave null names at the end for IndexOf to pass to strcmp.
constexpr std::array<Entry, kCount> kTable = {{
    {"0000_idle", 0},
    {"0100_walk", 2},
    {"0101_walk", 1},
    {"0110_walk_in", 1},
    {"0120_walk_out", 0},
    {"0121_walk_out", 0},
    {"0200_run", 7},
    {"0201_run", 6},
    {"0210_run_in", 6},
    {"0211_run_in", 7},
    {"0220_run_out", 2},
    {"0221_run_out", 1},
    {"0300_jump", kNone},
    {"0310_jump_in", 12},
    {"0320_jump_out", 0},
    {"0330_jump_hold", kNone},
    {"0340_down", kNone},
    {"0350_down_in", 16},
    {"0360_down_out", 0},
    {"0400_front", kNone},
    {"0410_front_in", 19},
    {"0420_front_out", 0},
    {"0430_back", kNone},
    {"0440_back_in", 22},
    {"0450_back_out", 0},
    {"0500_frontmove", 25},
    {"0510_frontmove_in", kNone},
    {"0520_frontmove_out", 19},
    {"0530_backmove", 28},
    {"0540_backmove_in", kNone},
    {"0550_backmove_out", 22},
    {"0600_ladderup", kNone},
    {"0601_ladderup", kNone},
    {"0610_ladderup_in", kNone},
    {"0611_ladderup_in", kNone},
    {"0621_ladderup_out", kNone},
    {"0630_ladderdown", kNone},
    {"0631_ladderdown", kNone},
    {"0641_ladderdown_in", kNone},
    {"0650_ladderdown_out", kNone},
    {"0651_ladderdown_out", kNone},
    {"0700_crouch", 41},
    {"0710_crouch_in", 41},
    {"0720_crouch_out", 0},
    {"0730_crouchmove", 45},
    {"0731_crouchmove", 44},
    {"0740_crouchmove_in", 44},
    {"0750_crouchmove_out", 41},
    {"0751_crouchmove_out", 41},
    {"0760_crouch_light_on", 41},
    {"0770_crouch_light_off", 41},
    {"0780_crouch_turn", 41},
    {"0900_turn", 0},
    {"0910_door_side", 1},
    {"0920_door_back", 28},
    {"0930_light_on", 0},
    {"0940_light_off", 0},
    {"0950_door_siderock", kNone},
    {"0960_door_backrock", kNone},
    {"2000_throw", 61},
    {"2010_throw_in", 59},
    {"2020_throw_out", 0},
    {"2030_throw_wait", 62},
    {"2100_guard", 63},
    {"2110_guard_in", kNone},
    {"2120_guard_win", 0},
    {"2130_guard_lose", 67},
    {"2140_guard_losedown", 68},
    {"2200_down", 68},
    {"2210_down_out_f", 0},
    {"2220_down_out_b", 0},
    {"2230_down_death", kNone},
    {"2300_guard", 72},
    {"2310_guard_in", kNone},
    {"2320_guard_win", 0},
    {"2330_guard_lose", 76},
    {"2340_guard_losedown", 77},
    {"2400_down", 77},
    {"2410_down_out_f", 0},
    {"2420_down_out_b", 0},
    {"2430_down_death", kNone},
    {"2600_struggle", 81},
    {"2610_struggle_in", 81},
    {"2620_struggle_out", 0},
    {"4000_stumble", 86},
    {"4010_stumble_in", 84},
    {"4020_stumble_out", 0},
    {"4030_falldown", 89},
    {"4040_falldown_in", 87},
    {"4050_falldown_out", 41},
    {"4060_stride", 92},
    {"4070_stride_in", 90},
    {"4080_stride_out", 7},
    {"4100_surprise_f", 0},
    {"4110_surprise_b", 0},
    {"4120_recoil", 95},
    {"4130_recoil_in", 95},
    {"4140_recoil_out", 0},
    {"4200_overlook", 0},
    {"4300_hide0", 99},
    {"4310_hide0_in", 99},
    {"4320_hide0_out", 0},
    {"4330_hide1", 102},
    {"4340_hide1_in", 102},
    {"4350_hide1_out", 0},
    {"4500_get0", 107},
    {"4510_get0_in", 105},
    {"4520_get0_out", 0},
    {"4530_get1", 110},
    {"4540_get1_in", 108},
    {"4550_get1_out", 0},
    {"4700_eat", 0},
    {"4710_charg", 0},
    {"5000_haul", 115},
    {"5010_haul_in", 113},
    {"5020_haul_out", 0},
    {"6120_pratfall0", 116},
    {"6120_pratfall0_in", kNone},
    {"6130_pratfall1", 68},
    {"6520_dog0", kNone},
    {"6530_dog1", kNone},
    {"1000_idle", 121},
    {"1100_walk", 123},
    {"1101_walk", 122},
    {"1110_walk_in", 122},
    {"1120_walk_out", 121},
    {"1121_walk_out", 121},
    {"1200_run", 128},
    {"1201_run", 127},
    {"1210_run_in", 127},
    {"1211_run_in", 128},
    {"1220_run_out", 123},
    {"1221_run_out", 122},
    {"6300_knock", kNone},
    {"6500_getcaught4", kNone},
    {"0950_door_siderock", kNone},
    {"0960_door_backrock", kNone},
}};

}  // namespace

const Entry* Find(int32_t index) {
    // The range is tested while the index is still signed; kNone cast to size_t would be a huge
    // subscript.
    if (index < 0 || index >= kCount)
        return nullptr;
    return &kTable[size_t(index)];
}

int32_t FollowUp(int32_t index) {
    // kNone means either that the chain stops here or that the index has no row; Find tells the
    // two apart. Feeding kNone back in gives kNone again, so stepping past the end does no harm.
    const Entry* entry = Find(index);
    return entry ? entry->followUp : kNone;
}

int32_t IndexOf(const char* name) {
    if (!name)
        return kNone;
    // A linear scan with a case-sensitive comparison of the whole name: "0100_walk" gives 1, while
    // "0100" gives kNone.
    for (int32_t i = 0; i < kCount; ++i) {
        if (std::strcmp(kTable[size_t(i)].name, name) == 0)
            return i;
    }
    return kNone;
}

}  // namespace player_anim
