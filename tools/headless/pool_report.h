#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/headless/headless_options.h"
#include "tools/headless/headless_runner.h"

namespace headless {

// Wall-clock frame times of a run, for the report only: nothing of the game reads them.
class FrameTimes {
public:
    void Add(double milliseconds) { samples_.push_back(milliseconds); }
    size_t Count() const { return samples_.size(); }
    // The nearest-rank percentile (0 < p <= 100) of the samples so far; 0 without any.
    double Percentile(double p) const;

private:
    std::vector<double> samples_;
};

// The --pool-report option: after the chosen counts of frames, one block of lines
//   pool-report frames=N
//   pool NAME in_use=BYTES peak=BYTES size=BYTES      (one for each of the ten pools)
//   live sprite_projects=N gl_textures=N sound_resources=N
//   frame_ms count=N p50=F p90=F p99=F p999=F max=F   (the frames so far)
// to `out`; the last two lines also after the last frame, before the shutdown, when that is
// no chosen count. A peak that stays put between two reports is memory that did not grow.
std::unique_ptr<RunExtension> MakePoolReportRun(const HeadlessOptions& options, std::ostream& out);

}  // namespace headless
