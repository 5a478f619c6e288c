/*
 * Forwards both kinds of script call to the interpreter; Call copies the result's view into a
 * string the caller owns.
 */
#include "game/actors/objects/script_hooks.h"

#include "game/script/interpreter.h"

std::string InterpreterHooks::Call(const char* function, std::span<const char* const> arguments) {
    return std::string(interpreter_.Call(function, arguments).View());
}

void InterpreterHooks::Start(const char* function, std::span<const char* const> arguments) {
    interpreter_.Start(function, arguments);
}
