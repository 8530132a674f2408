// The scenario parser: what a scenario says, and every way of writing one wrongly reported with the
// file and line of the offending node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "crew/shipped_gauges.hpp"
#include "expect.hpp"
#include "flight.hpp"
#include "scenario.hpp"

namespace {

using namespace crew::scenario;
using ::testing::HasSubstr;

// The label t.toml is what errors must name as their file, and /scen is the folder that relative
// paths in the text are taken from, so sound_root = "sounds" comes out as /scen/sounds.
Scenario parse_text(const std::string &text) { return parse(Source{"t.toml", text, "/scen"}); }

// One row of the table below: a text that must be refused, and where and why. Each row is parsed
// alone, so its line numbers start again at 1.
struct BadSnippet {
    const char *text;
    // Counted from 1. A fault in a key is placed at that key's line, while a step that lacks an
    // action has no key to blame and is placed at its [[step]] header, as in the row with only a
    // note, which expects 1 and not 2.
    int64_t line;
    // Only a part of the problem text, so a row may stop before a long list of known names. The
    // file and line prefix is not in it, as it is matched against the problem alone.
    const char *message;
};

// clang-format off
const BadSnippet kBadSnippets[] = {
    {"[[step]\ntick = 1\n",                                            1, "not valid TOML"},
    {"[hosts]\n",                                                      1, "unknown key 'hosts' in a scenario"},
    {"[host]\nmodulez = []\n",                                         2, "unknown key 'modulez' in [host]"},
    {"[host]\nrate = 0\n",                                             2, "rate is 0, outside 1 to 1000"},
    {"[host]\nmodules = \"deckbar\"\n",                                2, "modules 'deckbar' is neither a list of gauges nor \"shipped\""},
    {"[host]\nmodules = 3\n",                                        2, "modules must be an array, not an integer"},
    {"[host]\nopen = [30000, -1]\n",                                   2, "each window of open is -1"},
    {"[host]\nscreen = { width_mm = 400, dpi = 96 }\n",                2, "unknown key 'dpi' in screen"},
    {"[vars]\nchecklist = 2.5\n",                                      2, "[vars].checklist must be an integer, not a float"},
    {"[tokens]\n\"sixty\" = 1.0\n",                                    2, "token key 'sixty' must be a number"},
    {"[tokens]\n\"60\" = true\n",                                      2, "token 60 must be a number, not a boolean"},
    {"[sim]\n\"TOTAL WEIGHT\" = [1]\n",                                2, "simulator value 'TOTAL WEIGHT' must be a number"},
    {"[sim]\n\"TOTAL WIEGHT\" = 1.0\n",                               2, "unknown simulator variable 'TOTAL WIEGHT' (known: AMBIENT"},
    {"[sim]\n\"TOTAL WEIGHT\" = \"300000\"\n",                         2, "simulator value 'TOTAL WEIGHT' must be a number"},
    {"[sim]\n\"ATC FLIGHT NUMBER\" = 77\n",                           2, "simulator value 'ATC FLIGHT NUMBER' must be a string"},
    {"[[step]]\nsim = { \"EMPTY WIGHT\" = 1.0 }\n",                    2, "unknown simulator variable 'EMPTY WIGHT'"},
    {"[host]\npanel = \"\"\n",                                         2, "panel is empty"},
    {"[host]\nsound_root = \"\"\n",                                    2, "sound_root is empty"},
    {"[tokens]\n\" 60\" = 1.0\n",                                      2, "token key ' 60' must be a number"},
    {"[tokens]\n\"+60\" = 1.0\n",                                      2, "token key '+60' must be a number"},
    {"[addon]\nwindows = { \"Air Panel\" = { docked = 1 } }\n",        2, "docked must be true or false"},
    {"[addon]\nsettings = 1\n",                                        2, "settings must be a string, not an integer"},
    {"step = 5\n",                                                     1, "must be an array"},
    {"[[step]]\nnote = \"nothing to do\"\n",                           1, "step 1: no action"},
    {"[[step]]\ntick = 1\n\n[[step]]\ntick = 1\nclick = \"deckbar.GREEN\"\n", 6, "step 2: two actions, 'click' and 'tick'"},
    {"[[step]]\ntock = 1\n",                                           2, "step 1: unknown key 'tock'"},
    {"[[step]]\ntick = \"5\"\n",                                       2, "tick must be an integer, not a string"},
    {"[[step]]\ntick = 0\n",                                           2, "tick is 0, outside 1"},
    {"[[step]]\nnote = 7\ntick = 1\n",                                 2, "note must be a string"},
    {"[[step]]\nclick = \"GREEN\"\n",                                  2, "must be written gauge.AREA"},
    {"[[step]]\nclick = 5\n",                                          2, "click must be 'gauge.AREA' or a table"},
    {"[[step]]\nclick = { area = \"deckbar.GREEN\", button = \"middle\" }\n", 2, "unknown button 'middle'"},
    {"[[step]]\nclick = { gauge = \"deckbar\", x = 3 }\n",             2, "needs an area, or a gauge with x and y"},
    {"[[step]]\nclick = { area = \"deckbar.GREEN\", x = 1, y = 2 }\n", 2, "either an area or a point"},
    {"[[step]]\nclick = { area = \"deckbar.GREEN\", button = \"right\", flags = 1 }\n", 2, "either a button or flags"},
    {"[[step]]\nclick = { area = \"deckbar.GREEN\", times = 0 }\n",    2, "times is 0"},
    {"[[step]]\nclick = { area = \"deckbar.GREEN\", side = 1 }\n",     2, "unknown key 'side' in click"},
    {"[[step]]\nset = { green = 3000000000 }\n",                       2, "set.green is 3000000000, outside"},
    {"[[step]]\nset = 1\n",                                            2, "set must be a table"},
    {"[[step]]\nopen = -1\n",                                          2, "open is -1, outside 0 to 4294967295"},
    {"[[step]]\nclose = \"32000\"\n",                                  2, "close must be an integer"},
    {"[[step]]\nwait = { var = \"checklist\" }\n",                     2, "wait on a var needs equals"},
    {"[[step]]\nwait = { var = \"a\", equals = 1, sound = \"x\" }\n",  2, "exactly one of var"},
    {"[[step]]\nwait = { sound = \"x\", equals = 1 }\n",               2, "equals goes with var"},
    {"[[step]]\nwait = { var = \"a\", equals = 1, max = 0 }\n",        2, "max is 0"},
    {"[[step]]\nwait = { var = \"a\", equals = 1, until = 3 }\n",      2, "unknown key 'until' in wait"},
    {"[[step]]\nwait = { token = 74 }\n",                              2, "needs exactly one of above, below or equals"},
    {"[[step]]\nwait = { token = 74, above = 1, below = 2 }\n",        2, "needs exactly one of above, below or equals"},
    {"[[step]]\nwait = { token = 74, above = \"high\" }\n",           2, "must be a number"},
    {"[[step]]\nwait = { var = \"a\", equals = 1, above = 2 }\n",      2, "above goes with token"},
    {"[[step]]\nwait = \"silence\"\n",                                 2, "a wait written as a text is \"quiet\" or \"answer\""},
    {"[[step]]\nwait = 5\n",                                             2, "wait must be a table, not an integer"},
    {"[[step]]\nuntil = 16\n",                                           2, "until must be a table, not an integer"},
    {"[[step]]\nuntil = {}\n",                                           2, "until needs a condition"},
    {"[[step]]\nuntil = { phase = \"CRUISE\" }\n",                       2, "phase 'CRUISE' is no crew phase (known: 0 FINAL COCKPIT PREP"},
    {"[[step]]\nuntil = { phase = 42 }\n",                               2, "phase 42 is no crew phase"},
    {"[[step]]\nuntil = { phase = true }\n",                             2, "phase must be the crew bar's text or a number"},
    {"[[step]]\nuntil = { phase = 16, gear = 1 }\n",                     2, "unknown key 'gear' in until (known: phase, vars, aircraft, quiet)"},
    {"[[step]]\nuntil = { vars = { green = 1.5 } }\n",                   2, "until.vars.green must be an integer"},
    {"[[step]]\nuntil = { aircraft = { height_below = 1000 } }\n",       2, "unknown key 'height_below' in until.aircraft (known: height_ft_above"},
    {"[[step]]\nuntil = { aircraft = { height_ft_below = \"low\" } }\n", 2, "height_ft_below must be a number, not a string"},
    {"[[step]]\nuntil = { aircraft = { on_ground = 1 } }\n",             2, "on_ground must be true or false"},
    {"[[step]]\nuntil = { aircraft = {} }\n",                            2, "until needs a condition"},
    {"[[step]]\nuntil = { quiet = false }\n",                            2, "quiet = false waits for nothing"},
    {"[[step]]\nuntil = { phase = 16, within = 3 }\n",                   2, "within goes beside the until in its [[step]]"},
    {"[[step]]\nwait = { var = \"a\", equals = 1, within = 3 }\n",       2, "within goes beside the wait in its [[step]]"},
    {"[[step]]\nuntil = { phase = 16 }\nwait = \"quiet\"\n",             3, "two actions, 'until' and 'wait'"},
    {"[[step]]\ntick = 1\nwithin = 3\n",                                 3, "within is the time a wait or until may take; 'tick' takes none"},
    {"[[step]]\nwithin = 3\n",                                           1, "step 1: no action"},
    {"[[step]]\nwait = { var = \"a\", equals = 1, max = 5 }\nwithin = 3\n", 3, "max (updates) or within (seconds), not both"},
    {"[[step]]\nwait = \"quiet\"\nwithin = 0\n",                         3, "within is 0, outside 0 to 86400 seconds"},
    {"[[step]]\nwait = \"quiet\"\nwithin = nan\n",                       3, "within is nan, outside"},
    {"[[step]]\nwait = \"quiet\"\nwithin = 90000\n",                     3, "within is 90000, outside"},
    {"[[step]]\nwait = \"quiet\"\nwithin = \"2 min\"\n",                 3, "within must be a number, not a string"},
    {"[[step]]\npause = -1\n",                                           2, "pause is -1, outside 0 to 86400 seconds"},
    {"[[step]]\npause = \"1.5\"\n",                                      2, "pause must be a number, not a string"},
    {"[[step]]\nexpect = { sound = [] }\n",                            2, "step 1: unknown key 'sound' in expect"},
    {"[[step]]\nexpect = { sounds = 'a.wav' }\n",                      2, "sounds must be an array"},
    {"[[step]]\nexpect = { sounds = [1] }\n",                          2, "each entry of sounds must be a string"},
    {"[[step]]\nexpect = { events = [[66507]] }\n",                    2, "each event is [id, value]"},
    {"[[step]]\nexpect = { groups = [{ files = [] }] }\n",             2, "needs group"},
    {"[[step]]\nexpect = { clicks = [{ window = 'Air Panel', button = 1 }] }\n", 2, "unknown key 'button' in a click"},
    {"[[step]]\nexpect = { partial = 1 }\n",                           2, "partial must be true or false"},
    {"[[step]]\nexpect = { windows = { main = true } }\n",             2, "window key 'main' must be a number"},
    {"[[step]]\ntick = 5\n[[step]]\nexpect = { vars = { pfa = \"20\" } }\n", 4, "vars.pfa must be an integer"},
    {"[[step]]\nexpect = { shown = { deckbar = \"TAXI\" } }\n",        2, "shown.deckbar must be an array"},
    {"[[step]]\nreload = 1\n",                                         2, "reload must be a string"},
    {"[[step]]\nexpect = { images = { deckbar = { PSR = \"on\" } } }\n", 2, "images.deckbar.PSR is an image index or \"hidden\""},
    {"[[step]]\nexpect = { images = { deckbar = { PSR = true } } }\n", 2, "images.deckbar.PSR is an image index or"},
    {"[[step]]\nexpect = { images = { deckbar = 2 } }\n",            2, "images.deckbar must be a table"},
    {"[host]\naircraft = true\n[[step]]\naircraft = { switch = \"APU PWR\" }\n", 4, "step 1: the aircraft has no switch 'APU PWR' (switches: "},
    {"[host]\naircraft = true\n[[step]]\naircraft = { event = 1234 }\n", 4, "step 1: event is 1234, outside 65536 to 131071"},
    {"[host]\naircraft = true\n[[step]]\naircraft = { keys = \"shift+6\" }\n", 4, "step 1: keys 'shift+6' is not a keystroke"},
    {"[host]\naircraft = true\n[[step]]\naircraft = { keys = \"Ctrl+Shift+6\" }\n", 4, "step 1: keys 'Ctrl+Shift+6' is not a keystroke"},
    {"[host]\naircraft = true\n[[step]]\naircraft = { event = 65751, keys = \"Up\" }\n", 4, "step 1: aircraft takes one of event"},
    {"[host]\naircraft = true\n[[step]]\naircraft = { keys = \"Up\", value = 3 }\n", 4, "step 1: value belongs to an event"},
    {"[host]\naircraft = true\n[[step]]\naircraft = { event = 65751, times = 0 }\n", 4, "step 1: times is 0, outside 1 to 100"},
    {"[host]\naircraft = true\n[[step]]\naircraft = { event = 65751, hold = true }\n", 4, "step 1: unknown key 'hold' in aircraft"},
    {"[host]\naircraft = true\n[[step]]\naircraft = 65751\n", 4, "step 1: aircraft must be a table"},
    {"[[step]]\naircraft = { event = 65751 }\n[host]\nmodules = [\"simvars\"]\n", 1, "step 1: the aircraft action needs [host] aircraft = true"},
};
// clang-format on

TEST(ScenarioParser, ReportsEveryBadSnippetWithItsFileAndLine) {
    // The checks in the loop are EXPECTs, so a row that fails does not keep the later ones from
    // being tried, and the trace names the snippet at fault.
    for (const BadSnippet &bad : kBadSnippets) {
        SCOPED_TRACE(bad.text);
        try {
            // The result is dropped because only the throw counts. A return without one reaches
            // the failure below, and an exception of another type passes the catch and fails the
            // whole test.
            parse_text(bad.text);
            ADD_FAILURE() << "parsed without an error";
        } catch (const ScenarioError &e) {
            EXPECT_EQ(e.where.file, "t.toml");
            EXPECT_EQ(e.where.line, bad.line);
            EXPECT_THAT(e.problem, HasSubstr(bad.message));
            // The text of the exception must carry the position too, for callers that print
            // nothing else. The closing colon and space matter: without them an expected t.toml:1
            // would also be found in t.toml:12.
            EXPECT_THAT(std::string(e.what()), HasSubstr("t.toml:" + std::to_string(bad.line) + ": "));
        }
    }
}

TEST(ScenarioParser, ReadsEverySettingIntoTheHostOptions) {
    const Scenario sc = parse_text(R"(
[host]
modules = ["simvars", "deckbar"]
open = [30000, 40000]
rate = 20
sound_ticks = 0
sound_root = "sounds"
screen = { width_mm = 500, height_px = 1080 }
crew = { acca = 1500 }
window_answers = { "35000" = 2 }
[vars]
checklist = 6
[tokens]
"60" = 1
"0x4A" = 250.5
[sim]
"EMPTY WEIGHT" = 124000.0
"ATC FLIGHT NUMBER" = "1234"
[addon]
settings = "[DISPLAY]\nWeightInKGs=1\n"
windows = { "Electrical Panel" = { docked = true, width = 703, height = 250 }, "Air Panel" = {} }
)");
    const crew::Options &o = sc.options;
    EXPECT_EQ(o.modules, (std::vector<std::string>{"simvars", "deckbar"}));
    // Comparing whole vectors checks the order as well as the contents, so windows must stay in
    // the order they were written.
    EXPECT_EQ(o.open, (std::vector<uint32_t>{30000, 40000}));
    EXPECT_EQ(o.rate, 20);
    EXPECT_EQ(o.sound_ticks, 0);
    // The relative path is joined to the folder that parse_text gives, not to the directory the
    // test runs in.
    EXPECT_EQ(o.sound_root, std::filesystem::path("/scen/sounds"));
    EXPECT_EQ(o.screen.width_mm, 500);
    EXPECT_EQ(o.screen.height_mm, 300);  // left out: the default
    EXPECT_EQ(o.screen.height_px, 1080);
    // The crew table of [host] goes into the options, while the [vars] table is kept apart in the
    // scenario itself, as checked next.
    EXPECT_EQ(o.crew_vars.at("acca"), 1500);
    // TOML keys are texts, so the window is written "35000" in quotes and must come out as the
    // number 35000.
    EXPECT_EQ(o.window_answers.at(35000), 2);
    // Stops here if the count is wrong, since the next lines index the first entry.
    ASSERT_EQ(sc.vars.size(), 1u);
    EXPECT_EQ(sc.vars[0].name, "checklist");
    EXPECT_EQ(sc.vars[0].value, 6);
    // Each variable keeps its own line, so a later complaint about it can point at the place where
    // it was written.
    EXPECT_EQ(sc.vars[0].where.line, 12);
    // Written as the integer 1 and still accepted: a token's value may be an integer or a float
    // and is stored as a double.
    EXPECT_EQ(o.tokens.at(60), 1.0);
    // Token keys may be hexadecimal, and 0x4A is 74. The spellings " 60" and "+60" are refused in
    // the table of bad snippets, so a key must be a plain number from its first character.
    EXPECT_EQ(o.tokens.at(0x4A), 250.5);
    // A simulator value holds either a number or a text, and the variable decides which. std::get
    // throws when the other kind is stored, so the type is checked along with the value.
    EXPECT_EQ(std::get<double>(o.sim.at("EMPTY WEIGHT")), 124000.0);
    EXPECT_EQ(std::get<std::string>(o.sim.at("ATC FLIGHT NUMBER")), "1234");
    // The backslash and n reach the parser as two characters because of the raw literal, and TOML
    // turns them into a line break. The expected text here has real line breaks.
    EXPECT_EQ(o.addon_settings, "[DISPLAY]\nWeightInKGs=1\n");
    EXPECT_TRUE(o.addon_windows.at("Electrical Panel").docked);
    EXPECT_EQ(o.addon_windows.at("Electrical Panel").width, 703);
    // An empty table still makes the window exist, undocked and with width 0. If the parser
    // dropped it, at() would throw.
    EXPECT_FALSE(o.addon_windows.at("Air Panel").docked);
    EXPECT_EQ(o.addon_windows.at("Air Panel").width, 0);
}

// "shipped" loads every gauge we ship in its panel order, one build of each: the ground set-up
// panel once, as an aircraft's panel places it.
TEST(ScenarioParser, ShippedNamesEveryShippedGaugeOnceInPanelOrder) {
    const Scenario sc = parse_text("[host]\nmodules = \"shipped\"\n");
    EXPECT_EQ(sc.options.modules, (std::vector<std::string>(crew::kShippedGauges.begin(), crew::kShippedGauges.end())));
    // The comparison above follows whatever kShippedGauges holds, so a reordered list would still
    // pass it. This line and the next hold the list itself to its rules.
    EXPECT_EQ(sc.options.modules.front(), "simvars") << "the publisher loads before anyone reads";
    EXPECT_EQ(std::count(sc.options.modules.begin(), sc.options.modules.end(), "rampdeskwide"), 0);
}

TEST(ScenarioParser, LeavesTheHostDefaultsAndNoSettingsFileWhenNothingIsSaid) {
    // One step and no settings table at all, so what the options hold afterwards comes from the
    // defaults alone.
    const Scenario sc = parse_text("[[step]]\ntick = 1\n");
    // Comparing with a fresh Options rather than with written numbers lets the defaults change
    // without touching this test.
    const crew::Options defaults;
    EXPECT_TRUE(sc.options.modules.empty());
    EXPECT_EQ(sc.options.rate, defaults.rate);
    EXPECT_EQ(sc.options.sound_ticks, defaults.sound_ticks);
    // No value is not the same as an empty text: only a scenario that writes settings gives the
    // host something to use.
    EXPECT_FALSE(sc.options.addon_settings.has_value());
    // Stays empty instead of becoming /scen, so joining with the folder happens only when a path
    // was written.
    EXPECT_TRUE(sc.options.sound_root.empty());
}

TEST(ScenarioParser, ReadsEachFormOfClick) {
    // Every step takes exactly two lines, after the empty first line of the raw text. The line
    // check at the end of the loop depends on this, so a step added here must keep to two lines or
    // that formula must change.
    const Scenario sc = parse_text(R"(
[[step]]
click = "deckbar.GREEN"
[[step]]
click = { area = "deckbar.GREEN", button = "right" }
[[step]]
click = { gauge = "deckbar", area = "RED", button = "release" }
[[step]]
click = { gauge = "deckbar", x = 378, y = 29, button = "right", times = 2 }
[[step]]
click = { area = "pushstart.CLOSE", flags = 0xA0000000 }
)");
    // Must stop on a wrong count, because the loop runs over the parsed steps and indexes want
    // with the same number.
    ASSERT_EQ(sc.steps.size(), 5u);
    // What each step must parse to, in the order of the text above. A click on an area leaves x
    // and y at 0, and a click on a point leaves the area empty.
    struct Want {
        const char *gauge, *area;
        int x, y;
        // Button names are turned into the simulator's mouse flags, with the left button when none
        // is named. Flags written as a number go through unchanged, as in the last row.
        uint32_t flags;
        int times;
    };
    // clang-format off
    const Want want[] = {
        {"deckbar",   "GREEN", 0,   0,  crew::Sim::kLeft,    1},
        {"deckbar",   "GREEN", 0,   0,  crew::Sim::kRight,   1},
        {"deckbar",   "RED",   0,   0,  crew::Sim::kRelease, 1},
        {"deckbar",   "",      378, 29, crew::Sim::kRight,   2},
        {"pushstart", "CLOSE", 0,   0,  0xA0000000u,         1},
    };
    // clang-format on
    for (std::size_t i = 0; i < sc.steps.size(); ++i) {
        SCOPED_TRACE(i);
        // std::get throws if the step was read as another kind of action, so the kind needs no
        // check of its own.
        const auto &c = std::get<Click>(sc.steps[i].action);
        EXPECT_EQ(c.gauge, want[i].gauge);
        // "deckbar.GREEN" is split at the dot, and a separate gauge with a bare area gives the
        // same pair, as the first and third rows show.
        EXPECT_EQ(c.area, want[i].area);
        EXPECT_EQ(c.x, want[i].x);
        EXPECT_EQ(c.y, want[i].y);
        EXPECT_EQ(c.flags, want[i].flags);
        EXPECT_EQ(c.times, want[i].times);
        EXPECT_EQ(sc.steps[i].number, static_cast<int>(i) + 1);
        EXPECT_EQ(sc.steps[i].where.line, static_cast<int64_t>(2 * i + 2));
    }
}

TEST(ScenarioParser, ReadsTheOtherActionsAndTheirNotes) {
    const Scenario sc = parse_text(R"(
[[step]]
tick = 5
note = "warm up"
[[step]]
set = { green = 0, checklist = 7 }
[[step]]
token = { "74" = 5000.0 }
[[step]]
sim = { "TOTAL WEIGHT" = 300000.9, "ATC FLIGHT NUMBER" = "77" }
[[step]]
open = 32000
[[step]]
close = 32000
[[step]]
wait = { var = "checklist", equals = 7 }
[[step]]
wait = { sound = 'sound\jumpseat\md11\tx\2.wav', max = 40 }
[[step]]
wait = { group = "vspeed", max = 3 }
[[step]]
reload = "deckbar"
)");
    // The checks below pick steps by index, so a missing or extra step has to end the test here.
    ASSERT_EQ(sc.steps.size(), 10u);
    EXPECT_EQ(std::get<Tick>(sc.steps[0].action).count, 5);
    EXPECT_EQ(sc.steps[0].note, "warm up");
    const auto &set = std::get<SetVars>(sc.steps[1].action);
    ASSERT_EQ(set.values.size(), 2u);
    EXPECT_EQ(set.values[0].name, "checklist");  // tables read in key order
    EXPECT_EQ(set.values[0].value, 7);
    EXPECT_EQ(set.values[1].name, "green");
    // The quoted key "74" becomes the number 74, as it does in the [tokens] table of the settings.
    EXPECT_EQ(std::get<SetTokens>(sc.steps[2].action).values, (std::vector<std::pair<int, double>>{{74, 5000.0}}));
    const auto &sim = std::get<SetSim>(sc.steps[3].action);
    ASSERT_EQ(sim.values.size(), 2u);
    // The flight number comes first although it was written second, because tables are read in key
    // order and "ATC" sorts before "TOTAL".
    EXPECT_EQ(std::get<std::string>(sim.values[0].second), "77");
    EXPECT_EQ(std::get<double>(sim.values[1].second), 300000.9);
    // Open and close are read into the same action type and differ only in this flag.
    EXPECT_TRUE(std::get<Window>(sc.steps[4].action).open);
    EXPECT_FALSE(std::get<Window>(sc.steps[5].action).open);
    EXPECT_EQ(std::get<Window>(sc.steps[5].action).ident, 32000u);
    // The key beside it selects the kind of wait: var, sound or group here, token in the next
    // test.
    const auto &wait_var = std::get<Wait>(sc.steps[6].action);
    EXPECT_EQ(wait_var.until, Wait::Until::VarEquals);
    EXPECT_EQ(wait_var.equals, 7);
    EXPECT_EQ(wait_var.max, 1000);  // the documented default
    const auto &wait_sound = std::get<Wait>(sc.steps[7].action);
    EXPECT_EQ(wait_sound.until, Wait::Until::SoundPlayed);
    // The TOML text is in single quotes, which leave backslashes alone, so the name keeps single
    // backslashes. They are doubled here only for C++.
    EXPECT_EQ(wait_sound.name, "sound\\jumpseat\\md11\\tx\\2.wav");
    EXPECT_EQ(wait_sound.max, 40);
    EXPECT_EQ(std::get<Wait>(sc.steps[8].action).until, Wait::Until::GroupPlayed);
    EXPECT_EQ(std::get<Reload>(sc.steps[9].action).gauge, "deckbar");
}

// Exactly one of above, below and equals must go with a token, and each gives its own kind of
// wait. The table of bad snippets covers none and two of them.
TEST(ScenarioParser, ReadsAWaitOnAReadingAboveBelowOrAtAValue) {
    const Scenario sc = parse_text(R"(
[[step]]
wait = { token = 74, above = 18000, max = 12000 }
[[step]]
wait = { token = 61, below = 60.5 }
[[step]]
wait = { token = 5, equals = 10 }
)");
    ASSERT_EQ(sc.steps.size(), 3u);
    const auto &above = std::get<Wait>(sc.steps[0].action);
    EXPECT_EQ(above.until, Wait::Until::TokenAbove);
    EXPECT_EQ(above.token, 74);
    // The limit of a token wait is a double in its own field, so 60.5 survives. A wait on a
    // variable compares with the integer in equals.
    EXPECT_EQ(above.value, 18000.0);
    EXPECT_EQ(above.max, 12000);
    const auto &below = std::get<Wait>(sc.steps[1].action);
    EXPECT_EQ(below.until, Wait::Until::TokenBelow);
    EXPECT_EQ(below.value, 60.5);
    // The same word equals gives VarEquals beside var and TokenEquals beside token.
    EXPECT_EQ(std::get<Wait>(sc.steps[2].action).until, Wait::Until::TokenEquals);
}

// Waits written as a text and the until tables both become an Until, while waits on a var, token,
// sound or group stay a Wait. The steps below cover both sides, with within read from the step and
// not from the inner table.
TEST(ScenarioParser, ReadsTheWaitsAPilotWaitsForWithTheirTimeLimits) {
    const Scenario sc = parse_text(R"(
[[step]]
wait = "quiet"
[[step]]
wait = "answer"
within = 8.5
[[step]]
until = { phase = "After Landing" }
within = 600
[[step]]
until = { phase = "BEFORE START" }
[[step]]
until = { phase = 13, vars = { green = 0, flow_step = 2 }, quiet = true }
[[step]]
until = { aircraft = { height_ft_below = 1000, ias_kt_above = 140.5, on_ground = false } }
[[step]]
wait = { token = 74, above = 18000 }
within = 900
[[step]]
pause = 1.5
)");
    ASSERT_EQ(sc.steps.size(), 8u);
    const auto &quiet = std::get<Until>(sc.steps[0].action);
    EXPECT_EQ(quiet.voices, Until::Voices::Quiet);
    // No within was written, so the default applies, and the description on the next line shows it
    // as 120 s.
    EXPECT_EQ(quiet.within_s, Until::kDefaultWithin);
    // Although stored as an Until, a wait written as a text is described with the word it was
    // written with, so messages match the scenario.
    EXPECT_EQ(describe(sc.steps[0].action), "wait quiet (within 120 s)");
    const auto &answer = std::get<Until>(sc.steps[1].action);
    EXPECT_EQ(answer.voices, Until::Voices::Answer);
    EXPECT_EQ(answer.within_s, 8.5);
    EXPECT_EQ(std::get<Until>(sc.steps[2].action).phase, 16) << "a bar text in any letter case";
    EXPECT_EQ(std::get<Until>(sc.steps[2].action).within_s, 600.0);
    EXPECT_EQ(std::get<Until>(sc.steps[3].action).phase, 1) << "the text the bar shows once the phase is under way";
    const auto &several = std::get<Until>(sc.steps[4].action);
    EXPECT_EQ(several.phase, 13);
    ASSERT_EQ(several.vars.size(), 2u);
    // flow_step stands before green although it was written after it, again because tables are
    // read in key order. The description below repeats that order.
    EXPECT_EQ(several.vars[0].name, "flow_step");
    EXPECT_EQ(several.vars[0].value, 2);
    EXPECT_EQ(several.voices, Until::Voices::Quiet);
    // Conditions in one until are described in a fixed order: phase, variables, then quiet. The
    // phase written as 13 appears by its name.
    EXPECT_EQ(describe(sc.steps[4].action),
              "until phase SLATS-FLAPS, flow_step == 2, green == 0, quiet (within 120 s)");
    const auto &aircraft = std::get<Until>(sc.steps[5].action);
    // Three keys were written but only two are limits on a reading; on_ground is kept in a field
    // of its own.
    ASSERT_EQ(aircraft.aircraft.size(), 2u);
    // The ending of each key becomes the comparison: height_ft_below = 1000 reads height_ft <
    // 1000, and ias_kt_above = 140.5 reads ias_kt > 140.5. A false on_ground reads "in the air".
    EXPECT_EQ(describe(sc.steps[5].action), "until height_ft < 1000, ias_kt > 140.5, in the air (within 120 s)");
    EXPECT_EQ(aircraft.on_ground, false);
    const auto &token = std::get<Wait>(sc.steps[6].action);
    // A limit in seconds can replace max, which counts updates, but a step giving both is refused
    // in the table of bad snippets.
    EXPECT_EQ(token.within_s, 900.0);
    EXPECT_EQ(describe(sc.steps[6].action), "wait token 74 > 18000 (within 900 s)");
    EXPECT_EQ(std::get<Pause>(sc.steps[7].action).seconds, 1.5);
}

TEST(ScenarioParser, ReadsEveryKindOfExpectation) {
    // A long expectation reads best as a sub-table of its step.
    const Scenario sc = parse_text(R"(
[[step]]
[step.expect]
partial = true
sounds = ['a.wav']
groups = [{ group = "pf", files = ['1.wav'] }, { group = "vspeed" }]
events = [[66507, 30000], [65694, -2000]]
keys = ["Shift+Ctrl+8"]
clicks = [{ window = "Anti-Ice Panel", message = 0x201, x = 59, y = 44 }, { message = 0x202 }]
vars = { pfa = 20 }
shown = { deckbar = ["TAXI"] }
texts = { deckbar = ["TAXI", "V1"] }
added = { pf = ['2.wav'] }
windows = { "30000" = true, "32000" = false }
problems = []
)");
    const auto &e = std::get<Expect>(sc.steps.at(0).action);
    using Strings = std::vector<std::string>;
    using Lists = std::vector<Named<Strings>>;
    using Events = std::vector<std::pair<int64_t, int64_t>>;
    using Windows = std::vector<std::pair<uint32_t, bool>>;
    EXPECT_TRUE(e.partial);
    // get returns a pointer to the list of one kind, and null when the step does not write that
    // kind, as overlaps shows below. The type asked for has to be the one that kind is stored as.
    EXPECT_EQ(*e.get<Strings>("sounds"), (Strings{"a.wav"}));
    const auto &groups = *e.get<std::vector<GroupPlayed>>("groups");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].files, (Strings{"1.wav"}));
    // The second group names no files, which leaves the list unset. That differs from an empty
    // list, which would be a statement about the files.
    EXPECT_FALSE(groups[1].files.has_value());
    // Pairs keep their written order, and the value of an event may be negative.
    EXPECT_EQ(*e.get<Events>("events"), (Events{{66507, 30000}, {65694, -2000}}));
    EXPECT_EQ(*e.get<Strings>("keys"), (Strings{"Shift+Ctrl+8"}));
    const auto &clicks = *e.get<std::vector<MouseSeen>>("clicks");
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].window, "Anti-Ice Panel");
    EXPECT_EQ(clicks[0].message, 0x201);
    EXPECT_EQ(clicks[0].y, 44);
    // A click may leave out its window, and then the field holds nothing rather than an empty
    // name.
    EXPECT_FALSE(clicks[1].window.has_value());
    const auto &vars = *e.get<std::vector<Named<int32_t>>>("vars");
    ASSERT_EQ(vars.size(), 1u);
    EXPECT_EQ(vars[0].value, 20);
    EXPECT_EQ(e.get<Lists>("shown")->at(0).value, (Strings{"TAXI"}));
    EXPECT_EQ(e.get<Lists>("texts")->at(0).value, (Strings{"TAXI", "V1"}));
    EXPECT_EQ(e.get<Lists>("added")->at(0).name, "pf");
    // The quoted keys become window numbers, and false is kept as an entry: it expects the window
    // to be closed, where leaving it out would expect nothing.
    EXPECT_EQ(*e.get<Windows>("windows"), (Windows{{30000, true}, {32000, false}}));
    // An empty list that was written is still an entry, so the pointer must not be null. Asserted,
    // because the next line follows the pointer.
    ASSERT_NE(e.get<Strings>("problems"), nullptr);
    EXPECT_TRUE(e.get<Strings>("problems")->empty());
    EXPECT_EQ(e.get<Strings>("overlaps"), nullptr) << "a kind not written is not checked";
    // The kinds stand in the order they are checked, whatever the order they were written in, each
    // with its line: sounds, groups, added, events, keys, clicks, texts, problems, vars, shown, windows.
    std::vector<int64_t> lines;
    for (const ExpectEntry &entry : e.entries) lines.push_back(entry.where.line);
    // Counting from the empty first line, sounds is on 5 and groups on 6. Then added, written late
    // on 13, comes before events on 7, and problems on 15 comes before vars on 10. Moving a line
    // in the text above means changing these numbers.
    EXPECT_EQ(lines, (std::vector<int64_t>{5, 6, 13, 7, 8, 9, 12, 15, 10, 11, 14}));
}

TEST(ScenarioParser, AgainFliesARangeOfEarlierSegmentsOnceMoreNumberedOn) {
    // Every tick count is used once, so the counts alone tell which steps were flown and in what
    // order.
    const std::vector<Source> flight = {
        {"fly/00-setup.toml", "[host]\nrate = 18\n[[step]]\ntick = 1\n", {}},
        {"fly/10-a.toml", "[[step]]\ntick = 2\n", {}},
        {"fly/20-b.toml", "[[step]]\ntick = 3\n[[step]]\ntick = 4\n", {}},
        {"fly/30-c.toml", "[[step]]\ntick = 5\n", {}},
        {"fly/40-again.toml", "again = { from = \"10-a.toml\", to = \"20-b.toml\" }\n[[step]]\ntick = 6\n", {}},
    };
    const Scenario sc = parse(flight);
    std::vector<int> ticks;
    for (const Step &step : sc.steps) ticks.push_back(std::get<Tick>(step.action).count);
    // Both ends of the range are included: 2 comes from 10-a, 3 and 4 from 20-b. The 5 of 30-c
    // lies outside it and is not repeated, and the segment's own step, 6, follows the repeated
    // ones.
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3, 4, 5, 2, 3, 4, 6}));
    // Index 6 is the second flight of tick 3, the first step of 20-b. Repeated steps take new
    // numbers that run on from the steps before them, so no number appears twice.
    EXPECT_EQ(sc.steps[6].number, 7);
    // The position names the segment the step was copied from, marked so that a message tells the
    // second flight from the first.
    EXPECT_EQ(sc.steps[6].where.file, "fly/20-b.toml (again)");
    EXPECT_EQ(sc.steps[6].where.line, 1) << "the step's own line, to find it by";

    struct Bad {
        std::string again, message;
    };
    // Three ways to get the range wrong: a name that no earlier segment has, ends in the wrong
    // order, and an end left out.
    for (const Bad &bad :
         {Bad{"again = { from = \"10-a.toml\", to = \"99-z.toml\" }", "no earlier segment is named '99-z.toml'"},
          Bad{"again = { from = \"20-b.toml\", to = \"10-a.toml\" }", "'to' comes before 'from'"},
          Bad{"again = { from = \"10-a.toml\" }", "again needs from and to"}}) {
        // Takes the four segments before the good again, then adds a faulty one under the same
        // name, so the range has the same earlier segments to choose from.
        std::vector<Source> f(flight.begin(), flight.begin() + 4);
        f.push_back({"fly/40-again.toml", bad.again + "\n", {}});
        try {
            parse(f);
            ADD_FAILURE() << bad.again;
        } catch (const ScenarioError &e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(bad.message));
            // The segment that asks for the range is blamed, not one that the range names.
            EXPECT_EQ(e.where.file, "fly/40-again.toml");
        }
    }
    EXPECT_THROW(parse(Source{"t.toml", "again = { from = \"a\", to = \"b\" }\n", "/"}), ScenarioError)
        << "a single scenario has no earlier segments";
}

// Step numbers run on through the whole flight, while line numbers start again in each file.
// Messages use both, so the test checks them together.
TEST(ScenarioParser, NumbersStepsOnThroughAFlightAndNamesEachSegmentInItsPositions) {
    const std::vector<Source> flight = {
        {"fly/00-setup.toml", "[host]\nrate = 18\n[[step]]\ntick = 1\n", {}},
        {"fly/10-ground.toml", "# ground\n[[step]]\ntick = 2\n[[step]]\ntick = 3\n", {}},
    };
    const Scenario sc = parse(flight);
    ASSERT_EQ(sc.steps.size(), 3u);
    EXPECT_EQ(sc.steps[2].number, 3);
    EXPECT_EQ(sc.steps[2].where.file, "fly/10-ground.toml");
    EXPECT_EQ(sc.steps[2].where.line, 4);

    const std::vector<Source> bad_segment = {
        flight[0],
        {"fly/20-flight.toml", "[[step]]\ntick = 1\n[[step]]\nwait = { var = \"x\" }\n", {}},
    };
    try {
        parse(bad_segment);
        ADD_FAILURE() << "parsed without an error";
    } catch (const ScenarioError &e) {
        EXPECT_EQ(e.where.str(), "fly/20-flight.toml:4");
        EXPECT_THAT(e.problem, HasSubstr("step 3"));
    }
}

TEST(ScenarioParser, RefusesSettingsInAFlightSegment) {
    const std::vector<Source> flight = {
        {"fly/00-setup.toml", "[[step]]\ntick = 1\n", {}},
        {"fly/10-ground.toml", "[[step]]\ntick = 2\n\n[vars]\nchecklist = 1\n", {}},
    };
    try {
        parse(flight);
        ADD_FAILURE() << "parsed without an error";
    } catch (const ScenarioError &e) {
        EXPECT_EQ(e.where.str(), "fly/10-ground.toml:4");
        EXPECT_THAT(e.problem, HasSubstr("only [[step]] entries"));
    }
}

TEST(ScenarioFiles, AFolderIsItsTomlFilesInNameOrderWithPathsTakenFromTheFolder) {
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder, and the removal
    // that follows clears what an earlier process with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("crewsim_sources_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The later name is written first, so the expected order cannot come from the order of
    // creation. Each stream is a temporary that closes at the end of its statement, so the files
    // are complete before they are read.
    std::ofstream(dir / "10-b.toml") << "[[step]]\ntick = 2\n";
    std::ofstream(dir / "00-a.toml") << "[host]\nsound_root = \"sounds\"\n[[step]]\ntick = 1\n";
    std::ofstream(dir / "notes.txt") << "not a scenario";
    // The current directory belongs to the whole process, so it is remembered here and put back
    // right after the read.
    const fs::path cwd = fs::current_path();
    // From the parent folder, the folder's bare name is a valid relative path, which is what the
    // read is to be tried with.
    fs::current_path(dir.parent_path());
    const std::vector<Source> sources = read_sources(dir.filename());  // a relative path
    fs::current_path(cwd);
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_EQ(fs::path(sources[0].name).filename(), "00-a.toml");
    EXPECT_EQ(fs::path(sources[1].name).filename(), "10-b.toml");
    // Parsed after the directory was put back, so the full path can only come out right if
    // read_sources fixed the folder while the relative name still led to it.
    EXPECT_EQ(parse(sources).options.sound_root, dir / "sounds");
    fs::remove_all(dir);

    try {
        read_sources(dir / "missing.toml");
        ADD_FAILURE() << "read a missing file";
    } catch (const ScenarioError &e) {
        // Compared as a whole, not as a part: the path belongs in the position and not in the
        // problem text.
        EXPECT_EQ(e.problem, "does not exist");
    }
}

TEST(DefaultFlight, IsEmbeddedInNameOrderAndParses) {
    const std::vector<Source> files = default_flight();
    // Asserted because front() on an empty vector is undefined.
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(files.front().name, "scenarios/fly/00-setup.toml");
    // Strictly rising names also rule out a segment embedded twice. The comparison is by
    // character, so the number at the front of each file name needs the same number of digits
    // throughout: 100-x would sort before 20-x.
    for (std::size_t i = 1; i < files.size(); ++i) EXPECT_LT(files[i - 1].name, files[i].name);
    // No try here: a fault in any embedded segment throws out of the test and fails it with that
    // error.
    const Scenario sc = parse(files);
    EXPECT_FALSE(sc.steps.empty());
}

}  // namespace
