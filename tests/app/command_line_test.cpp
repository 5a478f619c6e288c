/*
 * Runs argument lists through ParseGameOptions to pin down that an empty list and a repeated
 * --debug are accepted while other words are refused with a message, and checks that the usage
 * text mentions the switch.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(GameCommandLine, OnlyTheDebugSwitchIsAccepted) {
    const struct {
        std::vector<std::string_view> args;
        bool ok;
        bool debug;
    } cases[] = {
        {{}, true, false},
        {{"--debug"}, true, true},
        {{"--debug", "--debug"}, true, true},
        {{"--debug=1"}, false, false},
        {{"-d"}, false, false},
        {{"--debug", "extra"}, false, false},
        {{""}, false, false},
    };
    for (const auto& c : cases) {
        // Both are new in each round, since a debug flag or message left by an earlier case would
        // spoil the checks.
        GameOptions options;
        std::string error;
        EXPECT_EQ(ParseGameOptions(c.args, options, error), c.ok) << c.args.size();
        if (c.ok) {
            EXPECT_EQ(options.debug, c.debug);
            EXPECT_TRUE(error.empty());
        } else {
            EXPECT_NE(error.find("unknown option"), std::string::npos) << error;
        }
    }
    std::ostringstream usage;
    PrintGameUsage(usage);
    EXPECT_NE(usage.str().find("--debug"), std::string::npos);
}

}  // namespace
