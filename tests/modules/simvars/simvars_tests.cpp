// simvars publishes the simulator's weights, altitude and weather, and the open state of eleven
// panel windows, as named integers every other gauge binds.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crew/shipped_gauges.hpp"
#include "crew/sim.hpp"
#include "crew_test.hpp"
#include "frame/gauge.h"

namespace {

// Loads simvars alone, so no other gauge can write to the variables under test. That matters for
// names such as flightnumber, which readback writes when it is present.
crew::Options simvars_only() {
    crew::Options o;
    o.modules = {"simvars"};
    return o;
}

TEST(Simvars, PublishesNothingBeforeItsFirstUpdate) {
    auto o = simvars_only();
    o.sim["TOTAL WEIGHT"] = 250000.0;
    crew::Sim sim(o);
    for (const char *name :
         {"precip",     "maxweight", "totalweight", "flightnumber", "pressalt", "visib",    "xbaro",
          "freightver", "surface",   "open_pa",     "open_pas",     "open_fa",  "open_wai", "open_spoiler",
          "open_pf",    "open_tdc",  "open_db",     "open_ab",      "open_fo",  "open_sc",  "open_sc2"}) {
        // The assert leaves the test if the name is missing, so the dereference below does not
        // touch an empty optional. Zero is expected although TOTAL WEIGHT is already set:
        // installing creates the integers, and the first update fills them.
        ASSERT_TRUE(sim.var(name).has_value()) << name << " is registered at install";
        EXPECT_EQ(*sim.var(name), 0) << name;
    }
    sim.tick(1);
    EXPECT_EQ(sim.var("totalweight"), 250000);
}

TEST(Simvars, TruncatesFloatsTowardZeroAndPassesIntegersThrough) {
    auto o = simvars_only();
    o.sim["TOTAL WEIGHT"] = 300000.9;
    // A negative value tells cutting from rounding down: -12.7 must become -12, where rounding
    // down would give -13. In the same way -0.9 becomes 0 further on.
    o.sim["PRESSURE ALTITUDE"] = -12.7;
    o.sim["MAX GROSS WEIGHT"] = 285990.0;
    o.sim["EMPTY WEIGHT"] = 124000.4;
    o.sim["AMBIENT PRECIP STATE"] = 4.0;
    o.sim["AMBIENT VISIBILITY"] = 9999.0;
    o.sim["SURFACE CONDITION"] = 2.0;
    crew::Sim sim(o);
    sim.tick(1);
    EXPECT_EQ(sim.var("totalweight"), 300000);
    EXPECT_EQ(sim.var("pressalt"), -12);
    EXPECT_EQ(sim.var("maxweight"), 285990);
    EXPECT_EQ(sim.var("freightver"), 124000);
    EXPECT_EQ(sim.var("precip"), 4);
    EXPECT_EQ(sim.var("visib"), 9999);
    EXPECT_EQ(sim.var("surface"), 2);
    EXPECT_EQ(sim.var("xbaro"), 0);

    sim.set_sim("TOTAL WEIGHT", 1.0e12);  // beyond 32 bits: clamped, not undefined
    sim.set_sim("PRESSURE ALTITUDE", -0.9);
    sim.tick(1);
    EXPECT_EQ(sim.var("totalweight"), 2147483647);
    EXPECT_EQ(sim.var("pressalt"), 0);
}

TEST(Simvars, PublishesOneForTheFreighterEmptyWeightOnlyOnTheFirstUpdate) {
    auto o = simvars_only();
    // This exact empty weight is the one reported as 1, for one update, after which the plain
    // number follows.
    o.sim["EMPTY WEIGHT"] = 113850.0;
    crew::Sim sim(o);
    sim.tick(1);
    EXPECT_EQ(sim.var("freightver"), 1);
    sim.tick(1);
    EXPECT_EQ(sim.var("freightver"), 113850);
    // The weight moves away and comes back to test what is remembered. The special value depends
    // on the first update of the load, not on a change of weight, so the return to 113850 is
    // published as it is.
    sim.set_sim("EMPTY WEIGHT", 124000.0);
    sim.tick(1);
    sim.set_sim("EMPTY WEIGHT", 113850.0);
    sim.tick(1);
    EXPECT_EQ(sim.var("freightver"), 113850) << "once per load";

    sim.reload("simvars");
    sim.tick(1);
    EXPECT_EQ(sim.var("freightver"), 1) << "a new load publishes it once more";
}

TEST(Simvars, FlagsEachWatchedPanelWindowWhileItIsOpen) {
    struct Case {
        const char *name;
        uint32_t ident;
    };
    const Case cases[] = {{"open_pas", 35000}, {"open_fa", 41500},  {"open_wai", 41800}, {"open_spoiler", 41700},
                          {"open_pf", 32000},  {"open_tdc", 33000}, {"open_db", 36000},  {"open_ab", 37000},
                          {"open_fo", 40000},  {"open_sc", 34500},  {"open_sc2", 45000}};
    crew::Sim sim(simvars_only());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.open_window(c.ident);
        sim.tick(1);
        // Comparing addresses picks out the entry whose window was opened. That flag must be 1 and
        // the other ten 0, so two names bound to each other's windows would be noticed.
        for (const Case &other : cases) EXPECT_EQ(sim.var(other.name), &other == &c ? 1 : 0) << other.name;
        sim.close_window(c.ident);
        sim.tick(1);
        EXPECT_EQ(sim.var(c.name), 0);
    }
}

TEST(Simvars, TakesOnlyAnAnswerOfExactlyOneAsOpen) {
    auto o = simvars_only();
    // These replace the host's answers to the question whether a window is open. A plain test for
    // non-zero would take 2 and -1 as open; the module has to compare with 1.
    o.window_answers = {{35000, 2}, {41500, -1}, {41800, 1}};
    crew::Sim sim(o);
    sim.tick(1);
    EXPECT_EQ(sim.var("open_pas"), 0);
    EXPECT_EQ(sim.var("open_fa"), 0);
    EXPECT_EQ(sim.var("open_wai"), 1);
}

TEST(Simvars, NeverOverwritesWhatOtherGaugesWriteIntoItsStorage) {
    crew::Sim sim(simvars_only());
    // simvars registers open_pa and flightnumber but does not publish values into them: it
    // provides the storage and other gauges fill it. Three updates must therefore leave both
    // numbers alone.
    sim.set_var("open_pa", 1);
    sim.set_var("flightnumber", 4711);
    sim.tick(3);
    EXPECT_EQ(sim.var("open_pa"), 1);
    EXPECT_EQ(sim.var("flightnumber"), 4711);
}

TEST(Simvars, WithdrawsItsNamesAtKillAndRegistersThemAgainOnReload) {
    crew::Sim sim(simvars_only());
    sim.tick(1);
    sim.reload("simvars");
    EXPECT_THAT(crew_test::problems(sim), ::testing::IsEmpty()) << "reload must not register a name twice";
    EXPECT_TRUE(sim.var("precip").has_value());
}

TEST(Simvars, ReloadsWithEveryGaugeThatBindsItsNamesAndThoseReadTheNewIntegers) {
    crew::Options o;  // the whole shipped panel
    o.sim["ATC FLIGHT NUMBER"] = std::string("4711");
    crew::Sim sim(o);
    sim.tick(2);
    ASSERT_EQ(sim.var("flightnumber"), 4711);
    // Marking here limits the later check to problems caused by the reload, leaving out anything
    // recorded while the panel started.
    const auto mark = sim.mark();
    // Every gauge of the panel that binds its names is reloaded with it, in load order; cabinpa,
    // pushstart and arrbrief bind none of them and keep running.
    std::vector<std::string> binding;
    for (const std::string_view g : crew::kGaugeFiles)
        if (g != "cabinpa" && g != "pushstart" && g != "arrbrief") binding.emplace_back(g);
    // Gauges that bind these names hold on to integers owned by simvars, so they have to be
    // reloaded together with it. The returned list shows which gauges were reloaded and in what
    // order.
    EXPECT_EQ(sim.reload("simvars"), binding);
    EXPECT_THAT(crew_test::problems(sim, mark), ::testing::IsEmpty()) << "no gauge keeps a withdrawn name";
    EXPECT_EQ(sim.var("flightnumber"), 0) << "the new copy starts from zero";
    // 815 differs from the earlier 4711, so a write that went to the old integer could not satisfy
    // the check below.
    sim.set_sim("ATC FLIGHT NUMBER", std::string("815"));
    sim.tick(1);
    EXPECT_EQ(sim.var("flightnumber"), 815) << "readback writes into the new integer";
}

// What the host's element-list services were handed, in call order.
struct ListCall {
    std::string service;
    ELEMENT_HEADER *element;
    uintptr_t argument;  // the install routine's resource file, the generate routine's phase
    bool operator==(const ListCall &) const = default;
};
// Kept outside the test so that the lambdas below can record calls without capturing anything,
// which lets them convert to plain function pointers. The test clears it before its first call.
std::vector<ListCall> list_calls;

TEST(SimvarsModule, IsABackgroundGaugeWhoseRoutinesHandItsRootToTheElementListServices) {
    const std::string file = (crew::default_gauges_dir() / "simvars.so").string();
    // Opens the module directly, without the host, so the test can supply its own service table
    // and call the routines itself.
    void *lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto *linkage = static_cast<MODULE_LINKAGE *>(dlsym(lib, "Linkage"));
    auto *imports = static_cast<GAUGE_IMPORT_TABLE *>(dlsym(lib, "ImportTable"));
    ASSERT_TRUE(linkage && imports);
    EXPECT_EQ(linkage->module_version, static_cast<uint32_t>(GAUGE_LINK_VERSION_BACKGROUND));
    GAUGEHDR *h = linkage->gauge_table[0];
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->gauge_name, "simvars");
    ELEMENT_HEADER *root = h->elements_list[0];
    EXPECT_EQ(root->next_element, nullptr) << "a background gauge's face has no children";

    // Zero-initialised, so services that are not filled in below stay null. The element-list
    // services get recorders that note their arguments and do nothing else.
    PANELS panels{};
    panels.element_list_query = [](ELEMENT_HEADER *e) { list_calls.push_back({"query", e, 0}); };
    panels.element_list_install = [](ELEMENT_HEADER *e, void *a) {
        list_calls.push_back({"install", e, reinterpret_cast<uintptr_t>(a)});
    };
    panels.element_list_initialize = [](ELEMENT_HEADER *e) { list_calls.push_back({"initialize", e, 0}); };
    panels.element_list_update = [](ELEMENT_HEADER *e) { list_calls.push_back({"update", e, 0}); };
    panels.element_list_generate = [](ELEMENT_HEADER *e, uint32_t a) { list_calls.push_back({"generate", e, a}); };
    panels.element_list_plot = [](ELEMENT_HEADER *e) { list_calls.push_back({"plot", e, 0}); };
    panels.element_list_erase = [](ELEMENT_HEADER *e) { list_calls.push_back({"erase", e, 0}); };
    panels.element_list_kill = [](ELEMENT_HEADER *e) { list_calls.push_back({"kill", e, 0}); };
    // The routines reach the services through this pointer, so it has to be set before the first
    // of them is called.
    imports->panels.table = &panels;
    list_calls.clear();
    int32_t resource_file = 0;  // stands for the simulator's resource file handle
    const auto resource = reinterpret_cast<uintptr_t>(&resource_file);
    const bool all_routines = h->query_routine && h->install_routine && h->initialize_routine && h->update_routine &&
                              h->generate_routine && h->draw_routine && h->kill_routine;
    // A failed expectation does not leave the test, and the condition below skips the calls if a
    // routine is missing. The table is then still reset and the library closed on either path.
    EXPECT_TRUE(all_routines);
    if (all_routines) {
        h->query_routine();
        h->install_routine(&resource_file);
        h->initialize_routine();
        h->update_routine();
        h->generate_routine(3);
        h->draw_routine();
        h->kill_routine();
    }
    // The table is a local variable of this test, so the module must not keep pointing to it while
    // it is being unloaded.
    imports->panels.table = nullptr;
    dlclose(lib);
    // The library is closed by now, so root is compared as an address and not followed. The draw
    // routine must arrive as "plot", and "erase" must not appear. The install argument and the
    // phase 3 have to come through unchanged.
    EXPECT_THAT(list_calls, ::testing::ElementsAre(ListCall{"query", root, 0}, ListCall{"install", root, resource},
                                                   ListCall{"initialize", root, 0}, ListCall{"update", root, 0},
                                                   ListCall{"generate", root, 3}, ListCall{"plot", root, 0},
                                                   ListCall{"kill", root, 0}));
}

}  // namespace
