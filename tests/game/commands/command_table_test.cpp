#include "game/commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/commands/action_script_manager.h"

namespace {

struct Expected {
    int32_t id;
    const char* name;
    int32_t argumentCount;
};

// The names, ids and argument counts the stored scripts are written against.
constexpr Expected kFirstCommands[] = {
    {1, "MoveTo", 5},
    {2, "MoveToObject", 3},
    {3, "MoveAdd", 5},
    {4, "RotateAdd", 5},
    {5, "ScaleTo", 5},
    {6, "ColorTo", 6},
    {7, "PlayAnime", 2},
    {8, "PlayAnimeLoop", 3},
    {9, "PlayAnimeNext", 2},
    {10, "PlayAnimeNextLoop", 3},
    {11, "PlayAnimeSwitch", 3},
    {12, "PlayAnimeStop", 3},
    {13, "GetAnimeName", 1},
    {14, "Distance", 3},
    {15, "LoadScript", 2},
    {16, "LoadField", 1},
    {17, "LoadField2", 2},
    {18, "SetState", 2},
    {19, "WipeIn", 1},
    {20, "WipeOut", 1},
    {21, "ControlLock", 1},
    {22, "PlaySound", 3},
    {23, "PlaySoundInSpace", 5},
    {24, "SetSoundFilter", 1},
    {25, "AddEnemy", 7},
    {26, "DeleteEnemy", 1},
    {27, "SetTriggerEvent", 3},
    {28, "MoveCamera", 6},
    {29, "MoveCameraLimited", 6},
    {30, "ShakeCamera", 3},
    {31, "SetObjectEnable", 2},
    {32, "OpenBalloon", 4},
    {33, "SetText", 2},
    {34, "CloseText", 0},
};

bool IsZero(const ScriptFunctionRecord& row) {
    const ScriptFunctionRecord zero{};
    return std::string(row.name, sizeof row.name) == std::string(zero.name, sizeof zero.name) &&
           row.entry == 0 && row.argumentCount == 0 && row.external == 0;
}

TEST(ScriptCommandTableTest, GameTableHoldsEveryCommandAtItsId) {
    const ScriptCommandTable& table = ScriptCommandTable::Game();
    EXPECT_TRUE(table.Problems().empty()) << ::testing::PrintToString(table.Problems());
    const auto rows = table.Rows();
    ASSERT_EQ(rows.size(), 70u);
    for (const Expected& e : kFirstCommands) {
        const ScriptFunctionRecord& row = rows[static_cast<size_t>(e.id - 1)];
        EXPECT_EQ(row.Name(), e.name) << e.id;
        EXPECT_EQ(row.entry, e.id) << e.name;
        EXPECT_EQ(row.argumentCount, e.argumentCount) << e.name;
        EXPECT_EQ(row.external, 1) << e.name;
    }
    EXPECT_TRUE(IsZero(rows[69])) << "the closing row";
    // Every filled row's name is unique, and the filled rows run without a gap from id 1.
    std::set<std::string> names;
    bool gap = false;
    for (int i = 0; i < ScriptCommandTable::kCommandCount; ++i) {
        if (rows[i].external == 0) {
            EXPECT_TRUE(IsZero(rows[i])) << "row " << i;
            gap = true;
            continue;
        }
        EXPECT_FALSE(gap) << "id " << rows[i].entry << " lies behind an empty row";
        EXPECT_TRUE(names.insert(std::string(rows[i].Name())).second) << rows[i].Name();
    }
}

TEST(ScriptCommandTableTest, EveryNameResolvesExactlyToItsRow) {
    ActionScriptManager manager;
    const auto rows = ScriptCommandTable::Game().Rows();
    for (const ScriptFunctionRecord& row : rows) {
        if (row.external == 0) {
            continue;
        }
        const std::string name(row.Name());
        EXPECT_EQ(manager.FindFunction(name.c_str()), &row) << name;
        std::string lower = name;
        for (char& c : lower) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(manager.FindFunction(lower.c_str()), nullptr) << lower;
        EXPECT_EQ(manager.FindFunction((name + "X").c_str()), nullptr) << name;
        // A shorter name finds only a command of exactly that name ("LoadField" is one).
        const std::string prefix = name.substr(0, name.size() - 1);
        const ScriptFunctionRecord* shorter = manager.FindFunction(prefix.c_str());
        EXPECT_TRUE(shorter == nullptr || shorter->Name() == prefix) << prefix;
    }
    EXPECT_EQ(manager.FindFunction(""), nullptr);
    EXPECT_EQ(manager.FindFunction(nullptr), nullptr);
    EXPECT_EQ(manager.FindFunction(std::string(40, 'M').c_str()), nullptr);
}

TEST(ScriptCommandTableTest, RefusesRowsThatBreakTheContract) {
    constexpr ScriptCommandSpec kFamily[] = {
        {"First", 1, 0, nullptr},
        {"Zero", 0, 0, nullptr},
        {"Seventy", 70, 0, nullptr},
        {"Again", 1, 0, nullptr},
        {"First", 2, 0, nullptr},
        {"", 3, 0, nullptr},
        {"ANameOfThirtyTwoBytesIsTooLong12", 4, 0, nullptr},
        {"TooMany", 5, 33, nullptr},
        {"Negative", 6, -1, nullptr},
        {"Fine", 7, 32, nullptr},
    };
    const ScriptCommandTable table{kFamily};
    EXPECT_EQ(table.Problems().size(), 8u) << ::testing::PrintToString(table.Problems());
    const auto rows = table.Rows();
    EXPECT_EQ(rows[0].Name(), "First");
    for (int i = 1; i < 6; ++i) {
        EXPECT_TRUE(IsZero(rows[i])) << "row " << i;
    }
    EXPECT_EQ(rows[6].Name(), "Fine");
    EXPECT_EQ(rows[6].argumentCount, 32);
}

TEST(ScriptCommandTableTest, NameSearchEndsAtTheFirstEmptyRow) {
    constexpr ScriptCommandSpec kFamily[] = {
        {"One", 1, 0, nullptr},
        {"Three", 3, 0, nullptr},
    };
    const ScriptCommandTable table{kFamily};
    ActionScriptManager manager(table);
    EXPECT_NE(manager.FindFunction("One"), nullptr);
    EXPECT_EQ(manager.FindFunction("Three"), nullptr);
    EXPECT_EQ(table.CommandOf(0), nullptr);
    EXPECT_EQ(table.CommandOf(70), nullptr);
}

}  // namespace
