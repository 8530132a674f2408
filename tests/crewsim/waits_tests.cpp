// The waits a pilot waits for, run against the crew bar: each stops at the update its condition
// first holds, and one that is not met within its time fails at its step's line. Without a sound
// folder every recording lasts `sound_ticks` (36 updates, 2 s at 18 a second).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "runner.hpp"

namespace {

using namespace crew::scenario;
using ::testing::HasSubstr;

constexpr const char *kBar = R"([host]
modules = ["simvars", "deckbar"]
open = [30000]
[[step]]
tick = 2
)";  // five lines: the cases' steps begin on line 6

struct WaitCase {
    const char *name;
    const char *steps;  // after kBar's two updates
    int exit_code;
    int64_t updates;  // when the run ends
    const char *err = "";
};

// The first cockpit-preparation item plays in the update after the press, for 36 updates.
// clang-format off
const WaitCase kWaitCases[] = {
    {"an answer is the item, said to its end",
     "[[step]]\nclick = \"deckbar.GREEN\"\n[[step]]\nwait = \"answer\"\n",                          0, 2 + 36},
    {"an answer already playing counts",
     "[[step]]\nclick = \"deckbar.GREEN\"\n[[step]]\ntick = 10\n[[step]]\nwait = \"answer\"\n",      0, 2 + 36},
    {"quiet holds at once when nothing plays", "[[step]]\nwait = \"quiet\"\n",                       0, 2},
    {"quiet waits for the voice that plays",
     "[[step]]\nclick = \"deckbar.GREEN\"\n[[step]]\ntick = 1\n[[step]]\nwait = \"quiet\"\n",        0, 2 + 36},
    {"quiet in an until, with a variable",
     "[[step]]\nclick = \"deckbar.GREEN\"\n[[step]]\ntick = 1\n[[step]]\nuntil = { quiet = true, vars = { green = 1 } }\n",
     0, 2 + 36},
    {"no answer within the limit",
     "[[step]]\nwait = \"answer\"\nwithin = 1\n",                                                   1, 2 + 18,
     "FAIL step 2 (t.toml:6): wait: not met within 1 s (18 updates)\n  expected: an answer, then quiet\n"
     "  seen:     no voice started"},
    {"a pause of a second and a half", "[[step]]\npause = 1.5\n",                                    0, 2 + 27},
    {"a pause shorter than an update is one", "[[step]]\npause = 0.01\n",                            0, 2 + 1},
    {"a phase already reached takes no update",
     "[[step]]\nset = { checklist = 16 }\n[[step]]\nuntil = { phase = \"AFTER LANDING\" }\n",         0, 2},
    {"a phase the crew moves to by itself",
     "[[step]]\nset = { checklist = 15 }\n[[step]]\ntoken = { \"60\" = 1, \"61\" = 75 }\n[[step]]\ntick = 1\n"
     "[[step]]\ntoken = { \"61\" = 55 }\n[[step]]\nuntil = { phase = 16 }\nwithin = 1\n",           0, 2 + 1 + 1},
    {"a phase not reached within the limit",
     "[[step]]\nuntil = { phase = \"TAXI\" }\nwithin = 2\n",                                       1, 2 + 36,
     "FAIL step 2 (t.toml:6): until: not met within 2 s (36 updates)\n  expected: phase 'TAXI' (6)\n"
     "  seen:     phase 'FINAL COCKPIT PREP' (0)"},
    {"a reading the aircraft passes",
     "[[step]]\ntoken = { \"74\" = 1500, \"61\" = 180 }\n[[step]]\nuntil = { aircraft = { altitude_ft_above = 1000, height_ft_above = 1000, ias_kt_below = 200 } }\n",
     0, 2},
    {"only the conditions not met are named",
     "[[step]]\ntoken = { \"74\" = 500, \"61\" = 180 }\n[[step]]\n"
     "until = { aircraft = { altitude_ft_above = 1000, ias_kt_below = 200, on_ground = false } }\nwithin = 0.5\n",
     1, 2 + 9,
     "FAIL step 3 (t.toml:8): until: not met within 0.5 s (9 updates)\n  expected: altitude_ft above 1000\n"
     "  seen:     altitude_ft 500.0"},
    {"a wait of the table form with a time limit",
     "[[step]]\nwait = { var = \"green\", equals = 1 }\nwithin = 2\n",                             1, 2 + 36,
     "FAIL step 2 (t.toml:6): wait: green did not become 1 within 2 s"},
};
// clang-format on

TEST(Waits, EndAtTheUpdateTheirConditionHoldsOrFailAtTheirLine) {
    for (const WaitCase &c : kWaitCases) {
        SCOPED_TRACE(c.name);
        const Scenario sc = parse(Source{"t.toml", std::string(kBar) + c.steps, {}});
        RunSettings settings;
        settings.quiet = true;
        int64_t updates = -1;
        settings.updates = &updates;
        std::ostringstream out, err;
        EXPECT_EQ(run(sc, settings, out, err), c.exit_code) << err.str();
        EXPECT_EQ(updates, c.updates);
        EXPECT_THAT(err.str(), HasSubstr(c.err));
    }
}

}  // namespace
