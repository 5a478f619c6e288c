/*
 * Finds script commands by name and runs each call in a thread of its own. CreateThread pairs the
 * row from FindFunction with its command and copies the current owner and shared state into the
 * thread, so SetOwner has to come first; a later SetOwner does not reach existing threads.
 */
#include "game/commands/action_script_manager.h"

#include <cstring>

#include "game/commands/command_table.h"

ActionScriptManager::ActionScriptManager() : ActionScriptManager(ScriptCommandTable::Game()) {}

ActionScriptManager::ActionScriptManager(const ScriptCommandTable& table) : table_(&table) {}

const ScriptFunctionRecord* ActionScriptManager::FindFunction(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const size_t length = strnlen(name, ScriptFunctionRecord::kNameBytes);
    // A name filling the whole field is refused, which keeps the index row.name[length] below
    // inside the array.
    if (length >= ScriptFunctionRecord::kNameBytes) {
        return nullptr;
    }
    for (const ScriptFunctionRecord& row : table_->Rows()) {
        if (row.external != 1) {
            break;
        }
        // The terminator test rules out prefixes: "Set" fails against "SetState" because
        // row.name[3] is 'S'.
        if (row.name[length] == '\0' && std::memcmp(row.name, name, length) == 0) {
            return &row;
        }
    }
    return nullptr;
}

RunThread* ActionScriptManager::CreateThread(const ScriptFunctionRecord& record) {
    return new ExFunctionThread(owner_, shared_, record, table_->CommandOf(record.entry));
}

ActionScriptManager::ExFunctionThread::ExFunctionThread(ActionScreen* owner, SharedState* shared,
                                                        const ScriptFunctionRecord& row,
                                                        Command command)
    : owner_(owner), shared_(shared), row_(&row), command_(command) {}

void ActionScriptManager::ExFunctionThread::Run(int32_t elapsedMs) {
    (void)elapsedMs;
    if (done_ != 0) {
        End();
        return;
    }
    if (command_ != nullptr) {
        switch (command_(*this)) {
            case CommandEnd::kAtOnce:
                End();
                break;
            case CommandEnd::kNextFrame:
                // Only marks the end; the next Run sees the mark and ends without calling the
                // command again.
                done_ = 1;
                break;
            case CommandEnd::kWaiting:
                break;
        }
    }
    ++step_;
}

const ScriptValue& ActionScriptManager::ExFunctionThread::Arg(int index) const {
    // Static, so the reference returned for a missing argument stays valid after the call.
    static const ScriptValue kEmpty;
    if (index < 0 || index >= row_->argumentCount || index >= kLocalCount) {
        return kEmpty;
    }
    return Local(index);
}
