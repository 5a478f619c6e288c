// The demo episode's sources checked against each other before anyone plays them: the rooms,
// the event scripts, the message text and the sound-effect table.
//
// The scripts are read the way the interpreter reads them (prefix calls with fixed argument
// counts, right-to-left operators), without running them. A misspelt command, name or local
// reads as a literal in the language and a wrong argument count shifts every later argument,
// so the reader insists on what well-formed episode scripts look like: every bare word is a
// number, a local, a function or a command; every statement is a call or an assignment; a
// value-less command never stands where a value is read. What the literal arguments name
// (rooms, entries, texts, sounds, objects, items) is then followed through the calls from
// each starting point (a field's "Init", an object's hooks, an enemy's hooks) and checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/area_map/room_table.h"
#include "game/script/script_command_table.h"
#include "tools/fieldbuild/field_writer.h"
#include "tools/osc/osc_builder.h"
#include "tools/soundgen/se_source.h"
#include "tools/textcsv/text_csv_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path Assets() {
    return fs::path(MORVESSA_TEST_SOURCE_DIR) / "assets";
}

// A file that cannot be opened reads as empty text, so a missing source shows up through what its
// parser or the later checks make of an empty one.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsNumber(const std::string& text) {
    // The sign is skipped only when something follows it, so a lone "-" fails the digit test
    // below. The comparison with the size then catches just the empty text.
    size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

std::optional<int> Number(const std::string& text) {
    // Nine characters, a sign included, always fit an int, so stoi cannot throw for range. A
    // longer number such as 1234567890 counts as not known.
    if (!IsNumber(text) || text.size() > 9)
        return std::nullopt;
    return std::stoi(text);
}

// ---- Reading the compiled scripts ----

// An argument as far as it is known without running the script.
struct Value {
    // A literal is known as it stands. A parameter stands for whatever the caller passed at that
    // position, until Episode::Walk puts the caller's value in. Globals, changed parameters, other
    // locals and computed results are unknown.
    enum Kind { kUnknown, kLiteral, kParameter } kind = kUnknown;
    std::string text;    // kLiteral
    int parameter = -1;  // kParameter
    static Value Literal(std::string t) { return {kLiteral, std::move(t), -1}; }
    static Value Parameter(int i) { return {kParameter, {}, i}; }
};

// One call of a command or of a script function.
struct Use {
    std::string callee;
    std::vector<Value> args;
};

// What one function does by itself, filled in while its body is read. Calls are noted but not
// followed: a function that merely calls one that sleeps has waits false here, and it is for the
// users of these facts to go through uses.
struct FunctionFacts {
    int parameters = 0;
    std::vector<Use> uses;
    bool returns = false;
    // Waits, or cannot run at all, inside a synchronous call: sleep, while, parallel,
    // interrupt, or a command that takes frames.
    bool waits = false;
    // Literals compared with each parameter ("event" == "from4a").
    std::map<int, std::set<std::string>> compared;
};

// Commands whose result means something; the others leave it empty.
const std::set<std::string> kValueCommands = {
    "MoveTo",       "MoveToObject", "MoveAdd",         "PlayAnime",         "PlayAnimeLoop",
    "GetAnimeName", "Distance",     "MoveCamera",      "MoveCameraLimited", "GetItem",
    "LostItem",     "IsHaveItem",   "GetItemFreeSlot", "GetObjectDir",      "GetFlag",
    "GetGameState", "GetInputDir",  "GetRoomFlag",     "StaffRoll"};
// Commands that take frames: never inside a synchronous hook.
const std::set<std::string> kFrameCommands = {"SetText",    "CloseText",     "SetExOperation",
                                              "LoadScript", "LoadField",     "LoadField2",
                                              "LoadSsa",    "SetItemEffect", "ScaleTo"};
// The arguments of each command that name an object (the player, an enemy or a field object).
const std::map<std::string, std::vector<int>> kObjectArguments = {
    {"MoveTo", {0}},           {"MoveToObject", {0, 1}},
    {"MoveAdd", {0}},          {"RotateAdd", {0}},
    {"ScaleTo", {0}},          {"ColorTo", {0}},
    {"PlayAnime", {0}},        {"PlayAnimeLoop", {0}},
    {"PlayAnimeNext", {0}},    {"PlayAnimeNextLoop", {0}},
    {"PlayAnimeSwitch", {0}},  {"PlayAnimeStop", {0}},
    {"GetAnimeName", {0}},     {"Distance", {0, 1}},
    {"SetState", {0}},         {"PlaySoundInSpace", {1}},
    {"AddEnemy", {0}},         {"SetTriggerEvent", {0}},
    {"MoveCamera", {0}},       {"MoveCameraLimited", {0}},
    {"SetObjectEnable", {0}},  {"OpenBalloon", {0}},
    {"GetObjectDir", {0}},     {"SetObjectDir", {0}},
    {"AddCollisionWall", {0}}, {"SetDrawPriority", {0}},
    {"SetEffect", {1}},        {"SetShadowScale", {0}},
    {"DeleteEnemy", {0}}};

bool IsBinaryOperator(const std::string& t) {
    static const std::set<std::string> kOps = {
        "+", "-", "*", "/", "%", "==", "!=", ">", "<", ">=", "<="};
    return kOps.contains(t);
}
bool IsComparison(const std::string& t) {
    return t == "==" || t == "!=" || t == ">" || t == "<" || t == ">=" || t == "<=";
}
bool IsAssignment(const std::string& t) {
    return t == "=" || t == "+=" || t == "-=" || t == "*=" || t == "/=" || t == "%=";
}
bool IsKeyword(const std::string& t) {
    static const std::set<std::string> kWords = {
        "function",  "var",   "if",     "else", "while", "break", "parallel",
        "interrupt", "sleep", "return", "log",  "{",     "}"};
    // Binary operators are not listed here, so one that stands where a value belongs is reported
    // as an unknown word and not as a misplaced keyword.
    return kWords.contains(t) || t == "++" || t == "--" || IsAssignment(t);
}

// The source split as the interpreter splits it: spaces between tokens, a quoted run kept
// whole with its quotes.
std::vector<std::string> SourceTokens(const std::string& source, std::vector<size_t>* offsets) {
    // The two lists stay parallel: offsets[n] is the character position at which tokens[n] starts.
    // ScriptReader depends on this to turn a function's entry offset into a token index.
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < source.size()) {
        while (i < source.size() && source[i] == ' ')
            ++i;
        if (i >= source.size())
            break;
        const size_t start = i;
        std::string token;
        bool quoted = false;
        while (i < source.size()) {
            const char c = source[i];
            if (!quoted && c == ' ')
                break;
            token.push_back(c);
            ++i;
            // The closing quote ends the token even when no space follows, and it is kept, so that
            // ReadOperand can tell a quoted text from a bare word. An opening quote in the middle
            // of a token makes later spaces part of it.
            if (c == '"') {
                if (quoted)
                    break;
                quoted = true;
            }
        }
        offsets->push_back(start);
        tokens.push_back(token);
    }
    return tokens;
}

// Reads every function of one compiled script, noting what does not look like a well-formed
// episode script and what each function calls with which arguments.
class ScriptReader {
public:
    explicit ScriptReader(const osc::CompiledScript& script) {
        std::vector<size_t> offsets;
        tokens_ = SourceTokens(script.source, &offsets);
        // The argument counts of the whole script are gathered before any body is read. A call has
        // no brackets, so the reader must know the count to tell where the call ends, even for a
        // function defined further down.
        for (const osc::FunctionEntry& f : script.functions)
            parameters_[f.name] = f.argumentCount;
        for (const osc::FunctionEntry& f : script.functions) {
            // An entry is a character offset into the source and has to be the start of a token.
            // Its place in offsets is then the token index to read from.
            auto at = std::find(offsets.begin(), offsets.end(), size_t(f.entry));
            if (at == offsets.end()) {
                Error(f.name, "its entry is not at a token");
                continue;
            }
            ReadFunction(f.name, size_t(at - offsets.begin()));
        }
    }

    std::vector<std::string> errors;
    std::map<std::string, FunctionFacts> functions;

    // Gives -1 for a name that is not a script function, which callers also use to tell script
    // functions from commands.
    int ParameterCount(const std::string& name) const {
        auto it = parameters_.find(name);
        return it == parameters_.end() ? -1 : it->second;
    }

private:
    struct Expression {
        Value value;
        bool comparison = false;  // a comparison at its top level
        std::string call;         // the callee when the expression is one call
    };

    void Error(const std::string& function, const std::string& what) {
        errors.push_back("function " + function + ": " + what);
    }
    void Error(const std::string& what) { Error(function_, what); }

    // Returns a reference into tokens_, or to a static empty string at the end, so the result
    // stays valid after pos_ has moved on.
    const std::string& Peek() const {
        static const std::string kEnd;
        return pos_ < tokens_.size() ? tokens_[pos_] : kEnd;
    }
    // Past the end this gives an empty string and does not advance, so a script that is cut short
    // ends in an error and not in a read beyond the tokens.
    std::string Next() { return pos_ < tokens_.size() ? tokens_[pos_++] : std::string(); }

    void ReadFunction(const std::string& name, size_t at) {
        function_ = name;
        // The pointer stays good while the body is read, although ReadOperand may add entries for
        // other functions, because inserting into a std::map does not move its elements.
        facts_ = &functions[name];
        facts_->parameters = parameters_[name];
        locals_.clear();
        parameterIndex_.clear();
        changed_.clear();
        loops_ = 0;
        pos_ = at;
        if (Next() != "function" || Next() != name || Next() != "{") {
            Error("does not start as a function");
            return;
        }
        // The builder declares the parameters first, as locals 0 to n-1.
        for (int i = 0; i < facts_->parameters; ++i) {
            // For F(a, b) the compiled source begins "function F { var a var b", so a gets index 0
            // and b index 1, matching the order of the arguments in a call.
            if (Next() != "var") {
                Error("its parameters are not declared");
                return;
            }
            const std::string parameter = Next();
            locals_.insert(parameter);
            parameterIndex_[parameter] = i;
        }
        ReadBlock();
        // Parameters are locals too and count towards the 32. A name declared twice counts once,
        // since the names are kept in a set.
        if (locals_.size() > 32)
            Error("has more than 32 locals");
    }

    // Statements up to the closing brace; true when something in them waits.
    bool ReadBlock() {
        bool waits = false;
        while (true) {
            // Running out of tokens has to end the loop, because Next would go on returning empty
            // strings without moving forward.
            if (pos_ >= tokens_.size()) {
                Error("is not closed");
                return waits;
            }
            if (Peek() == "}") {
                ++pos_;
                return waits;
            }
            // The statement must be on the left. With the operands swapped, one waiting statement
            // would short-circuit the rest of the block, and those tokens would never be read.
            waits = ReadStatement() || waits;
        }
    }

    // Takes the token whether or not it matches. After a mismatch the position is past the wrong
    // token, so callers give the statement up and leave the rest to the enclosing block.
    bool Expect(const std::string& token, const std::string& after) {
        if (Next() == token)
            return true;
        Error("expected '" + token + "' after " + after);
        return false;
    }

    // True when the statement waits.
    bool ReadStatement() {
        const std::string t = Next();
        if (t == "if") {
            ReadExpression();
            if (!Expect("{", "an if condition"))
                return false;
            // A wait in either branch makes the whole statement count as waiting, which is enough
            // for an enclosing while loop to pass its check.
            bool waits = ReadBlock();
            if (Peek() == "else") {
                ++pos_;
                // The "if" is left unread, so the enclosing block takes it up as a statement of
                // its own. Reading stays in step and the inner blocks are still checked.
                if (Peek() == "if") {
                    Error(
                        "'else if' runs its block whenever its own condition holds; write "
                        "'else { if ... }'");
                    return waits;
                }
                if (!Expect("{", "else"))
                    return waits;
                // As in ReadBlock, the reading comes first, so that a wait in the first branch
                // does not skip the else block.
                waits = ReadBlock() || waits;
            }
            return waits;
        }
        if (t == "while") {
            if (!Expect("{", "while"))
                return false;
            // A depth and not a flag, so a break after an inner loop is still seen to be inside
            // the outer one.
            ++loops_;
            const bool waits = ReadBlock();
            --loops_;
            // At least one statement of the body has to wait. "while { SetFlag 1 "true" }" is
            // reported, while a body holding "sleep 33" is accepted.
            if (!waits)
                Error("has a while loop that never waits");
            facts_->waits = true;
            return true;
        }
        if (t == "break") {
            if (loops_ == 0)
                Error("has a break outside a while loop");
            return false;
        }
        if (t == "var") {
            // ReadOperand looks up functions and commands before locals, and takes words starting
            // with a quote or # before both. A local with such a name could be declared, but
            // reading it would mean something else.
            const std::string name = Next();
            if (name.empty() || IsKeyword(name) || IsNumber(name) || name[0] == '"' ||
                name[0] == '#' || parameters_.contains(name) || FindScriptCommand(name)) {
                Error("declares a local that could not be read back: '" + name + "'");
            }
            // Added even after an error, so that each later use of the name does not report an
            // unknown word as well.
            locals_.insert(name);
            if (IsAssignment(Peek())) {
                ++pos_;
                ReadExpression();
                return waitsInExpression_;
            }
            return false;
        }
        if (t == "sleep" || t == "interrupt") {
            facts_->waits = true;
            ReadExpression();
            return true;
        }
        if (t == "return" || t == "log") {
            // One return anywhere in the body, even in one branch, is enough for the function to
            // count as giving a value.
            if (t == "return")
                facts_->returns = true;
            ReadExpression();
            return waitsInExpression_;
        }
        if (t == "parallel") {
            // The function as a whole may not run synchronously, but the statement itself does not
            // hold up its caller. It therefore returns false, and a while loop with nothing but
            // parallel calls is reported as one that never waits.
            facts_->waits = true;
            const Expression e = ReadOperand(Next(), false);
            if (e.call.empty())
                Error("starts something that is not a call with parallel");
            return false;
        }
        if (t == "else") {
            Error("has an else that follows no if block");
            return false;
        }
        if (t == "{" || t == "}" || t == "function" || t.empty()) {
            Error("has a stray '" + t + "'");
            return false;
        }
        // An expression statement: a call or an assignment, nothing else.
        waitsInExpression_ = false;
        // Set by ReadOperand when the word can be assigned to, which holds for a local or a
        // global.
        bool target = false;
        const Expression e = ReadOperand(t, false, &target);
        // A reference to the token itself, so the comparisons below still see the operator after
        // pos_ has stepped over it.
        const std::string& after = Peek();
        if (IsAssignment(after) || after == "++" || after == "--") {
            if (!target)
                Error("assigns to '" + t + "', which is not a variable");
            ++pos_;
            if (after != "++" && after != "--") {
                if (!e.call.empty())
                    Error("assigns to the result of " + e.call);
                ReadExpression();
            }
            // From here on the parameter no longer holds what the caller passed, so later reads of
            // it are unknown. Reads earlier in the text keep their link to the caller's argument.
            if (parameterIndex_.contains(t))
                changed_.insert(t);
            return waitsInExpression_;
        }
        if (IsBinaryOperator(after)) {
            // Reading goes on past the operator and its right side, so that one mistake does not
            // make the leftover tokens look like further faults.
            Error("computes a value nobody reads at '" + t + " " + after + "'");
            ++pos_;
            ReadExpression();
            return waitsInExpression_;
        }
        // "PlaySound 5 0 100 7" ends up here: the call takes three arguments, and the 7 is then
        // read as a statement of its own.
        if (e.call.empty())
            Error("has a value standing alone as a statement: '" + t +
                  "' (a call given too many arguments?)");
        return waitsInExpression_;
    }

    Expression ReadExpression() {
        // Cleared for each full expression, those passed as arguments included. ReadChain does not
        // clear it, so a wait on the left of an operator is kept unless an argument read later on
        // the right clears it.
        waitsInExpression_ = false;
        return ReadChain();
    }

    // An operand and whatever operators follow it; operators bind to the right.
    Expression ReadChain() {
        bool target = false;
        const std::string first = Next();
        const Expression left = ReadOperand(first, true, &target);
        const std::string op = Peek();
        if (IsBinaryOperator(op)) {
            ++pos_;
            // Recursing on the right side gives the right-to-left grouping: "10 - 4 - 3" is read
            // as 10 - (4 - 3).
            const Expression right = ReadChain();
            if (IsComparison(op)) {
                // Literals compared with a parameter tell which values the function expects.
                using Side = std::pair<const Expression*, const Expression*>;
                // Both orders are tried, so event == "opening" and "opening" == event record the
                // same literal. A side that is itself a computation has an unknown value and
                // records nothing.
                for (auto [a, b] : {Side{&left, &right}, Side{&right, &left}}) {
                    if (a->value.kind == Value::kParameter && b->value.kind == Value::kLiteral)
                        facts_->compared[a->value.parameter].insert(b->value.text);
                }
            }
            Expression out;
            // The result carries no value, even when both sides are literals: 1 + 2 stays unknown
            // and is not folded to 3.
            out.comparison = IsComparison(op);
            return out;
        }
        // An assignment in the middle of an expression is read to its end to keep the position
        // right, and its result is left unknown.
        if (IsAssignment(op) || op == "++" || op == "--") {
            if (!target)
                Error("assigns to '" + first + "', which is not a variable");
            ++pos_;
            if (op != "++" && op != "--")
                ReadChain();
            return {};
        }
        return left;
    }

    Expression ReadOperand(const std::string& t, bool valueNeeded, bool* target = nullptr) {
        if (target)
            *target = false;
        Expression e;
        if (t.empty()) {
            Error("ends in the middle of an expression");
            return e;
        }
        if (t[0] == '"') {
            // Drops the two quotes, so "Player" in a script compares equal to the name Player in a
            // field.
            e.value = Value::Literal(t.substr(1, t.size() - 2));
            return e;
        }
        if (t[0] == '#') {
            // A # without digits gives no number and is reported as well. The value stays unknown,
            // since other scripts or earlier events may have set the global.
            const std::optional<int> n = Number(t.substr(1));
            if (!n || *n < 0 || *n > 31)
                Error("names a global outside #0 to #31: '" + t + "'");
            if (target)
                *target = true;
            return e;
        }
        const ScriptFunctionRecord* command = FindScriptCommand(t);
        if (parameters_.contains(t) || command) {
            const int count = parameters_.contains(t) ? parameters_[t] : command->argumentCount;
            Use use{t, {}};
            for (int i = 0; i < count; ++i) {
                // An argument is a full expression and takes every operator that follows it.
                // "GetFlag a + 1" passes a + 1, and 'GetFlag 5 == "true"' passes the comparison,
                // which is the mistake reported below.
                const Expression argument = ReadExpression();
                if (argument.comparison)
                    Error("passes a comparison as an argument of " + t +
                          " (the comparison belongs to the argument, not to the call)");
                use.args.push_back(argument.value);
            }
            if (valueNeeded) {
                // For a function whose body has not been read, returns is still false, so its
                // tokens are searched instead. The lookup may create an empty entry, which
                // ReadFunction fills in later.
                const bool gives =
                    command ? kValueCommands.contains(t) : functions[t].returns || ReturnsAhead(t);
                if (!gives)
                    Error("reads the result of " + t +
                          ", which gives none (too few arguments "
                          "before it?)");
            }
            // These flags have to be set after the arguments are read, because ReadExpression
            // clears waitsInExpression_ for each argument.
            if (command && kFrameCommands.contains(t)) {
                facts_->waits = true;
                waitsInExpression_ = true;
            }
            if (t == "SetText" || t == "CloseText" || t == "SetExOperation" || !command)
                waitsInExpression_ = true;  // a script function may wait too
            // Stored once the arguments are complete, so a call nested in an argument comes before
            // the outer call in uses.
            facts_->uses.push_back(std::move(use));
            e.call = t;
            return e;
        }
        if (locals_.contains(t)) {
            if (target)
                *target = true;
            auto index = parameterIndex_.find(t);
            // A parameter passed on unchanged keeps its index, which lets Walk follow a name
            // through several calls. Once assigned to, it is an ordinary local with an unknown
            // value.
            if (index != parameterIndex_.end() && !changed_.contains(t))
                e.value = Value::Parameter(index->second);
            return e;
        }
        // Bare true and false give the same literal as their quoted forms.
        if (IsNumber(t) || t == "true" || t == "false") {
            e.value = Value::Literal(t);
            return e;
        }
        if (IsKeyword(t))
            Error("has '" + t + "' where a value belongs");
        else
            Error("has the unknown word '" + t + "' (quote texts and names)");
        return e;
    }

    // Whether a function not read yet returns something: looked up in its tokens.
    bool ReturnsAhead(const std::string& name) const {
        // Needed because a function may be called above its definition. The brace depth goes to 1
        // at the opening brace and back to 0 at its partner, so a return in a nested block counts
        // and one in the next function does not.
        for (size_t i = 0; i + 1 < tokens_.size(); ++i) {
            if (tokens_[i] == "function" && tokens_[i + 1] == name) {
                int depth = 0;
                for (size_t k = i + 2; k < tokens_.size(); ++k) {
                    if (tokens_[k] == "{")
                        ++depth;
                    else if (tokens_[k] == "}" && --depth == 0)
                        break;
                    else if (tokens_[k] == "return")
                        return true;
                }
            }
        }
        return false;
    }

    std::vector<std::string> tokens_;
    // Argument counts by function name. Having an entry here is what makes a word a call of a
    // script function.
    std::map<std::string, int> parameters_;
    size_t pos_ = 0;
    std::string function_;
    FunctionFacts* facts_ = nullptr;
    std::set<std::string> locals_;
    std::map<std::string, int> parameterIndex_;
    // Parameters assigned to so far in the current function, in the order of the text and not of
    // execution.
    std::set<std::string> changed_;
    int loops_ = 0;
    // Whether the expression read last may take frames. Callers must use it before they read
    // another expression.
    bool waitsInExpression_ = false;
};

// ---- The episode ----

struct Room {
    std::string name;
    fieldbuild::Room source;
    nlohmann::json json;
    osc::CompiledScript script;
    // Created before the room is added to Episode::rooms, so code that goes through that list may
    // use it without a check for null.
    std::unique_ptr<ScriptReader> reader;
    std::set<std::string> ownFunctions;  // defined in the room's own script file
};

// A call as it happens from a starting point, its arguments filled in as far as known.
struct ResolvedUse {
    std::string room;
    std::string from;  // the starting point
    std::string callee;
    std::vector<Value> args;

    // Gives nothing when the argument is missing or not known from the sources, so a check can
    // treat both alike.
    std::optional<std::string> Literal(size_t i) const {
        if (i < args.size() && args[i].kind == Value::kLiteral)
            return args[i].text;
        return std::nullopt;
    }
    // Also gives nothing for a literal that is not a number, such as a name where an id belongs.
    std::optional<int> Int(size_t i) const {
        const std::optional<std::string> t = Literal(i);
        return t ? Number(*t) : std::nullopt;
    }
    std::string Where() const { return room + ", from " + from + ", " + callee; }
};

// Loads the sources and follows the calls once, for the checks to share. The constructor notes
// what goes wrong in problems and carries on, leaving out a room that cannot be read, so one run
// reports as many faults as possible. Each remaining room has its source, compiled script and
// reader, and uses lists its calls from the starting points with the arguments known so far.
class Episode {
public:
    Episode() {
        // Compiled by itself here just to learn which functions are shared. The rooms compile it
        // again in front of their own scripts, so its functions can be called by name there.
        const std::string common = ReadText(Assets() / "scripts" / "common.script");
        osc::CompiledScript commonScript;
        std::string error;
        if (!osc::CompileScript(common, &commonScript, &error))
            problems.push_back("common.script: " + error);
        for (const osc::FunctionEntry& f : commonScript.functions)
            commonFunctions.insert(f.name);

        std::vector<fs::path> sources;
        for (const auto& e : fs::directory_iterator(Assets() / "fields" / "rooms")) {
            if (e.path().extension() == ".json")
                sources.push_back(e.path());
        }
        // Directory iteration has no fixed order; sorting keeps the order of the rooms and of the
        // messages the same from run to run.
        std::sort(sources.begin(), sources.end());
        for (const fs::path& path : sources) {
            Room room;
            room.name = path.stem().string();
            const std::string text = ReadText(path);
            if (!fieldbuild::ParseRoomSource(text, &room.source, &error)) {
                problems.push_back(path.filename().string() + ": " + error);
                continue;
            }
            // Kept beside the parsed form for checks on the keys themselves, such as whether
            // post_effect is present. The text has already been accepted by the room parser at
            // this point.
            room.json = nlohmann::json::parse(text);
            const fs::path scriptPath = Assets() / "scripts" / (room.name + ".script");
            if (!fs::exists(scriptPath)) {
                problems.push_back(room.name + " has no script " + scriptPath.string());
                continue;
            }
            if (!osc::CompileScript(common + "\n" + ReadText(scriptPath), &room.script, &error)) {
                problems.push_back(scriptPath.filename().string() + ": " + error);
                continue;
            }
            for (const osc::FunctionEntry& f : room.script.functions) {
                // A shared function need not be used by every room, so the check for unused
                // functions looks only at those the room adds.
                if (!commonFunctions.contains(f.name))
                    room.ownFunctions.insert(f.name);
            }
            room.reader = std::make_unique<ScriptReader>(room.script);
            rooms.push_back(std::move(room));
        }
        // The opposite direction of the check above: a script whose name matches no room file
        // would otherwise go unnoticed.
        for (const auto& e : fs::directory_iterator(Assets() / "scripts")) {
            const std::string stem = e.path().stem().string();
            if (e.path().extension() == ".script" && stem != "common" &&
                !fs::exists(Assets() / "fields" / "rooms" / (stem + ".json")))
                problems.push_back(e.path().filename().string() + " belongs to no room");
        }
        for (Room& room : rooms)
            Resolve(room);

        if (!textcsv::ParseSource(ReadText(Assets() / "text" / "messages.txt"), &texts, &error))
            problems.push_back("messages.txt: " + error);
        if (!soundgen::ParseSeSource(ReadText(Assets() / "sounds" / "se.txt"), &sounds, &error))
            problems.push_back("se.txt: " + error);
    }

    // The pointer refers to an element of rooms, which is not changed once the constructor has
    // finished.
    const Room* FindRoom(const std::string& name) const {
        for (const Room& room : rooms) {
            if (room.name == name)
                return &room;
        }
        return nullptr;
    }

    // The uses of every starting point of every room.
    std::vector<ResolvedUse> uses;
    std::vector<Room> rooms;
    std::set<std::string> commonFunctions;
    std::vector<std::string> problems;
    std::vector<std::u16string> texts;
    std::vector<soundgen::SeEntry> sounds;
    // Functions that run synchronously (check hooks, enemy hooks), with where they are named.
    std::map<std::pair<std::string, std::string>, std::string> synchronous;

private:
    void Resolve(Room& room) {
        // Shared by the starting points of the room, so a function counts as used when at least
        // one of them leads to it.
        std::set<std::string> reached;
        auto start = [&](const std::string& function, const std::vector<Value>& actuals,
                         const std::string& from) {
            if (room.reader->ParameterCount(function) < 0) {
                problems.push_back(room.name + ": " + from + " names the function " + function +
                                   ", which the script does not have");
                return;
            }
            Walk(room, function, actuals, from, 0, &reached);
        };
        // The argument is the entry event, which differs from door to door, so it starts out
        // unknown.
        start("Init", {Value{}}, "Init");
        for (const fieldbuild::Object& o : room.source.field.objects) {
            std::vector<Value> actuals = {Value::Literal(o.name), Value::Literal("Player")};
            // An event hook gets the object's name, then "Player", then up to eight arguments from
            // the field. With the arguments ["5"], the hook's third parameter is 5.
            for (size_t i = 0; i < o.arguments.size() && i < 8; ++i)
                actuals.push_back(Value::Literal(o.arguments[i]));
            if (!o.checkHook.empty()) {
                // A check hook gets the two names and none of the object's arguments.
                start(o.checkHook, {Value::Literal(o.name), Value::Literal("Player")},
                      "the check hook of " + o.name);
                synchronous[{room.name, o.checkHook}] = "the check hook of " + o.name;
            }
            if (!o.eventHook.empty())
                start(o.eventHook, actuals, "the event hook of " + o.name);
        }
        // Enemy hooks are named by the scripts themselves.
        for (size_t i = 0; i < uses.size(); ++i) {
            // Taken as a copy, because start adds to uses and may move its elements. Since the
            // loop goes by index up to the current size, hooks set from within another hook are
            // found too.
            const ResolvedUse u = uses[i];
            if (u.room != room.name || u.callee != "SetTriggerEvent")
                continue;
            const std::optional<std::string> function = u.Literal(2);
            if (!function) {
                problems.push_back(u.Where() + ": the hook function is not a literal");
                continue;
            }
            synchronous[{room.name, *function}] = "a hook of " + u.Literal(0).value_or("?");
            // The prefix keeps this mark apart from plain function names, which contain no space.
            // A hook is walked once, with the name from the first SetTriggerEvent that mentions
            // it, even if several enemies share it.
            if (!reached.contains("hook " + *function)) {
                reached.insert("hook " + *function);
                Value name = u.args.empty() ? Value{} : u.args[0];
                start(*function, {name}, "the hook " + *function);
            }
        }
        for (const std::string& f : room.ownFunctions) {
            if (!reached.contains(f))
                problems.push_back(room.name + ": the function " + f + " is never used");
        }
    }

    void Walk(const Room& room, const std::string& function, const std::vector<Value>& actuals,
              const std::string& from, int depth, std::set<std::string>* reached) {
        reached->insert(function);
        // Stops direct and mutual recursion, which would otherwise go on without end because
        // functions are walked again for each call.
        if (depth > 16) {
            problems.push_back(room.name + ": calls nest too deep from " + from);
            return;
        }
        const FunctionFacts& facts = room.reader->functions.at(function);
        for (const Use& use : facts.uses) {
            ResolvedUse out{room.name, from, use.callee, {}};
            for (const Value& v : use.args) {
                // Replaces a parameter with what the caller passed. For the call "F 1 2" to F(a,
                // b), a use "IsHaveItem b" inside is recorded with the literal 2; a position the
                // caller did not fill stays unknown.
                if (v.kind == Value::kParameter)
                    out.args.push_back(size_t(v.parameter) < actuals.size() ? actuals[v.parameter]
                                                                            : Value{});
                else
                    out.args.push_back(v);
            }
            // The call itself is recorded before its body is followed, so the checks can also look
            // for script functions by name, as is done for HideIfTaken.
            uses.push_back(out);
            if (room.reader->ParameterCount(use.callee) >= 0)
                Walk(room, use.callee, out.args, from, depth + 1, reached);
        }
    }
};

// Built at the first call and then shared, so the sources are read and compiled once for the whole
// test program.
const Episode& TheEpisode() {
    static const Episode episode;
    return episode;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += "\n  " + l;
    return out;
}

// ---- The checks ----

TEST(EpisodeTest, EverySourceReadsAndEveryScriptIsWellFormed) {
    const Episode& e = TheEpisode();
    EXPECT_TRUE(e.problems.empty()) << Joined(e.problems);
    ASSERT_GE(e.rooms.size(), 4u);
    for (const Room& room : e.rooms) {
        EXPECT_TRUE(room.reader->errors.empty()) << room.name << Joined(room.reader->errors);
    }
}

TEST(EpisodeTest, RoomsAreNamedFromTheRoomTableAndLoadTheirOwnField) {
    const Episode& e = TheEpisode();
    ASSERT_NE(e.FindRoom("field4b"), nullptr) << "a new game starts in field4b";
    for (const Room& room : e.rooms) {
        const int32_t row = FindRoomIndex(room.name);
        // The name "_" is refused even though the lookup may find a row for it.
        EXPECT_TRUE(row >= 0 && room.name != "_") << room.name << " is not in the room table";
        EXPECT_EQ(room.reader->ParameterCount("Init"), 1) << room.name;
        bool loadsItself = false;
        for (const ResolvedUse& u : e.uses) {
            if (u.room != room.name)
                continue;
            if (u.callee == "LoadField" || u.callee == "LoadField2") {
                // from names the starting point and not the function that holds the call, so a
                // LoadField in a helper called by Init is accepted.
                EXPECT_EQ(u.from, "Init") << u.Where() << ": fields change through LoadScript";
                EXPECT_EQ(u.Literal(0).value_or(""), room.name) << u.Where();
                loadsItself = loadsItself || u.Literal(0) == room.name;
            }
            if (u.callee == "SetAreaIndex") {
                EXPECT_EQ(u.Int(0).value_or(-1), RoomMapIndex(row)) << u.Where();
            }
        }
        EXPECT_TRUE(loadsItself) << room.name << "'s Init never loads its field";
    }
    // Index 0 is Init's single parameter, the entry event. The literals it is compared with are
    // taken as the entries the room knows.
    const FunctionFacts& init = e.FindRoom("field4b")->reader->functions.at("Init");
    EXPECT_TRUE(init.compared.count(0) && init.compared.at(0).contains("opening"))
        << "field4b's Init does not handle the new game's event \"opening\"";
}

TEST(EpisodeTest, DoorsLeadToRoomsThatExpectTheirEntryAndEveryRoomCanBeReached) {
    const Episode& e = TheEpisode();
    std::map<std::string, std::set<std::string>> exits;
    for (const ResolvedUse& u : e.uses) {
        if (u.callee != "LoadScript")
            continue;
        // An unknown target ends the test at once, since the graph of exits built here would be
        // incomplete.
        const std::optional<std::string> target = u.Literal(0);
        const std::optional<std::string> entry = u.Literal(1);
        ASSERT_TRUE(target && entry) << u.Where() << ": the target is not known from the sources";
        const Room* room = e.FindRoom(*target);
        ASSERT_NE(room, nullptr) << u.Where() << ": no room " << *target;
        const FunctionFacts& init = room->reader->functions.at("Init");
        // A field with one way in may ignore its entry; one that tells entries apart must know
        // this one.
        EXPECT_TRUE(!init.compared.count(0) || init.compared.at(0).contains(*entry))
            << u.Where() << ": " << *target << "'s Init does not handle \"" << *entry << "\"";
        exits[u.room].insert(*target);
    }
    std::set<std::string> seen = {"field4b"};
    std::vector<std::string> open = {"field4b"};
    while (!open.empty()) {
        const std::string at = open.back();
        open.pop_back();
        for (const std::string& next : exits[at]) {
            // A room is queued only when it is first seen, so doors that lead back and forth do
            // not keep the search running.
            if (seen.insert(next).second)
                open.push_back(next);
        }
    }
    for (const Room& room : e.rooms)
        EXPECT_TRUE(seen.contains(room.name)) << room.name << " cannot be reached from field4b";
}

TEST(EpisodeTest, HooksFitTheirObjectsAndSynchronousHooksNeverWait) {
    const Episode& e = TheEpisode();
    for (const Room& room : e.rooms) {
        for (const fieldbuild::Object& o : room.source.field.objects) {
            if (!o.checkHook.empty()) {
                // A hook may take fewer arguments than it is given, but not more. A missing
                // function has the count -1 and passes here; it is reported among the episode's
                // problems.
                EXPECT_LE(room.reader->ParameterCount(o.checkHook), 2)
                    << room.name << " " << o.name;
            }
            if (!o.eventHook.empty()) {
                // Uses the same limit of eight field arguments as Episode::Resolve, so the two
                // must be changed together.
                EXPECT_LE(room.reader->ParameterCount(o.eventHook),
                          2 + int(std::min<size_t>(o.arguments.size(), 8)))
                    << room.name << " " << o.name << ": the hook reads more than it is given";
            }
        }
    }
    for (const auto& [key, where] : e.synchronous) {
        const auto& [roomName, function] = key;
        const Room* room = e.FindRoom(roomName);
        ASSERT_NE(room, nullptr);
        ASSERT_TRUE(room->reader->functions.count(function)) << roomName << " " << function;
        // A synchronous call ignores sleep and parallel and drops a command that takes frames.
        std::function<bool(const std::string&, int)> waits = [&](const std::string& f, int depth) {
            // Follows the calls, because the facts of a function cover its own body alone. Nesting
            // deeper than 16 counts as waiting, so recursion ends in a failed check and not in an
            // endless one.
            const FunctionFacts& facts = room->reader->functions.at(f);
            if (facts.waits || depth > 16)
                return true;
            for (const Use& use : facts.uses) {
                if (room->reader->ParameterCount(use.callee) >= 0 && waits(use.callee, depth + 1))
                    return true;
            }
            return false;
        };
        EXPECT_FALSE(waits(function, 0))
            << roomName << ": " << function << " (" << where << ") runs synchronously but waits";
        // Tells the two kinds of hook apart by the wording that Resolve stores, so that text
        // cannot be changed without this test.
        if (where.rfind("the check hook", 0) == 0) {
            EXPECT_TRUE(room->reader->functions.at(function).returns)
                << roomName << ": the check hook " << function << " returns nothing";
        } else {
            // An enemy hook is started with the enemy's name alone, so it can read one parameter
            // at most.
            EXPECT_LE(room->reader->ParameterCount(function), 1) << roomName << " " << function;
        }
    }
    for (const ResolvedUse& u : e.uses) {
        if (u.callee == "SetTriggerEvent") {
            EXPECT_TRUE(u.Int(1) && *u.Int(1) >= 0 && *u.Int(1) <= 3) << u.Where();
        }
    }
}

TEST(EpisodeTest, NamedObjectsExistWhereTheScriptsNameThem) {
    const Episode& e = TheEpisode();
    std::map<std::string, std::set<std::string>> enemies;
    for (const ResolvedUse& u : e.uses) {
        // Argument 5 is the new enemy's name. The names are gathered in a pass of their own, so a
        // call may mention an enemy before the call that adds it comes up in uses.
        if (u.callee == "AddEnemy" && u.Literal(5))
            enemies[u.room].insert(*u.Literal(5));
    }
    for (const ResolvedUse& u : e.uses) {
        auto it = kObjectArguments.find(u.callee);
        if (it == kObjectArguments.end())
            continue;
        const Room* room = e.FindRoom(u.room);
        for (int i : it->second) {
            const std::optional<std::string> name = u.Literal(size_t(i));
            ASSERT_TRUE(name) << u.Where() << ": argument " << i << " is not known";
            // The player may be named in every room, an enemy only in the room whose scripts add
            // it.
            bool found = *name == "Player" || enemies[u.room].contains(*name);
            for (const fieldbuild::Object& o : room->source.field.objects)
                found = found || o.name == *name;
            EXPECT_TRUE(found) << u.Where() << ": nothing is named \"" << *name << "\"";
        }
    }
}

bool IsPlaceholder(const std::u16string& text) {
    // rfind from position 0 can match only at the start, so this tests for the prefix "Unused" and
    // not for the word somewhere in the text.
    return text.empty() || text.rfind(u"Unused", 0) == 0;
}

// The control codes of a message: each number within what the layout and the screen accept.
void CheckControlCodes(const std::u16string& text, const std::string& where) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'#')
            continue;
        const char16_t code = text[i + 1];
        // A doubled # stands for the character itself. Both are stepped over, so in "##c(9)" the
        // second one does not begin a colour code that is out of range.
        if (code == u'#') {
            ++i;
            continue;
        }
        // For "#c(3)" starting at i, the bracket is at i + 2, the digits start at i + 3 and close
        // is i + 4.
        const size_t close = text.find(u')', i);
        ASSERT_TRUE(i + 2 < text.size() && text[i + 2] == u'(' && close != std::u16string::npos)
            << where << ": a control code without its number";
        std::string digits;
        for (size_t k = i + 3; k < close; ++k)
            digits.push_back(char(text[k]));
        const std::optional<int> n = Number(digits);
        ASSERT_TRUE(n.has_value()) << where << ": '" << digits << "'";
        const std::map<char16_t, std::pair<int, int>> kRanges = {
            {u'c', {0, 7}}, {u's', {0, 4}}, {u'v', {0, 31}}, {u'w', {-1, 60000}}};
        ASSERT_TRUE(kRanges.count(code)) << where << ": unknown control code";
        EXPECT_GE(*n, kRanges.at(code).first) << where;
        EXPECT_LE(*n, kRanges.at(code).second) << where;
        // Goes on behind the closing bracket, since the loop adds one more.
        i = close;
    }
}

TEST(EpisodeTest, EveryTextTheEpisodeShowsIsWritten) {
    const Episode& e = TheEpisode();
    ASSERT_FALSE(e.texts.empty());
    auto expectText = [&](int id, const std::string& where) {
        // An ASSERT leaves only this lambda, so an id out of range skips the lookups below without
        // stopping the other texts from being checked.
        ASSERT_TRUE(id >= 0 && size_t(id) < e.texts.size()) << where << ": no text " << id;
        EXPECT_FALSE(IsPlaceholder(e.texts[size_t(id)]))
            << where << ": text " << id << " is still a placeholder";
        CheckControlCodes(e.texts[size_t(id)], where + ", text " + std::to_string(id));
    };
    std::set<int> shown;
    for (const ResolvedUse& u : e.uses) {
        std::optional<int> id;
        // The text comes from argument 0 of SetText, argument 3 of OpenBalloon, or 1312 plus
        // argument 0 of SetObjective: SetObjective 2 is checked as text 1314.
        if (u.callee == "SetText")
            id = u.Int(0);
        else if (u.callee == "OpenBalloon")
            id = u.Int(3);
        else if (u.callee == "SetObjective")
            id = u.Int(0) ? std::optional<int>(1312 + *u.Int(0)) : std::nullopt;
        else
            continue;
        ASSERT_TRUE(id) << u.Where() << ": the text is not known from the sources";
        expectText(*id, u.Where());
        shown.insert(*id);
    }
    EXPECT_FALSE(shown.empty());
    // A room on map 2, such as field4b, needs text 1047. Rooms on the same map share one text.
    for (const Room& room : e.rooms)
        expectText(1045 + RoomMapIndex(FindRoomIndex(room.name)), room.name + "'s area map");
}

TEST(EpisodeTest, EveryItemCanBeFoundAndHasItsTexts) {
    const Episode& e = TheEpisode();
    std::set<int> given;
    for (const ResolvedUse& u : e.uses) {
        if (u.callee != "GetItem" && u.callee != "IsHaveItem" && u.callee != "LostItem" &&
            u.callee != "UseItem")
            continue;
        const std::optional<int> id = u.Int(0);
        if (!id)
            continue;  // a loop over ids (the shelf)
        EXPECT_TRUE(*id >= 0 && *id <= 111) << u.Where() << ": no item " << *id;
        // Only GetItem counts as a way to obtain an item; the other calls are checked for the
        // range of their id.
        if (u.callee == "GetItem")
            given.insert(*id);
    }
    // Pick-ups stay gone once taken: each is hidden again on arrival under its own item.
    for (const Room& room : e.rooms) {
        std::set<std::pair<std::string, int>> hidden;
        for (const ResolvedUse& u : e.uses) {
            // Both the object and its item must be known, because a pick-up hidden under another
            // item's id would not stay away once taken.
            if (u.room == room.name && u.callee == "HideIfTaken" && u.Literal(0) && u.Int(1))
                hidden.insert({*u.Literal(0), *u.Int(1)});
        }
        for (const fieldbuild::Object& o : room.source.field.objects) {
            // Pick-ups are recognised by the name of their event hook, so a new kind of pick-up is
            // covered only if its hook starts with "Take".
            if (o.eventHook.rfind("Take", 0) != 0)
                continue;
            // Checked with ASSERT because the single argument, the item id, is read just below.
            ASSERT_EQ(o.arguments.size(), 1u) << room.name << " " << o.name;
            EXPECT_EQ(o.model, "itemsymbol") << room.name << " " << o.name;
            EXPECT_TRUE(hidden.contains({o.name, std::stoi(o.arguments[0])}))
                << room.name << ": the pick-up " << o.name << " is not hidden once taken";
        }
    }
    const auto text = [&](int id) {
        return size_t(id) < e.texts.size() && !IsPlaceholder(e.texts[size_t(id)]);
    };
    // Items 0 to 15 are each required to be obtainable, while for keys and documents the texts are
    // checked just for those that are given. The first text of the three groups runs on without a
    // gap: 1055 to 1070, 1071 to 1102, then 1103 to 1166.
    for (int id = 0; id <= 15; ++id) {
        EXPECT_TRUE(given.contains(id)) << "the usable item " << id << " is never given";
        EXPECT_TRUE(text(1055 + id) && text(1288 + id)) << "item " << id;
    }
    int keys = 0, documents = 0;
    for (int id : given) {
        if (id >= 16 && id <= 47) {
            ++keys;
            EXPECT_TRUE(text(1071 + id - 16) && text(1268 + id - 16)) << "key item " << id;
        }
        if (id >= 48 && id <= 111) {
            ++documents;
            EXPECT_TRUE(text(1103 + id - 48) && text(1180 + id)) << "document " << id;
        }
    }
    EXPECT_GE(keys, 1);
    EXPECT_GE(documents, 1);
}

TEST(EpisodeTest, EverySoundPlayedIsInTheTableWithTheRightKind) {
    const Episode& e = TheEpisode();
    // Holds pointers into the shared episode's list, which does not change while the tests run.
    std::map<int, const soundgen::SeEntry*> table;
    for (const soundgen::SeEntry& s : e.sounds)
        table[s.index] = &s;
    ASSERT_FALSE(table.empty());
    auto expectSound = [&](int id, bool loop, const std::string& where) {
        // Leaves only the lambda when the sound is missing, so the remaining ids in the lists
        // below are still checked.
        ASSERT_TRUE(table.count(id)) << where << ": no sound effect " << id;
        EXPECT_EQ(table.at(id)->loop, loop)
            << where << ": sound effect " << id << (loop ? " must loop" : " must not loop");
    };
    // What the game itself plays: the menus, the player, the enemies, the effects, the item
    // menu, the default footsteps, and (looping) the sounds of the message window.
    for (int id : {5,  12, 14, 15, 17, 19, 20, 22,  27,  28,  29,  35,  36,  38, 39, 40,
                   47, 48, 49, 50, 54, 60, 64, 70,  71,  72,  73,  77,  81,  82, 83, 84,
                   85, 86, 90, 91, 92, 93, 94, 100, 101, 104, 105, 106, 108, 109})
        expectSound(id, false, "the game");
    for (int id : {42, 43, 44, 45, 69})
        expectSound(id, true, "the message window's situation sounds");
    // Row 3 stays empty: the sound tests rely on an index without a sound.
    EXPECT_FALSE(table.count(3));
    std::set<int> music;
    for (const ResolvedUse& u : e.uses) {
        if (u.callee == "PlaySoundInSpace") {
            ASSERT_TRUE(u.Int(0)) << u.Where();
            expectSound(*u.Int(0), false, u.Where());
        } else if (u.callee == "SetFootstepSound") {
            ASSERT_TRUE(u.Int(0)) << u.Where();
            expectSound(*u.Int(0), false, u.Where());
        } else if (u.callee == "PlaySound") {
            // Argument 1 selects how argument 0 is judged: with mode 0 it is a sound that must not
            // loop, with mode 1 a music number from -1 to 15, with mode 2 a sound that must loop.
            // A negative id with mode 2 falls through to the last branch and needs no table entry.
            const std::optional<int> id = u.Int(0), mode = u.Int(1);
            ASSERT_TRUE(mode) << u.Where();
            if (!id)
                continue;  // a field's music handed through a local
            if (*mode == 0)
                expectSound(*id, false, u.Where());
            else if (*mode == 2 && *id >= 0)
                expectSound(*id, true, u.Where());
            else if (*mode == 1)
                EXPECT_TRUE(*id >= -1 && *id <= 15) << u.Where() << ": music " << *id;
            else
                EXPECT_TRUE(*mode == 2) << u.Where() << ": mode " << *mode;
        }
    }
}

TEST(EpisodeTest, EachEnemyKindAppearsInOneRoom) {
    const Episode& e = TheEpisode();
    std::map<int, std::set<std::string>> rooms;
    for (const ResolvedUse& u : e.uses) {
        if (u.callee != "AddEnemy")
            continue;
        const std::optional<int> type = u.Int(4);
        ASSERT_TRUE(type && u.Literal(5)) << u.Where();
        EXPECT_TRUE(*type >= 0 && *type <= 4) << u.Where();
        rooms[*type].insert(u.room);
    }
    // Looking up a kind that was never added creates an empty set, so a missing enemy fails here
    // just like one that appears in two rooms.
    for (int type = 0; type <= 4; ++type)
        EXPECT_EQ(rooms[type].size(), 1u) << "enemy kind " << type;
}

// The climb and drop rules of the player: a stop at the end of one path with another path's
// end within reach above it (a climb) or right below it (a drop).
struct Ledges {
    int climbs = 0;
    int drops = 0;
};

Ledges FindLedges(const fieldbuild::Field& field) {
    Ledges out;
    const auto& paths = field.paths;
    for (size_t i = 0; i < paths.size(); ++i) {
        for (int end = 0; end < 2; ++end) {
            // End 0 is point a and is linked through previous, end 1 is point b and is linked
            // through next. A linked end leads on to another path and is no stop.
            const bool open = end == 0 ? paths[i].previous == -1 : paths[i].next == -1;
            if (!open)
                continue;
            const float* p = end == 0 ? paths[i].a : paths[i].b;
            const float* other = end == 0 ? paths[i].b : paths[i].a;
            // The horizontal direction out of the path through this end, from x and z. Index 1 is
            // the height and is left out.
            float f[2] = {p[0] - other[0], p[2] - other[2]};
            const float length = std::hypot(f[0], f[1]);
            // A path without horizontal length has no direction, and the division below would be
            // by zero.
            if (length <= 0)
                continue;
            f[0] /= length;
            f[1] /= length;
            for (size_t j = 0; j < paths.size(); ++j) {
                if (j == i)
                    continue;
                for (int k = 0; k < 2; ++k) {
                    const float* e = k == 0 ? paths[j].a : paths[j].b;
                    const float* away = k == 0 ? paths[j].b : paths[j].a;
                    const float dx = away[0] - e[0], dz = away[2] - e[2];
                    // The other path has to lead onwards from its end. One that runs back towards
                    // where the player came from is passed over.
                    if (f[0] * dx + f[1] * dz <= 0)
                        continue;
                    const float rise = e[1] - p[1];
                    // The end must lie within 0.1 of the point five units ahead. From an end at
                    // (10, 0, 0) facing +x, an end at (15, 20, 0) that leads on in +x is a climb
                    // with a rise of 20.
                    const bool ahead = std::fabs(e[0] - (p[0] + f[0] * 5)) <= 0.1f &&
                                       std::fabs(e[2] - (p[2] + f[1] * 5)) <= 0.1f;
                    // No step ahead here: from the same end at (10, 0, 0), an end at (10, -20, 0)
                    // leading on in +x is a drop with a rise of -20.
                    const bool below =
                        std::fabs(e[0] - p[0]) <= 0.1f && std::fabs(e[2] - p[2]) <= 0.1f;
                    // The limits are inclusive, and a height difference of less than 5 counts as
                    // neither a climb nor a drop.
                    if (ahead && rise >= 5 && rise <= 45)
                        ++out.climbs;
                    if (below && rise >= -40 && rise <= -5)
                        ++out.drops;
                }
            }
        }
    }
    return out;
}

TEST(EpisodeTest, RoomsHaveLinkedPathsWallsEveryLightKindAndAPostEffect) {
    const Episode& e = TheEpisode();
    Ledges all;
    for (const Room& room : e.rooms) {
        const fieldbuild::Field& field = room.source.field;
        bool linked = false;
        for (const fieldbuild::Path& p : field.paths)
            linked = linked || p.next != -1;
        EXPECT_TRUE(linked) << room.name << " has no linked paths";
        EXPECT_FALSE(field.walls.empty()) << room.name;
        std::set<int> kinds;
        for (const fieldbuild::Light& l : field.lights)
            kinds.insert(l.kind);
        // The sets must be equal, so a light of a kind other than 3, 4 and 5 fails just as a
        // missing kind does.
        EXPECT_EQ(kinds, (std::set<int>{3, 4, 5})) << room.name << " lacks a kind of light";
        EXPECT_TRUE(room.json.contains("post_effect")) << room.name;
        bool hooked = false;
        // One object must have both hooks; a check hook on one and an event hook on another are
        // not enough.
        for (const fieldbuild::Object& o : field.objects)
            hooked = hooked || (!o.checkHook.empty() && !o.eventHook.empty());
        EXPECT_TRUE(hooked) << room.name << " has no object to examine";
        const Ledges ledges = FindLedges(field);
        all.climbs += ledges.climbs;
        all.drops += ledges.drops;
    }
    // Counted over the whole episode, so a single room need not have a ledge.
    EXPECT_GE(all.climbs, 1) << "no ledge the player can climb";
    EXPECT_GE(all.drops, 1) << "no ledge the player can drop from";
}

// The item menu's map page draws the rooms from the area maps: each room of the episode, and
// each room flag the scripts set, is a mesh of its map.
TEST(EpisodeTest, TheAreaMapsShowTheEpisodesRoomsAndMarkers) {
    const Episode& e = TheEpisode();
    std::map<int, std::set<std::string>> names;
    for (int map = 0; map < kAreaMapCount; ++map) {
        const fs::path path = Assets() / "areamaps" / ("map" + std::to_string(map) + ".json");
        ASSERT_TRUE(fs::exists(path)) << path;
        const nlohmann::json j = nlohmann::json::parse(ReadText(path));
        for (const nlohmann::json& mesh : j.at("meshes")) {
            if (!mesh.contains("name"))
                continue;
            const std::string name = mesh.at("name").get<std::string>();
            const size_t slash = name.find('/');
            // Both halves of a joined name count, so a passage called field4b/field4c puts both
            // rooms on the map.
            names[map].insert(name.substr(0, slash));
            if (slash != std::string::npos)
                names[map].insert(name.substr(slash + 1));
        }
    }
    for (const Room& room : e.rooms) {
        const int map = RoomMapIndex(FindRoomIndex(room.name));
        EXPECT_TRUE(names[map].contains(room.name)) << room.name << " is not on map " << map;
    }
    for (const ResolvedUse& u : e.uses) {
        if (u.callee != "SetRoomFlag" && u.callee != "GetRoomFlag")
            continue;
        // The flag's number is used as a row of the room table, and that row gives both the map
        // and the mesh name to look for.
        const std::optional<int> row = u.Int(0);
        ASSERT_TRUE(row && *row >= 0 && *row < kRoomCount) << u.Where();
        const int map = RoomMapIndex(*row);
        EXPECT_TRUE(names[map].contains(RoomName(*row)))
            << u.Where() << ": the room flag " << RoomName(*row) << " is on no map";
    }
}

// The reader itself: the faults it exists for are found, in a small script of each.
TEST(EpisodeTest, TheScriptReaderFindsTheFaultsItLooksFor) {
    // In the first case PlaySound is one argument short, so it takes the SetText call on the next
    // line as its third. The fault is then noticed as reading a result that SetText does not give.
    const struct {
        const char* source;
        const char* fault;  // a part of the message
    } cases[] = {
        {"function F() { PlaySound 5 0\n SetText 1 0 }", "gives none"},
        {"function F() { PlaySound 5 0 100 7 }", "standing alone"},
        {"function F() { PlaySund 5 0 100 }", "unknown word 'PlaySund'"},
        {"function F() { SetText Player 0 }", "unknown word 'Player'"},
        {"function F() { if GetFlag 5 == \"true\" { } }", "comparison as an argument"},
        {"function F() { while { SetFlag 1 \"true\" } }", "never waits"},
        {"function F() { if 1 == 1 { } else if 2 == 2 { } }", "else if"},
        {"function F() { #32 = 1 }", "outside #0 to #31"},
        {"function F() { break }", "outside a while"},
        {"function F() { 5 = 3 }", "not a variable"},
    };
    for (const auto& c : cases) {
        osc::CompiledScript script;
        std::string error;
        // The sources have to compile, which shows that these faults get past the compiler and are
        // left to the reader.
        ASSERT_TRUE(osc::CompileScript(c.source, &script, &error)) << c.source << ": " << error;
        const ScriptReader reader(script);
        ASSERT_FALSE(reader.errors.empty()) << c.source;
        // Only the first error is compared, because one mistake can shift what follows and cause
        // more messages.
        EXPECT_NE(reader.errors.front().find(c.fault), std::string::npos)
            << c.source << ": " << reader.errors.front();
    }
    // A script without faults that uses the forms that could be misjudged: a sum as an argument, a
    // literal on the left of a comparison, a loop that waits, and a call of a function that
    // returns a value.
    osc::CompiledScript script;
    ASSERT_TRUE(osc::CompileScript(
        "function F(a, b) {\n var x = GetFlag a + 1\n x ++\n if \"true\" == IsHaveItem b {\n"
        "  SetFlag a + 1 \"true\"\n } else {\n  x = 2\n }\n while {\n  sleep 33\n  break\n }\n"
        " return x\n}\nfunction G() { var y = F 1 2 }",
        &script, nullptr));
    const ScriptReader reader(script);
    EXPECT_TRUE(reader.errors.empty()) << Joined(reader.errors);
    ASSERT_EQ(reader.functions.at("G").uses.size(), 1u);
    const Use& call = reader.functions.at("G").uses[0];
    EXPECT_EQ(call.callee, "F");
    ASSERT_EQ(call.args.size(), 2u);
    EXPECT_EQ(call.args[1].text, "2");
    const std::vector<Use>& inF = reader.functions.at("F").uses;
    // GetFlag, IsHaveItem and SetFlag, in the order of the text.
    ASSERT_EQ(inF.size(), 3u);
    EXPECT_EQ(inF[1].callee, "IsHaveItem");
    EXPECT_EQ(inF[1].args[0].kind, Value::kParameter);
    // b is the second parameter and is not assigned to before this use, so its index is kept.
    EXPECT_EQ(inF[1].args[0].parameter, 1);
    EXPECT_EQ(inF[2].args[0].kind, Value::kUnknown);  // a + 1
    EXPECT_EQ(inF[2].args[1].text, "true");
}

}  // namespace
