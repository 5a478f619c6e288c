#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/headless/headless_options.h"
#include "tools/headless/headless_runner.h"

namespace headless {

// One value of the running program that a headless run can report: a name and how to read
// it. Later subsystems add their rows to the table (state_report.cpp).
struct StateQuery {
    std::string_view name;  // "graphic.programs"
    std::string (*read)();
};

// The --print-state option: after the last frame, before the shutdown, every query of the
// table is read and written as one line "state <name>=<value>" to `out`.
std::unique_ptr<RunExtension> MakeStateReportRun(const HeadlessOptions& options, std::ostream& out);

}  // namespace headless
