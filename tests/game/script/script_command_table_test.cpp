/*
 * Guards the command table that scripts are resolved against: ids follow row order, names are
 * unique, and a blank row closes the table. A second case pins the ids and argument counts of
 * selected commands and the exact matching of FindScriptCommand.
 */
#include "game/script/script_command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(ScriptCommandTable, RowsFollowTheirIdsAndEndWithAnEmptyRow) {
    std::set<std::string> names;
    for (size_t i = 0; i < ScriptCommands().size(); ++i) {
        const ScriptFunctionRecord& row = ScriptCommands()[i];
        // Ids start at 1, so the row at index 0 has entry 1 and the last of the 69 has entry 69.
        EXPECT_EQ(row.entry, static_cast<int32_t>(i) + 1) << row.Name();
        EXPECT_EQ(row.external, 1) << row.Name();
        EXPECT_GE(row.argumentCount, 0) << row.Name();
        EXPECT_TRUE(names.insert(std::string(row.Name())).second) << row.Name();
    }
    EXPECT_EQ(names.size(), 69u);
    const ScriptFunctionRecord& end = kScriptCommandTable.back();
    EXPECT_EQ(end.Name(), "");
    EXPECT_EQ(end.entry, 0);
    EXPECT_EQ(end.argumentCount, 0);
    EXPECT_EQ(end.external, 0);
}

TEST(ScriptCommandTable, NamesAndArgumentCountsScriptsRelyOn) {
    const struct {
        const char* name;
        int32_t id;
        int32_t arguments;
    } cases[] = {
        {"MoveTo", 1, 5},         {"ScaleTo", 5, 5},    {"AddEnemy", 25, 7},
        {"MoveCamera", 28, 6},    {"CloseText", 34, 0}, {"GetItemFreeSlot", 38, 0},
        {"SetItemEffect", 40, 2}, {"StaffRoll", 67, 1}, {"SetDispType", 69, 1},
    };
    for (const auto& c : cases) {
        const ScriptFunctionRecord* row = FindScriptCommand(c.name);
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->entry, c.id) << c.name;
        EXPECT_EQ(row->argumentCount, c.arguments) << c.name;
    }
    EXPECT_EQ(FindScriptCommand("moveto"), nullptr);
    // The closing row has an empty name, so a lookup that ran on into it would wrongly return a
    // match here.
    EXPECT_EQ(FindScriptCommand(""), nullptr);
}

}  // namespace
