#pragma once

#include <memory>
#include <string>

#include "tools/headless/headless_options.h"
#include "tools/headless/headless_runner.h"

namespace headless {

// The --message-box option, for tests: at the start of its frame's update a host screen is
// pushed that loads the UI kit (as the boot screen does), shows the text of the given id on
// the upper screen and opens a message box with the same text on the lower one, in the
// two-screen layout. The box's answer is reported as the state "ui.message_box_answer"
// (-1 while it is open, 0 before it opened).
std::unique_ptr<RunExtension> MakeMessageBoxCueRun(const HeadlessOptions& options);

// The state line's value.
std::string MessageBoxAnswerState();

}  // namespace headless
