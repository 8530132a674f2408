// The ground set-up panel and its departure clock through the replacement host: the texts, the
// settings selectors, the start and minus buttons, the clock against the time of day and the reset
// that prepares the next departure.
#include <algorithm>
#include <cmath>
#include <limits>

#include "desk_support.hpp"

namespace desk_test {
namespace {

TEST(RampdeskPanel, ShowsTheCountdownOnTheGroundAndPlaceholdersOtherwise) {
    Desk desk;
    EXPECT_THAT(desk.sim.shown("rampdesk"), ElementsAre("+45", "WARM", "APU", " ", "NO"));
    desk.sim.set_token(60, 0.0);
    desk.sim.tick(1);
    EXPECT_THAT(desk.sim.shown("rampdesk"), ElementsAre("WARM", "APU", "NA", "-----", "NO"));
    // Neither exactly 0 nor exactly 1: no countdown, no placeholder.
    desk.sim.set_token(60, 0.5);
    desk.sim.tick(1);
    EXPECT_THAT(desk.sim.shown("rampdesk"), ElementsAre("WARM", "APU", " ", "NO"));
}

TEST(RampdeskPanel, RunsItsHiddenStepsBetweenTheCountdownAndTheSettings) {
    Desk desk;
    EXPECT_EQ(desk.sim.element_count("rampdesk"), 11);
    for (int e : {kClockLogic, kResetLogic, kDepartureLogic}) EXPECT_TRUE(desk.sim.element("rampdesk", e).hidden) << e;
    for (int e : {kCountdown, kStateText, kPowerText, kAvailability, kNetworkText})
        EXPECT_TRUE(desk.sim.element("rampdesk", e).bright) << e;
    EXPECT_TRUE(desk.sim.element("rampdesk", kLit).hidden);
    desk.sim.set_var("lightswitch", 1);
    desk.sim.tick(1);
    EXPECT_FALSE(desk.sim.element("rampdesk", kLit).hidden);
    EXPECT_TRUE(desk.sim.element("rampdesk", kLit).bright);
}

TEST(RampdeskPanel, PlacesItsTextsWhereThePanelsArtworkExpectsThem) {
    struct Place {
        int element, x, y;
        bool shown;  // a display text: pale yellow, height 20
    };
    // clang-format off
    const Place places[] = {
        {kLit, 0, 0, false},
        {kClockLogic, 224, 137, false}, {kCountdown, 97, 68, true},     {kResetLogic, 230, 122, false},
        {kDepartureLogic, 233, 151, false}, {kStateText, 204, 68, true}, {kPowerText, 346, 68, true},
        {kAvailability, 76, 110, true}, {kPlaceholder, 78, 68, true},   {kNetworkText, 346, 116, true},
    };
    // clang-format on
    for (const char *build : {"rampdesk", "rampdeskwide"}) {
        Desk desk(Settings{}, build);
        const crew::PanelLayout layout = desk.sim.layout();
        const auto g = std::find_if(layout.gauges.begin(), layout.gauges.end(),
                                    [&](const crew::GaugeLayout &l) { return l.name == build; });
        ASSERT_NE(g, layout.gauges.end());
        ASSERT_EQ(g->elements.size(), 11u);
        for (const Place &p : places) {
            SCOPED_TRACE(::testing::Message() << build << " element " << p.element);
            const crew::ElementLayout &e = g->elements[static_cast<std::size_t>(p.element)];
            EXPECT_EQ(e.x, p.x);
            EXPECT_EQ(e.y, p.y);
            if (p.shown) {
                EXPECT_EQ(e.font_height, 20);
                EXPECT_EQ(e.colour, 0x0080FFFFu);
            }
        }
    }
}

// Until its first draw the desk runs on its state from load, 45 minutes to go; the first draw's
// reset then discards the departure a press before it had started.
TEST(RampdeskPanel, TheFirstDrawDiscardsADepartureStartedBeforeIt) {
    crew::Options o = Desk::options({}, "rampdesk");
    o.open = {};
    Desk desk(std::move(o), "rampdesk");
    desk.sim.open_window(32000);  // drawn at the end of the next update
    auto m = desk.mark();
    desk.start_and_tick();
    EXPECT_THAT(desk.sounds(m), ElementsAre("pf\\start.wav"));
    m = desk.mark();
    desk.minus(5);
    desk.time_of_day(kNoon + 600);
    desk.sim.tick(100);
    EXPECT_THAT(desk.effects(m), IsEmpty()) << "no door step, no minus, no clock";
    EXPECT_EQ(desk.countdown(), "+45");
    desk.start_and_tick();
    EXPECT_THAT(desk.sounds(m), ElementsAre("pf\\start.wav"));
}

TEST(RampdeskPanel, SelectorsToggleOnAnyEventButTheNetworkOnlyOnAnExactClick) {
    Desk desk({.panelstate = 0});
    desk.click("STATE", 0xA0000000u);  // not an exact click: the toggles act all the same
    desk.click("POWER", Sim::kLeft | 0x1u);
    desk.sim.tick(1);
    EXPECT_EQ(desk.var("panelstate"), 1);
    EXPECT_EQ(desk.var("extpower"), 1);
    EXPECT_EQ(desk.text(kStateText), "WARM");
    EXPECT_EQ(desk.text(kPowerText), "EXTERNAL");
    desk.click("STATE");
    desk.click("POWER", Sim::kRight);
    desk.sim.tick(1);
    EXPECT_EQ(desk.text(kStateText), "COLD-DARK");
    EXPECT_EQ(desk.text(kPowerText), "APU");
    desk.sim.set_var("panelstate", 7);  // another gauge's value: any but 0 reads warm, and toggles to 0
    desk.sim.tick(1);
    EXPECT_EQ(desk.text(kStateText), "WARM");
    desk.click("STATE");
    EXPECT_EQ(desk.var("panelstate"), 0);

    struct Case {
        int32_t before;
        uint32_t flags;
        int32_t after;
    };
    // clang-format off
    const Case cases[] = {
        {0, Sim::kLeft,    1},
        {0, Sim::kRight,   1},
        {1, Sim::kLeft,    0},
        {1, Sim::kRight,   0},
        {0, 0xA0000000u,   0},  // both buttons at once is no exact click
        {1, 0xA0000000u,   0},
        {0, Sim::kLeft | 0x1u, 0},
        {5, Sim::kLeft,    0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "vatsim " << c.before << " flags 0x" << std::hex << c.flags);
        desk.sim.set_var("vatsim", c.before);
        desk.click("NETWORK", c.flags);
        EXPECT_EQ(desk.var("vatsim"), c.after);
    }
    desk.sim.set_var("vatsim", 1);
    desk.sim.tick(1);
    EXPECT_EQ(desk.text(kNetworkText), "YES");
}

TEST(RampdeskPanel, CloseBoxClosesThePopUpWindowOnAnyEvent) {
    Desk desk;
    for (const uint32_t flags : {Sim::kLeft, Sim::kRight, 0xA0000000u}) {
        desk.sim.open_window(32000);
        const auto m = desk.mark();
        desk.click("CLOSE", flags);
        EXPECT_THAT(desk.effects(m), ElementsAre("close 32000"));
        EXPECT_FALSE(desk.sim.window_open(32000));
    }
}

constexpr crew_test::AreaBox kRampdeskAreas[] = {
    {"START", 68, 99, 33, 35},   {"MINUS", 115, 100, 33, 34}, {"STATE", 197, 63, 112, 28},
    {"POWER", 335, 64, 116, 27}, {"CLOSE", 33, 8, 23, 24},    {"NETWORK", 339, 111, 111, 26},
};
constexpr crew_test::AreaBox kRampdeskWideAreas[] = {
    {"START", 68, 99, 33, 35},   {"MINUS", 115, 100, 33, 34}, {"STATE", 197, 63, 112, 28},
    {"POWER", 335, 64, 116, 27}, {"CLOSE", 33, 8, 23, 24},    {"NETWORK", 335, 112, 114, 26},
};

TEST(RampdeskPanel, AreasCoverTheirBoxesInBothBuilds) {
    {
        Desk desk;
        crew_test::expect_areas_cover(desk.sim, "rampdesk", kRampdeskAreas, Sim::kLeft);
    }
    Desk wide(Settings{}, "rampdeskwide");
    EXPECT_THAT(wide.sim.loaded(), ElementsAre("simvars", "rampdeskwide"));
    crew_test::expect_areas_cover(wide.sim, "rampdeskwide", kRampdeskWideAreas, Sim::kLeft);
}

TEST(RampdeskPanel, WideBuildTakesItsOwnNetworkBox) {
    // (336,113) is inside the wide build's box only; (449,112) inside the standard one only.
    {
        Desk desk;
        auto m = desk.mark();
        desk.sim.click("rampdesk", 336, 113, Sim::kLeft);
        EXPECT_EQ(crew_test::clicked_area(desk.sim, m), "");
        m = desk.mark();
        desk.sim.click("rampdesk", 449, 112, Sim::kLeft);
        EXPECT_EQ(crew_test::clicked_area(desk.sim, m), "NETWORK");
    }
    Desk wide(Settings{}, "rampdeskwide");
    auto m = wide.mark();
    wide.sim.click("rampdeskwide", 336, 113, Sim::kLeft);
    EXPECT_EQ(crew_test::clicked_area(wide.sim, m), "NETWORK");
    m = wide.mark();
    wide.sim.click("rampdeskwide", 449, 112, Sim::kLeft);
    EXPECT_EQ(crew_test::clicked_area(wide.sim, m), "");
}

// ---- Start button and cabin issue ------------------------------------------------------------------

TEST(RampdeskStart, DrawsTheCabinIssueFromTheClockReading) {
    struct Case {
        double reading;
        int32_t before;
        int32_t issue;
    };
    // clang-format off
    const Case cases[] = {
        {30.0, 0, 1}, {1.0,  0, 1},
        {2.0,  0, 2}, {32.0, 0, 2},
        {3.0,  0, 3}, {56.0, 0, 3},
        {4.0,  0, 4}, {52.0, 0, 4},
        {5.0,  0, 5}, {14.0, 0, 5},
        {17.0, 0, 0},             // no row names it: the issue drawn before stays
        {17.0, 3, 3},
        {0.0,  4, 4},
        {30.5, 2, 2},             // only whole readings match
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "reading " << c.reading << " issue before " << c.before);
        Desk desk;
        desk.sim.set_var("faissuenum", c.before);
        desk.sim.set_token(5, c.reading);
        desk.sim.tick(1);
        desk.start();
        EXPECT_EQ(desk.var("faissuenum"), c.issue);
    }
}

TEST(RampdeskStart, DrawsAgainOnEveryPressWhileTheClockRunsAndLeavesTheClockAlone) {
    Desk desk;
    desk.sim.set_token(5, 2.0);
    desk.time_of_day(kNoon + 10 * 60 + 5);  // off the hour, so a clock restarted from 0 would show
    desk.sim.tick(1);
    desk.start_and_tick();
    desk.sim.set_token(5, 52.0);
    desk.time_of_day(kNoon + 12 * 60 + 5);
    desk.sim.tick(2);
    EXPECT_EQ(desk.countdown(), "+43");
    desk.start();
    EXPECT_EQ(desk.var("faissuenum"), 4) << "the clock runs, the draw still happens";
    desk.sim.tick(2);
    EXPECT_EQ(desk.countdown(), "+43") << "the running clock keeps its start time";
}

TEST(RampdeskStart, NeverDrawsAnIssueOnAFreighter) {
    Desk freighter({.freightyes = 1});
    for (double reading : {30.0, 2.0, 17.0}) {
        freighter.sim.set_var("faissuenum", 3);
        freighter.sim.set_token(5, reading);
        freighter.sim.tick(1);
        freighter.start();
        EXPECT_EQ(freighter.var("faissuenum"), 0) << reading;
    }
}

TEST(RampdeskStart, OffTheGroundDrawsAnIssueButStartsNeitherTheClockNorTheMinusButton) {
    Desk desk;
    desk.sim.set_token(60, 0.0);
    desk.sim.set_token(5, 30.0);
    desk.sim.tick(1);
    auto m = desk.mark();
    desk.start();
    desk.minus(3);
    desk.sim.tick(5);
    desk.time_of_day(kNoon + 600);
    desk.sim.tick(2);
    EXPECT_EQ(desk.var("faissuenum"), 1);
    EXPECT_THAT(desk.effects(m), IsEmpty()) << "no start call-out, no preparation";
    desk.sim.set_token(60, 1.0);
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+45");

    m = desk.mark();
    desk.start_and_tick();
    EXPECT_THAT(desk.sounds(m), ElementsAre("pf\\start.wav"));
}

// ---- The clock -----------------------------------------------------------------------------------------

TEST(RampdeskClock, CountsWholeMinutesOfTheTimeOfDayOneUpdateLate) {
    Desk desk;
    desk.time_of_day(kNoon + 0.9);  // captured truncated to whole seconds
    desk.start_and_tick();
    EXPECT_EQ(desk.countdown(), "+45");
    desk.time_of_day(kNoon + 59.9);
    desk.sim.tick(2);
    EXPECT_EQ(desk.countdown(), "+45");
    desk.time_of_day(kNoon + 60);
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+45") << "the clock step counts the minute after the text was drawn";
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+44");
    desk.time_of_day(kNoon + 44 * 60 + 30);
    desk.sim.tick(2);
    EXPECT_EQ(desk.countdown(), "+1");
}

TEST(RampdeskClock, CrossesMidnight) {
    Desk desk;
    desk.time_of_day(86390.0);
    desk.start_and_tick();
    desk.time_of_day(10.0);  // 20 s after the start
    desk.sim.tick(2);
    EXPECT_EQ(desk.countdown(), "+45");
    desk.time_of_day(50.0);  // a minute after the start
    desk.sim.tick(2);
    EXPECT_EQ(desk.countdown(), "+44");
}

TEST(RampdeskClock, ShowsPlusZeroAtTheEndOfTheCountdownAndStopsThere) {
    Desk desk;
    desk.start_and_tick();
    desk.minus(40);
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+5");
    desk.time_of_day(kNoon + 5 * 60);
    desk.sim.tick(2);
    EXPECT_EQ(desk.countdown(), "+0");
    desk.time_of_day(kNoon + 7 * 60);
    desk.sim.tick(300);  // the calls that started at 5 minutes have finished
    EXPECT_EQ(desk.countdown(), "+0");
    // Ended: the time no longer counts, and the minus button has nothing left to take.
    const auto m = desk.mark();
    desk.minus(2);
    desk.sim.set_var("open_pa", 1);
    desk.sim.tick(100);
    EXPECT_EQ(desk.countdown(), "+0");
    EXPECT_THAT(desk.sounds(m), IsEmpty()) << "the welcome announcement needs a remaining time";
}

TEST(RampdeskClock, RestartedAfterTheEndRunsBelowZeroShowingPlusZero) {
    Desk desk;
    desk.start_and_tick();
    desk.minus(45);
    desk.sim.tick(3);
    EXPECT_EQ(desk.countdown(), "+0");
    desk.sim.set_var("open_pa", 1);
    desk.time_of_day(kNoon + 1000);
    desk.start_and_tick();
    desk.sim.tick(1);
    auto m = desk.mark();
    desk.time_of_day(kNoon + 1000 + 60);
    desk.sim.tick(2);
    EXPECT_EQ(desk.countdown(), "+0");
    EXPECT_THAT(desk.sounds(m),
                ElementsAre("facabin\\welcome.wav", "sound\\pmdg\\md-11\\various\\PMDG_MD11_O2Test.wav", "to\\cvr.wav"))
        << "a negative remaining time passes every bound";
    desk.time_of_day(kNoon + 1000 + 60 * 70);  // 70 minutes: the elapsed minutes wrap at 60
    desk.sim.tick(3);
    EXPECT_EQ(desk.countdown(), "+0");
}

// Restarted after its end the clock runs from 0 minutes to -59 and back to 0 each hour: in the
// minute it reads 0 again nothing starts, in the next a step still waiting does.
TEST(RampdeskClock, RestartedAfterTheEndComesBackToZeroEveryHour) {
    Desk desk;
    desk.start_and_tick();
    desk.minus(45);  // ended before any step or call started
    desk.sim.tick(3);
    const double restart = kNoon + 1000;
    desk.time_of_day(restart);
    desk.start_and_tick();
    desk.sim.set_var("open_pa", 1);
    desk.sim.tick(2);
    auto m = desk.mark();
    desk.time_of_day(restart + 60 * 60);
    desk.sim.tick(3);
    EXPECT_THAT(desk.sounds(m), IsEmpty()) << "an hour on the remaining time reads 0 again";
    m = desk.mark();
    desk.time_of_day(restart + 61 * 60);
    desk.sim.tick(3);
    EXPECT_THAT(desk.sounds(m), ::testing::Contains("facabin\\welcome.wav"));
}

TEST(RampdeskStart, StartAndMinusActOnAnyEventThatReachesThem) {
    Desk desk;
    const auto m = desk.mark();
    desk.click("START", Sim::kRight);
    desk.sim.tick(1);
    EXPECT_THAT(desk.sounds(m), ElementsAre("pf\\start.wav"));
    desk.click("MINUS", Sim::kRight);
    desk.click("MINUS", 0xA0000000u);
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+43");
}

TEST(RampdeskMinus, WaitsForAStartPressOnTheGroundAndStopsAtZero) {
    Desk desk;
    desk.minus(3);
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+45") << "no start press yet";
    desk.start_and_tick();
    desk.minus();
    EXPECT_EQ(desk.countdown(), "+45") << "shown at the next update";
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+44");
    desk.minus(43);
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+1");
    desk.minus();
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+0");
    desk.minus(5);
    desk.sim.tick(2);
    EXPECT_EQ(desk.countdown(), "+0");
}

TEST(RampdeskMinus, TwoPressesBetweenUpdatesAtOneMinuteBothCountAndEndTheCountdown) {
    Desk desk;  // the PA is off, so the welcome announcement waits
    desk.start_and_tick();
    desk.minus(44);
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+1");
    desk.sim.tick(100);
    desk.minus(2);
    desk.sim.set_var("open_pa", 1);
    auto m = desk.mark();
    desk.sim.tick(1);
    EXPECT_THAT(desk.sounds(m), ElementsAre("facabin\\welcome.wav")) << "-1 passes the bound of 4";
    EXPECT_EQ(desk.countdown(), "+0");
    // The countdown ended in that tick: the remaining time is 0 from then on.
    desk.time_of_day(kNoon + 600);
    desk.sim.tick(3);
    EXPECT_EQ(desk.countdown(), "+0");
}

// ---- Reset -----------------------------------------------------------------------------------------------

TEST(RampdeskReset, ARequestStopsTheClockAndTheMinusButtonWaitsForTheNextStart) {
    Desk desk;
    desk.start_and_tick();
    desk.minus(10);
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+35");
    desk.sim.set_var("resetpf", 1);
    desk.sim.tick(1);
    EXPECT_EQ(desk.var("resetpf"), 0);
    desk.sim.tick(1);  // the countdown is drawn before the reset step runs
    EXPECT_EQ(desk.countdown(), "+45");
    desk.minus(3);
    desk.time_of_day(kNoon + 600);
    desk.sim.tick(3);
    EXPECT_EQ(desk.countdown(), "+45") << "idle, and the start press belongs to the last departure";
    desk.start_and_tick();
    desk.minus(3);
    desk.sim.tick(1);
    EXPECT_EQ(desk.countdown(), "+42");
}

// Every request prepares a departure that behaves as the first after a load: the start call-out,
// the door step, the first electrical step and the power-up, and a new cabin issue.
TEST(RampdeskReset, EveryRequestPreparesTheNextDeparture) {
    Desk desk({.panelstate = 0});
    desk.sim.set_token(5, 3.0);
    desk.sim.tick(1);
    for (int leg = 1; leg <= 3; ++leg) {
        SCOPED_TRACE(::testing::Message() << "leg " << leg);
        const double start = kNoon + leg * 10000;
        desk.time_of_day(start);
        desk.sim.tick(1);
        const auto m = desk.mark();
        desk.start_and_tick();
        desk.sim.tick(200);
        desk.minus(7);  // 38: power-up, cabin issue
        desk.sim.tick(200);
        desk.time_of_day(start + 60 * 38);
        desk.sim.tick(3);
        EXPECT_EQ(desk.countdown(), "+0");
        desk.time_of_day(start + 60 * 61);  // past the hour the elapsed minutes wrap to 1
        desk.sim.tick(3);
        EXPECT_EQ(desk.countdown(), "+0") << "this leg's countdown ended too";
        const Lines calls = desk.effects(m);
        auto count = [&](const std::string &l) { return std::count(calls.begin(), calls.end(), l); };
        EXPECT_EQ(count("pf\\start.wav"), 1);
        EXPECT_EQ(count("event 66695 0"), 1) << "door step";
        EXPECT_EQ(count("down Electrical Panel 32,19"), 2) << "first electrical step";
        EXPECT_EQ(count("down Electrical Panel 407,149"), 1) << "power-up";
        EXPECT_EQ(count("purser\\issue3.wav"), 1);
        EXPECT_EQ(count("set pursertalk 5"), 1);
        desk.sim.set_var("pursertalk", 0);
        desk.sim.set_var("resetpf", 1);
        desk.sim.tick(1);
        EXPECT_EQ(desk.var("resetpf"), 0);
        desk.sim.tick(1);
        EXPECT_EQ(desk.countdown(), "+45");
    }
}

// A request in the middle of a countdown: the pass that resets sees the full 45 minutes, so none
// of the steps and calls whose latches it has just cleared starts again there; the next departure
// then runs as the first did, welcome included.
TEST(RampdeskReset, InTheMiddleOfACountdownStartsNothingInThePassThatResets) {
    Desk desk;
    desk.sim.set_var("open_pa", 1);
    desk.start_and_tick();
    desk.minus(41);  // 4 minutes: every step and call has started
    desk.sim.tick(2000);
    auto m = desk.mark();
    desk.sim.set_var("resetpf", 1);
    desk.sim.tick(1);
    EXPECT_THAT(desk.effects(m), IsEmpty());
    desk.sim.tick(100);
    EXPECT_EQ(desk.countdown(), "+45");
    EXPECT_THAT(desk.effects(m), IsEmpty()) << "idle until the next start press";

    const double start = kNoon + 3600;
    desk.time_of_day(start);
    m = desk.mark();
    desk.start_and_tick();
    desk.time_of_day(start + 60 * 41);
    desk.sim.tick(2000);
    const Lines sounds = desk.sounds(m);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "pf\\start.wav"), 1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "facabin\\welcome.wav"), 1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "eng\\fuelokay.wav"), 1);
}

// A time of day that is not a number reads as midnight; one out of every range is held at the
// end of the range, so the clock still counts whole minutes and never takes an undefined value.
TEST(RampdeskClock, ReadingsThatAreNoNumbersOrOutOfRangeKeepTheClockDefined) {
    {
        Desk desk;
        desk.time_of_day(std::nan(""));
        desk.start_and_tick();
        desk.time_of_day(120.0);
        desk.sim.tick(2);
        EXPECT_EQ(desk.countdown(), "+43");
    }
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const double reading : {kInf, -kInf, 1e300, -1e300, std::nan("")}) {
        SCOPED_TRACE(reading);
        Desk desk;
        desk.sim.set_token(5, reading);
        desk.start_and_tick();
        EXPECT_EQ(desk.var("faissuenum"), 0) << "no issue is drawn from such a clock reading";
        desk.time_of_day(reading);
        desk.sim.tick(2);
        EXPECT_THAT(desk.countdown(), ::testing::MatchesRegex("\\+[0-9]+"));
        desk.time_of_day(-reading);
        desk.sim.tick(2);
        EXPECT_THAT(desk.countdown(), ::testing::MatchesRegex("\\+[0-9]+"));
        desk.sim.set_var("resetpf", 1);
        desk.sim.tick(2);
        EXPECT_EQ(desk.countdown(), "+45");
    }
}

}  // namespace
}  // namespace desk_test
