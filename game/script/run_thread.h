#pragma once

#include <cstdint>
#include <string_view>

#include "game/script/script_function_record.h"
#include "game/script/script_value.h"

class CalcStack;
class CalcStackArg;
class Interpreter;

// Kinds of open block; a `{` opens one of the kind that is pending.
enum class BlockKind : int32_t {
    FunctionBody = 0,
    IfTaken = 1,
    IfSkipped = 2,
    ElseTaken = 3,
    ElseSkipped = 4,
    While = 5,
    WhileBroken = 6,
    Nothing = 7,
};

// One open block of a thread: where its body starts (just behind its `{`) and its kind.
class NestStack {
public:
    NestStack(int32_t start, BlockKind kind, NestStack* next)
        : start(start), kind(kind), next(next) {}
    virtual ~NestStack() = default;

    int32_t start;
    BlockKind kind;
    NestStack* next;
};

// One running script function. Script threads are cooperative: `Run` reads and executes the
// source token by token until the thread sleeps, waits for a child that has not ended, or
// ends. Providers derive from this class for commands, overriding `Run`.
class RunThread {
public:
    static constexpr int kLocalCount = 32;
    static constexpr int kTokenBytes = 32;
    // Variable indexes: 0..31 locals, 32..63 the globals #0..#31, -1 no variable.
    static constexpr int32_t kNoVariable = -1;
    static constexpr int32_t kFirstGlobalVariable = kLocalCount;
    // Calls nested as children deeper than this end the calling thread: each level runs
    // inside its parent's Run, so unbounded recursion would exhaust the stack.
    static constexpr int32_t kMaxCallDepth = 256;
    // Expression nodes a thread may hold before it ends: far more than any written
    // expression needs, while an expression left open inside a loop would keep growing.
    static constexpr int32_t kMaxPendingNodes = 1024;

    RunThread() = default;
    virtual ~RunThread();
    RunThread(const RunThread&) = delete;
    RunThread& operator=(const RunThread&) = delete;

    virtual void Run(int32_t elapsedMs);

    void Setup(Interpreter* interpreter, const ScriptFunctionRecord* record, bool immediate);
    // Deletes the child (recursively), the open blocks and both expression stacks.
    void Release();

    bool Alive() const { return alive_ != 0; }
    bool Running() const { return running_ != 0; }
    // Ends the thread: both flags cleared.
    void End() { alive_ = running_ = 0; }

    const ScriptValue& ReturnValue() const { return returnValue_; }
    void SetReturnValue(const ScriptValue& value) { returnValue_ = value; }
    const ScriptFunctionRecord* Record() const { return record_; }
    Interpreter* Owner() const { return interpreter_; }
    bool Immediate() const { return immediate_ != 0; }
    int32_t SleepMs() const { return sleepMs_; }
    void SetSleepMs(int32_t ms) { sleepMs_ = ms; }

    // Local `index` (0..31); the arguments of a call are its first locals.
    ScriptValue& Local(int index) { return locals_[index]; }
    const ScriptValue& Local(int index) const { return locals_[index]; }

    // Used by the expression nodes.
    void StoreVariable(int32_t target, const ScriptValue& value);
    void SetPendingBlock(BlockKind kind) { pendingBlock_ = kind; }
    void SetChild(RunThread* child) { child_ = child; }
    bool HasChild() const { return child_ != nullptr; }

    // Reads one source token at `offset` into `token` (kTokenBytes, NUL-terminated, cut at 31
    // bytes) and gives the offset where reading stopped. Only the space byte separates
    // tokens; a double quote starts a run that keeps its spaces up to the closing quote.
    static int32_t NextToken(const char* source, int32_t length, int32_t offset, char* token);

private:
    friend class Interpreter;
    enum class OperatorMatch { None, Waiting, Complete };

    int32_t NextToken(int32_t offset, char* token) const {
        return NextToken(source_, sourceLength_, offset, token);
    }
    void ExecuteToken(const char* token);
    void OpenBlock();
    void CloseBlock();
    void Break();
    void ParseOperand(const char* token);
    void AfterOperand(const ScriptValue& value, int32_t target);
    OperatorMatch ParseOperator(const char* token, const ScriptValue& value, int32_t target);
    void FeedOperand(const ScriptValue& value);
    void PushOperator(CalcStack* node);
    void PushArgument(CalcStackArg* node);
    CalcStackArg* PopArgument();
    void DeclareLocal(const char* name);

    uint8_t alive_ = 0;
    uint8_t running_ = 0;
    ScriptValue returnValue_;
    RunThread* child_ = nullptr;
    RunThread* next_ = nullptr;
    Interpreter* interpreter_ = nullptr;
    const ScriptFunctionRecord* record_ = nullptr;
    const char* source_ = nullptr;
    int32_t sourceLength_ = 0;
    int32_t pc_ = 0;
    NestStack* blocks_ = nullptr;
    BlockKind pendingBlock_ = BlockKind::Nothing;
    NestStack* skipMarker_ = nullptr;
    ScriptValue locals_[kLocalCount];
    ScriptValue localNames_[kLocalCount];
    int32_t localCount_ = 0;
    CalcStack* operators_ = nullptr;
    CalcStackArg* arguments_ = nullptr;
    // Nodes on both stacks.
    int32_t pendingNodes_ = 0;
    int32_t sleepMs_ = 0;
    uint8_t parallel_ = 0;
    uint8_t immediate_ = 0;
    // How many parents wait for this thread as a chain of children.
    int32_t depth_ = 0;
    // The interpreter whose thread limit counts this thread (set by Interpreter::NewThread).
    Interpreter* countedBy_ = nullptr;
};
