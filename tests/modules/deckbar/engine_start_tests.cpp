// Engine start with the first officer's start callouts, the after-start flow on the aircraft's
// panels and the after-start checklist with its trim table, through the replacement host.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ground_support.hpp"

namespace ground_test {
namespace {

// Lines without the ones that repeat every tick of a range, which the tests count apart.
Lines without(const Lines &lines, std::string_view repeated) {
    // Matching is by substring, so a pattern without its tick number drops the line at every tick,
    // and the lines that stay keep their order.
    Lines out;
    for (const std::string &l : lines)
        if (l.find(repeated) == std::string::npos) out.push_back(l);
    return out;
}
long count_of(const Lines &lines, std::string_view what) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string &l) { return l.find(what) != std::string::npos; });
}

Lines matching(const Lines &lines, std::string_view what) {
    Lines out;
    for (const std::string &l : lines)
        if (l.find(what) != std::string::npos) out.push_back(l);
    return out;
}

// Each press plays the start sound of the engine named in the hint and moves the hint on, so the
// texts run 3, 1, 2. The third press completes the phase: the checklist goes from 2 to 3 and GREEN
// returns to 0 at once, while the hint and the display are read after one more tick.
TEST(EngineStart, OrdersEnginesThreeOneTwoWithTheNextOneInTheHint) {
    Crew crew;
    crew.phase(2);
    crew.sim.tick(1);
    EXPECT_EQ(crew.element(Crew::kEngineHint).text, "3");
    const auto m = crew.mark();
    crew.green();
    EXPECT_EQ(crew.element(Crew::kEngineHint).text, "1");
    crew.green();
    EXPECT_EQ(crew.element(Crew::kEngineHint).text, "2");
    crew.green();
    EXPECT_THAT(crew.sounds(m), ElementsAre("engine\\start3.wav", "engine\\start1.wav", "engine\\start2.wav"));
    EXPECT_EQ(crew.var("checklist"), 3);
    EXPECT_EQ(crew.var("green"), 0);
    crew.sim.tick(1);
    EXPECT_EQ(crew.element(Crew::kEngineHint).text, " ");
    EXPECT_EQ(crew.display(), "AFTER START FLOW");
}

// The times fix the timer: both first calls come on tick 1, the 45 per cent call 342 ticks later
// on 343 and the stabilised call another 320 ticks later on 663. Running to 700 shows that nothing
// repeats in the 37 ticks after it.
TEST(StartCallouts, CallFifteenPercentFuelOnFortyFiveAndStabilisedInTime) {
    Crew crew;
    crew.phase(2);
    crew.green();                    // start engine 3
    crew.sim.set_token(680, 0.571);  // 571 per mille
    crew.sim.set_token(200, 16001.0);
    const auto base = crew.update();
    const auto m = crew.mark();
    crew.sim.tick(700);
    EXPECT_THAT(crew.timeline(m, base), ElementsAre("1: engine\\15percent.wav", "1: engine\\fuelon.wav",
                                                    "343: engine\\45percent.wav", "663: engine\\stab.wav"));
}

TEST(StartCallouts, NeedAStartOrderForEnginesOneAndThreeAndStopWithThePhase) {
    Crew crew;
    crew.phase(2);
    crew.sim.set_token(642, 0.9);
    crew.sim.set_token(200, 20000.0);
    auto m = crew.mark();
    crew.sim.tick(5);
    EXPECT_THAT(crew.sounds(m), IsEmpty()) << "GREEN still 0";
    // The readings go back to zero before the three orders, because those are given in phase 2,
    // where high readings would be called; the second half is about readings that rise in phase 3.
    crew.sim.set_token(642, 0.0);
    crew.sim.set_token(200, 0.0);
    crew.green(3);  // the three orders; the crew is in phase 3 now
    crew.sim.set_token(642, 0.9);
    crew.sim.set_token(200, 20000.0);
    m = crew.mark();
    crew.sim.tick(5);
    EXPECT_THAT(crew.sounds(m), IsEmpty()) << "engines 1 and 3 are called in phase 2 only";
}

// The third press orders engine 2 and leaves phase 2 in the same step, so this engine's calls have
// to work in phase 3. The run stops on tick 343, exactly on the 45 per cent call, so a stabilised
// call 320 ticks later is not in the list.
TEST(StartCallouts, CallEngineTwoInTheAfterStartPhase) {
    Crew crew;
    crew.phase(2);
    crew.green(3);
    crew.sim.set_token(661, 0.6);
    crew.sim.set_token(165, 17000.0);
    const auto base = crew.update();
    const auto m = crew.mark();
    crew.sim.tick(343);
    EXPECT_THAT(crew.timeline(m, base),
                ElementsAre("1: engine\\15percent.wav", "1: engine\\fuelon.wav", "343: engine\\45percent.wav"));
}

// Two engines pass both limits together, giving two 15 per cent and two fuel-on calls but a single
// 45 per cent and a single stabilised call. By the timing of the first callout test the timer is
// done on tick 663; a second run started there would reach its 45 per cent call at 1005, inside
// the 1200 ticks, and be seen.
TEST(StartCallouts, ShareOneTimerSoTheFirstWaitingEngineTakesTheFortyFiveCall) {
    Crew crew;
    crew.phase(2);
    crew.green();
    crew.sim.set_token(642, 0.6);
    crew.sim.set_token(680, 0.6);
    crew.sim.set_token(130, 17000.0);
    crew.sim.set_token(200, 17000.0);
    const auto m = crew.mark();
    crew.sim.tick(1200);
    EXPECT_THAT(crew.sounds(m), ElementsAre("engine\\15percent.wav", "engine\\15percent.wav", "engine\\fuelon.wav",
                                            "engine\\fuelon.wav", "engine\\45percent.wav", "engine\\stab.wav"))
        << "the timer restarts only at a further fuel-on call";
}

// Engine 1 gets its first two calls while GREEN is set and then holds the 45 per cent call. The
// right click takes GREEN back to 0, which shuts engine 1 out, and the call falls to engine 3,
// whose first two calls were made in the two ticks before the click.
TEST(StartCallouts, EngineThreesFortyFiveCallNeedsNoPressSoItPassesAWaitingEngineOne) {
    Crew crew;
    crew.phase(2);
    crew.green();  // start engine 3
    crew.sim.set_token(642, 0.6);
    crew.sim.set_token(130, 17000.0);
    crew.green();  // start engine 1: it is called first and waits for its 45 per cent
    crew.sim.set_token(680, 0.6);
    crew.sim.set_token(200, 17000.0);
    crew.sim.tick(2);
    crew.click("GREEN", Sim::kRight);  // restart: GREEN back to 0
    const auto m = crew.mark();
    crew.sim.tick(1200);
    EXPECT_THAT(crew.sounds(m), ElementsAre("engine\\45percent.wav", "engine\\stab.wav"))
        << "engine 1 needs a press; engine 3 takes the call without one";
}

TEST(StartCallouts, MakeNoEngineTwoCallsInPhaseThreeWithoutItsStartOrder) {
    Crew crew;
    crew.phase(3);  // by the arrows: engine 2 was never ordered since load
    crew.sim.set_token(661, 0.6);
    crew.sim.set_token(165, 17000.0);
    const auto m = crew.mark();
    crew.sim.tick(400);
    EXPECT_THAT(crew.sounds(m), IsEmpty());
}

// The limits are 570 per mille and 16000, and a reading has to exceed them after its fraction is
// cut off. 0.5705 is 570.5 per mille, cut to 570, and 16000.9 becomes 16000, so neither calls;
// comparing the untruncated values would call both.
TEST(StartCallouts, CompareTheTruncatedReadingsStrictly) {
    struct Case {
        double progress, light_off;
        Lines sounds;
    };
    // clang-format off
    const Case cases[] = {
        {0.5705, 16000.9, {}},                                            // 570 and 16000: not above
        {0.5710, 16001.0, {"engine\\15percent.wav", "engine\\fuelon.wav"}},
    };
    // clang-format on
    for (const Case &c : cases) {
        Crew crew;
        crew.phase(2);
        crew.green();  // start engine 3
        crew.sim.set_token(680, c.progress);
        crew.sim.set_token(200, c.light_off);
        const auto m = crew.mark();
        crew.sim.tick(5);
        EXPECT_EQ(crew.sounds(m), c.sounds) << c.progress << " " << c.light_off;
    }
}

struct FlowSetup {
    // With eai at 1 the flow takes in the engine anti-ice steps, 79 ticks more; wai at 1 asks for
    // the wing anti-ice order. An open_pa of 0 or 1 lets the flow finish, with the taxi sound on
    // 1, while 2 holds it.
    int32_t eai, wai, open_pa;
};

// Enters phase 3 and starts the flow with one GREEN press; returns the base for the timeline.
int64_t start_flow(Crew &crew, FlowSetup f) {
    // The variables are set before the phase is entered so that the flow finds them from its first
    // tick. The press itself runs one tick, numbered 1 from the base, so a test that ticks n more
    // stands at tick n + 1.
    crew.sim.set_var("eai", f.eai);
    crew.sim.set_var("wai", f.wai);
    crew.sim.set_var("open_pa", f.open_pa);
    crew.phase(3);
    const auto base = crew.update();
    crew.green();
    return base;
}

TEST(AfterStartFlow, SwitchesAntiIceAndTheAirPanelThenHandsOverToTheChecklist) {
    Crew crew;
    const auto m = crew.mark();
    const auto base = start_flow(crew, {1, 1, 1});
    crew.sim.tick(49);
    EXPECT_EQ(crew.display(), "WAIT");
    crew.sim.tick(50);
    EXPECT_EQ(crew.var("focomm_w"), 0);
    crew.sim.tick(1);  // tick 101
    EXPECT_EQ(crew.var("focomm_w"), 1) << "the wing anti-ice order";
    crew.sim.tick(240);
    const Lines all = crew.timeline(m, base);
    // A range counts as last minus first plus one: 129 - 51 + 1 = 79 and 271 - 241 + 1 = 31. Both
    // kinds are then taken out so that the remaining steps can be listed in order.
    EXPECT_EQ(count_of(all, "event 66507 1008"), 79) << "opened on every tick 51 to 129";
    EXPECT_EQ(count_of(all, "event 66508 1004"), 31) << "closed on every tick 241 to 271";
    EXPECT_THAT(without(without(all, "event 66507 1008"), "event 66508 1004"),
                ElementsAre("1: engine\\afterstart.wav",                                       //
                            "71: down Anti-Ice Panel 59,44", "71: up Anti-Ice Panel 59,44",    //
                            "91: down Anti-Ice Panel 107,44", "91: up Anti-Ice Panel 107,44",  //
                            "111: down Anti-Ice Panel 157,44", "111: up Anti-Ice Panel 157,44",
                            "131: event 66508 1008",                                     //
                            "201: event 66507 1004",                                     //
                            "221: down Air Panel 409,162", "221: up Air Panel 409,162",  //
                            "271: key Shift+Ctrl+5",                                     //
                            "311: event 65595 0", "311: facabin\\taxi.wav",              //
                            "331: event 65758 0", "331: event 65758 0"));
    EXPECT_EQ(crew.var("checklist"), 4);
    EXPECT_EQ(crew.var("green"), 0);
}

// Each later step comes 79 ticks earlier than with engine anti-ice: 201 becomes 122, 221 becomes
// 142, 271 becomes 192, 311 becomes 232 and 331 becomes 252. With open_pa at 0 the step at 232
// sends its event without the taxi sound.
TEST(AfterStartFlow, WithoutEngineAntiIceSkipsSeventyNineTicks) {
    Crew crew;
    crew.sim.set_token(905, 1.0);  // holds the wing anti-ice order back
    const auto m = crew.mark();
    const auto base = start_flow(crew, {0, 1, 0});
    crew.sim.tick(300);
    EXPECT_THAT(without(crew.timeline(m, base), "event 66508 1004"),
                ElementsAre("1: engine\\afterstart.wav", "122: event 66507 1004", "142: down Air Panel 409,162",
                            "142: up Air Panel 409,162", "192: key Shift+Ctrl+5", "232: event 65595 0",
                            "252: event 65758 0", "252: event 65758 0"));
    EXPECT_EQ(crew.var("focomm_w"), 0);
    EXPECT_EQ(crew.var("checklist"), 4);
}

TEST(AfterStartFlow, WaitsForTheAddressPanelFlagToBeZeroOrOne) {
    Crew crew;
    start_flow(crew, {0, 0, 2});
    crew.sim.tick(400);
    EXPECT_EQ(crew.var("checklist"), 3);
    EXPECT_EQ(crew.display(), "WAIT");
    const auto m = crew.mark();
    // Value 0 releases the held step: event 65595 follows, then the two 65758 events, which trail
    // it by 20 ticks in the normal run, so 30 ticks are enough to reach phase 4.
    crew.sim.set_var("open_pa", 0);
    crew.sim.tick(30);
    EXPECT_THAT(without(crew.effects(m), "1004"), ElementsAre("event 65595 0", "event 65758 0", "event 65758 0"));
    EXPECT_EQ(crew.var("checklist"), 4);
}

TEST(AfterStartFlow, OrdersWingAntiIceOnlyOncePerLoad) {
    Crew crew;
    start_flow(crew, {0, 1, 0});
    crew.sim.tick(300);
    ASSERT_EQ(crew.var("checklist"), 4);
    ASSERT_EQ(crew.var("focomm_w"), 1);
    crew.sim.set_var("focomm_w", 0);  // the first officer has switched it
    start_flow(crew, {0, 1, 0});      // a second after-start flow, as on the next flight
    crew.sim.tick(300);
    EXPECT_EQ(crew.var("checklist"), 4) << "the second flow has run through";
    EXPECT_EQ(crew.var("focomm_w"), 0);
}

// Engine 2's readings stay high through both flights, so no change in them can bring the second
// set of calls; it has to come from the first flow clearing the calls already made. The readings
// of engines 1 and 3 are not set here, so the one sound of each kind per flight is engine 2's.
TEST(AfterStartFlow, ClearsTheEngineCallsSoTheNextFlightsEngineTwoIsCalledAgain) {
    Crew crew;
    crew.sim.set_token(661, 0.6);
    crew.sim.set_token(165, 17000.0);
    for (int flight = 1; flight <= 2; ++flight) {
        crew.phase(2);
        const auto m = crew.mark();
        crew.green(3);  // the third order is engine 2's: its calls come at once in phase 3
        crew.green();   // the after-start flow
        crew.sim.tick(300);
        ASSERT_EQ(crew.var("checklist"), 4);
        EXPECT_THAT(matching(crew.sounds(m), "15percent"), ElementsAre("engine\\15percent.wav")) << flight;
        EXPECT_THAT(matching(crew.sounds(m), "fuelon"), ElementsAre("engine\\fuelon.wav")) << flight;
    }
}

// The press and 100 ticks make 101, and the skipped 79 bring the counter to 180. The 500 ticks in
// another phase do not move it, so the step at 201 is 21 ticks after the return.
TEST(AfterStartFlow, FreezesOutsideItsPhaseAndGoesOnWhenReentered) {
    Crew crew;
    start_flow(crew, {0, 0, 0});
    crew.sim.tick(100);  // counter 180: 51 became 130
    crew.click("LEFT");
    auto m = crew.mark();
    crew.sim.tick(500);
    EXPECT_THAT(crew.effects(m), IsEmpty());
    crew.click("RIGHT");
    crew.sim.tick(20);
    EXPECT_THAT(crew.effects(m), IsEmpty());
    crew.sim.tick(1);
    EXPECT_THAT(crew.effects(m), ElementsAre("event 66507 1004")) << "counter 201 on the 21st tick back";
}

TEST(AfterStartChecklist, RunsItsItemsForAPassengerAircraftAndMovesToTaxiOut) {
    Crew crew;
    crew.sim.set_token(783, 0.05);  // trim 500
    crew.phase(4);
    const auto m = crew.mark();
    crew.green(6);
    EXPECT_THAT(crew.sounds(m),
                ElementsAre("as\\1.wav", "as\\2.wav", "as\\p3up.wav", "as\\3.wav", "as\\4.wav", "as\\5.wav"));
    EXPECT_EQ(crew.var("checklist"), 5);
    EXPECT_EQ(crew.var("green"), 0);
}

TEST(AfterStartChecklist, SkipsTheFifthItemOnAFreighterAndNamesTheAntiIceSwitch) {
    Crew crew;
    crew.sim.set_var("freightyes", 1);
    crew.sim.set_token(742, 1.0);
    crew.sim.set_token(783, 0.0);
    crew.phase(4);
    const auto m = crew.mark();
    crew.green(5);
    EXPECT_THAT(crew.sounds(m), ElementsAre("as\\1.wav", "as\\2a.wav", "as\\p0up.wav", "as\\3f.wav", "as\\5.wav"));
    EXPECT_EQ(crew.var("checklist"), 5);
}

// 2.0 is neither 0 nor 1, so the second press stays pending. Once the reading truncates to 1 the
// item fires on the next tick without another press.
TEST(AfterStartChecklist, WaitsOnAnAntiIceSwitchBetweenItsPositions) {
    Crew crew;
    crew.sim.set_token(742, 2.0);
    crew.phase(4);
    const auto m = crew.mark();
    crew.green(2);
    EXPECT_THAT(crew.sounds(m), ElementsAre("as\\1.wav"));
    crew.sim.set_token(742, 1.9);  // truncated to 1
    crew.sim.tick(1);
    EXPECT_THAT(crew.sounds(m), ElementsAre("as\\1.wav", "as\\2a.wav"));
}

// Cutting the fraction toward zero decides the rows near their edges: -72.5 becomes -72 and stays
// in p0up, -73.5 becomes -73 and falls to p1down, and -200.5 becomes -200, still in the last row,
// where rounding down to -201 would find none. 9000 shows that the top row has no upper limit.
TEST(TrimItem, ReadsTheFirstRowTheTrimPasses) {
    // Readings in ten-thousandths of token 783, truncated toward zero.
    // clang-format off
    const std::pair<double, const char *> cases[] = {
        {2560, "p15up.wav"}, {2376, "p14up.wav"}, {2197, "p13up.wav"}, {2022, "p12up.wav"},
        {1852, "p11up.wav"}, {1678, "p10up.wav"}, {1499, "p9up.wav"},  {1324, "p8up.wav"},
        {1150, "p7up.wav"},  {987,  "p6up.wav"},  {805,  "p5up.wav"},  {626,  "p4up.wav"},
        {451,  "p3up.wav"},  {277,  "p2up.wav"},  {111.5, "p1up.wav"}, {109.5, "p0up.wav"},
        {-72.5, "p0up.wav"}, {-73.5, "p1down.wav"}, {-150, "p1down.wav"}, {-200.5, "p1down.wav"},
        {9000, "p15up.wav"},
    };
    // clang-format on
    for (const auto &[reading, file] : cases) {
        Crew crew;
        crew.sim.set_token(783, reading / 10000.0);
        crew.phase(4);
        crew.green(2);
        const auto m = crew.mark();
        crew.green();
        EXPECT_THAT(crew.sounds(m), ElementsAre(std::string("as\\") + file)) << reading;
    }
}

// The press is kept while no row matches and is answered when the trim comes back into the table,
// with no second press: 0.0190 below zero is -190, which lies in the p1down row.
TEST(TrimItem, WaitsWhileTheTrimIsBelowTheTable) {
    Crew crew;
    crew.sim.set_token(783, -0.02015);  // -201.5: no row
    crew.phase(4);
    crew.green(2);
    const auto m = crew.mark();
    crew.green();
    crew.sim.tick(3);
    EXPECT_THAT(crew.sounds(m), IsEmpty());
    crew.sim.set_token(783, -0.0190);
    crew.sim.tick(2);  // the trim host runs after the checklist's: the new reading counts a tick later
    EXPECT_THAT(crew.sounds(m), ElementsAre("as\\p1down.wav"));
    crew.sim.set_token(783, std::nan(""));
    crew.sim.tick(1);  // a reading that is not a number is taken as 0 and harms nothing
}

// The trim host's text is the logic strings' "%.0f" of its reading, a fraction in flight: the
// library's text for every reading, halves, the signs of zero, the ends of the exact range and what
// is not a number included.
TEST(TrimReading, ShowsTheReadingAsTheLibraryFormatsItWithNoDecimals) {
    const double kInf = std::numeric_limits<double>::infinity();
    // Adding 0.5 to this value and truncating would give 1, because the sum rounds up to 1.0 as a
    // double, whereas "%.0f" gives 0.
    const double kBelowHalf = std::nextafter(0.5, 0.0);
    // clang-format off
    const double readings[] = {
        0.0, -0.0, 0.05, -0.05, 0.4, -0.4, kBelowHalf, -kBelowHalf, 0.5, -0.5, std::nextafter(0.5, 1.0),
        0.75, -0.75, 1.0, 1.5, -1.5, 2.5, -2.5, 3.5, 2.4999999999999996, 2.5000000000000004, 123.456,
        -9876.5432, 1e15 + 0.25, 4503599627370495.5, -4503599627370495.5, 4503599627370497.0,
        9007199254740993.0, 9.3e18, -9.3e18, 1e300, -1e300, 5e-324, -5e-324, kInf, -kInf,
        std::nan(""), -std::nan(""),
    };
    // clang-format on
    Crew crew;
    for (const double reading : readings) {
        crew.sim.set_token(783, reading);
        crew.sim.tick(1);
        char expected[64];
        // Exact halves go to the even neighbour, 2.5 to "2" and 3.5 to "4", and a negative reading
        // that rounds to zero keeps its sign, -0.4 to "-0". 1e300 has 301 digits, so the buffer
        // takes the first 63 and the element's text must be cut at the same length.
        std::snprintf(expected, sizeof expected, "%.0f", reading);
        EXPECT_EQ(crew.element(Crew::kTrimReading).text, expected) << reading;
    }
}

}  // namespace
}  // namespace ground_test
