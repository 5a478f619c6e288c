/*
 * Runs short scripts through the interpreter and reads the outcome back from its globals, its
 * thread counts and the notes the FakeProvider collects. Scripts run in two ways: Call runs a
 * function at once to its end and drops what would wait, while Start lists a thread that advances
 * with each Update. Globals outlive a Load, so helpers and loops clear them where an old value
 * could pass for a new one. Further tests set the step and thread limits low to show how runaway
 * scripts are held back. The tokenizer and ScriptValue are also tested directly, without a running
 * script.
 */
#include "game/script/interpreter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/game/script/script_fixture.h"

namespace {

using scripttest::FakeProvider;
using scripttest::LoadReadable;

class InterpreterTest : public ::testing::Test {
protected:
    InterpreterTest() { interpreter.SetProvider(&provider); }
    // Clearing first drops the threads still listed, so the count that follows must be zero. This
    // gives each test of the fixture a leak check, including those that leave endless loops
    // running.
    ~InterpreterTest() override {
        interpreter.Clear();
        EXPECT_EQ(provider.liveThreads, 0) << "a command thread leaked";
    }

    // A failed ASSERT returns from Load only; the test that called it goes on with whatever the
    // interpreter then holds.
    void Load(const std::string& readable) {
        std::string error;
        ASSERT_TRUE(LoadReadable(interpreter, readable, &error)) << error;
    }

    // Runs `body` once in immediate mode and gives global #0.
    std::string RunBody(const std::string& body) {
        // Loading keeps the globals, so without this a body that never writes #0 would return the
        // previous case's result.
        interpreter.ClearGlobals();
        Load("function T {\n" + body + "\n}\n");
        interpreter.Call("T");
        return interpreter.Global(0).Text();
    }

    // Updates until global #0 reads "done"; the number of updates after the first, or -1.
    int FramesUntilDone(int limit = 20) {
        // The count starts at 0, so a script that finishes in the very first update gives 0 and
        // one that needs three updates gives 2.
        for (int frame = 0; frame < limit; ++frame) {
            interpreter.Update();
            if (interpreter.Global(0).View() == "done") {
                return frame;
            }
        }
        return -1;
    }

    // Declared ahead of the interpreter and so destroyed after it: the interpreter is given a
    // pointer to the provider and must not outlive it.
    FakeProvider provider;
    Interpreter interpreter;
};

// In most tables the body goes inside a function T and the expected text is what #0 holds
// afterwards; MalformedBlocksEndTheThread puts a whole script source there instead.
struct Case {
    const char* body;
    const char* expected;
};

// The right side is worked out first whatever the operator: 10 - 2 - 3 is 10 - (2 - 3), which is
// 11. Three takes no argument and closes its expression, so Three + 1 stays 3, while in Echo 1 + 2
// the sum is the argument.
TEST_F(InterpreterTest, ExpressionsEvaluateRightToLeftWithoutPrecedence) {
    // Plus adds when both sides read as numbers and joins the texts otherwise. Equality compares
    // text, so "01" == 1 is false, while >= compares numbers. Sums wrap at 32 bits, but a literal
    // that is too large is held at 2147483647. Dividing by zero gives the empty value. A joined
    // text is cut at 31 characters: 20 a's leave room for 11 b's.
    const Case cases[] = {
        {"#0 = 1 + 2 * 3", "7"},
        {"#0 = 10 - 2 - 3", "11"},
        {"#0 = \"ab\" + 3", "ab3"},
        {"#0 = 2 + 3", "5"},
        {"#0 = \"5abc\" + 1", "6"},
        {"#0 = \"\" + 3", "3"},
        {"#0 = \"01\" == 1", "false"},
        {"#0 = \"01\" >= 1", "true"},
        {"#0 = \"x\" != \"x\"", "false"},
        {"#0 = 3 < 4", "true"},
        {"#0 = 3 <= 2", "false"},
        {"#0 = 7 / 0", ""},
        {"#0 = 7 % 0", ""},
        {"#0 = -7 / 2", "-3"},
        {"#0 = -7 % 2", "-1"},
        {"#0 = \"abc\" * 2", "0"},
        {"#0 = 2147483647 + 1", "-2147483648"},
        {"#0 = -2147483648 / -1", "-2147483648"},
        {"#0 = -2147483648 % -1", "0"},
        {"#0 = 99999999999 + 0", "2147483647"},
        {"#0 = \"aaaaaaaaaaaaaaaaaaaa\" + \"bbbbbbbbbbbbbbbbbbbb\"",
         "aaaaaaaaaaaaaaaaaaaabbbbbbbbbbb"},
        {"#0 = 5 = 3", "3"},
        {"#0 = Unknown", "Unknown"},
        {"#0 = \"with space\"", "with space"},
        {"#0 = #32", "#32"},
        {"#0 = Three + 1", "3"},
        {"#0 = 1 + Three", "4"},
        {"#0 = Echo 1 + 2", "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunBody(c.body), c.expected) << c.body;
    }
}

TEST_F(InterpreterTest, VariablesAndCompoundOperators) {
    // An increment yields the new value, so #0 = x ++ stores 5 for x = 4. Assignments chain from
    // the right: a = b = 7 sets both, and the sum is 14. #32 names no global, so assigning to it
    // leaves #0 empty.
    const Case cases[] = {
        {"var x = 4 x ++ #0 = x", "5"},
        {"var x = 4 x -- #0 = x", "3"},
        {"var x = 4 #0 = x ++", "5"},
        {"var x = \"a\" x += \"b\" #0 = x", "ab"},
        {"var x = 10 x -= 4 #0 = x", "6"},
        {"var x = 10 x *= 4 #0 = x", "40"},
        {"var x = 10 x /= 4 #0 = x", "2"},
        {"var x = 10 x %= 4 #0 = x", "2"},
        {"var a = 1 var b = 2 a = b = 7 #0 = a + b", "14"},
        {"#5 = 2 #0 = #5 * #5", "4"},
        {"#32 = 9 #0 = #0", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunBody(c.body), c.expected) << c.body;
    }
}

TEST_F(InterpreterTest, AThirtyThirdLocalStoresNothing) {
    std::string body;
    // Fills the 32 local slots with v0 to v31, so the next var finds no room.
    for (int i = 0; i < 32; ++i) {
        body += "var v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    }
    body += "var extra = 99\n#1 = v31\n";
    EXPECT_EQ(RunBody(body), "");
    // v31 still reads 31, so the surplus variable was dropped and did not overwrite the last slot.
    EXPECT_EQ(interpreter.Global(1).View(), "31");
}

TEST_F(InterpreterTest, ArgumentsBindLeftToRightAndNestedCallsGoInner) {
    const std::string functions =
        "function Pair(a, b) { #0 = a #1 = b }\n"
        "function Plus10(x) { return x + 10 }\n";
    // The first argument takes in the whole of 1 + 2, and the 3 that follows becomes the second,
    // so both globals read 3.
    Load(functions + "function T { Pair 1 + 2 3 }");
    interpreter.Call("T");
    EXPECT_EQ(interpreter.Global(0).View(), "3");
    EXPECT_EQ(interpreter.Global(1).View(), "3");

    // Plus10 takes the 1 as its own argument and gives 11 to Pair, which then takes the 2 as its
    // second.
    Load(functions + "function T { Pair Plus10 1 2 }");
    interpreter.Call("T");
    EXPECT_EQ(interpreter.Global(0).View(), "11");
    EXPECT_EQ(interpreter.Global(1).View(), "2");

    // An operator behind a call's last argument belongs to that argument.
    Load("function T { #0 = Echo 5 == 1 }");
    // Echo receives the outcome of 5 == 1, not the 5, so it hands back "false".
    interpreter.Call("T");
    EXPECT_EQ(interpreter.Global(0).View(), "false");
}

TEST_F(InterpreterTest, StartFillsMissingArgumentsWithTheEmptyValue) {
    // The bar tells an empty argument from a function that never ran: the first leaves "|" in the
    // global, the second leaves nothing.
    Load("function F(a, b) { #0 = a + \"|\" #1 = b + \"|\" }");
    const char* one[] = {"x"};
    interpreter.Start("F", one);
    interpreter.Update();
    EXPECT_EQ(interpreter.Global(0).View(), "x|");
    EXPECT_EQ(interpreter.Global(1).View(), "|");

    // A null pointer counts as the empty value, and an argument beyond the two parameters is
    // dropped.
    const char* withNull[] = {nullptr, "y", "ignored"};
    interpreter.Start("F", withNull);
    interpreter.Update();
    EXPECT_EQ(interpreter.Global(0).View(), "|");
    EXPECT_EQ(interpreter.Global(1).View(), "y|");

    // An unknown name is no error: Start lists no thread, and Call gives the empty value.
    interpreter.Start("Missing");
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
    EXPECT_EQ(interpreter.Call("Missing").View(), "");
}

TEST_F(InterpreterTest, IfElseAndTheElseIfChain) {
    // A skipped block is skipped with everything nested in it. In the fifth case the inner else
    // must not be mistaken for the outer one, so only "z" is stored.
    const Case cases[] = {
        {"if 1 == 1 { #0 = \"A\" } else { #0 = \"B\" }", "A"},
        {"if 1 == 2 { #0 = \"A\" } else { #0 = \"B\" }", "B"},
        {"if 1 == 2 { #0 = \"A\" } #0 += \"after\"", "after"},
        {"if true { if 1 == 2 { #0 = \"x\" } else { #0 = \"inner\" } }", "inner"},
        {"if 1 == 2 { if 1 == 1 { #0 = \"x\" } else { #0 = \"y\" } } else { #0 += \"z\" }", "z"},
        // `else if` sets the pending block again: the second block runs whenever its own
        // condition holds, even after the first block ran.
        {"if 1 == 1 { #0 += \"A\" } else if 2 == 2 { #0 += \"B\" }", "AB"},
        {"if 1 == 1 { #0 += \"A\" } else if 2 == 3 { #0 += \"B\" }", "A"},
        {"#0 = else", "else"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunBody(c.body), c.expected) << c.body;
    }
}

TEST_F(InterpreterTest, BreakLeavesTheInnermostWhile) {
    // The inner loop adds 3 to n before its break, and the outer one stops at i == 2, giving n =
    // 6. Had break left both loops, n would be 3 and i would be 1.
    EXPECT_EQ(RunBody("var i = 0 var j = 0 var n = 0\n"
                      "while { i ++ j = 0\n"
                      "  while { j ++ n ++ if j == 3 { break } }\n"
                      "  if i == 2 { break } }\n"
                      "#0 = n + \",\" + i"),
              "6,2");
    // Outside a loop break does nothing, and the statement behind it still runs.
    EXPECT_EQ(RunBody("break #0 = \"on\""), "on");
}

TEST_F(InterpreterTest, MalformedBlocksEndTheThread) {
    // Written as compiled source: the builder refuses unbalanced blocks.
    const Case cases[] = {
        {"function T { #0 = \"a\" { #0 = \"b\" } } ", "a"},
        {"function T { #0 = \"a\" } #0 = \"b\" } ", "a"},
        {"function T { #0 = \"a\" var", "a"},
        {"function T { #0 = \"a\" function", "a"},
        // The end of the source cuts the expression off before it is applied.
        {"function T { #0 = \"a\" ", ""},
    };
    for (const Case& c : cases) {
        // The container is put together by hand, with one function entry for T, so the unbalanced
        // source reaches the interpreter without passing the builder.
        osc::CompiledScript script;
        script.source = c.body;
        script.functions.push_back({"T", 0, 0});
        interpreter.ClearGlobals();
        ASSERT_TRUE(scripttest::ParseImage(interpreter, osc::WriteContainer(script)));
        interpreter.Start("T");
        interpreter.Update();
        // What was stored before the fault stays stored; the thread ends without undoing it.
        EXPECT_EQ(interpreter.Global(0).View(), c.expected) << c.body;
        EXPECT_EQ(interpreter.ThreadCount(), 0u) << c.body;
    }
}

TEST_F(InterpreterTest, SleepWaitsWholeFrames) {
    // The time is rounded up to frames of 33 ms: 100 ms is a little over three frames and waits
    // four, 34 ms waits two. Zero and negative times do not wait at all.
    const struct {
        const char* ms;
        int frames;
    } cases[] = {{"100", 4}, {"34", 2}, {"33", 1}, {"1", 1}, {"0", 0}, {"-5", 0}};
    Load("function T(ms) { sleep ms #0 = \"done\" }");
    for (const auto& c : cases) {
        interpreter.ClearGlobals();
        const char* args[] = {c.ms};
        interpreter.Start("T", args);
        EXPECT_EQ(FramesUntilDone(), c.frames) << "sleep " << c.ms;
        EXPECT_EQ(interpreter.ThreadCount(), 0u);
    }
}

TEST_F(InterpreterTest, WhileWithSleepRunsOncePerFrame) {
    Load("function T { while { #1 ++ if #1 == 3 { break } sleep 33 } #0 = \"done\" }");
    interpreter.Start("T");
    // The passes of the loop fall in updates one, two and three. The third reaches the break
    // before the sleep and sets #0 in the same update, hence index 2.
    EXPECT_EQ(FramesUntilDone(), 2);
    EXPECT_EQ(interpreter.Global(1).View(), "3");
}

TEST_F(InterpreterTest, ChildRunsInItsParentsFrameAndWaits) {
    Load(
        "function Child { Note \"child\" Wait 3 return \"r\" }\n"
        "function T { #1 = Child Note \"parent\" #0 = \"done\" }");
    interpreter.Start("T");
    interpreter.Update();
    // The child has already run within its parent's first update, but the parent's own note is
    // held back until the child returns.
    EXPECT_EQ(provider.notes, std::vector<std::string>{"child"});
    // Wait 3 spans three updates and the first was spent above, so the child returns and the
    // parent finishes in the second one counted here.
    EXPECT_EQ(FramesUntilDone(), 1);
    EXPECT_EQ(interpreter.Global(1).View(), "r");
    EXPECT_EQ(provider.notes, (std::vector<std::string>{"child", "parent"}));
}

TEST_F(InterpreterTest, ReturnOnlySetsTheValue) {
    // Statements after a return still run, so the note is taken and the second return replaces the
    // 1 with 2.
    Load("function F { return 1 Note \"after\" return 2 }\nfunction T { #0 = F }");
    interpreter.Call("T");
    EXPECT_EQ(interpreter.Global(0).View(), "2");
    EXPECT_EQ(provider.notes, std::vector<std::string>{"after"});
}

TEST_F(InterpreterTest, ParallelAndInterrupt) {
    Load(
        "function Loop { while { #1 ++ sleep 33 } }\n"
        "function Main { parallel Loop #0 = \"main\" }\n"
        "function Stop { interrupt \"Loop\" }");
    interpreter.Start("Main");
    interpreter.Update();
    // Appended while the last thread ran: it waits for the next pass.
    EXPECT_EQ(interpreter.Global(0).View(), "main");
    EXPECT_EQ(interpreter.Global(1).View(), "");
    // Main has ended and the one thread left is Loop, listed but not yet run.
    EXPECT_EQ(interpreter.ThreadCount(), 1u);
    interpreter.Update();
    interpreter.Update();
    EXPECT_EQ(interpreter.Global(1).View(), "2");

    // Stop is listed behind Loop, so in the next pass Loop counts once more, to 3, before the
    // interrupt takes effect.
    interpreter.Start("Stop");
    interpreter.Update();
    EXPECT_EQ(interpreter.Global(1).View(), "3") << "Loop ran before Stop in this pass";
    interpreter.Update();
    EXPECT_EQ(interpreter.Global(1).View(), "3");
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
}

TEST_F(InterpreterTest, AParallelCallGivesTheValueFedIntoIt) {
    const Case cases[] = {
        {"#0 = parallel Echo 5", "5"},
        {"#0 = parallel Three", ""},
        // A parallel operand that is no call is dropped; the next one takes its place.
        {"#0 = parallel 7 8", "8"},
    };
    for (const Case& c : cases) {
        interpreter.ClearGlobals();
        Load(std::string("function T { ") + c.body + " }");
        // Started, not called, because the order of passes matters here: the parallel thread is
        // listed behind T and runs only in the second update.
        interpreter.Start("T");
        interpreter.Update();
        // Echo has not run at this point, so the 5 is its argument and not its return value. Three
        // takes no argument and therefore gives the empty value.
        EXPECT_EQ(interpreter.Global(0).View(), c.expected) << c.body;
        // The second update lets the parallel thread run and end; without it the thread would
        // still be listed.
        interpreter.Update();
        EXPECT_EQ(interpreter.ThreadCount(), 0u) << c.body;
    }
}

TEST_F(InterpreterTest, AThreadStartedBeforeTheLastOneRunsInTheSamePass) {
    Load(
        "function Main { parallel Note \"late\" }\n"
        "function Other { Note \"other\" }");
    interpreter.Start("Main");
    interpreter.Start("Other");
    interpreter.Update();
    // Note is appended behind Other while Other is still waiting for its turn, so the pass goes on
    // to reach it, and "other" comes first.
    EXPECT_EQ(provider.notes, (std::vector<std::string>{"other", "late"}));
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
}

TEST_F(InterpreterTest, ThreadsBeyondTheLimitDoNotStart) {
    interpreter.SetThreadLimit(4);
    Load(
        "function Idle { while { sleep 33 } }\n"
        "function Try { #0 = Echo \"ran\" #1 = \"went on\" }");
    // Five starts against a limit of four: the last one is refused without disturbing the others.
    for (int i = 0; i < 5; ++i) {
        interpreter.Start("Idle");
    }
    EXPECT_EQ(interpreter.ThreadCount(), 4u);
    EXPECT_EQ(interpreter.LiveThreadCount(), 4);
    // Call needs a slot too. With none free the function does not begin, which the empty #1
    // confirms.
    EXPECT_EQ(interpreter.Call("Try").View(), "");
    EXPECT_EQ(interpreter.Global(1).View(), "");

    interpreter.Interrupt("Idle");
    interpreter.Update();
    // Three new Idle threads leave exactly one of the four slots free.
    interpreter.Start("Idle");
    interpreter.Start("Idle");
    interpreter.Start("Idle");
    // Try takes the last slot: the call inside it finds no room, gives the empty value, and
    // the thread goes on.
    interpreter.Call("Try");
    EXPECT_EQ(interpreter.Global(0).View(), "");
    EXPECT_EQ(interpreter.Global(1).View(), "went on");

    interpreter.Interrupt("Idle");
    interpreter.Update();
    EXPECT_EQ(interpreter.LiveThreadCount(), 0);
    // With the slots free again there is room for Try and for the Echo inside it, so the value
    // arrives this time.
    interpreter.Call("Try");
    EXPECT_EQ(interpreter.Global(0).View(), "ran");
}

TEST_F(InterpreterTest, ThreadsThatKeepStartingThreadsAreBounded) {
    // Both limits are set low: 16 threads cap how far the copies spread, and 1000 steps end the
    // pass of a thread that would otherwise loop on.
    interpreter.SetThreadLimit(16);
    interpreter.SetStepLimit(1000);
    const char* cases[] = {
        // Each thread starts two more that run in the same pass.
        "function F { #1 ++ parallel F parallel F }",
        // Each level starts a listed copy and recurses as a child.
        "function F { #1 ++ parallel F F }",
        "function F { while { parallel F } }",
    };
    for (const char* source : cases) {
        interpreter.ClearGlobals();
        Load(source);
        interpreter.Start("F");
        for (int frame = 0; frame < 4; ++frame) {
            interpreter.Update();
            EXPECT_LE(interpreter.LiveThreadCount(), 16) << source;
        }
        // The third source never touches #1, so its thread count has to show that it ran; for the
        // other two the counter does.
        EXPECT_GT(interpreter.Global(1).ToInt() + static_cast<int>(interpreter.ThreadCount()), 1)
            << source;
    }
    interpreter.Clear();
    EXPECT_EQ(interpreter.LiveThreadCount(), 0);
}

TEST(RunThreadTokenTest, SpacesSeparateAndQuotesKeepTheirRun) {
    // The returned offset is the position just behind the token, quotes included. Only spaces
    // separate, so tabs and line breaks stay inside a token. Offsets outside the text, such as 9
    // or -1 for "abc", give an empty token and the text's length.
    const struct {
        const char* source;
        int32_t offset;
        const char* token;
        int32_t next;
    } cases[] = {
        {"abc def", 0, "abc", 3},
        {"abc def", 3, "def", 7},
        {"   x", 0, "x", 4},
        {"a\tb\nc d", 0, "a\tb\nc", 5},
        {"\"a b\"c", 0, "\"a b\"", 5},
        {"ab\"c d\" e", 0, "ab\"c d\"", 7},
        {"\"open to the end", 0, "\"open to the end", 16},
        {"abc", 3, "", 3},
        {"abc", 9, "", 3},
        {"abc", -1, "", 3},
        {"    ", 0, "", 4},
        {"0123456789012345678901234567890123456789 z", 0, "0123456789012345678901234567890", 40},
    };
    for (const auto& c : cases) {
        // Holds 31 characters and the terminator. A longer token is cut to fit, yet the offset
        // still moves past all of it: the 40 digits return 40, so the cut-off rest is not read as
        // another token.
        char token[RunThread::kTokenBytes];
        const auto length = static_cast<int32_t>(std::strlen(c.source));
        EXPECT_EQ(RunThread::NextToken(c.source, length, c.offset, token), c.next)
            << c.source << " @" << c.offset;
        EXPECT_STREQ(token, c.token) << c.source << " @" << c.offset;
    }
}

TEST_F(InterpreterTest, InterruptMatchesListedThreadsOnly) {
    Load(
        "function Inner { Wait 5 #1 = \"inner\" }\n"
        "function Outer { Inner #0 = \"done\" }\n");
    interpreter.Start("Outer");
    interpreter.Update();
    // Inner runs as a child inside Outer and is not listed itself, so its name matches nothing and
    // it keeps waiting.
    interpreter.Interrupt("Inner");
    // Wait 5 used one update above and needs four more, the last of which has index 3.
    EXPECT_EQ(FramesUntilDone(), 3);
    EXPECT_EQ(interpreter.Global(1).View(), "inner");
}

TEST_F(InterpreterTest, CallIsImmediateAndDropsWhatWouldWait) {
    Load(
        "function F { return 1 Wait 3 return 2 }\n"
        "function G { sleep 100 parallel Note \"x\" interrupt \"F\" return 5 }\n"
        "function H { Echo Wait 3 }\n"
        "function Forever { while { #1 ++ } }");
    // The call is dropped at the Wait, so the second return is never reached and the value set
    // before it stands.
    EXPECT_EQ(interpreter.Call("F").View(), "1");
    EXPECT_EQ(provider.liveThreads, 0);
    // A sleep does not end an immediate call: it is passed over, and the statements behind it run
    // in the same call.
    EXPECT_EQ(interpreter.Call("G").View(), "5");
    EXPECT_EQ(provider.notes, std::vector<std::string>{"x"});
    // Echo's thread is held by its call node while Wait runs; both go with the Call.
    interpreter.Call("H");
    EXPECT_EQ(provider.liveThreads, 0);

    // An immediate call has no later frame to go on in, so the step budget is what makes Forever
    // return here.
    interpreter.SetStepLimit(1000);
    interpreter.Call("Forever");
    EXPECT_GT(interpreter.Global(1).ToInt(), 0);
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
}

TEST_F(InterpreterTest, ALoopThatNeverWaitsGivesUpTheFrame) {
    Load("function Forever { while { #1 ++ } }");
    interpreter.SetStepLimit(1000);
    interpreter.Start("Forever");
    interpreter.Update();
    const int first = interpreter.Global(1).ToInt();
    interpreter.Update();
    EXPECT_GT(first, 0);
    // The counter keeps growing because the loop resumes where the budget stopped it; the thread
    // is held back, not ended.
    EXPECT_GT(interpreter.Global(1).ToInt(), first);
    EXPECT_EQ(interpreter.ThreadCount(), 1u);
}

TEST_F(InterpreterTest, ABranchingCallTreeSharesOneBudgetPerFrame) {
    // Two billion calls if run out: children draw on their top thread's budget.
    Load("function F(n) { #1 ++ if n > 0 { F n - 1 F n - 1 } }");
    interpreter.SetStepLimit(5000);
    const char* args[] = {"30"};
    interpreter.Start("F", args);
    interpreter.Update();
    const int first = interpreter.Global(1).ToInt();
    interpreter.Update();
    EXPECT_GT(first, 10);
    // Each call of F reads several tokens, so a shared budget of 5000 must leave the counter well
    // below that. A budget for each child would let it run far past.
    EXPECT_LT(first, 5000);
    EXPECT_GT(interpreter.Global(1).ToInt(), first);
    EXPECT_EQ(interpreter.ThreadCount(), 1u);
    // An immediate call that uses up its budget is cut off and gives the empty value.
    EXPECT_EQ(interpreter.Call("F", args).View(), "");
}

TEST_F(InterpreterTest, UnboundedRecursionEndsTheThread) {
    Load("function R { #1 ++ R }");
    interpreter.Start("R");
    interpreter.Update();
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
    // The first run of R is not nested and counts once, and each permitted level adds one more: a
    // depth limit of 256 gives 257.
    EXPECT_EQ(interpreter.Global(1).ToInt(), RunThread::kMaxCallDepth + 1);
}

TEST_F(InterpreterTest, AnExpressionLeftOpenInALoopEndsTheThread) {
    // No operand ever completes, so every pass round the loop leaves more nodes behind; the
    // budget alone would only make the thread yield.
    const char* cases[] = {
        "function T { while { 1 + } }",
        "function T { while { Echo } }",
        "function T { while { if } }",
    };
    // Leaves enough steps for the open expression to reach the node limit within a single update;
    // with a small budget the thread would yield first and still be listed.
    interpreter.SetStepLimit(100000);
    for (const char* source : cases) {
        Load(source);
        interpreter.Start("T");
        interpreter.Update();
        EXPECT_EQ(interpreter.ThreadCount(), 0u) << source;
    }
    // A long expression written out is well within the bound.
    std::string sum = "#0 = 1";
    // Operators apply from the right, so the operands stay open until the last has been read. The
    // 300 additions to the first 1 give 301.
    for (int i = 0; i < 300; ++i) {
        sum += " + 1";
    }
    EXPECT_EQ(RunBody(sum), "301");
}

// Counts the places where part occurs. The search moves on by one character each time, so
// overlapping matches count as well.
size_t CountOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// A guard that stops a faulty script says so once per loaded script, naming the script and
// the function it stopped, however often the script runs into it again.
TEST_F(InterpreterTest, EachSafetyLimitIsReportedOnceWithTheScriptAndFunction) {
    const struct {
        const char* source;
        const char* start;
        int starts;
        int32_t steps;
        int32_t threads;
        const char* message;
    } cases[] = {
        {"function Forever { while { #1 ++ } }", "Forever", 1, 1000, 16,
         "Script test.osc, function Forever: read 1000 tokens without waiting"},
        {"function Idle { while { sleep 33 } }", "Idle", 6, 1000, 4,
         "Script test.osc, function Idle: not started: 4 script threads exist already"},
        {"function R { #1 ++ R }", "R", 2, 100000, 1024,
         "Script test.osc, function R: calls nested deeper than 256; the thread ends"},
        {"function T { while { 1 + } }", "T", 2, 100000, 16,
         "Script test.osc, function T: an expression holds more than 1024 nodes"},
    };
    // Each row sets its own limits so that only the guard it names is hit. Idle, for instance, is
    // started six times against four slots and must not run out of steps.
    for (const auto& c : cases) {
        interpreter.SetStepLimit(c.steps);
        interpreter.SetThreadLimit(c.threads);
        ::testing::internal::CaptureStderr();
        Load(c.source);
        // Set before the first start, since the report has to carry the name when a limit is hit.
        interpreter.SetScriptName("test.osc");
        // Three rounds run into the same guard again and again, which gives the message a chance
        // to repeat if it were not held to one.
        for (int frame = 0; frame < 3; ++frame) {
            for (int i = 0; i < c.starts; ++i) {
                interpreter.Start(c.start);
            }
            interpreter.Update();
        }
        std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(CountOf(report, c.message), 1u) << c.source << "\n" << report;
        // A single line break in the captured text means that no other message was printed beside
        // the expected one.
        EXPECT_EQ(CountOf(report, "\n"), 1u) << c.source << "\n" << report;

        // A script loaded again is reported again.
        ::testing::internal::CaptureStderr();
        interpreter.Clear();
        Load(c.source);
        interpreter.SetScriptName("test.osc");
        for (int i = 0; i < c.starts; ++i) {
            interpreter.Start(c.start);
        }
        interpreter.Update();
        report = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(CountOf(report, c.message), 1u) << c.source << "\n" << report;
        interpreter.Clear();
    }
    // A call cut off by the budget says so.
    interpreter.SetStepLimit(1000);
    Load("function Forever { while { #1 ++ } }");
    ::testing::internal::CaptureStderr();
    interpreter.Call("Forever");
    // A Call gets a longer message than a listed thread, as it cannot go on in a later frame. The
    // search starts at the function, so the text in front of it is left open.
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "function Forever: read 1000 tokens without "
                  "waiting (a loop that never waits?); the call is "
                  "cut off"),
              std::string::npos);
}

TEST_F(InterpreterTest, GlobalsAreSharedAndLocalsAreNot) {
    Load(
        "function A { var x = \"a\" #5 = \"A\" sleep 33 #0 = x + #6 }\n"
        "function B { var x = \"b\" #6 = \"B\" sleep 33 #1 = x + #5 }");
    interpreter.Start("A");
    interpreter.Start("B");
    interpreter.Update();
    interpreter.Update();
    // In the first update A sets #5 and B sets #6, then both sleep one frame. In the second each
    // joins its own x with the other's global, so the equally named locals have not mixed.
    EXPECT_EQ(interpreter.Global(0).View(), "aB");
    EXPECT_EQ(interpreter.Global(1).View(), "bA");
}

TEST_F(InterpreterTest, LoadingAnotherScriptKeepsTheGlobalsOnly) {
    Load("function Loop { while { sleep 33 } }");
    interpreter.Global(7).Assign("kept");
    interpreter.Start("Loop");
    interpreter.Update();
    ASSERT_EQ(interpreter.ThreadCount(), 1u);
    Load("function Other { }");
    // The old script's thread goes with the script, since the source it was running is no longer
    // loaded.
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
    EXPECT_EQ(interpreter.Global(7).View(), "kept");
    EXPECT_EQ(interpreter.FindFunction("Loop"), nullptr);
    EXPECT_NE(interpreter.FindFunction("Other"), nullptr);
    // Wait comes from the provider and not from a script, so it is still found after the change.
    EXPECT_NE(interpreter.FindFunction("Wait"), nullptr);
}

TEST(ScriptValueTest, NumericReadingAndTruth) {
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // 42x" is 42. The value alone cannot tell "0" from "abc"; that is what IsNumeric is for. "-0"
    // reads as 0 but does not count as a number.
    const struct {
        const char* text;
        int32_t value;
        bool numeric;
    } cases[] = {{"  42x", 42, true}, {"-0", 0, false}, {"0", 0, true},  {"abc", 0, false},
                 {"+7", 7, true},     {"", 0, false},   {"00", 0, true}, {"-12", -12, true},
                 {"\t5", 5, true},    {"- 5", 0, false}};
    for (const auto& c : cases) {
        const ScriptValue v(c.text);
        EXPECT_EQ(v.ToInt(), c.value) << c.text;
        EXPECT_EQ(v.IsNumeric(), c.numeric) << c.text;
    }
    // Truth is the exact text "true": neither another spelling nor a nonzero number counts.
    EXPECT_TRUE(ScriptValue("true").IsTrue());
    EXPECT_FALSE(ScriptValue("True").IsTrue());
    EXPECT_FALSE(ScriptValue("1").IsTrue());
    // The constructor cuts to 31 characters, the same bound that joined texts meet in the
    // expression test.
    EXPECT_EQ(ScriptValue(std::string(40, 'z')).View(), std::string(31, 'z'));
}

}  // namespace
