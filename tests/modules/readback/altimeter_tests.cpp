// readback's service cycle, the two values it publishes every update, the altimeter read-back into
// "pf" and the resets of "pf", driven through the replacement host.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "readback_support.hpp"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace readback_test {
namespace {

// Writes the four altimeter setting digits without running an update. The read-back uses them when
// it composes, so a test calls this before command(), whose update then reads the new digits.
// options() starts every host with 2, 9, 9, 2.
void set_setting(crew::Sim &sim, int a, int b, int c, int d) {
    sim.set_var("alttran1", a);
    sim.set_var("alttran2", b);
    sim.set_var("alttran3", c);
    sim.set_var("alttran4", d);
}

// ---------------------------------------------------------------------------------------------
// Altimeter read-back

TEST(AltimeterReadback, AppendsTheWholeExchangeInTheFirstUpdateOfItsCommandAndNeverAgain) {
    auto sim = start();
    const std::size_t mark = command(*sim, 1);
    // The 26 files are spelled out here without altimeter_exchange(), so a mistake in that helper
    // cannot hide in this test. Token 74 holds 430.7: the fraction is dropped and a blank takes
    // the thousands place, which gives blank, 4, 3, 0. The setting is heard three times, once from
    // numca and twice from numfo.
    EXPECT_THAT(
        added(*sim, kPf, mark),
        ElementsAre("pf/altim.wav", "numca/2.wav", "numca/9.wav", "numca/9.wav", "numca/2.wav", "pf/reading.wav",
                    "numca/blank.wav", "numca/4.wav", "numca/3.wav", "numca/0.wav", "pf/foaltim.wav", "numfo/2.wav",
                    "numfo/9.wav", "numfo/9.wav", "numfo/2.wav", "pf/onstandby.wav", "numfo/2.wav", "numfo/9.wav",
                    "numfo/9.wav", "numfo/2.wav", "pf/readingfo.wav", "numfo/blank.wav", "numfo/4.wav", "numfo/3.wav",
                    "numfo/0.wav", "pf/ftxchecked.wav"));
    EXPECT_EQ(sim->var("pfa"), 1) << "composing leaves the command in place";

    // The command stays and the numbers move: nothing more is appended.
    const std::size_t later = sim->mark();
    // Altitude 7000 and setting 3012 are both in range, so a second composition would append a
    // full, different exchange. That nothing arrives in five updates, with pfa still 1, shows that
    // the module remembers what it has already said and does not react to new inputs.
    sim->set_token(74, 7000.0);
    set_setting(*sim, 3, 0, 1, 2);
    sim->tick(5);
    EXPECT_THAT(added(*sim, kPf, later), IsEmpty());
    EXPECT_THAT(played(*sim, kPf), IsEmpty());
    EXPECT_THAT(problems(*sim), IsEmpty());
}

TEST(AltimeterReadback, ReadsTheAltitudeWithBlankForLeftOutLeadingDigits) {
    struct Case {
        double feet;
        const char *reading;
    };
    // The fraction is cut, not rounded, so 999.99 reads 999 and not 1000. The sign is dropped:
    // -20.9 reads 20. Below 1000 a single blank stands for the missing leading digits. Tens and
    // units are spoken even when zero, so 5.0 gives blank, 0, 5, while 100.0 gives blank, 1, 0, 0.
    const Case cases[] = {
        {430.7, "_430"}, {5.0, "_05"},     {0.0, "_00"},     {-20.9, "_20"},   {99.9, "_99"},
        {100.0, "_100"}, {999.99, "_999"}, {1000.0, "1000"}, {1013.2, "1013"}, {9999.9, "9999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.feet);
        // A new host for each altitude is needed because an exchange is composed once and then
        // held until a reset. With one shared host, the second case would append nothing.
        auto o = options();
        o.tokens[74] = c.feet;
        auto sim = start(o);
        set_setting(*sim, 1, 0, 1, 3);
        const std::size_t mark = command(*sim, 1);
        EXPECT_THAT(added(*sim, kPf, mark), ElementsAreArray(altimeter_exchange("1013", c.reading)));
    }
}

TEST(AltimeterReadback, LeavesOutBothReadingsAndTheWordsPacedByThemFromTenThousandFeet) {
    const double inf = std::numeric_limits<double>::infinity();
    // The limit applies to the size of the altitude, so -10000.5 is as far out as 12000.0.
    // Infinity and NaN have no digits to speak and must end the same way. The 9999.9 of the test
    // above is the near side of this limit.
    const double cases[] = {10000.0, 12000.0, -10000.5, 1.0e12, inf, std::nan("")};
    for (double feet : cases) {
        SCOPED_TRACE(feet);
        auto o = options();
        o.tokens[74] = feet;
        auto sim = start(o);
        const std::size_t mark = command(*sim, 1);
        // Besides the two altitude readings, foaltim, onstandby, readingfo and ftxchecked drop
        // out, since they wait for progress in those readings. The three runs of the setting and
        // pf/reading.wav do not depend on the altitude and stay.
        EXPECT_THAT(added(*sim, kPf, mark),
                    ElementsAreArray(join({{"pf/altim.wav"}, ca("2992"), {"pf/reading.wav"}, fo("2992"), fo("2992")})));
    }
}

TEST(AltimeterReadback, ASettingDigitOutOfRangeStopsOnlyTheSettingSteps) {
    struct Case {
        // The digits go to alttran1 to alttran4 in this order, and expected is the complete list
        // of files appended for them.
        int a, b, c, d;
        Files expected;
    };
    // The first digit accepts 3 and refuses 5 and -1, while the later ones accept 9 and refuse 10.
    // Digits before the bad one are still spoken: 2, 9, 10, 2 yields "29" and then stops. An
    // unfinished setting also loses pf/reading.wav and the repeat after pf/onstandby.wav, but both
    // altitude readings go on to the end.
    const Case cases[] = {
        {3, 9, 9, 9, altimeter_exchange("3999", "_430")},
        {5, 9, 9, 2,
         join({{"pf/altim.wav"},
               ca("_430"),
               {"pf/foaltim.wav"},
               {"pf/onstandby.wav"},
               {"pf/readingfo.wav"},
               fo("_430"),
               {"pf/ftxchecked.wav"}})},
        {-1, 9, 9, 2,
         join({{"pf/altim.wav"},
               ca("_430"),
               {"pf/foaltim.wav"},
               {"pf/onstandby.wav"},
               {"pf/readingfo.wav"},
               fo("_430"),
               {"pf/ftxchecked.wav"}})},
        {2, 9, 10, 2,
         join({{"pf/altim.wav"},
               ca("29"),
               ca("_430"),
               {"pf/foaltim.wav"},
               fo("29"),
               {"pf/onstandby.wav"},
               {"pf/readingfo.wav"},
               fo("_430"),
               {"pf/ftxchecked.wav"}})},
        {2, 9, 9, INT32_MIN,
         join({{"pf/altim.wav"},
               ca("299"),
               ca("_430"),
               {"pf/foaltim.wav"},
               fo("299"),
               {"pf/onstandby.wav"},
               {"pf/readingfo.wav"},
               fo("_430"),
               {"pf/ftxchecked.wav"}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c << " " << c.d);
        auto sim = start();
        set_setting(*sim, c.a, c.b, c.c, c.d);
        const std::size_t mark = command(*sim, 1);
        EXPECT_THAT(added(*sim, kPf, mark), ElementsAreArray(c.expected));
    }
}

TEST(AltimeterReadback, PlaysTheGroupOnceOnCommandTwoUntilAReset) {
    auto sim = start();
    command(*sim, 1);
    // The command stands for four updates. The outer ElementsAre demands a single play in that
    // time, and the inner matcher demands that the group held the whole exchange when it was
    // played.
    std::size_t mark = command(*sim, 2, 4);
    EXPECT_THAT(played(*sim, kPf, mark), ElementsAre(ElementsAreArray(altimeter_exchange("2992", "_430"))));

    // Composing and playing again without a reset does nothing.
    command(*sim, 1);
    mark = command(*sim, 2, 2);
    EXPECT_THAT(added(*sim, kPf, mark), IsEmpty());
    EXPECT_THAT(played(*sim, kPf, mark), IsEmpty());
}

TEST(AltimeterReadback, CommandTwoPlaysTheGroupEvenWithoutAComposition) {
    auto sim = start();
    // Playing does not check that anything was composed: the group is played empty, and still just
    // once in three updates. An empty play therefore uses up the one play allowed until a reset.
    const std::size_t mark = command(*sim, 2, 3);
    EXPECT_THAT(played(*sim, kPf, mark), ElementsAre(IsEmpty()));
    EXPECT_THAT(added(*sim, kPf), IsEmpty());
}

TEST(AltimeterReadback, OtherCommandsComposeAndPlayNothing) {
    auto sim = start();
    // These are values other than 1 and 2, among them a negative one and a large one. Each must
    // stay in pfa after two updates, because the altimeter code clears the command on a reset, not
    // because it fails to recognise it.
    for (int32_t value : {3, 4, 10, 13, 19, 22, -1, 100}) {
        SCOPED_TRACE(value);
        const std::size_t mark = command(*sim, value, 2);
        EXPECT_THAT(added(*sim, kPf, mark), IsEmpty());
        EXPECT_THAT(added(*sim, kVspeed, mark), IsEmpty());
        EXPECT_THAT(played(*sim, kPf, mark), IsEmpty());
        EXPECT_THAT(played(*sim, kVspeed, mark), IsEmpty());
        EXPECT_EQ(sim->var("pfa"), value);
    }
}

// ---------------------------------------------------------------------------------------------
// Resets of "pf"

struct Phase {
    // The pair of variables that selects a reset. Both must match, as the neighbouring pairs in
    // LeavesOtherPhasesAlone show.
    int32_t checklist, green;
};

TEST(PfReset, ClearsTheExchangeAndTheCommandInEveryUpdateOfItsPhase) {
    for (const Phase p : {Phase{12, 4}, Phase{6, 0}, Phase{7, 0}}) {
        SCOPED_TRACE(testing::Message() << "checklist " << p.checklist << " green " << p.green);
        auto sim = start();
        command(*sim, 1);
        command(*sim, 2);

        // The mark is taken after the compose and play commands, so the three deletes counted
        // below belong to the three updates in the phase. The reset is not a single action on
        // entering the phase: it repeats for as long as the phase holds.
        std::size_t mark = sim->mark();
        sim->set_var("checklist", p.checklist);
        sim->set_var("green", p.green);
        sim->tick(3);
        EXPECT_EQ(deletes(*sim, kPf, mark), 3u) << "once in every update";
        EXPECT_EQ(sim->var("pfa"), 0);

        // A command written while the phase holds is appended and thrown away in the same update.
        mark = command(*sim, 1);
        EXPECT_THAT(added(*sim, kPf, mark), ElementsAreArray(altimeter_exchange("2992", "_430")));
        EXPECT_EQ(deletes(*sim, kPf, mark), 1u);
        EXPECT_EQ(sim->var("pfa"), 0);

        // The play step comes before the reset: a play command in the phase still plays, then goes.
        mark = command(*sim, 2);
        EXPECT_EQ(played(*sim, kPf, mark).size(), 1u);
        EXPECT_EQ(deletes(*sim, kPf, mark), 1u);
        EXPECT_EQ(sim->var("pfa"), 0);

        // Out of the phase, the cleared counters and played flag compose and play afresh.
        sim->set_var("green", p.green + 1);
        mark = command(*sim, 1);
        EXPECT_THAT(added(*sim, kPf, mark), ElementsAreArray(altimeter_exchange("2992", "_430")));
        mark = command(*sim, 2);
        EXPECT_EQ(played(*sim, kPf, mark).size(), 1u);
        EXPECT_EQ(deletes(*sim, kPf, mark), 0u);
    }
}

TEST(PfReset, DeletesAfterTheAppendsOfTheSameUpdate) {
    auto sim = start();
    // With green still 0 from options(), checklist 6 is a reset phase, so the single update run by
    // command() both composes and resets.
    sim->set_var("checklist", 6);
    const std::size_t mark = command(*sim, 1);
    const auto &t = sim->trace();
    std::size_t last_add = 0, first_delete = 0;
    // Finds the last append and the first delete of "pf" after the mark. Index 0 stands for "not
    // found", which the two asserts below rule out before the records are compared.
    for (std::size_t i = mark; i < t.size(); ++i) {
        if (t[i].module != "readback" || t[i].group != "pf") continue;
        if (t[i].kind == crew::Kind::GroupAdd) last_add = i;
        if (t[i].kind == crew::Kind::GroupDelete && first_delete == 0) first_delete = i;
    }
    ASSERT_NE(last_add, 0u);
    ASSERT_NE(first_delete, 0u);
    // The order decides what is left behind. If the delete came before the appends, the files
    // would stay in the group after the update and be heard with a later play.
    EXPECT_LT(last_add, first_delete);
    EXPECT_EQ(t[last_add].update, t[first_delete].update);
    EXPECT_EQ(sim->var("pfa"), 0);
}

TEST(PfReset, LeavesOtherPhasesAlone) {
    // The cases sit right beside the reset phases: green 3 and 5 around the 4 of checklist 12,
    // green 1 for checklists 6 and 7, and checklists 11 and 8 with a green value that resets
    // elsewhere.
    for (const Phase p : {Phase{12, 3}, Phase{12, 5}, Phase{6, 1}, Phase{7, 1}, Phase{11, 4}, Phase{8, 0}}) {
        SCOPED_TRACE(testing::Message() << "checklist " << p.checklist << " green " << p.green);
        auto sim = start();
        command(*sim, 1);
        const std::size_t mark = sim->mark();
        sim->set_var("checklist", p.checklist);
        sim->set_var("green", p.green);
        sim->tick(2);
        EXPECT_EQ(deletes(*sim, kPf, mark), 0u);
        EXPECT_EQ(sim->var("pfa"), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Service cycle

TEST(ReadbackFirstDraw, ClearsTheCountersOnceButDeletesNoGroupAndLeavesTheCommand) {
    // The host is built by hand because start() already runs one update and would use up the first
    // draw. With pfa at 1 from the beginning, that very update composes and is followed by the
    // clearing draw.
    auto o = options();
    o.crew_vars["pfa"] = 1;
    crew::Sim sim(o);
    sim.tick(1);  // composes, then the first draw clears the counters
    EXPECT_THAT(added(sim, kPf), ElementsAreArray(altimeter_exchange("2992", "_430")));
    EXPECT_EQ(deletes(sim, kPf), 0u);
    EXPECT_EQ(sim.var("pfa"), 1);
    // The final value of pfa cannot show whether readback wrote to it in between, so the trace is
    // searched for any change made by the module itself.
    for (const auto &r : sim.trace())
        EXPECT_FALSE(r.kind == crew::Kind::VarChange && r.module == "readback" && r.text == "pfa");

    std::size_t mark = sim.mark();
    sim.tick(1);  // the cleared counters compose once more
    EXPECT_THAT(added(sim, kPf, mark), ElementsAreArray(altimeter_exchange("2992", "_430")));

    mark = sim.mark();
    sim.tick(5);  // later draws reset nothing
    EXPECT_THAT(added(sim, kPf, mark), IsEmpty());
}

TEST(ReadbackKill, StopsAllSoundsAndAReloadStartsFromZeroState) {
    auto sim = start();
    command(*sim, 1);
    command(*sim, 2);
    std::size_t mark = sim->mark();
    sim->reload("readback");
    const bool terminated = !crew_test::records(*sim, crew::Kind::SoundTerminate, {.module = "readback"}, mark).empty();
    EXPECT_TRUE(terminated);

    // A zero command keeps the new load's first update from composing or playing. That update ends
    // with the first draw, which clears the counters, so a command given any earlier could be
    // composed twice.
    sim->set_var("pfa", 0);
    sim->tick(1);  // past the new load's first draw
    mark = command(*sim, 1);
    EXPECT_THAT(added(*sim, kPf, mark), ElementsAreArray(altimeter_exchange("2992", "_430")));
    mark = command(*sim, 2);
    EXPECT_EQ(played(*sim, kPf, mark).size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Published values

TEST(FlightNumber, IsTheDecimalValueOfTheAtcFlightNumberTextInEveryUpdate) {
    struct Case {
        const char *text;
        int32_t value;
    };
    // Leading white space is skipped, one sign is accepted, and reading stops at the first
    // character that is not a digit; without digits the result is 0. Values past 32 bits are
    // clamped, not wrapped: -4294967296 would wrap to 0 but must give INT32_MIN. Length alone is
    // no sign of overflow, as the long run of zeros before 12 shows.
    const Case cases[] = {
        {"1234", 1234},
        {"  42X", 42},
        {"\t\n 7", 7},
        {"-17", -17},
        {"+8", 8},
        {"12 34", 12},
        {"0042", 42},
        {"ABC", 0},
        {"", 0},
        {"-", 0},
        {"x12", 0},
        {"2147483647", 2147483647},
        {"99999999999", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-99999999999", INT32_MIN},
        {"-4294967296", INT32_MIN},       // ten digits past the limit
        {"00000000000000000000012", 12},  // zeros past ten digits
        {"999999999999999999999999999999", INT32_MAX},
        {"-999999999999999999999999999999", INT32_MIN},
    };
    auto sim = start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        sim->set_sim("ATC FLIGHT NUMBER", std::string(c.text));
        sim->set_var("flightnumber", 555);  // overwritten: readback writes it every update
        sim->tick(1);
        EXPECT_EQ(sim->var("flightnumber"), c.value);
    }
}

TEST(FlightNumber, IsZeroWhenTheSimulatorGivesNoTextAtAll) {
    auto sim = start();  // no "ATC FLIGHT NUMBER" value: the host gives a null text
    // A value other than zero is stored first, so the 0 below must come from readback's own write
    // and not from an untouched variable.
    sim->set_var("flightnumber", 4711);
    sim->tick(1);
    EXPECT_EQ(sim->var("flightnumber"), 0);
    EXPECT_THAT(problems(*sim), IsEmpty());
}

TEST(UnitsKg, IsTheDecimalValueOfTheSettingsTextInEveryUpdate) {
    struct Case {
        const char *settings;  // the file's content; null: no file
        int32_t value;
    };
    // The text after the equals sign is read like the flight number: blanks are skipped and " kg"
    // is ignored. A missing key, section or file gives a text without leading digits, which ends
    // as 0, the same as an explicit 0.
    const Case cases[] = {
        {"[DISPLAY]\nWeightInKGs=1\n", 1},
        {"[DISPLAY]\nWeightInKGs=0\n", 0},
        {"[DISPLAY]\nWeightInKGs=  1 kg\n", 1},
        {"[DISPLAY]\nWeightInKGs=yes\n", 0},
        {"[DISPLAY]\nWeightInLBs=1\n", 0},  // key missing: "Data not found"
        {"[OTHER]\nWeightInKGs=1\n", 0},    // section missing
        {nullptr, 0},                       // no file
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings ? c.settings : "no file");
        auto o = options();
        if (c.settings) o.addon_settings = c.settings;
        // Starting from 7 makes the cases that expect 0 meaningful, because a module that wrote
        // nothing would leave the 7 in place.
        o.crew_vars["unitskg"] = 7;
        auto sim = start(o);
        EXPECT_EQ(sim->var("unitskg"), c.value);
        sim->set_var("unitskg", 7);
        sim->tick(1);
        EXPECT_EQ(sim->var("unitskg"), c.value) << "the settings file decides it in every update";
    }
}

TEST(UnitsKg, FindsNoFileUnderACurrentDirectoryTooLongForItsBuffer) {
    struct Case {
        std::size_t length;
        int32_t value;
    };
    // The directory buffer holds 300 characters with the terminator.
    for (const Case c : {Case{299, 1}, Case{300, 0}, Case{301, 0}, Case{5000, 0}}) {
        SCOPED_TRACE(c.length);
        auto o = options();
        // The prefix is three characters long, so the path has exactly c.length characters. At 299
        // it fills the 300-character buffer together with its terminator and the file is found. At
        // 300 the terminator no longer fits, and the result is 0 as for a missing file.
        o.current_directory = "C:\\" + std::string(c.length - 3, 'd');
        o.addon_settings = "[DISPLAY]\nWeightInKGs=1\n";
        auto sim = start(o);
        EXPECT_EQ(sim->var("unitskg"), c.value);
    }
}

TEST(UnitsKg, ReadsTheSettingsFileAtEveryInitialiseAndAtNoOtherTime) {
    // The process id in the name keeps test processes that run at the same time from sharing, and
    // overwriting, one settings file.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("readback_settings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "PMDG");
    // The stream is a temporary that closes at the end of the statement, so the file is completely
    // written before the module is started or reloaded.
    const auto write = [&](const char *value) {
        std::ofstream(dir / "PMDG" / "MD11gauges.ini") << "[DISPLAY]\nWeightInKGs=" << value << "\n";
    };
    write("1");
    auto o = options();
    o.current_directory = dir.string();
    auto sim = start(o);
    EXPECT_EQ(sim->var("unitskg"), 1);

    write("0");
    sim->tick(3);
    EXPECT_EQ(sim->var("unitskg"), 1) << "not read again while the module runs";

    // Reloading initialises the module again, which is when the file is read. The update after it
    // publishes the 0 that has been waiting in the file.
    sim->reload("readback");
    sim->tick(1);
    EXPECT_EQ(sim->var("unitskg"), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace readback_test
