/*
 * Builds the table that leads from a script command id to its function, checking each row on the
 * way in. The constructor passes every family's specs to Place, which either files a row under its
 * id or records a problem and leaves it out. Game joins the ten families into one shared table.
 */
#include "game/commands/command_table.h"

#include <cstring>

#include "game/commands/command_families.h"

ScriptCommandTable::ScriptCommandTable(std::initializer_list<ScriptCommandFamily> families) {
    for (const ScriptCommandFamily family : families) {
        for (const ScriptCommandSpec& given : family) {
            Place(given);
        }
    }
}

void ScriptCommandTable::Place(const ScriptCommandSpec& given) {
    // A null name becomes an empty one, since a std::string must not be built from null; the name
    // check below then refuses it.
    const std::string name = given.name != nullptr ? given.name : "";
    const std::string shown = "\"" + name + "\" (id " + std::to_string(given.id) + ")";
    if (given.id < 1 || given.id > kCommandCount) {
        problems_.push_back(shown + ": id outside 1 to 69");
        return;
    }
    ScriptFunctionRecord& row = rows_[static_cast<size_t>(given.id - 1)];
    // Only an accepted row has external set, so it marks the id as taken and the first spec given
    // keeps it.
    if (row.external != 0) {
        problems_.push_back(shown + ": id already given to \"" + std::string(row.Name()) + "\"");
        return;
    }
    if (name.empty() || name.size() >= ScriptFunctionRecord::kNameBytes) {
        problems_.push_back(shown + ": name empty or longer than 31 bytes");
        return;
    }
    if (given.argumentCount < 0 || given.argumentCount > RunThread::kLocalCount) {
        problems_.push_back(shown + ": argument count outside 0 to 32");
        return;
    }
    // All checks come before the first write, so a refused spec leaves its row empty for a later
    // one with the same id.
    for (const ScriptFunctionRecord& other : rows_) {
        if (other.external != 0 && other.Name() == name) {
            problems_.push_back(shown + ": name already taken by id " +
                                std::to_string(other.entry));
            return;
        }
    }
    std::memcpy(row.name, name.data(), name.size());
    row.entry = given.id;
    row.argumentCount = given.argumentCount;
    row.external = 1;
    commands_[static_cast<size_t>(given.id - 1)] = given.command;
}

ActionScriptManager::Command ScriptCommandTable::CommandOf(int32_t id) const {
    if (id < 1 || id > kCommandCount) {
        return nullptr;
    }
    return commands_[static_cast<size_t>(id - 1)];
}

const ScriptCommandTable& ScriptCommandTable::Game() {
    static const ScriptCommandTable table{
        MoveCommands(),  AnimationCommands(), LoadCommands(), ActorCommands(), ScreenCommands(),
        SoundCommands(), CameraCommands(),    ItemCommands(), StateCommands(), FieldCommands(),
    };
    return table;
}
