#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/game/support/scenario.h"

// The player's frame (input, update with its collision moves, condition) over a scripted
// timeline that walks to a platform, climbs it, runs along it, drops off its far edge and
// starts again: 10 000 frames an iteration.

namespace {

constexpr int32_t kFrames = 10000;

scenario::ScenarioOptions Room() {
    scenario::ScenarioOptions options;
    options.paths = {
        {{60, 0, 0}, {0, 0, 0}},
        {{-5, 30, 0}, {-60, 30, 0}},
        {{-60, 0, 0}, {-150, 0, 0}},
    };
    return options;
}

// The frame as the scenario steps it, with only the player's own calls timed (its input,
// the object update that runs it, its condition): the keyboard tracker and the draw list
// of the harness cost more than the player and are left out of the figure.
void BM_PlayerTimeline(benchmark::State& state) {
    scenario::Scenario s(Room());
    const std::vector<scenario::InputRow> cycle = {
        {110, "Right"}, {80, "Right Run"}, {40, "Right"}, {40, ""}};
    int32_t cycleFrames = 0;
    for (const scenario::InputRow& row : cycle)
        cycleFrames += row.frames;
    int32_t climbs = 0;
    for (auto _ : state) {
        std::chrono::nanoseconds spent{0};
        int32_t done = 0;
        while (done < kFrames) {
            s.input = scenario::InputTimeline(cycle);
            s.Place({20, 0, 0}, true);
            for (int32_t i = 0; i < cycleFrames && done < kFrames; ++i, ++done) {
                s.drawList.Clear();
                const PlayerInputFrame input = s.input.Next();
                const auto start = std::chrono::steady_clock::now();
                s.player.Input(input);
                s.objects.Update(s.drawList, s.camera);
                s.player.UpdateCondition();
                spent += std::chrono::steady_clock::now() - start;
                s.camera.Update(s.player.LookAtPoint(), s.player.EyePoint());
                s.camera.BuildMatrices();
                ++s.frame;
                climbs += s.player.GetMode() == PlayerObject::kModeClimb ? 1 : 0;
            }
        }
        s.sounds.Clear();
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    benchmark::DoNotOptimize(climbs);
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["time_per_frame"] = benchmark::Counter(
        double(state.iterations()) * kFrames,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_PlayerTimeline)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
