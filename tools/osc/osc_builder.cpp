/*
 * Translates readable script text into a stream of space-separated tokens plus a table of where
 * each function starts and how many arguments it takes. Tokenize cuts the text and keeps line
 * numbers for the error messages. CompileScript walks the tokens function by function, lets
 * ParseHeader consume the header, turns the parameters into var declarations at the top of the
 * body and copies the body through, checking it only for balanced braces and nested functions.
 * WriteContainer puts the table in front of the source, and BuildOsc runs both steps. The first
 * fault ends the work with a message and leaves the caller's result untouched.
 */
#include "tools/osc/osc_builder.h"

#include <set>

#include "game/script/script_command_table.h"

namespace osc {
namespace {

// The error messages spell out 31 and 32 as text, so they have to change together with these
// limits.
constexpr size_t kMaxTokenBytes = 31;
constexpr size_t kMaxParameters = 32;

// The text keeps its quotes, so a quoted brace does not equal the bare one that CompileScript
// counts. The line is the one the token starts on.
struct Token {
    std::string text;
    int line = 0;
};

// Counting \r as space lets files with CRLF line ends give the same tokens.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string At(int line) {
    return "line " + std::to_string(line) + ": ";
}

// Outside a string only whitespace or a // comment ends a token, so braces and operators have to
// stand apart: "x}" is one token and closes nothing. A quote may open in the middle of a token;
// from there spaces and // are ordinary text up to the next quote, which ends the token. There is
// no escape for a quote inside a string.
bool Tokenize(std::string_view text, std::vector<Token>* tokens, std::string* error) {
    int line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n') {
                ++i;
            }
            continue;
        }
        Token token;
        token.line = line;
        bool quoted = false;
        while (i < text.size()) {
            const char d = text[i];
            if (d == '\n' && quoted) {
                *error = At(line) + "string not closed on its line";
                return false;
            }
            if (!quoted &&
                (IsSpace(d) || (d == '/' && i + 1 < text.size() && text[i + 1] == '/'))) {
                break;
            }
            token.text.push_back(d);
            ++i;
            if (d == '"') {
                if (quoted) {
                    break;
                }
                quoted = true;
            }
        }
        // The text ran out inside a string. A token that is just the opening quote also ends in a
        // quote, hence the size test.
        if (quoted && (token.text.size() < 2 || token.text.back() != '"')) {
            *error = At(line) + "string not closed";
            return false;
        }
        // The quotes count too, so a token that is only a string has room for 29 bytes between
        // them.
        if (token.text.size() > kMaxTokenBytes) {
            *error = At(line) + "token longer than 31 bytes: " + token.text;
            return false;
        }
        tokens->push_back(std::move(token));
    }
    return true;
}

// Braces are not split off header tokens, so "function F{" arrives here as the name "F{" and is
// refused.
bool ValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxTokenBytes) {
        return false;
    }
    for (char c : name) {
        if (IsSpace(c) || c == '"' || c == '{' || c == '}' || c == '(' || c == ')' || c == ',') {
            return false;
        }
    }
    return true;
}

// Words the interpreter reads as something of its own wherever they stand, so a local of that
// name could never be read.
bool IsReservedWord(std::string_view name) {
    static constexpr std::string_view kWords[] = {
        "function", "var",    "if",  "else", "while", "break", "parallel", "interrupt",
        "sleep",    "return", "log", "{",    "}",     "=",     "+",        "-",
        "*",        "/",      "%",   "==",   "!=",    ">",     "<",        ">=",
        "<=",       "+=",     "-=",  "*=",   "/=",    "%=",    "++",       "--",
    };
    for (std::string_view word : kWords) {
        if (name == word) {
            return true;
        }
    }
    return false;
}

// Why a parameter of that name could not be read back as its local, or empty. Functions and
// commands are looked up before locals, and "#N" names a global.
std::string ParameterNameProblem(const std::string& name, const std::set<std::string>& functions) {
    if (IsReservedWord(name)) {
        return "is a word of the language";
    }
    // ValidName has already refused empty names, so there is a first character to look at.
    if (name[0] == '#') {
        return "would read as a global";
    }
    if (functions.contains(name)) {
        return "is the name of a function of this script";
    }
    if (FindScriptCommand(name) != nullptr) {
        return "is the name of a command";
    }
    return {};
}

struct Parameter {
    std::string name;
    int line = 0;
};

// A function header cut into names and the punctuation of its parameter list, each with its
// line: "F(a," "b)" gives F ( a , b ). Token boundaries stay visible, so two names that
// follow each other without a comma are told apart rather than run together.
struct Lexeme {
    std::string text;
    int line = 0;
    bool IsPunctuation() const { return text == "(" || text == ")" || text == ","; }
};

void SplitHeaderToken(const Token& token, std::vector<Lexeme>* out) {
    std::string name;
    for (char c : token.text) {
        if (c == '(' || c == ')' || c == ',') {
            if (!name.empty()) {
                out->push_back({name, token.line});
                name.clear();
            }
            out->push_back({std::string(1, c), token.line});
        } else {
            name.push_back(c);
        }
    }
    if (!name.empty()) {
        out->push_back({name, token.line});
    }
}

// Reads "Name", "Name(a, b)" or "Name (a, b)" (over as many tokens and lines as the list
// takes) into the name and the parameters; false for a malformed list.
bool ParseHeader(const std::vector<Token>& tokens, size_t* index, std::string* name,
                 std::vector<Parameter>* parameters, std::string* error) {
    // Works in two passes: tokens are gathered up to the one that holds the closing parenthesis,
    // then the lexemes are checked in order. On success *index stands on the token after the
    // header, where CompileScript expects the opening brace.
    const int line = tokens[*index].line;
    std::vector<Lexeme> lexemes;
    SplitHeaderToken(tokens[*index], &lexemes);
    bool open = tokens[*index].text.find('(') != std::string::npos;
    bool closed = tokens[*index].text.find(')') != std::string::npos;
    ++*index;
    // "Name (a, b)" is the same as "Name(a, b)".
    if (!open && *index < tokens.size() && tokens[*index].text.starts_with("(")) {
        open = true;
        closed = tokens[*index].text.find(')') != std::string::npos;
        SplitHeaderToken(tokens[*index], &lexemes);
        ++*index;
    }
    while (open && !closed) {
        // Stopping at a bare brace keeps an unclosed list from swallowing the body in search of a
        // parenthesis, and the error names the line of the function.
        if (*index >= tokens.size() || tokens[*index].text == "{") {
            *error = At(line) + "parameter list not closed";
            return false;
        }
        closed = tokens[*index].text.find(')') != std::string::npos;
        SplitHeaderToken(tokens[*index], &lexemes);
        ++*index;
    }

    size_t at = 0;
    if (lexemes.empty() || lexemes[0].IsPunctuation() || !ValidName(lexemes[0].text)) {
        *error = At(line) + "bad function name '" +
                 (lexemes.empty() || lexemes[0].IsPunctuation() ? "" : lexemes[0].text) + "'";
        return false;
    }
    *name = lexemes[at++].text;
    if (at == lexemes.size()) {
        return true;
    }
    if (lexemes[at].text != "(") {
        *error = At(lexemes[at].line) + "malformed parameter list";
        return false;
    }
    ++at;
    if (at < lexemes.size() && lexemes[at].text == ")") {
        ++at;  // an empty list
    } else {
        for (;;) {
            // A trailing comma ends up here as well: in F(a,) the closing parenthesis stands where
            // a name is due.
            if (at >= lexemes.size() || lexemes[at].IsPunctuation()) {
                *error = At(at < lexemes.size() ? lexemes[at].line : line) + "empty parameter";
                return false;
            }
            const Lexeme& parameter = lexemes[at++];
            if (!ValidName(parameter.text)) {
                *error = At(parameter.line) + "bad parameter name '" + parameter.text + "'";
                return false;
            }
            parameters->push_back({parameter.text, parameter.line});
            if (at >= lexemes.size()) {
                *error = At(parameter.line) + "parameter list not closed";
                return false;
            }
            const Lexeme& next = lexemes[at++];
            if (next.text == ")") {
                break;
            }
            if (next.text == ",") {
                continue;
            }
            if (!next.IsPunctuation()) {
                *error = At(next.line) + "missing comma between parameters '" + parameter.text +
                         "' and '" + next.text + "'";
            } else {
                *error = At(next.line) + "malformed parameter list";
            }
            return false;
        }
    }
    // Something is glued on behind the closing parenthesis, as in "F(a)b" or "F(a){".
    if (at != lexemes.size()) {
        *error = At(lexemes[at].line) + "malformed parameter list";
        return false;
    }
    if (parameters->size() > kMaxParameters) {
        *error = At(line) + "more than 32 parameters";
        return false;
    }
    return true;
}

// The space after each token is part of the source and counts in the entry offsets and in the
// container's size.
void Emit(std::string* source, std::string_view token) {
    source->append(token);
    source->push_back(' ');
}

}  // namespace

bool CompileScript(std::string_view readable, CompiledScript* out, std::string* error) {
    std::string scratch;
    // The helpers write through error without testing it, so a caller that passes null gets a
    // local string in its place.
    if (error == nullptr) {
        error = &scratch;
    }
    std::vector<Token> tokens;
    if (!Tokenize(readable, &tokens, error)) {
        return false;
    }
    CompiledScript script;
    std::set<std::string> names;
    // Checked once every function is known: a later function's name shadows a parameter too.
    std::vector<Parameter> allParameters;
    size_t i = 0;
    while (i < tokens.size()) {
        if (tokens[i].text != "function") {
            *error = At(tokens[i].line) + "expected 'function', found '" + tokens[i].text + "'";
            return false;
        }
        const int line = tokens[i].line;
        ++i;
        if (i >= tokens.size()) {
            *error = At(line) + "function without a name";
            return false;
        }
        FunctionEntry entry;
        std::vector<Parameter> parameters;
        if (!ParseHeader(tokens, &i, &entry.name, &parameters, error)) {
            return false;
        }
        // A repeated name would otherwise be emitted as two var declarations of the same local.
        for (size_t p = 0; p < parameters.size(); ++p) {
            for (size_t q = 0; q < p; ++q) {
                if (parameters[q].name == parameters[p].name) {
                    *error = At(parameters[p].line) + "parameter '" + parameters[p].name +
                             "' named twice";
                    return false;
                }
            }
        }
        if (!names.insert(entry.name).second) {
            *error = At(line) + "function '" + entry.name + "' defined twice";
            return false;
        }
        if (i >= tokens.size() || tokens[i].text != "{") {
            *error = At(line) + "function '" + entry.name + "' has no body";
            return false;
        }
        // An offset into the generated source, not into the readable text, pointing at the word
        // "function". For example "function F(a) { }" becomes "function F { var a } ", which is 21
        // bytes, so F has entry 0 and a function after it has entry 21.
        entry.entry = static_cast<int32_t>(script.source.size());
        entry.argumentCount = static_cast<int32_t>(parameters.size());
        Emit(&script.source, "function");
        Emit(&script.source, entry.name);
        Emit(&script.source, "{");
        ++i;
        // The output header has no parameter list, so argumentCount is what tells these leading
        // vars from the body's own locals. They must stay first and in list order.
        for (const Parameter& parameter : parameters) {
            Emit(&script.source, "var");
            Emit(&script.source, parameter.name);
        }
        allParameters.insert(allParameters.end(), parameters.begin(), parameters.end());
        int depth = 1;
        while (depth > 0) {
            if (i >= tokens.size()) {
                *error = At(line) + "function '" + entry.name + "' is not closed";
                return false;
            }
            const std::string& text = tokens[i].text;
            // A missing closing brace usually surfaces here, at the line of the next function,
            // because depth has not come back to 0. In the last function the tokens run out
            // instead, and the error above names that function.
            if (text == "function") {
                *error = At(tokens[i].line) + "function inside a function";
                return false;
            }
            if (text == "{") {
                ++depth;
            } else if (text == "}") {
                --depth;
            }
            Emit(&script.source, text);
            ++i;
        }
        script.functions.push_back(std::move(entry));
    }
    // By now names holds the functions of the whole script. *out is assigned only after this loop,
    // so a failure here still leaves the caller's script as it was.
    for (const Parameter& parameter : allParameters) {
        const std::string problem = ParameterNameProblem(parameter.name, names);
        if (!problem.empty()) {
            *error = At(parameter.line) + "parameter '" + parameter.name + "' " + problem;
            return false;
        }
    }
    *out = std::move(script);
    return true;
}

// For the 21-byte script with F above, this gives the lines "functions 1", "F 0 1" and "source
// 21", then the source itself. ValidName keeps whitespace out of the names, so a row splits
// cleanly into three fields. The final newline is not included in the source size.
std::string WriteContainer(const CompiledScript& script) {
    std::string image = "functions " + std::to_string(script.functions.size()) + "\n";
    for (const FunctionEntry& f : script.functions) {
        image +=
            f.name + " " + std::to_string(f.entry) + " " + std::to_string(f.argumentCount) + "\n";
    }
    image += "source " + std::to_string(script.source.size()) + "\n";
    image += script.source;
    image += "\n";
    return image;
}

// A null error is fine, since CompileScript replaces it; image must be a real string and is
// written only on success.
bool BuildOsc(std::string_view readable, std::string* image, std::string* error) {
    CompiledScript script;
    if (!CompileScript(readable, &script, error)) {
        return false;
    }
    *image = WriteContainer(script);
    return true;
}

}  // namespace osc
