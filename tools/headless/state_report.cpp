#include "tools/headless/state_report.h"

#include <vector>

#include "render/graphic.h"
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

constexpr StateQuery kQueries[] = {
    {"graphic.ready", GraphicReady},
    {"graphic.programs", GraphicProgramCount},
    {"graphic.program_ids", GraphicProgramIds},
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
