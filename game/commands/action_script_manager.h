#pragma once

// The game's provider of script commands. The interpreter asks it for a command by name (after
// the script's own functions) and for a thread that carries out one call; that thread reads
// the call's arguments from its first locals, acts on the in-game screen and ends at once, one
// frame later, or once the state it waits for holds.

#include <cstdint>

#include "game/script/interpreter.h"
#include "game/script/run_thread.h"
#include "game/script/script_function_record.h"
#include "game/script/script_value.h"

class ActionScreen;
class ScriptCommandTable;
struct SharedState;

// How a command's Run ended.
enum class CommandEnd : uint8_t {
    // The thread ends in this Run: the calling script goes on in the same frame.
    kAtOnce,
    // The thread ends at its next Run: the caller waits exactly one frame.
    kNextFrame,
    // The thread stays; the command is run again next frame and checks its condition.
    kWaiting,
};

class ActionScriptManager : public Interpreter::ExFunctionManager {
public:
    class ExFunctionThread;
    // One command: what it does in one Run of its thread.
    using Command = CommandEnd (*)(ExFunctionThread& thread);

    // The game's command table unless a test gives its own.
    ActionScriptManager();
    explicit ActionScriptManager(const ScriptCommandTable& table);
    ~ActionScriptManager() override = default;
    ActionScriptManager(const ActionScriptManager&) = delete;
    ActionScriptManager& operator=(const ActionScriptManager&) = delete;

    // The screen the commands act on and the screen system's shared state (either may be null
    // in tests that need neither).
    void SetOwner(ActionScreen* owner, SharedState* shared) {
        owner_ = owner;
        shared_ = shared;
    }
    ActionScreen* GetOwner() const { return owner_; }
    const ScriptCommandTable& GetTable() const { return *table_; }

    // The first row of the table, up to the first row that is not a command, whose name is
    // exactly `name` (case-sensitive); null when there is none.
    const ScriptFunctionRecord* FindFunction(const char* name) override;
    // A new thread for the row, owned by the interpreter from here on.
    RunThread* CreateThread(const ScriptFunctionRecord& record) override;

private:
    const ScriptCommandTable* table_;
    ActionScreen* owner_ = nullptr;
    SharedState* shared_ = nullptr;
};

// Carries out one call of a command. The arguments are the thread's locals 0 to count - 1,
// filled before the first Run; the result is the thread's return value.
class ActionScriptManager::ExFunctionThread : public RunThread {
public:
    ExFunctionThread(ActionScreen* owner, SharedState* shared, const ScriptFunctionRecord& row,
                     Command command);

    // Ends the thread when the command finished in the Run before; otherwise runs the command
    // once (a row without a command does nothing and never ends). The elapsed time is unused.
    void Run(int32_t elapsedMs) override;

    ActionScreen* Screen() const { return owner_; }
    SharedState* Shared() const { return shared_; }
    const ScriptFunctionRecord& Row() const { return *row_; }
    // Runs so far, 0 during the first: a waiting command tells its first Run by it.
    int32_t Step() const { return step_; }
    bool Done() const { return done_ != 0; }

    // Argument `index` as text; beyond the row's argument count, the empty value.
    const ScriptValue& Arg(int index) const;
    // Its numeric reading.
    int32_t ArgInt(int index) const { return Arg(index).ToInt(); }
    // Coordinates, offsets and distances are written in tenths of a world unit.
    float ArgTenths(int index) const { return static_cast<float>(ArgInt(index)) * 0.1f; }
    // True only for the exact text "true".
    bool ArgBool(int index) const { return Arg(index).IsTrue(); }

    void SetResult(const ScriptValue& value) { SetReturnValue(value); }
    void SetResult(const char* text) { SetReturnValue(ScriptValue(text)); }
    void SetResultInt(int32_t value) { SetReturnValue(ScriptValue::FromInt(value)); }
    void SetResultBool(bool value) { SetResult(value ? "true" : "false"); }

private:
    ActionScreen* owner_;
    SharedState* shared_;
    const ScriptFunctionRecord* row_;
    Command command_;
    uint8_t done_ = 0;
    int32_t step_ = 0;
};
