#pragma once

// The table of the 69 script commands the provider offers (the names, ids and argument
// counts scripts are written against are game/script/script_command_table.h; the tests hold
// this table to it). Each family of commands keeps a constexpr list of
// {name, id, argument count, command} in its own file; the table puts every row at the place
// of its id, so the rows run 1 to 69 with one all-zero row behind them. Scripts rely on
// every name, id and argument count: the table refuses a family list that breaks them (see
// Problems).

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "game/commands/action_script_manager.h"
#include "game/script/script_function_record.h"

struct ScriptCommandSpec {
    const char* name;
    int32_t id;
    int32_t argumentCount;
    ActionScriptManager::Command command;
};

using ScriptCommandFamily = std::span<const ScriptCommandSpec>;

class ScriptCommandTable {
public:
    static constexpr int32_t kCommandCount = 69;
    // Rows 1 to 69 and the closing zero row.
    static constexpr int32_t kRowCount = kCommandCount + 1;

    // Rows from the given families; an id that no family gives stays an empty row, which
    // ends the name search like the zero row.
    explicit ScriptCommandTable(std::initializer_list<ScriptCommandFamily> families);
    ScriptCommandTable(const ScriptCommandTable&) = delete;
    ScriptCommandTable& operator=(const ScriptCommandTable&) = delete;

    // The game's table, built once on first use.
    static const ScriptCommandTable& Game();

    // Row i holds id i + 1; the last row is all zero.
    std::span<const ScriptFunctionRecord, kRowCount> Rows() const { return rows_; }
    // The command of an id; null outside 1 to 69 and for an empty row.
    ActionScriptManager::Command CommandOf(int32_t id) const;

    // What the families got wrong (an id outside 1 to 69 or given twice, a name empty, too
    // long or given twice, an argument count outside 0 to 32); empty when nothing. Such a row
    // is left out.
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    void Place(const ScriptCommandSpec& given);

    std::array<ScriptFunctionRecord, kRowCount> rows_{};
    std::array<ActionScriptManager::Command, kRowCount> commands_{};
    std::vector<std::string> problems_;
};
