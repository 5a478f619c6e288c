/*
 * Carries out a script thread straight from the source text, one token at a time. Run lets a
 * called function finish first as a child, then passes each token to ExecuteToken, which either
 * changes the block stack or hands an operand to the expression code. Operators wait on a stack
 * until a value completes the expression, and FeedOperand unwinds them from the top. The stacks
 * and the read position outlive a Run, so a thread can stop for a sleep, a child or a spent budget
 * and resume in a later frame. Setup has to come before Run.
 */
#include "game/script/run_thread.h"

#include <algorithm>
#include <cstring>

#include "game/script/calc_stack.h"
#include "game/script/interpreter.h"

namespace {

bool TokenIs(const char* token, const char* word) {
    return std::strcmp(token, word) == 0;
}

// "#N" with N in 0..31 names a global; anything else is left to the other operand kinds.
bool GlobalIndex(const char* token, int* index) {
    if (token[0] != '#') {
        return false;
    }
    const int32_t n = ReadScriptInt(token + 1);
    // An index outside 0..31 is no error: the token goes on to be tried as a function name, a
    // local and finally plain text.
    if (n < 0 || n >= Interpreter::kGlobalCount) {
        return false;
    }
    *index = n;
    return true;
}

}  // namespace

RunThread::~RunThread() {
    Release();
    // Only a counted thread gives its place back. Release has already deleted the child by now,
    // and the child's own destructor counted that one out.
    if (countedBy_ != nullptr) {
        --countedBy_->liveThreads_;
    }
}

void RunThread::Setup(Interpreter* interpreter, const ScriptFunctionRecord* record,
                      bool immediate) {
    // Drops whatever an earlier use left behind, so the stacks and pendingNodes_ start empty.
    Release();
    alive_ = 1;
    running_ = 1;
    returnValue_.Clear();
    next_ = nullptr;
    interpreter_ = interpreter;
    record_ = record;
    immediate_ = immediate ? 1 : 0;
    source_ = interpreter != nullptr ? interpreter->Source() : nullptr;
    sourceLength_ = interpreter != nullptr ? interpreter->SourceLength() : 0;
    pc_ = record != nullptr ? record->entry : 0;
    // The first brace read opens the function body. With nothing pending, OpenBlock would take it
    // for a bare block and end the thread.
    pendingBlock_ = BlockKind::FunctionBody;
    sleepMs_ = 0;
    parallel_ = 0;
    for (int i = 0; i < kLocalCount; ++i) {
        locals_[i].Clear();
        localNames_[i].Clear();
    }
    localCount_ = 0;
    depth_ = 0;
}

void RunThread::Release() {
    delete child_;
    child_ = nullptr;
    while (blocks_ != nullptr) {
        NestStack* next = blocks_->next;
        delete blocks_;
        blocks_ = next;
    }
    // The marker points into the block list just deleted, so it must not survive it.
    skipMarker_ = nullptr;
    while (operators_ != nullptr) {
        CalcStack* below = operators_->below;
        delete operators_;
        operators_ = below;
    }
    while (arguments_ != nullptr) {
        CalcStackArg* below = static_cast<CalcStackArg*>(arguments_->below);
        delete arguments_;
        arguments_ = below;
    }
    pendingNodes_ = 0;
}

// Returns the offset just past the token, or the source length with an empty token when nothing is
// left. Only a space separates tokens, but a quoted text keeps its spaces and ends right at its
// second quote: from offset 0, "a b" gives a five-character token, quotes included, and returns 5.
int32_t RunThread::NextToken(const char* source, int32_t length, int32_t offset, char* token) {
    // The zero fill terminates the token and also lets ParseOperand compare whole fields with
    // memcmp.
    std::memset(token, 0, kTokenBytes);
    if (source == nullptr || offset < 0 || offset >= length) {
        return length;
    }
    int32_t pos = offset;
    while (pos < length && source[pos] == ' ') {
        ++pos;
    }
    int n = 0;
    bool quoted = false;
    while (pos < length) {
        const char c = source[pos];
        if (!quoted && c == ' ') {
            break;
        }
        // An overlong token is cut to fit, but its remaining bytes are still consumed, so they are
        // not read as a token of their own.
        if (n < kTokenBytes - 1) {
            token[n++] = c;
        }
        ++pos;
        if (c == '"') {
            if (quoted) {
                return pos;
            }
            quoted = true;
        }
    }
    return pos;
}

void RunThread::StoreVariable(int32_t target, const ScriptValue& value) {
    // Targets below kLocalCount are locals, and #5 is kFirstGlobalVariable + 5. A value for any
    // other target is dropped.
    if (target >= 0 && target < kLocalCount) {
        locals_[target] = value;
    } else if (target >= kFirstGlobalVariable &&
               target < kFirstGlobalVariable + Interpreter::kGlobalCount &&
               interpreter_ != nullptr) {
        interpreter_->Global(target - kFirstGlobalVariable) = value;
    }
}

void RunThread::Run(int32_t elapsedMs) {
    if (sleepMs_ >= 1) {
        // The 64-bit difference cannot overflow, and the clamp keeps a negative elapsed time from
        // lengthening the sleep. With 33 ms steps, a sleep of 50 leaves 17 and then 0, so the
        // thread goes on in the second step; the unused 16 ms are not carried over.
        const int64_t left = int64_t{sleepMs_} - elapsedMs;
        sleepMs_ = static_cast<int32_t>(std::clamp<int64_t>(left, 0, sleepMs_));
    }
    for (;;) {
        // The caller reads no tokens while a child lives. Once the child ends, its value is copied
        // before the deletion and fed to the expression that was waiting for it. That may start
        // another child, hence the new pass through the loop.
        if (child_ != nullptr) {
            child_->Run(elapsedMs);
            if (child_->Alive()) {
                return;
            }
            const ScriptValue value = child_->ReturnValue();
            delete child_;
            child_ = nullptr;
            FeedOperand(value);
            continue;
        }
        if (!Running() || sleepMs_ >= 1) {
            return;
        }
        if (pendingNodes_ > kMaxPendingNodes) {
            // An expression that never completes inside a loop would grow without bound.
            interpreter_->ReportLimit(ScriptLimit::ExpressionNodes, record_, Immediate());
            End();
            return;
        }
        // A listed thread keeps its position and stacks and continues from here next frame, while
        // an immediate one has no next frame and ends.
        if (!interpreter_->TakeStep()) {
            interpreter_->ReportLimit(ScriptLimit::Tokens, record_, Immediate());
            if (Immediate()) {
                End();
            }
            return;
        }
        char token[kTokenBytes];
        pc_ = NextToken(pc_, token);
        // A token that reaches the very end of the source is not executed. For the brace closing
        // the last function this changes nothing, since it would end the thread anyway.
        if (pc_ >= sourceLength_) {
            End();
            return;
        }
        ExecuteToken(token);
    }
}

namespace {

enum class Keyword {
    None,
    OpenBrace,
    CloseBrace,
    Function,
    Var,
    If,
    While,
    Break,
    Parallel,
    Interrupt,
    Sleep,
    Return,
    Log
};

// One comparison at most: the first byte picks the only keyword the token can be.
Keyword Classify(const char* token) {
    // A token that merely starts like a keyword, such as "iffy", is None and is treated as an
    // operand.
    switch (token[0]) {
        case '{':
            return token[1] == '\0' ? Keyword::OpenBrace : Keyword::None;
        case '}':
            return token[1] == '\0' ? Keyword::CloseBrace : Keyword::None;
        case 'b':
            return TokenIs(token, "break") ? Keyword::Break : Keyword::None;
        case 'f':
            return TokenIs(token, "function") ? Keyword::Function : Keyword::None;
        case 'i':
            if (token[1] == 'f' && token[2] == '\0') {
                return Keyword::If;
            }
            return TokenIs(token, "interrupt") ? Keyword::Interrupt : Keyword::None;
        case 'l':
            return TokenIs(token, "log") ? Keyword::Log : Keyword::None;
        case 'p':
            return TokenIs(token, "parallel") ? Keyword::Parallel : Keyword::None;
        case 'r':
            return TokenIs(token, "return") ? Keyword::Return : Keyword::None;
        case 's':
            return TokenIs(token, "sleep") ? Keyword::Sleep : Keyword::None;
        case 'v':
            return TokenIs(token, "var") ? Keyword::Var : Keyword::None;
        case 'w':
            return TokenIs(token, "while") ? Keyword::While : Keyword::None;
        default:
            return Keyword::None;
    }
}

}  // namespace

void RunThread::ExecuteToken(const char* token) {
    const Keyword keyword = Classify(token);
    // Braces are handled even while code is being skipped, because the block stack must follow the
    // nesting to find the brace where skipping stops.
    if (keyword == Keyword::OpenBrace) {
        OpenBlock();
        return;
    }
    if (keyword == Keyword::CloseBrace) {
        CloseBlock();
        return;
    }
    if (skipMarker_ != nullptr) {
        return;
    }
    switch (keyword) {
        // The name is only stepped over: nothing is defined here, as calls look functions up in
        // the interpreter's table.
        case Keyword::Function: {
            char name[kTokenBytes];
            pc_ = NextToken(pc_, name);
            if (name[0] == '\0') {
                End();
            }
            return;
        }
        case Keyword::Var: {
            char name[kTokenBytes];
            pc_ = NextToken(pc_, name);
            if (name[0] == '\0') {
                End();
                return;
            }
            DeclareLocal(name);
            return;
        }
        case Keyword::If:
            PushOperator(new CalcStackIf());
            return;
        case Keyword::While:
            // The loop takes no condition of its own. CloseBlock jumps back every time, so only a
            // break or the end of the thread leaves it.
            pendingBlock_ = BlockKind::While;
            return;
        case Keyword::Break:
            Break();
            return;
        case Keyword::Parallel:
            // In immediate mode the word is ignored, and the call after it runs as an ordinary
            // child whose value is awaited.
            if (!Immediate()) {
                parallel_ = 1;
            }
            return;
        case Keyword::Interrupt:
            if (!Immediate()) {
                PushOperator(new CalcStackInterrupt());
            }
            return;
        case Keyword::Sleep:
            // Without the node, the duration that follows is still evaluated, but its value goes
            // nowhere and the thread does not wait.
            if (!Immediate()) {
                PushOperator(new CalcStackSleep());
            }
            return;
        case Keyword::Return:
            PushOperator(new CalcStackReturn());
            return;
        case Keyword::Log:
            PushOperator(new CalcStackLog());
            return;
        default:
            ParseOperand(token);
            return;
    }
}

void RunThread::OpenBlock() {
    if (pendingBlock_ == BlockKind::Nothing && skipMarker_ == nullptr) {
        // A bare block is malformed: the thread ends.
        End();
        return;
    }
    // The stored position is just past the brace, which is where a loop starts again. Blocks
    // inside skipped code are pushed with kind Nothing, merely to pair up their braces.
    blocks_ = new NestStack(pc_, pendingBlock_, blocks_);
    if (pendingBlock_ == BlockKind::IfSkipped || pendingBlock_ == BlockKind::ElseSkipped) {
        skipMarker_ = blocks_;
    }
    pendingBlock_ = BlockKind::Nothing;
}

void RunThread::CloseBlock() {
    NestStack* top = blocks_;
    if (top == nullptr) {
        End();
        return;
    }
    // Clearing the marker before the test below lets a skipped if block look for its else. Blocks
    // nested in skipped code leave it set, so they are popped without looking for an else or
    // looping.
    if (top == skipMarker_) {
        skipMarker_ = nullptr;
    }
    bool keep = false;
    if (skipMarker_ == nullptr) {
        if (top->kind == BlockKind::IfTaken || top->kind == BlockKind::IfSkipped) {
            char next[kTokenBytes];
            // This only peeks: pc_ moves past the word if it is else, and otherwise the token is
            // read again as the next one.
            const int32_t after = NextToken(pc_, next);
            if (TokenIs(next, "else")) {
                pc_ = after;
                pendingBlock_ =
                    top->kind == BlockKind::IfTaken ? BlockKind::ElseSkipped : BlockKind::ElseTaken;
            }
        } else if (top->kind == BlockKind::While) {
            // The block stays on the stack, because its opening brace is not read again.
            pc_ = top->start;
            keep = true;
        }
    }
    if (!keep) {
        blocks_ = top->next;
        delete top;
    }
    // The function body is the bottom block, so closing it ends the thread.
    if (blocks_ == nullptr) {
        End();
    }
}

void RunThread::Break() {
    // Finds the innermost loop and skips up to its closing brace. The if blocks in between stay on
    // the stack until their own braces pop them, and the changed kind stops CloseBlock from
    // jumping back. Outside a loop, break does nothing.
    for (NestStack* entry = blocks_; entry != nullptr; entry = entry->next) {
        if (entry->kind == BlockKind::While) {
            entry->kind = BlockKind::WhileBroken;
            skipMarker_ = entry;
            return;
        }
    }
}

void RunThread::DeclareLocal(const char* name) {
    if (localCount_ < kLocalCount) {
        const int32_t index = localCount_;
        localNames_[index].Assign(name);
        ++localCount_;
        // Passing the new slot as the target makes "var x = 5" an ordinary assignment.
        AfterOperand(ScriptValue(), index);
    } else {
        // No slot is left: the declaration names nothing and an assignment stores nothing.
        AfterOperand(ScriptValue(), kNoVariable);
    }
}

void RunThread::PushOperator(CalcStack* node) {
    node->below = operators_;
    operators_ = node;
    ++pendingNodes_;
}

void RunThread::PushArgument(CalcStackArg* node) {
    node->below = arguments_;
    arguments_ = node;
    ++pendingNodes_;
}

CalcStackArg* RunThread::PopArgument() {
    // The list must not be empty. The node is handed over unlinked, and the caller has to push it
    // again or delete it.
    CalcStackArg* node = arguments_;
    arguments_ = static_cast<CalcStackArg*>(node->below);
    node->below = nullptr;
    --pendingNodes_;
    return node;
}

void RunThread::ParseOperand(const char* token) {
    ScriptValue value;
    int32_t target = kNoVariable;
    bool call = false;
    int global = 0;
    // The order of these tests decides what a word means: a function name hides a local of the
    // same name, and a word that matches nothing, numbers included, stands for its own text.
    if (token[0] == '"') {
        std::string_view text(token + 1);
        if (!text.empty() && text.back() == '"') {
            text.remove_suffix(1);
        }
        value.Assign(text);
    } else if (GlobalIndex(token, &global)) {
        value = interpreter_->Global(global);
        target = kFirstGlobalVariable + global;
    } else if (const ScriptFunctionRecord* record = interpreter_->FindFunction(token)) {
        const bool parallel = parallel_ != 0;
        // Only calls that wait for their result nest. A parallel callee starts again at depth 0.
        if (!parallel && depth_ >= kMaxCallDepth) {
            interpreter_->ReportLimit(ScriptLimit::CallDepth, record_, Immediate());
            End();
            return;
        }
        call = true;
        RunThread* callee = interpreter_->NewThread(*record);
        // Even without a callee the nodes below are pushed, so the argument expressions are still
        // consumed and not run as separate statements.
        if (callee != nullptr) {
            callee->Setup(interpreter_, record, false);
            callee->depth_ = parallel ? 0 : depth_ + 1;
        }
        PushOperator(new CalcStackFunction(callee, parallel));
        parallel_ = 0;
        const int32_t count = std::clamp<int32_t>(record->argumentCount, 0, kLocalCount);
        // Pushed last to first, so that argument 0 ends up on top: a count of 3 pushes 2, 1, 0.
        for (int32_t i = 0; i < count; ++i) {
            PushArgument(new CalcStackArg(callee, count - 1 - i));
        }
        if (count >= 1) {
            // The first argument's expression follows.
            PushOperator(PopArgument());
            return;
        }
    } else {
        bool local = false;
        // Names and tokens are both zero-filled 32-byte fields.
        for (int32_t i = 0; i < localCount_; ++i) {
            if (std::memcmp(localNames_[i].Text(), token, kTokenBytes) == 0) {
                value = locals_[i];
                target = i;
                local = true;
                break;
            }
        }
        if (!local) {
            value.Assign(token);
        }
    }
    if (parallel_ != 0 && !call) {
        parallel_ = 0;
        return;
    }
    AfterOperand(value, target);
}

void RunThread::AfterOperand(const ScriptValue& value, int32_t target) {
    char token[kTokenBytes];
    // Peeks at the token after the operand. If it is no operator, pc_ stays put and Run reads it
    // again as the start of something new.
    const int32_t after = NextToken(pc_, token);
    if (token[0] == '\0') {
        return;
    }
    switch (ParseOperator(token, value, target)) {
        case OperatorMatch::Waiting:
            pc_ = after;
            return;
        case OperatorMatch::Complete:
            pc_ = after;
            FeedOperand(value);
            return;
        case OperatorMatch::None:
            FeedOperand(value);
            return;
    }
}

RunThread::OperatorMatch RunThread::ParseOperator(const char* token, const ScriptValue& value,
                                                  int32_t target) {
    // Every operator starts with one of these bytes; most operands are followed by none.
    switch (token[0]) {
        case '=':
        case '+':
        case '-':
        case '*':
        case '/':
        case '%':
        case '!':
        case '>':
        case '<':
            break;
        default:
            return OperatorMatch::None;
    }
    // The position is cast to ScriptOperator, so this order must match the enum.
    static constexpr const char* kBinary[kScriptOperatorCount] = {"=",  "+",  "-", "*", "/",  "%",
                                                                  "==", "!=", ">", "<", ">=", "<="};
    static constexpr const char* kCompound[5] = {"+=", "-=", "*=", "/=", "%="};
    for (int i = 0; i < kScriptOperatorCount; ++i) {
        if (TokenIs(token, kBinary[i])) {
            PushOperator(new CalcStackValue(value, static_cast<ScriptOperator>(i), target));
            return OperatorMatch::Waiting;
        }
    }
    for (int i = 0; i < 5; ++i) {
        if (TokenIs(token, kCompound[i])) {
            // The assignment lies beneath the arithmetic and so runs last. With x at 10, "x += 5"
            // first works out 15 and then stores it. The i + 1 skips "=", so "+=" selects the
            // operator at index 1.
            PushOperator(new CalcStackValue(value, ScriptOperator::Assign, target));
            PushOperator(new CalcStackValue(value, static_cast<ScriptOperator>(i + 1), target));
            return OperatorMatch::Waiting;
        }
    }
    if (TokenIs(token, "++")) {
        PushOperator(new CalcStackValue(value, ScriptOperator::Assign, target));
        PushOperator(new CalcStackValue(ScriptValue("1"), ScriptOperator::Add, kNoVariable));
        return OperatorMatch::Complete;
    }
    if (TokenIs(token, "--")) {
        PushOperator(new CalcStackValue(value, ScriptOperator::Assign, target));
        // A stored value is the left-hand side, so a stored 1 with a subtraction would compute 1 -
        // x instead of x - 1.
        PushOperator(new CalcStackDecrement());
        return OperatorMatch::Complete;
    }
    return OperatorMatch::None;
}

void RunThread::FeedOperand(const ScriptValue& value) {
    if (arguments_ != nullptr) {
        // One argument is complete while later ones are still to come: park its value.
        CalcStackArg* arg = PopArgument();
        // For a call with three arguments the stack grows from the bottom as call, argument 0,
        // first value, argument 1, second value, argument 2. The third value then finds arguments_
        // empty and unwinds them all, so arguments are worked out last to first.
        PushOperator(new CalcStackLiteral(value));
        PushOperator(arg);
        return;
    }
    ScriptValue current = value;
    // Operators have no precedence and the last one read is applied first: "2 * 3 + 4" adds 3 and
    // 4, then multiplies by 2, giving 14.
    while (operators_ != nullptr) {
        CalcStack* node = operators_;
        // The node is unlinked before Apply, which receives the thread and may change the stack,
        // so the node is deleted exactly once.
        operators_ = node->below;
        node->below = nullptr;
        --pendingNodes_;
        current = node->Apply(current, *this);
        delete node;
        if (child_ != nullptr) {
            // A call has started; the rest of the expression waits for its return value.
            return;
        }
    }
}
