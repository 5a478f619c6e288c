// morvessa-headless: runs the game's main loop without a display.
#include <iostream>
#include <string_view>
#include <vector>

#include "app/data_check.h"
#include "tools/headless/headless_options.h"
#include "tools/headless/headless_runner.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    headless::HeadlessOptions options;
    std::string error;
    if (!headless::ParseOptions(args, options, error)) {
        std::cerr << "morvessa-headless: " << error << "\n";
        headless::PrintUsage(std::cerr);
        return 2;
    }
    if (options.help) {
        headless::PrintUsage(std::cout);
        return 0;
    }
    // Before the back end is built: nothing starts on data that can't be used.
    if (!CheckGameData(options.working_folder, "morvessa-headless", std::cerr)) {
        return 1;
    }
    const headless::RunSummary summary = headless::RunHeadless(options);
    std::cout << "frames " << summary.frames_run << ", drawn " << summary.frames_drawn
              << ", pictures " << summary.pictures_written << "\n";
    if (!summary.ok) {
        std::cerr << "morvessa-headless: " << summary.error << "\n";
        return 1;
    }
    return 0;
}
