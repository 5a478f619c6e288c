#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builds ".osc" event-script containers from readable script source.
//
// Readable source is the script language itself, laid out freely: tokens are separated by any
// whitespace, "//" starts a comment that runs to the end of the line, and a double-quoted run
// keeps its spaces (it must close on its line). Only function definitions stand at the top:
//
//     function Name(first, second) {
//         ...
//     }
//
// The parameter list may be left out (`function Name {`). Parameters become the function's
// first locals: the builder writes `var first var second` at the start of the body, and the
// table row carries their count. The compiled source separates every token by one space, and
// the table gives each function's byte offset in it, so nothing is counted by hand.
namespace osc {

struct FunctionEntry {
    std::string name;
    int32_t entry = 0;
    int32_t argumentCount = 0;
};

struct CompiledScript {
    std::string source;
    std::vector<FunctionEntry> functions;
};

// False, with a message naming the line, for source the language cannot hold: a token or
// name over 31 bytes, an unclosed quote or block, a stray token outside a function, a
// repeated function name, more than 32 parameters, a malformed parameter list (two names
// without a comma between them among others), and a parameter that could never be read as
// its local: one named like a function of the script, a command, a word of the language or a
// global, or named twice.
bool CompileScript(std::string_view readable, CompiledScript* out, std::string* error);

// The container: "functions N", N rows "name entry count", then "source L", one newline
// and the L source bytes.
std::string WriteContainer(const CompiledScript& script);

// CompileScript then WriteContainer.
bool BuildOsc(std::string_view readable, std::string* image, std::string* error);

}  // namespace osc
