#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "platform/sdl/sdl_clock.h"
#include "runtime/application.h"

namespace {

// The frame clock on the real counter: each iteration is one frame (tick, then wait until
// 1/30 s has passed). Reports how far frame starts stray from the 33.3 ms mark.
void BM_FramePacing(benchmark::State& state) {
    platform::sdl::SdlClock clock;
    FrameClock frame_clock;
    frame_clock.Init(&clock);
    frame_clock.Reset();
    double previous = frame_clock.Tick();
    double worst_ms = 0.0;
    double total_ms = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        while (frame_clock.Wait()) {
        }
        const double now = frame_clock.Tick();
        const double length_ms = (now - previous) * 1000.0;
        worst_ms = std::max(worst_ms, std::abs(length_ms - FrameClock::kFrameLengthMs));
        total_ms += length_ms;
        previous = now;
        ++frames;
    }
    state.counters["mean_frame_ms"] = frames > 0 ? total_ms / static_cast<double>(frames) : 0.0;
    state.counters["worst_error_ms"] = worst_ms;
}
BENCHMARK(BM_FramePacing)->Iterations(90)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
