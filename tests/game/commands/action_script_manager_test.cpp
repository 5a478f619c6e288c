#include "game/commands/action_script_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/commands/command_table.h"
#include "game/script/interpreter.h"
#include "tests/game/script/script_fixture.h"

namespace {

using Thread = ActionScriptManager::ExFunctionThread;

// What the test commands see and do; commands are plain functions, so they reach the test
// through this one record.
struct Probe {
    bool conditionHolds = false;
    std::vector<int32_t> waitSteps;
    std::vector<std::string> seenArguments;
};
Probe* probe = nullptr;

// Echo a b: gives "a|b" and ends at once.
CommandEnd Echo(Thread& thread) {
    thread.SetResult(
        ScriptValue::Concat(ScriptValue::Concat(thread.Arg(0), ScriptValue("|")), thread.Arg(1)));
    probe->seenArguments.emplace_back(thread.Arg(2).Text());
    return CommandEnd::kAtOnce;
}

// Later: ends one frame later with the result "later".
CommandEnd Later(Thread& thread) {
    thread.SetResult("later");
    return CommandEnd::kNextFrame;
}

// Until: waits until the probe's condition holds; gives the step it ended on.
CommandEnd Until(Thread& thread) {
    probe->waitSteps.push_back(thread.Step());
    if (thread.Step() == 0 || !probe->conditionHolds) {
        return CommandEnd::kWaiting;
    }
    thread.SetResultInt(thread.Step());
    return CommandEnd::kAtOnce;
}

// Numbers: the argument readings, tenths and truth.
CommandEnd Numbers(Thread& thread) {
    probe->seenArguments.push_back(std::to_string(thread.ArgInt(0)) + " " +
                                   std::to_string(thread.ArgTenths(1)) + " " +
                                   (thread.ArgBool(2) ? "yes" : "no"));
    return CommandEnd::kAtOnce;
}

constexpr ScriptCommandSpec kCommands[] = {
    {"Echo", 1, 2, Echo},       {"Later", 2, 0, Later},    {"Until", 3, 0, Until},
    {"Numbers", 4, 3, Numbers}, {"Silent", 5, 0, nullptr},
};

class ActionScriptManagerTest : public ::testing::Test {
protected:
    ActionScriptManagerTest() : table({kCommands}), manager(table) {
        probe = &state;
        interpreter.SetProvider(&manager);
    }
    ~ActionScriptManagerTest() override {
        interpreter.Clear();
        probe = nullptr;
    }

    void Load(const std::string& readable) {
        std::string error;
        ASSERT_TRUE(scripttest::LoadReadable(interpreter, readable, &error)) << error;
    }
    std::string Global(int i) const { return interpreter.Global(i).Text(); }

    Probe state;
    ScriptCommandTable table;
    ActionScriptManager manager;
    Interpreter interpreter;
};

TEST_F(ActionScriptManagerTest, CommandEndingAtOnceLetsTheScriptGoOnInTheSameFrame) {
    Load("function T { #0 = Echo \"a\" 1 + 2\n #1 = \"after\" }");
    interpreter.Start("T");
    interpreter.Update();
    EXPECT_EQ(Global(0), "a|3");
    EXPECT_EQ(Global(1), "after");
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
    // An argument beyond the row's count reads as empty.
    EXPECT_EQ(state.seenArguments, std::vector<std::string>{""});
}

TEST_F(ActionScriptManagerTest, CommandEndingOneFrameLaterHoldsItsCallerOneFrame) {
    Load("function T { #0 = \"before\"\n #1 = Later\n #0 = \"after\" }");
    interpreter.Start("T");
    interpreter.Update();
    EXPECT_EQ(Global(0), "before");
    EXPECT_EQ(Global(1), "");
    interpreter.Update();
    EXPECT_EQ(Global(0), "after");
    EXPECT_EQ(Global(1), "later");
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
}

TEST_F(ActionScriptManagerTest, WaitingCommandEndsInTheRunItsConditionHolds) {
    Load("function T { #0 = Until\n #1 = \"after\" }");
    interpreter.Start("T");
    for (int frame = 0; frame < 3; ++frame) {
        interpreter.Update();
    }
    EXPECT_EQ(Global(1), "");
    state.conditionHolds = true;
    interpreter.Update();
    EXPECT_EQ(Global(0), "3");
    EXPECT_EQ(Global(1), "after") << "the caller goes on in the same frame";
    EXPECT_EQ(state.waitSteps, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST_F(ActionScriptManagerTest, RowWithoutACommandNeverEnds) {
    Load("function T { Silent\n #0 = \"after\" }");
    interpreter.Start("T");
    for (int frame = 0; frame < 30; ++frame) {
        interpreter.Update();
    }
    EXPECT_EQ(Global(0), "");
    EXPECT_EQ(interpreter.ThreadCount(), 1u);
    interpreter.Interrupt("T");
    interpreter.Update();
    EXPECT_EQ(interpreter.ThreadCount(), 0u);
}

TEST_F(ActionScriptManagerTest, ArgumentsReadAsNumbersTenthsAndTruth) {
    Load(
        "function T { Numbers 12 100 \"true\"\n Numbers \"x\" -5 1\n"
        " Numbers \" 7z\" 0 \"TRUE\" }");
    interpreter.Start("T");
    interpreter.Update();
    EXPECT_EQ(state.seenArguments,
              (std::vector<std::string>{"12 10.000000 yes", "0 -0.500000 no", "7 0.000000 no"}));
}

TEST_F(ActionScriptManagerTest, ScriptFunctionOfACommandsNameWins) {
    Load("function Echo(a, b) { return \"script\" }\nfunction T { #0 = Echo 1 2 }");
    interpreter.Start("T");
    interpreter.Update();
    EXPECT_EQ(Global(0), "script");
    EXPECT_TRUE(state.seenArguments.empty());
}

TEST_F(ActionScriptManagerTest, ImmediateCallDropsAWaitingCommand) {
    Load("function F { return \"first\"\n Until\n return \"never\" }");
    EXPECT_EQ(std::string(interpreter.Call("F").Text()), "first");
    EXPECT_EQ(state.waitSteps, std::vector<int32_t>{0});
    EXPECT_EQ(interpreter.LiveThreadCount(), 0);
}

TEST_F(ActionScriptManagerTest, ThreadsCarryTheirOwnerAndRow) {
    SharedState* shared = reinterpret_cast<SharedState*>(&state);
    ActionScreen* owner = reinterpret_cast<ActionScreen*>(&interpreter);
    manager.SetOwner(owner, shared);
    const ScriptFunctionRecord* row = manager.FindFunction("Later");
    ASSERT_NE(row, nullptr);
    RunThread* created = manager.CreateThread(*row);
    auto* thread = static_cast<Thread*>(created);
    EXPECT_EQ(thread->Screen(), owner);
    EXPECT_EQ(thread->Shared(), shared);
    EXPECT_EQ(&thread->Row(), row);
    EXPECT_EQ(thread->Step(), 0);
    EXPECT_FALSE(thread->Done());
    delete created;
}

}  // namespace
