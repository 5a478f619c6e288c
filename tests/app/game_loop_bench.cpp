#include <benchmark/benchmark.h>

#include "app/app.h"
#include "platform/headless/headless_services.h"

namespace {

// Closes the game through its own question after a number of frames.
class StopAfter final : public FrameObserver {
public:
    StopAfter(platform::headless::HeadlessWindow& window, int64_t frames)
        : window_(window), frames_(frames) {}
    void FrameEnded(int64_t frame, bool) override {
        if (frame + 1 == frames_) {
            window_.SetYesNoAnswer(true);
            platform::Event close;
            close.type = platform::EventType::CloseRequest;
            window_.QueueEvent(close);
        }
    }

private:
    platform::headless::HeadlessWindow& window_;
    int64_t frames_;
};

// The whole program on the headless back end: start-up, N frames of the main loop with the
// fake clock, shutdown. Frames per second of real time is what a headless test run costs.
void BM_HeadlessGameRun(benchmark::State& state) {
    const int64_t frames = state.range(0);
    for (auto _ : state) {
        platform::headless::HeadlessServices services;
        services.Install();
        StopAfter stop(services.window(), frames);
        benchmark::DoNotOptimize(RunGame(&stop));
    }
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_HeadlessGameRun)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
