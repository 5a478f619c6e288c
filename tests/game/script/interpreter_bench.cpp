// 64 script threads of a typical event script (a loop with arithmetic on locals and
// globals, conditions, command calls, a command lasting several frames, and a sleep) run
// for 1000 frames. The counter "per_thread_frame" is the time of one thread's frame.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tests/game/script/script_fixture.h"

namespace {

constexpr int kThreads = 64;
constexpr int kFrames = 1000;

constexpr const char* kEventScript = R"(
function Actor(id) {
    var t = 0
    var x = 0
    while {
        t ++
        x = id * 10 + t
        if t % 30 == 0 {
            #3 += 1
        } else {
            #4 = Echo x
        }
        if #1 == "true" {
            break
        }
        if t % 7 == 0 {
            Wait 2
        }
        sleep 33
    }
}
)";

void BM_EventScriptThreads(benchmark::State& state) {
    scripttest::FakeProvider provider;
    Interpreter interpreter;
    interpreter.SetProvider(&provider);
    if (!scripttest::LoadReadable(interpreter, kEventScript)) {
        state.SkipWithError("script did not build");
        return;
    }
    std::vector<std::string> ids;
    for (int i = 0; i < kThreads; ++i) {
        ids.push_back(std::to_string(i));
    }
    for (auto _ : state) {
        state.PauseTiming();
        scripttest::LoadReadable(interpreter, kEventScript);  // drops the last run's threads
        for (int i = 0; i < kThreads; ++i) {
            const char* args[] = {ids[static_cast<size_t>(i)].c_str()};
            interpreter.Start("Actor", args);
        }
        state.ResumeTiming();
        for (int frame = 0; frame < kFrames; ++frame) {
            interpreter.Update();
        }
        benchmark::DoNotOptimize(interpreter.Global(4));
    }
    state.counters["per_thread_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kThreads * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EventScriptThreads)->Unit(benchmark::kMillisecond);

// The frame a thread caught in a loop that never waits costs before its step budget ends it.
void BM_RunawayThreadFrame(benchmark::State& state) {
    scripttest::FakeProvider provider;
    Interpreter interpreter;
    interpreter.SetProvider(&provider);
    if (!scripttest::LoadReadable(interpreter,
                                  "function Forever { var x = 0 while { x += 1 #2 = Echo x } }")) {
        state.SkipWithError("script did not build");
        return;
    }
    interpreter.Start("Forever");
    for (auto _ : state) {
        interpreter.Update();
    }
}
BENCHMARK(BM_RunawayThreadFrame)->Unit(benchmark::kMillisecond);

}  // namespace
