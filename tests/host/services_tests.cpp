// The panel services: the outside registrar, binding by name, tokens, calculator expressions,
// panel-window visibility, and the misbehaviour the host notes instead of letting it pass.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "crew/registrar.hpp"
#include "frame/gauge.h"
#include "host_test_support.hpp"

using namespace host_test;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The set drops repeats, so its size equals the list's only when no name occurs twice. The count
// is pinned at 55 as well, so adding or removing a name means changing this test too.
TEST(Registrar, HoldsTheFiftyFiveCrewNamesAtZeroUnlessConfigured) {
    const auto names = crew::outside_registrar_names();
    const std::set<std::string_view> unique(names.begin(), names.end());
    EXPECT_EQ(unique.size(), names.size()) << "a name listed twice";
    EXPECT_EQ(unique.size(), 55u);
    EXPECT_FALSE(unique.count(""));
    // These four must stay out of the registrar's list. A name registered from two sides is noted
    // as a problem, and the later registration does not take effect.
    for (const char *published : {"precip", "freightver", "open_pa", "flightnumber"})
        EXPECT_FALSE(unique.count(published)) << published << " is simvars' to register";

    auto options = fixtures({"fx_a", "fx_b"});
    // Three names get values, one of them negative, and the loop expects 0 for each name not in
    // this map. It walks the registrar's list, so a key here that the registrar does not hold
    // would go unchecked.
    options.crew_vars = {{"checklist", 6}, {"v1", 142}, {"region", -3}};
    crew::Sim sim(options);
    for (std::string_view name : names) {
        const auto it = options.crew_vars.find(std::string(name));
        EXPECT_EQ(sim.var(name), it != options.crew_vars.end() ? it->second : 0) << name;
    }
    EXPECT_THAT(problems(sim), IsEmpty());  // both bound "checklist" at initialise
}

TEST(Registrar, RegistersBeforeAnyModuleAndBesidesTheDataPublisher) {
    crew::Options options;  // the build's gauges folder and the shipped panel configuration
    options.modules = {"simvars"};
    crew::Sim sim(options);
    // No mark is passed, so the check covers the whole run, including what was noted while the
    // simulator was being constructed and the modules registered their names.
    EXPECT_THAT(problems(sim), IsEmpty()) << "no name registered twice";
    EXPECT_EQ(sim.var("checklist"), 0);
    EXPECT_EQ(sim.var("open_pf"), 0);
}

TEST(Binding, NotesANameThatNobodyRegisteredAndLeavesThePointerNull) {
    crew::Sim sim(fixtures({"fx_a"}));
    // The mark limits the check to what the command causes. ElementsAre then demands exactly one
    // note, so a second complaint about the same binding would fail the test too.
    const auto mark = sim.mark();
    command(sim, "fx_a", kBindNobody);
    EXPECT_EQ(sim.var("fx_a_arg"), 0);
    EXPECT_THAT(problems(sim, mark),
                ElementsAre("fx_a: initialize_var_by_name: 'nobody_registers_this' is registered by nobody"));
}

TEST(Binding, NotesANameRegisteredTwiceAndKeepsTheFirst) {
    crew::Sim sim(fixtures({"fx_a"}));
    const auto mark = sim.mark();
    command(sim, "fx_a", kRegisterAgain);
    // The note names both sides: the gauge that tried again comes before the colon, the holder of
    // the name in the brackets. Here both are fx_a, since it repeats a name of its own.
    EXPECT_THAT(problems(sim, mark), ElementsAre("fx_a: 'fx_a_trace' registered twice (first by fx_a)"));
}

TEST(ServiceOrder, NotesAServiceCalledBeforeInitialise) {
    crew::Sim sim(fixtures({"fx_early"}));
    // The early call happens while the simulator is being constructed, before a mark could be
    // taken, so the whole log is searched. Contains lets other notes stand beside this one.
    EXPECT_THAT(problems(sim), Contains("fx_early: trigger_key_event called before PRE_INITIALIZE"));
}

TEST(ServiceOrder, NotesAServiceCalledAfterKill) {
    crew::Sim sim(fixtures({"fx_a", "fx_late"}));
    // Taken before the reload, because the note under test arises during it. The same mark shows
    // below that no key event was recorded in that span.
    const auto mark = sim.mark();
    sim.reload("fx_late");  // its kill, then its unload runs a static destructor that calls the host
    EXPECT_THAT(problems(sim, mark), Contains("fx_late: trigger_key_event called after PRE_KILL"));
    EXPECT_THAT(of_kind(sim, crew::Kind::KeyEvent, mark), IsEmpty()) << "the late event is not carried out";
}

TEST(ServiceOrder, NotesAServiceCalledOutsideAnyGaugeCallbackAndDoesNotCarryItOut) {
    crew::Sim sim(fixtures({"fx_a"}));
    // Whoever holds the module's filled import table (a thread or timer of its own, say) calls
    // the host while no callback of any gauge runs.
    const std::string file = std::string(HOST_FIXTURES_DIR) + "/fx_a.so";
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so this is the simulator's
    // own copy with the import table the host filled in. It still adds a reference, which the
    // dlclose below has to give back.
    void *lib = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    auto *imports = static_cast<GAUGE_IMPORT_TABLE *>(dlsym(lib, "ImportTable"));
    ASSERT_NE(imports, nullptr);
    ASSERT_NE(imports->panels.table, nullptr);
    const auto mark = sim.mark();
    static_cast<PANELS *>(imports->panels.table)->trigger_key_event(66080, 0);
    // This drops only the reference taken above. The simulator still holds its own, so fx_a stays
    // loaded until the simulator lets it go.
    dlclose(lib);
    // The gauge name before the colon is empty because no callback is running that the call could
    // be charged to.
    EXPECT_THAT(problems(sim, mark), ElementsAre(": trigger_key_event called outside any gauge callback"));
    EXPECT_THAT(of_kind(sim, crew::Kind::KeyEvent, mark), IsEmpty());
}

TEST(ElementLists, NoteACallWithAnElementThatIsNotTheGaugesRoot) {
    crew::Sim sim(fixtures({"fx_a"}));
    const auto mark = sim.mark();
    command(sim, "fx_a", kNotRootList);
    EXPECT_THAT(problems(sim, mark),
                ElementsAre("fx_a: element_list_update called with an element that is not the root of fx_a"));
}

TEST(ElementLists, AcceptTheBackgroundGaugesForwardingOfTheirRoot) {
    crew::Options options;
    options.modules = {"simvars"};
    crew::Sim sim(options);
    // A few updates give the gauges the chance to forward their element lists. A forwarded root
    // that was wrongly rejected would leave a note and fail the check below.
    sim.tick(3);
    EXPECT_THAT(problems(sim), IsEmpty());
}

TEST(Tokens, ReadTheConfiguredValueAndZeroForUnknownIds) {
    auto options = fixtures({"fx_a"});
    // The fractions show how a token reaches an integer variable: it is cut toward zero, so 5000.7
    // reads as 5000 and the later -12.9 as -12, where rounding down would give -13.
    options.tokens = {{74, 5000.7}, {60, 1.0}};
    crew::Sim sim(options);
    command(sim, "fx_a", kToken, 74);
    EXPECT_EQ(sim.var("fx_a_arg"), 5000);
    sim.set_token(74, -12.9);
    command(sim, "fx_a", kToken, 74);
    EXPECT_EQ(sim.var("fx_a_arg"), -12);
    command(sim, "fx_a", kToken, 832);
    EXPECT_EQ(sim.var("fx_a_arg"), 0);
}

TEST(Tokens, ReadIdsOfAnySizeAndListEveryIdSetSoFar) {
    auto options = fixtures({"fx_a"});
    // The ids cover a negative one, zero and a large one, and 1023 and 1024 are set while running.
    // The unset 1025 and -1 lie close to set ids, so an answer taken from a neighbour would show.
    options.tokens = {{5000, 7.5}, {-3, 2.5}, {0, 4.0}};
    crew::Sim sim(options);
    sim.set_token(1023, 9.0);
    sim.set_token(1024, 11.0);
    struct Case {
        int32_t id, expected;
    };
    for (const Case c : {Case{5000, 7}, Case{-3, 2}, Case{0, 4}, Case{1023, 9}, Case{1024, 11}, Case{1025, 0},
                         Case{-1, 0}, Case{2147483647, 0}}) {
        command(sim, "fx_a", kToken, c.id);
        EXPECT_EQ(sim.var("fx_a_arg"), c.expected) << c.id;
        // The three unset ids are named here because at() throws for a missing key. Unlike the
        // gauge's integer answer, token() keeps the fraction: id 5000 gives 7.5 here and 7 above.
        EXPECT_EQ(sim.token(c.id), c.id == 1025 || c.id == -1 || c.id == 2147483647 ? 0.0 : sim.tokens().at(c.id));
    }
    const std::map<int, double> set = {{-3, 2.5}, {0, 4.0}, {1023, 9.0}, {1024, 11.0}, {5000, 7.5}};
    // Compared after the reads above, so this also shows that asking for 1025, -1 or 2147483647
    // did not add them to the set ids.
    EXPECT_EQ(sim.tokens(), set);
}

// Each case runs in a simulator of its own, so no value or answer carries over. The result comes
// back through the integer fx_a_arg: the float case expects ten times 300000.9, 3000009, which
// shows the fraction survived. A missing text gives -1, which sets it apart from the 0 of a
// missing number.
TEST(Calculator, AnswersFromTheSimulatorValuesByVariableName) {
    struct Case {
        const char *what;
        int command;
        std::map<std::string, std::variant<double, std::string>> sim;
        int32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {"integer out truncates toward zero", kCalcInt,   {{"EMPTY WEIGHT", 124000.9}},        124000},
        {"negative values too",               kCalcInt,   {{"EMPTY WEIGHT", -12.7}},           -12},
        {"unconfigured gives 0",              kCalcInt,   {{"TOTAL WEIGHT", 5.0}},             0},
        {"float out keeps the fraction",      kCalcFloat, {{"TOTAL WEIGHT", 300000.9}},        3000009},
        {"text out points at the text",       kCalcText,  {{"ATC FLIGHT NUMBER", std::string("1234")}}, 1234},
        {"no text for an unknown variable",   kCalcText,  {},                                  -1},
        {"a number asked for as text",        kCalcText,  {{"ATC FLIGHT NUMBER", 77.0}},       77},
    };
    // clang-format on
    for (const Case &c : cases) {
        auto options = fixtures({"fx_a"});
        options.sim = c.sim;
        crew::Sim sim(options);
        command(sim, "fx_a", c.command);
        EXPECT_EQ(sim.var("fx_a_arg"), c.expected) << c.what;
    }
}

TEST(Calculator, FollowsValuesChangedWhileRunning) {
    crew::Sim sim(fixtures({"fx_a"}));
    // The first answer, 0, must not stick: once the variable exists, the same request has to give
    // its value, and then follow each later change.
    command(sim, "fx_a", kCalcInt);  // asked before the simulator has the variable
    EXPECT_EQ(sim.var("fx_a_arg"), 0);
    sim.set_sim("EMPTY WEIGHT", 113850.0);
    command(sim, "fx_a", kCalcInt);
    EXPECT_EQ(sim.var("fx_a_arg"), 113850);
    sim.set_sim("EMPTY WEIGHT", 124000.0);
    command(sim, "fx_a", kCalcInt);
    EXPECT_EQ(sim.var("fx_a_arg"), 124000);
    sim.set_sim("ATC FLIGHT NUMBER", std::string("42"));
    command(sim, "fx_a", kCalcText);
    EXPECT_EQ(sim.var("fx_a_arg"), 42);
}

// A module asks from the same address each time; the answer follows what the text there says,
// after every text and at either place (one where a text ends just past a page boundary).
TEST(Calculator, AnswersWhatATextRewrittenInPlaceSaysNow) {
    auto options = fixtures({"fx_a"});
    // The value of each of the fixture's rewritten texts, in its order (the empty text names none).
    const int32_t expected[] = {124000, 300000, 5, 124000, 71, 72, 70, 712, 0, 0};
    // Some names are the beginning of others: "EMPTY" of "EMPTY WEIGHT", and the long name ending
    // in 1 of the one ending in 12. A lookup that compared only a leading part, or ignored the
    // length, would return another name's value.
    options.sim = {{"EMPTY WEIGHT", 124000.0},
                   {"TOTAL WEIGHT", 300000.0},
                   {"EMPTY", 5.0},
                   {"A VERY LONG VARIABLE NAME 1", 71.0},
                   {"A VERY LONG VARIABLE NAME 2", 72.0},
                   {"A VERY LONG VARIABLE NAME", 70.0},
                   {"A VERY LONG VARIABLE NAME 12", 712.0}};
    crew::Sim sim(options);
    // The place is added to the text's index, so 0 to 9 ask at the first place and 10 to 19 at the
    // second, with the same expected values.
    for (int32_t place : {0, 10}) {
        for (int32_t from = 0; from < 10; ++from) {
            for (int32_t to = 0; to < 10; ++to) {
                // The first request leaves the old text's answer behind, the second must notice
                // the change, and the third repeats the text unchanged. With place 10, from 1 and
                // to 7, the commands carry 11, 17 and 17 and expect 300000, 712 and 712.
                for (int32_t which : {from, to, to}) {
                    command(sim, "fx_a", kCalcRewritten, place + which);
                    EXPECT_EQ(sim.var("fx_a_arg"), expected[which]) << place << ": " << from << " then " << which;
                }
            }
        }
    }
}

// A raw answer changes only what the modules are told: the ident is still a window the user opens.
TEST(WindowVisibility, AnAnsweredIdentIsStillAWindowTheUserOpensAndCloses) {
    auto options = fixtures({"fx_a"});
    // One answer is nonzero and one is zero, so each disagrees with the real state at some point:
    // 1008 answers 7 though it starts closed, and 32000 answers 0 while it is open.
    options.window_answers = {{1008, 7}, {32000, 0}};
    crew::Sim sim(options);
    for (uint32_t ident : {1008u, 32000u}) {
        EXPECT_TRUE(sim.window_defined(ident)) << ident;
        EXPECT_FALSE(sim.window_open(ident)) << ident;
        sim.open_window(ident);
        EXPECT_TRUE(sim.window_open(ident)) << ident;
    }
    command(sim, "fx_a", kVisible, 1008);
    EXPECT_EQ(sim.var("fx_a_arg"), 7);
    command(sim, "fx_a", kVisible, 32000);
    EXPECT_EQ(sim.var("fx_a_arg"), 0);
    sim.close_window(1008);
    EXPECT_FALSE(sim.window_open(1008));
    sim.open_window(1008);  // opened again after a close
    EXPECT_TRUE(sim.window_open(1008));
    EXPECT_FALSE(sim.window_defined(12345));
    // 12345 is no defined window, so opening it throws, whereas a gauge that asks about its
    // visibility simply gets 0, as the next test shows.
    EXPECT_THROW(sim.open_window(12345), std::invalid_argument);
}

TEST(WindowVisibility, IsOneWhileOpenUnlessTheOptionsGiveAnotherAnswer) {
    auto options = fixtures({"fx_a", "fx_b"});
    options.open = {30000};
    // Configured answers reach the gauge as they stand, including the negative one, and are not
    // reduced to 0 or 1.
    options.window_answers = {{41500, 2}, {41800, -1}};
    crew::Sim sim(options);
    struct Case {
        int32_t ident, answer;
    };
    for (const Case c :
         {Case{30000, 1}, Case{32000, 0}, Case{41500, 2}, Case{41800, -1}, Case{1008, 0}, Case{12345, 0}}) {
        command(sim, "fx_a", kVisible, c.ident);
        EXPECT_EQ(sim.var("fx_a_arg"), c.answer) << c.ident;
    }
    // In this test 1008 has no configured answer, so the gauge's reply follows the window itself
    // and goes from the 0 in the cases above to 1.
    sim.open_window(1008);
    command(sim, "fx_a", kVisible, 1008);
    EXPECT_EQ(sim.var("fx_a_arg"), 1);
}

}  // namespace

namespace {

// Every gauge built so far, on the shipped panel, through a stretch of updates with every system
// window open and the night lighting switched on and off: none may misbehave under the host.
TEST(DefaultPanel, RunsEveryBuiltGaugeWithoutMisbehaviour) {
    crew::Options options;
    options.open = {30000, 32000, 40000, 39000, 41000};
    options.sim = {{"EMPTY WEIGHT", 124000.0}, {"ATC FLIGHT NUMBER", std::string("1234")}};
    options.tokens = {{60, 1.0}};
    crew::Sim sim(options);
    // Without this the test could pass with nothing loaded, since the loop at the end has nothing
    // to object to when there are no notes.
    ASSERT_FALSE(sim.loaded().empty());
    // Each state of the lighting gets 50 updates: before the switch is touched, with it on, and
    // after it is off again. Faults that appear only on a change or some updates later thus have
    // time to show.
    sim.tick(50);
    sim.set_var("lightswitch", 1);
    sim.tick(50);
    sim.set_var("lightswitch", 0);
    sim.tick(50);
    // The loop passes with no notes at all and tolerates only those containing the given text. Any
    // other note, such as a bad binding or a service called out of order, fails the test.
    for (const auto &p : problems(sim))
        EXPECT_THAT(p, HasSubstr("of the panel configuration")) << "only a gauge not built yet may be noted";
}

}  // namespace
