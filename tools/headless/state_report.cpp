#include "tools/headless/state_report.h"

#include <cstdio>
#include <vector>

#include "platform/clock.h"
#include "platform/services.h"
#include "render/graphic.h"
#include "runtime/random.h"
#include "tools/headless/message_box_cue.h"

namespace headless {

namespace {

// Program ids are small; the game's own run from 0 to 11.
constexpr int kHighestProgramId = 255;

std::string GraphicReady() {
    return CGraphic::GetInstance().IsReady() ? "1" : "0";
}

std::string GraphicProgramCount() {
    return std::to_string(CGraphic::GetInstance().GetProgramCount());
}

std::string GraphicProgramIds() {
    std::string ids;
    const CGraphic& graphic = CGraphic::GetInstance();
    for (int id = 0; id <= kHighestProgramId; ++id) {
        if (graphic.GetProgram(id) != nullptr) {
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        }
    }
    return ids;
}

// The generator's next output: every draw the run made and the seed it started from show
// in it. Drawing it here changes nothing the run still uses.
std::string RandomNext() {
    return std::to_string(GetRandom().GenRand());
}

// The local time the game's clock service shows, as "YYYY-MM-DDThh:mm:ss".
std::string ClockLocalTime() {
    platform::Clock* clock = platform::Current().clock;
    if (clock == nullptr) {
        return "none";
    }
    const platform::LocalDateTime t = clock->LocalTime();
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

constexpr StateQuery kQueries[] = {
    {"graphic.ready", GraphicReady},
    {"graphic.programs", GraphicProgramCount},
    {"graphic.program_ids", GraphicProgramIds},
    {"random.next", RandomNext},
    {"clock.local_time", ClockLocalTime},
    {"ui.message_box_answer", MessageBoxAnswerState},
    // ---- Queries of further subsystems: one row each, here. ----
};

class StateReportRun final : public RunExtension {
public:
    StateReportRun(int64_t last_frame, std::ostream& out) : last_frame_(last_frame), out_(out) {}

    void FrameEnded(int64_t frame, bool) override {
        if (frame != last_frame_) {
            return;
        }
        lines_.clear();
        for (const StateQuery& query : kQueries) {
            lines_.push_back("state " + std::string(query.name) + "=" + query.read());
        }
    }

    // Written after the run, so the lines stand together whatever the game printed meanwhile.
    bool Finish(std::string&) override {
        for (const std::string& line : lines_) {
            out_ << line << "\n";
        }
        out_.flush();
        return true;
    }

private:
    int64_t last_frame_;
    std::ostream& out_;
    std::vector<std::string> lines_;
};

}  // namespace

std::unique_ptr<RunExtension> MakeStateReportRun(const HeadlessOptions& options,
                                                 std::ostream& out) {
    if (!options.print_state) {
        return nullptr;
    }
    return std::make_unique<StateReportRun>(options.frames - 1, out);
}

}  // namespace headless
