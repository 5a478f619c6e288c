#include "tools/osc/osc_builder.h"

#include <set>

namespace osc {
namespace {

constexpr size_t kMaxTokenBytes = 31;
constexpr size_t kMaxParameters = 32;

struct Token {
    std::string text;
    int line = 0;
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string At(int line) {
    return "line " + std::to_string(line) + ": ";
}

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
        if (quoted && (token.text.size() < 2 || token.text.back() != '"')) {
            *error = At(line) + "string not closed";
            return false;
        }
        if (token.text.size() > kMaxTokenBytes) {
            *error = At(line) + "token longer than 31 bytes: " + token.text;
            return false;
        }
        tokens->push_back(std::move(token));
    }
    return true;
}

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

// Splits "Name(a," "b)" into the name and the parameters; false for a malformed list.
bool ParseHeader(const std::vector<Token>& tokens, size_t* index, std::string* name,
                 std::vector<std::string>* parameters, std::string* error) {
    const int line = tokens[*index].line;
    std::string header = tokens[*index].text;
    ++*index;
    // "Name (a, b)" is the same as "Name(a, b)".
    if (header.find('(') == std::string::npos && *index < tokens.size() &&
        tokens[*index].text.starts_with("(")) {
        header += tokens[*index].text;
        ++*index;
    }
    if (header.find('(') != std::string::npos) {
        while (header.find(')') == std::string::npos) {
            if (*index >= tokens.size() || tokens[*index].text == "{") {
                *error = At(line) + "parameter list not closed";
                return false;
            }
            header += tokens[*index].text;
            ++*index;
        }
    }
    const size_t open = header.find('(');
    *name = header.substr(0, open);
    if (open != std::string::npos) {
        const size_t close = header.find(')');
        if (close != header.size() - 1 || close < open) {
            *error = At(line) + "malformed parameter list";
            return false;
        }
        const std::string list = header.substr(open + 1, close - open - 1);
        size_t start = 0;
        while (start < list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) {
                comma = list.size();
            }
            const std::string parameter = list.substr(start, comma - start);
            if (!ValidName(parameter)) {
                *error = At(line) + "bad parameter name '" + parameter + "'";
                return false;
            }
            parameters->push_back(parameter);
            start = comma + 1;
            if (comma + 1 == list.size()) {
                *error = At(line) + "empty parameter";
                return false;
            }
        }
    }
    if (!ValidName(*name)) {
        *error = At(line) + "bad function name '" + *name + "'";
        return false;
    }
    if (parameters->size() > kMaxParameters) {
        *error = At(line) + "more than 32 parameters";
        return false;
    }
    return true;
}

void Emit(std::string* source, std::string_view token) {
    source->append(token);
    source->push_back(' ');
}

}  // namespace

bool CompileScript(std::string_view readable, CompiledScript* out, std::string* error) {
    std::string scratch;
    if (error == nullptr) {
        error = &scratch;
    }
    std::vector<Token> tokens;
    if (!Tokenize(readable, &tokens, error)) {
        return false;
    }
    CompiledScript script;
    std::set<std::string> names;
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
        std::vector<std::string> parameters;
        if (!ParseHeader(tokens, &i, &entry.name, &parameters, error)) {
            return false;
        }
        if (!names.insert(entry.name).second) {
            *error = At(line) + "function '" + entry.name + "' defined twice";
            return false;
        }
        if (i >= tokens.size() || tokens[i].text != "{") {
            *error = At(line) + "function '" + entry.name + "' has no body";
            return false;
        }
        entry.entry = static_cast<int32_t>(script.source.size());
        entry.argumentCount = static_cast<int32_t>(parameters.size());
        Emit(&script.source, "function");
        Emit(&script.source, entry.name);
        Emit(&script.source, "{");
        ++i;
        for (const std::string& parameter : parameters) {
            Emit(&script.source, "var");
            Emit(&script.source, parameter);
        }
        int depth = 1;
        while (depth > 0) {
            if (i >= tokens.size()) {
                *error = At(line) + "function '" + entry.name + "' is not closed";
                return false;
            }
            const std::string& text = tokens[i].text;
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
    *out = std::move(script);
    return true;
}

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

bool BuildOsc(std::string_view readable, std::string* image, std::string* error) {
    CompiledScript script;
    if (!CompileScript(readable, &script, error)) {
        return false;
    }
    *image = WriteContainer(script);
    return true;
}

}  // namespace osc
