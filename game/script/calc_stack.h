#pragma once

#include <cstdint>

#include "game/script/script_value.h"

class RunThread;

// A pending step of an expression on a thread's operator stack. Expressions are evaluated by
// unwinding this stack from the top, each node turning the value so far into the next one.
class CalcStack {
public:
    virtual ~CalcStack() = default;
    virtual ScriptValue Apply(const ScriptValue& input, RunThread& thread);

    CalcStack* below = nullptr;
};

// The twelve binary operators in the order their index names them.
enum class ScriptOperator : int32_t {
    Assign = 0,
    Add,
    Subtract,
    Multiply,
    Divide,
    Remainder,
    Equal,
    NotEqual,
    Greater,
    Less,
    GreaterEqual,
    LessEqual,
};
inline constexpr int kScriptOperatorCount = 12;

// A left operand waiting for its right side; `Assign` also stores into the target variable.
class CalcStackValue : public CalcStack {
public:
    CalcStackValue(const ScriptValue& left, ScriptOperator op, int32_t target)
        : left_(left), op_(op), target_(target) {}
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;

private:
    ScriptValue left_;
    ScriptOperator op_;
    int32_t target_;
};

// The input minus one: the right-hand half of `x --`.
class CalcStackDecrement : public CalcStack {
public:
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;
};

// A completed argument parked while later arguments are still read; it replaces the input.
class CalcStackLiteral : public CalcStack {
public:
    explicit CalcStackLiteral(const ScriptValue& value) : value_(value) {}
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;

private:
    ScriptValue value_;
};

// Starts a call once its arguments are bound. Until then this node owns the callee; a call
// whose thread could not be made has none.
class CalcStackFunction : public CalcStack {
public:
    CalcStackFunction(RunThread* callee, bool parallel) : callee_(callee), parallel_(parallel) {}
    ~CalcStackFunction() override;
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;

private:
    RunThread* callee_;
    bool parallel_;
};

// Binds the input to one local of a callee; the callee belongs to its CalcStackFunction.
class CalcStackArg : public CalcStack {
public:
    CalcStackArg(RunThread* callee, int32_t index) : callee_(callee), index_(index) {}
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;

private:
    RunThread* callee_;
    int32_t index_;
};

// `if`: the condition's value decides the kind of block the next `{` opens.
class CalcStackIf : public CalcStack {
public:
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;
};

// `sleep`: the value, in milliseconds, becomes the thread's sleep counter.
class CalcStackSleep : public CalcStack {
public:
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;
};

// `return`: the value becomes the thread's return value; the thread goes on.
class CalcStackReturn : public CalcStack {
public:
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;
};

// `interrupt`: the value names the function whose listed threads end.
class CalcStackInterrupt : public CalcStack {
public:
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;
};

// `log` evaluates its expression and keeps nothing.
class CalcStackLog : public CalcStack {
public:
    ScriptValue Apply(const ScriptValue& input, RunThread& thread) override;
};
