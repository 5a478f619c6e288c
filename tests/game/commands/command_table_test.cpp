#include "game/commands/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/commands/action_script_manager.h"
#include "game/script/script_command_table.h"

namespace {

// Every command the scripts are written against is built.
constexpr int32_t kBuiltCommands = 69;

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
    // Every filled row is the row the scripts (and the script builder) know by that id.
    for (int i = 0; i < ScriptCommandTable::kCommandCount; ++i) {
        const ScriptFunctionRecord& expected = kScriptCommandTable[static_cast<size_t>(i)];
        const ScriptFunctionRecord& row = rows[static_cast<size_t>(i)];
        if (i >= kBuiltCommands && row.external == 0) {
            continue;
        }
        EXPECT_EQ(row.Name(), expected.Name()) << "id " << i + 1;
        EXPECT_EQ(row.entry, expected.entry) << expected.Name();
        EXPECT_EQ(row.argumentCount, expected.argumentCount) << expected.Name();
        EXPECT_EQ(row.external, 1) << expected.Name();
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
