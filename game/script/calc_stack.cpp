/*
 * Carries out the pending steps of a script expression. Each node receives the value computed so
 * far and returns the next one; nodes for control flow and calls also change the running thread or
 * its interpreter and mostly pass their input through. Ownership of a callee moves from its call
 * node to the thread list or to the calling thread.
 */
#include "game/script/calc_stack.h"

#include "game/script/interpreter.h"
#include "game/script/run_thread.h"

namespace {

// Script arithmetic is 32-bit and wraps; working in 64 bits first keeps every case defined
// (INT_MIN / -1 included).
ScriptValue Wrapped(int64_t value) {
    // The unsigned cast reduces modulo 2^32: 2147483647 + 1 becomes -2147483648.
    return ScriptValue::FromInt(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

ScriptValue Truth(bool value) {
    return ScriptValue(value ? "true" : "false");
}

}  // namespace

ScriptValue CalcStack::Apply(const ScriptValue&, RunThread&) {
    return ScriptValue();
}

ScriptValue CalcStackValue::Apply(const ScriptValue& input, RunThread& thread) {
    const int64_t l = left_.ToInt();
    const int64_t r = input.ToInt();
    switch (op_) {
        case ScriptOperator::Assign:
            // Returning the stored value lets an enclosing step use the assignment as an operand.
            thread.StoreVariable(target_, input);
            return input;
        case ScriptOperator::Add:
            // One non-numeric side is enough to turn the sum into a joined text.
            if (left_.IsNumeric() && input.IsNumeric()) {
                return Wrapped(l + r);
            }
            return ScriptValue::Concat(left_, input);
        case ScriptOperator::Subtract:
            return Wrapped(l - r);
        case ScriptOperator::Multiply:
            return Wrapped(l * r);
        case ScriptOperator::Divide:
            // A zero divisor gives an empty value instead of a trap. Otherwise the quotient
            // truncates toward zero: -7 / 2 is -3, and the remainder is -1.
            return r == 0 ? ScriptValue() : Wrapped(l / r);
        case ScriptOperator::Remainder:
            return r == 0 ? ScriptValue() : Wrapped(l % r);
        case ScriptOperator::Equal:
            // Equality compares the script values themselves, while the ordering operators compare
            // their integer readings.
            return Truth(left_ == input);
        case ScriptOperator::NotEqual:
            return Truth(!(left_ == input));
        case ScriptOperator::Greater:
            return Truth(l > r);
        case ScriptOperator::Less:
            return Truth(l < r);
        case ScriptOperator::GreaterEqual:
            return Truth(l >= r);
        case ScriptOperator::LessEqual:
            return Truth(l <= r);
    }
    return ScriptValue();
}

ScriptValue CalcStackDecrement::Apply(const ScriptValue& input, RunThread&) {
    return Wrapped(int64_t{input.ToInt()} - 1);
}

ScriptValue CalcStackLiteral::Apply(const ScriptValue&, RunThread&) {
    return value_;
}

CalcStackFunction::~CalcStackFunction() {
    // Covers a call dropped before it was applied; afterwards the pointer is null and nothing is
    // deleted.
    delete callee_;
}

ScriptValue CalcStackFunction::Apply(const ScriptValue& input, RunThread& thread) {
    RunThread* callee = callee_;
    // Released before the hand-over, so that the callee never has two owners.
    callee_ = nullptr;
    if (parallel_) {
        // AppendThread ignores null, so a parallel call without a thread simply passes its input
        // on.
        thread.Owner()->AppendThread(callee);
        return input;
    }
    if (callee == nullptr) {
        // No thread could be made (the thread limit): the call gives what a function that
        // returns nothing gives.
        return ScriptValue();
    }
    thread.SetChild(callee);
    return input;
}

ScriptValue CalcStackArg::Apply(const ScriptValue& input, RunThread&) {
    // Without a callee, or with an index beyond its 32 locals, the argument has still been
    // evaluated but is dropped.
    if (callee_ != nullptr && index_ >= 0 && index_ < RunThread::kLocalCount) {
        callee_->Local(index_) = input;
    }
    return input;
}

ScriptValue CalcStackIf::Apply(const ScriptValue& input, RunThread& thread) {
    thread.SetPendingBlock(input.IsTrue() ? BlockKind::IfTaken : BlockKind::IfSkipped);
    return input;
}

ScriptValue CalcStackSleep::Apply(const ScriptValue& input, RunThread& thread) {
    thread.SetSleepMs(input.ToInt());
    return input;
}

ScriptValue CalcStackReturn::Apply(const ScriptValue& input, RunThread& thread) {
    thread.SetReturnValue(input);
    return input;
}

ScriptValue CalcStackInterrupt::Apply(const ScriptValue& input, RunThread& thread) {
    thread.Owner()->Interrupt(input.Text());
    return input;
}

ScriptValue CalcStackLog::Apply(const ScriptValue& input, RunThread&) {
    return input;
}
