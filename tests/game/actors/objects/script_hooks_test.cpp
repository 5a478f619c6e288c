#include "game/actors/objects/script_hooks.h"

#include <gtest/gtest.h>

#include "game/script/interpreter.h"

namespace {

// The game's hooks run the loaded script's functions: a call answers at once, a start runs
// from the next script update.
TEST(InterpreterHooksTest, CallsAnswerAtOnceAndStartsRunAtTheNextUpdate) {
    Interpreter interpreter;
    const std::string source =
        "function Check { return \" -12x\" } function Open { #0 = \"opened\" }";
    ASSERT_TRUE(interpreter.SetProgram(
        source, {{"Check", 0, 2, 0}, {"Open", int32_t(source.find("function Open")), 0, 0}}));
    InterpreterHooks hooks(interpreter);
    const char* arguments[2] = {"chest", "Player"};
    EXPECT_EQ(hooks.Call("Check", arguments), " -12x");
    EXPECT_EQ(hooks.Call("Missing", arguments), "");
    hooks.Start("Open", {});
    EXPECT_EQ(interpreter.Global(0).View(), "");
    EXPECT_EQ(interpreter.ThreadCount(), 1u);
    interpreter.Update();
    EXPECT_EQ(interpreter.Global(0).View(), "opened");
    hooks.Start("Missing", {});
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
}

}  // namespace
