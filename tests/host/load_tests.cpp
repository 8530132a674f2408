// What the host refuses to load, what it only notes, and what a panel configuration must hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "crew/platform_control.hpp"
#include "host_test_support.hpp"
#include "panel_config.hpp"

using namespace host_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Each file gets a host of its own, so its message can come from no other file. If a host accepted
// the file, load_error would return "(loaded)", which holds neither the path nor the reason, and
// both checks would fail.
TEST(Loading, RefusesAFileThatIsNotAGaugeOfThisSystemNamingTheFile) {
    struct Case {
        const char *module;
        const char *why;
    };
    // clang-format off
    const Case cases[] = {
        {"bad_not_elf",        "cannot be loaded"},
        {"bad_no_linkage",     "exports no Linkage"},
        {"bad_no_imports",     "exports no ImportTable"},
        {"bad_module_id",      "module id 0x12 is not 0x13"},
        {"bad_link_version",   "link version 0x700 is neither 0x800 nor 0x900"},
        {"bad_no_header",      "has no gauge header"},
        {"bad_header_version", "gauge header version 900 is not 800"},
        {"bad_gauge_name",     "gauge name 'somebody_else' differs from the file name 'bad_gauge_name'"},
        {"bad_imports",        "import table is not {0x0F, null}, {0, null}"},
        {"not_built_at_all",   "no such gauge file"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // Built from the same folder that fixtures() puts into gauges_dir, so the message must
        // show the full path and not just the module's name.
        const std::string file = (std::filesystem::path(HOST_FIXTURES_DIR) / (std::string(c.module) + ".so")).string();
        const std::string message = load_error(fixtures({c.module}));
        EXPECT_THAT(message, HasSubstr(file)) << c.module;
        EXPECT_THAT(message, HasSubstr(c.why)) << c.module;
    }
    // A refused file leaves nothing behind: the next host starts cleanly.
    crew::Sim sim(fixtures({"fx_a"}));
    EXPECT_THAT(sim.loaded(), ElementsAre("fx_a"));
}

// An empty module list makes the panel configuration decide what is loaded: the order expected is
// that of the windows in the text, and of the gauge lines within each.
TEST(Loading, WithNoModulesNamedLoadsThePanelsGaugesInOrderAndNotesTheOnesNotInTheGaugesFolder) {
    auto options = fixtures({});
    options.panel_config = std::string(kFixturePanel) + "gauge01=fx_missing!fx_missing, 0, 0\n";
    crew::Sim sim(options);
    EXPECT_THAT(sim.loaded(), ElementsAre("fx_early", "fx_sticky", "fx_a", "fx_b"));
    EXPECT_THAT(notes(sim), Contains(HasSubstr("Options::panel_config:21: gauge module 'fx_missing' is not in the "
                                               "gauges folder")));
}

TEST(Loading, NotesMouseAreaNamesThatDoNotMatchTheChildRectangles) {
    // No update is run: the mismatch must already be on record when the constructor returns.
    crew::Sim sim(fixtures({"fx_early"}));
    EXPECT_THAT(problems(sim), Contains("fx_early: 2 mouse-area names for 3 child rectangles"));
}

// The whole list of problems is compared, so an extra or repeated entry fails as well as a missing
// one. mis_none is the control case, which must yield an empty list.
TEST(Loading, NotesEachWayALoadedGaugeMisbehaves) {
    struct Case {
        const char *module;
        std::vector<std::string> problems;
    };
    // clang-format off
    const Case cases[] = {
        {"mis_none",          {}},
        {"mis_element_back",  {"mis_element_back: element 1 does not point back to its gauge header"}},
        {"mis_no_handler",    {"mis_no_handler: a mouse area at (10,0) has no handler"}},
        {"mis_empty_name",    {"mis_empty_name: mouse-area names are empty or repeated"}},
        {"mis_repeated_name", {"mis_repeated_name: mouse-area names are empty or repeated"}},
        {"mis_wrong_type",    {"mis_wrong_type: 'mis_wrong_type_var' registered with type 1, not 19"}},
        {"mis_long_font",     {"mis_long_font: string element 1 has no font name of at most 31 characters"}},
        {"mis_stray_write",   {": 'eai' changed in this update's callbacks, by a gauge never handed its address"}},
    };
    // clang-format on
    for (const Case &c : cases) {
        crew::Sim sim(fixtures({c.module}));
        // Just one update, because mis_stray_write adds an entry for every update that changes the
        // variable.
        sim.tick(1);
        // Shut down before the problems are read, so that anything recorded while the gauge is
        // being stopped counts too.
        sim.shutdown();
        // problems() joins module and text with ": ", so the expected entry that starts with a
        // colon is one recorded with no module name.
        EXPECT_EQ(problems(sim), c.problems) << c.module;
    }
}

TEST(Loading, NotesAModuleThatStaysInTheProcessAfterItsUnload) {
    crew::Sim sim(fixtures({"fx_sticky"}));
    const auto mark = sim.mark();
    sim.reload("fx_sticky");
    EXPECT_THAT(problems(sim, mark), Contains(HasSubstr("fx_sticky: " + std::string(HOST_FIXTURES_DIR) +
                                                        "/fx_sticky.so is still in the process after its unload")));
    sim.tick(1);  // and it runs on, loaded again
    // 10 is the trace code of a draw. The gauge sits in the always-open main window, so its draw
    // comes after its element callbacks and leaves the last value.
    EXPECT_EQ(sim.var("fx_sticky_trace"), 10);
}

TEST(Loading, RefusesOptionsThatNameWhatDoesNotExist) {
    struct Case {
        const char *what;
        crew::Options options;
        const char *message;
    };
    // Starts from options that load and alters one thing, so the refusal can only come from that
    // change.
    auto with = [](auto change) {
        auto o = fixtures({"fx_a"});
        change(o);
        return o;
    };
    // 'checklsit' is 'checklist' with two letters swapped, and 39000 is the ident of no window in
    // kFixturePanel, which has only MAIN_PANEL, 30000 and 32000.
    const Case cases[] = {
        {"crew variable", with([](crew::Options &o) { o.crew_vars["checklsit"] = 1; }),
         "Options::crew_vars: 'checklsit' is not a variable of the outside registrar"},
        {"window", with([](crew::Options &o) { o.open = {39000}; }),
         "Options::open: window 39000 is not defined by the panel configuration"},
        {"add-on window", with([](crew::Options &o) { o.addon_windows["Anti Ice Panel"] = {}; }),
         "Options::addon_windows: \"Anti Ice Panel\" is not a window of the aircraft add-on"},
        {"module twice", with([](crew::Options &o) {
             o.modules = {"fx_a", "fx_a"};
         }),
         "Options::modules: 'fx_a' is named twice"},
    };
    for (const Case &c : cases) EXPECT_THAT(load_error(c.options), HasSubstr(c.message)) << c.what;
}

// The second host is built inside load_error while first is still in scope. The update afterwards
// shows that the refusal did not unload or stop the gauge of the running host.
TEST(Loading, RefusesASecondHostWhileOneIsAlive) {
    crew::Sim first(fixtures({"fx_a"}));
    EXPECT_THAT(load_error(fixtures({"fx_b"})), HasSubstr("another crew::Sim is alive"));
    first.tick(1);                           // the first one is untouched
    // Window 30000 is not opened here, so no draw follows to overwrite the icon's 40 with 10.
    EXPECT_EQ(first.var("fx_a_trace"), 40);  // its icon ran last
}

}  // namespace
