#pragma once

// The two ways the actors reach the event script: run a function at once and read its
// result (a check hook, an enemy's hook), or start it as a script thread of its own (a field
// object's event). InterpreterHooks is the game's, over the loaded script; tests record the
// calls instead. Arguments are texts; a function that declares more parameters than it is
// given gets empty values for the rest.

#include <span>
#include <string>

class Interpreter;

class ScriptHooks {
public:
    virtual ~ScriptHooks() = default;
    // The function's return value as a text; empty for an unknown function.
    virtual std::string Call(const char* function, std::span<const char* const> arguments) = 0;
    // Runs from the next script update on; an unknown function starts nothing.
    virtual void Start(const char* function, std::span<const char* const> arguments) = 0;
};

class InterpreterHooks : public ScriptHooks {
public:
    explicit InterpreterHooks(Interpreter& interpreter) : interpreter_(interpreter) {}
    std::string Call(const char* function, std::span<const char* const> arguments) override;
    void Start(const char* function, std::span<const char* const> arguments) override;

private:
    Interpreter& interpreter_;
};
