/*
 * Times the frames of a run and writes memory pool, live resource and frame time figures at chosen
 * frame counts. FrameEnded takes its timing sample before it writes, so a report includes the
 * frame that just ended; Finish fails when a chosen count lies beyond the run's length.
 */
#include "tools/headless/pool_report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "render/sprite/resource_manager.h"
#include "render/texture.h"
#include "runtime/memory.h"
#include "sound/sound_resource.h"

namespace headless {

double FrameTimes::Percentile(double p) const {
    if (samples_.empty()) {
        return 0.0;
    }
    // Sorting a copy leaves samples_ in run order.
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    // With 5 samples and p = 50 the rank is ceil(2.5) = 3, so the index is 2, the third smallest.
    // The min below holds the index in range should rounding carry the rank past the end.
    const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
    const size_t index = rank < 1.0 ? 0 : static_cast<size_t>(rank) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

namespace {

std::string_view PoolName(const CMemory& pool) {
    std::string_view name(pool.GetName());
    // The trimmed view still points into the pool's own name, so it is valid only as long as that
    // is.
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    return name;
}

class PoolReportRun final : public RunExtension {
public:
    PoolReportRun(std::set<int64_t> counts, int64_t frames, std::ostream& out)
        : counts_(std::move(counts)), frames_(frames), out_(out) {}

    void FrameEnded(int64_t frame, bool) override {
        const auto now = std::chrono::steady_clock::now();
        // Frame 0 has no earlier end to measure from, so after N frames there are N - 1 samples.
        if (frame > 0) {
            times_.Add(std::chrono::duration<double, std::milli>(now - last_).count());
        }
        // Stored before the writing below, so the time a report takes to write falls into the next
        // sample.
        last_ = now;
        const int64_t run = frame + 1;
        if (counts_.contains(run)) {
            WritePools(run);
            WriteLive();
        } else if (run == frames_) {
            WriteLive();
        }
    }

    bool Finish(std::string& error) override {
        // The set is sorted, so the error names the smallest count that was out of reach.
        for (int64_t count : counts_) {
            if (count > frames_) {
                error =
                    "the pool report after " + std::to_string(count) + " frames was never reached";
                return false;
            }
        }
        return true;
    }

private:
    void WritePools(int64_t run) {
        out_ << "pool-report frames=" << run << "\n";
        for (int i = 0; i < kMemoryPoolCount; ++i) {
            const CMemory* pool = GetMemoryPool(static_cast<MemoryPool>(i));
            const std::string_view name = PoolName(*pool);
            out_ << "pool " << name << " in_use=" << pool->GetInUse() << " peak=" << pool->GetPeak()
                 << " size=" << pool->GetSize() << "\n";
        }
        out_.flush();
    }

    void WriteLive() {
        out_ << "live sprite_projects=" << ss::ResourceManager::GetInstance().Count()
             << " gl_textures=" << LiveGlTextureCount()
             << " sound_resources=" << CSoundResourceManager::GetInstance().Count() << "\n";
        char line[160];
        std::snprintf(line, sizeof line,
                      "frame_ms count=%zu p50=%.3f p90=%.3f p99=%.3f p999=%.3f max=%.3f\n",
                      times_.Count(), times_.Percentile(50), times_.Percentile(90),
                      times_.Percentile(99), times_.Percentile(99.9), times_.Percentile(100));
        out_ << line;
        out_.flush();
    }

    std::set<int64_t> counts_;
    int64_t frames_;
    std::ostream& out_;
    FrameTimes times_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace

std::unique_ptr<RunExtension> MakePoolReportRun(const HeadlessOptions& options, std::ostream& out) {
    if (options.pool_report_frames.empty()) {
        return nullptr;
    }
    return std::make_unique<PoolReportRun>(options.pool_report_frames, options.frames, out);
}

}  // namespace headless
