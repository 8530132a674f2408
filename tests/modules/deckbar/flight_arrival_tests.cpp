// After landing to leaving the aircraft through the replacement host: the after-landing flow and
// the taxi-to-gate announcement, the parking checklist and air click, the shutdown flow with the
// engineer's call and the anti-ice clicks after it, the airborne re-arm and the leaving flow.
#include "flight_support.hpp"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using flight_test::Crew;

// On the ground at the gate area with the engines running.
std::map<int, double> taxiing() {
    // 60 is 1 on the ground and 0 in flight. 638, 657 and 676 are the engine readings that the
    // shutdown tests pull down to stop the engines, and 621 at 1 lets the after-landing flow pass
    // the step that 0.5 holds.
    return {{60, 1.0}, {61, 10.0}, {331, 1.0}, {621, 1.0}, {638, 5000.0}, {657, 5000.0}, {676, 5000.0}};
}

// Lands the crew once (airborne, then on the ground) so the shutdown flow is armed, and rolls out
// through the 80-knot call when asked.
void fly_and_land(Crew &c, bool rollout = false) {
    // The host has to be ticked once with 60 at 0 and again with it at 1, or it never sees the
    // landing. With rollout the tick at 75 knots in phase 15 makes the 80-knot call before the
    // speed falls to 10; the parking air click depends on that call.
    c.token(60, 0.0);
    c.tick();
    c.token(60, 1.0);
    if (rollout) {
        c.phase(15);
        c.token(61, 75.0);
        c.tick();
        c.token(61, 10.0);
    }
    c.tick();
}

// ---------------------------------------------------------------------------------------------
// After landing

TEST(AfterLanding, TheFirstOfficersFlowRunsByItsCounterAndMovesToParkingAt400) {
    // The press runs the tick numbered 0, so the 560 ticks after it reach 560, ten past the
    // announcement at 550. The crew is in phase 17 from 400 on, so the announcement is made after
    // the flow's own phase has ended.
    Crew c({{"open_pa", 1}}, taxiing());
    c.phase(16);
    c.tick();
    const auto base = c.now();
    const auto m = c.mark();
    c.green();
    c.tick(560);
    EXPECT_THAT(
        c.timeline(m, base),
        ElementsAre(R"(0: al\1.wav)", "40: event 65560 0", "60: event 65751 0", "80: key Shift+K",
                    "100: key Shift+Ctrl+R", "100: key Shift+Ctrl+R", "120: event 65595 0", "140: event 66299 0",
                    "140: event 66299 0", "140: event 66299 0", "140: event 66299 0", "140: event 66299 0",
                    "140: event 66298 0", "170: open 1003", "170: key Shift+U", "190: click Electrical Panel 405,147",
                    "190: key Shift+I", "210: close 1003", "210: open 2004", "230: click Communications Panel 272,573",
                    "230: click Communications Panel 272,573", "250: close 2004", "250: event 66067 0",
                    R"(400: al\complete.wav)", R"(550: facabin\taxigate.wav)"));
    EXPECT_EQ(c.var("checklist"), 17);
}

// 0.5 is neither 0 nor 1, so the steps stop after the one at 60 and Shift+K, due at 80, does not
// come. The end at 400 does not wait for them and still moves the crew on. Stopping at 420 keeps
// the announcement time of 550 out of the test.
TEST(AfterLanding, AnUnclearCleanUpReadingHoldsTheFlowButNotItsEnd) {
    auto tokens = taxiing();
    tokens[621] = 0.5;
    Crew c({{"open_pa", 0}}, tokens);
    c.phase(16);
    c.tick();
    const auto m = c.mark();
    c.green();
    c.tick(420);
    EXPECT_THAT(c.effects(m), ElementsAre(R"(al\1.wav)", "event 65560 0", "event 65751 0", R"(al\complete.wav)"));
    EXPECT_EQ(c.var("checklist"), 17);
}

TEST(AfterLanding, TheTaxiToGateAnnouncementWaitsForAClearPaValue) {
    Crew c({{"open_pa", 2}}, taxiing());
    c.phase(16);
    c.tick();
    c.green();
    c.tick(600);
    const auto m = c.mark();
    // The announcement was due at 550 and has stayed pending through the 600 ticks, so a single
    // tick with a clear value is enough to play it.
    c.set("open_pa", 1);
    c.tick();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(facabin\taxigate.wav)"));
}

// ---------------------------------------------------------------------------------------------
// Parking checklist and air click

TEST(ParkingChecklist, ThreeItemsThenLeavingWithTheTurnaroundRequested) {
    for (double park : {1.0, 0.0}) {
        SCOPED_TRACE(park);
        auto tokens = taxiing();
        tokens[323] = park;
        Crew c({{"isthruflight", 0}, {"resetpf", 0}}, tokens);
        c.phase(17);
        c.tick();
        const auto m = c.mark();
        c.green(3);
        EXPECT_THAT(c.sounds(m),
                    ElementsAre(R"(pk\1.wav)", park != 0.0 ? R"(pk\2.wav)" : R"(pk\2a.wav)", R"(pk\3.wav)"));
        EXPECT_EQ(c.var("checklist"), 18);
        EXPECT_EQ(c.var("isthruflight"), 1);
        EXPECT_EQ(c.var("resetpf"), 1);
    }
}

TEST(ParkingChecklist, ItsFirstItemReArmsTheReverserCallsTheClimbModeAndTheTopOfClimbCall) {
    Crew c({{"transalt", 5000}, {"fotakeoff", 0}}, taxiing());
    // A first flight: reversers called out, heading mode chosen, after-takeoff checklist done.
    c.phase(15);
    // The calls, the mode and the checklist are used up first, so that getting them again after
    // the parking item can come from nothing but the re-arm.
    c.token(641, 0.5);
    c.tick();
    c.token(641, 0.0);
    c.tick();
    c.phase(9);
    c.sim.click("deckbar", "GREEN", flight_test::Sim::kRight);
    c.phase(10);
    c.green();

    c.phase(17);
    c.tick();
    c.green();  // parking, first item

    auto m = c.mark();
    c.phase(15);
    c.token(641, 0.5);
    c.tick();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(al\readyreverse.wav)"));

    c.phase(9);
    c.tick();
    EXPECT_TRUE(c.shows("PN"));

    c.token(60, 0.0);
    // 1000 feet is below transalt and gets its own tick, so that the climb through 5000 to 5100
    // happens with the exchange already armed.
    c.token(74, 1000.0);
    c.phase(10);
    c.tick();  // "AF" arms the exchange
    c.token(74, 5100.0);
    c.tick();
    c.red();
    m = c.mark();
    c.red();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\top2.wav)")) << "this flight's after-takeoff checklist is not done";
}

// The two readings stay at 5 from start to end, so no new signal can explain the second pair of
// calls. The press plus 400 ticks reach exactly the end of the flow, which clears them.
TEST(AfterLanding, ItsEndReArmsTheGlideslopeAndLocaliserCalls) {
    Crew c({}, {{60, 0.0}, {74, 3000.0}, {41, 5.0}, {40, 5.0}, {621, 1.0}});
    c.phase(12);
    c.tick();  // both called
    c.phase(16);
    c.tick();
    c.green();
    c.tick(400);
    ASSERT_EQ(c.var("checklist"), 17);
    const auto m = c.mark();
    c.phase(12);
    c.tick();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(fi\gsalive.wav)", R"(fi\localive.wav)"));
}

// Both runs land; they differ in the rollout in phase 15, and without it the panel is neither
// opened nor clicked. The filter keeps the lines on 1004 and the Air Panel and drops whatever else
// the parking phase does.
TEST(ParkingAirClick, OnlyAfterARolloutWithItsEightyKnotCall) {
    for (bool rollout : {true, false}) {
        SCOPED_TRACE(rollout);
        auto tokens = taxiing();
        tokens[323] = 1.0;
        Crew c({}, tokens);
        fly_and_land(c, rollout);
        c.phase(17);
        const auto base = c.now();
        const auto m = c.mark();
        c.tick(80);
        std::vector<std::string> air;
        for (const auto &line : c.timeline(m, base))
            if (line.find("1004") != std::string::npos || line.find("Air Panel") != std::string::npos)
                air.push_back(line);
        if (rollout) {
            EXPECT_THAT(air, ElementsAre("20: open 1004", "40: click Air Panel 405,160", "60: close 1004"));
        } else {
            EXPECT_THAT(air, IsEmpty());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Shutdown flow

TEST(ShutdownFlow, RunsWhenTheEnginesStopAndEndsWithTheEngineersCallAndTheAntiIceClicks) {
    auto tokens = taxiing();
    tokens[742] = 1.0;  // engine anti-ice on
    Crew c({{"wai", 1}, {"engtalk", 0}}, tokens);
    fly_and_land(c);
    c.phase(17);
    c.tick();
    const auto base = c.now();
    const auto m = c.mark();
    // 299 rather than 0 shows that an engine counts as stopped before its reading is zero. The
    // tick before the base was made with 5000 on all three, so the start at 0 comes from this
    // drop.
    for (int id : {638, 657, 676}) c.token(id, 299.0);
    c.tick(650);
    EXPECT_THAT(c.timeline(m, base),
                ElementsAre("0: key Shift+W", "80: open 1005", "100: rclick Lights Panel 871,44",
                            "100: rclick Lights Panel 871,44", "120: close 1005", "120: open 1003",
                            "140: click Electrical Panel 44,157", "200: close 1003", "200: open 1006",
                            "200: event 66695 0", "220: click Inertial Reference System Panel 45,72",
                            "240: click Inertial Reference System Panel 131,72",
                            "260: click Inertial Reference System Panel 224,72", "280: close 1006",
                            "280: key Shift+Ctrl+C", "300: open 1008", "320: click Anti-Ice Panel 49,32",
                            "340: click Anti-Ice Panel 98,30", "360: click Anti-Ice Panel 147,33",
                            "420: click Anti-Ice Panel 208,30", "440: click Anti-Ice Panel 260,32", "460: close 1008",
                            R"(480: eng\en1.wav)", "500: open 30000", "540: open 1008",
                            "560: click Anti-Ice Panel 60,105", "580: click Anti-Ice Panel 146,97", "600: close 1008"));
    EXPECT_EQ(c.var("engtalk"), 2);
}

// The opening of window 1008 at 300 belongs to the engine anti-ice part, which is left out with
// 742 at 0. The wing clicks at 420 and 440 still go out and are recorded as skipped, down and up.
// The 470 ticks end before the engineer's call at 480 and the anti-ice clicks after it.
TEST(ShutdownFlow, WithEngineAntiIceOffTheWingClicksGoToAWindowThatIsNotOpen) {
    auto tokens = taxiing();
    tokens[742] = 0.0;
    Crew c({{"wai", 1}}, tokens);
    fly_and_land(c);
    c.phase(17);
    c.tick();
    const auto base = c.now();
    const auto m = c.mark();
    for (int id : {638, 657, 676}) c.token(id, 0.0);
    c.tick(470);
    std::vector<std::string> anti_ice;
    for (const auto &line : c.timeline(m, base))
        if (line.find("Anti-Ice") != std::string::npos || line.find("1008") != std::string::npos)
            anti_ice.push_back(line);
    EXPECT_THAT(anti_ice, ElementsAre("420: skipped down Anti-Ice Panel", "420: skipped up Anti-Ice Panel",
                                      "440: skipped down Anti-Ice Panel", "440: skipped up Anti-Ice Panel"));
}

TEST(ShutdownFlow, NeedsAFlightSinceTheLoadAndRunsOncePerLanding) {
    auto tokens = taxiing();
    for (int id : {638, 657, 676}) tokens[id] = 0.0;  // engines already off
    Crew c({}, tokens);
    c.phase(17);
    auto m = c.mark();
    c.tick(20);
    EXPECT_THAT(c.effects(m), Not(Contains("key Shift+W"))) << "a fresh load has not flown";

    // In phase 0 the landing arms the flow without starting it before the mark. After 600 ticks
    // for the first run, entering phase 17 again must not add a second Shift+W.
    c.phase(0);
    fly_and_land(c);
    c.phase(17);
    m = c.mark();
    c.tick(600);
    c.phase(17);  // the parking phase again on the same landing
    c.tick(20);
    std::vector<std::string> starts;
    for (const auto &line : c.effects(m))
        if (line == "key Shift+W") starts.push_back(line);
    EXPECT_EQ(starts.size(), 1u);
}

// No landing takes place here, yet one tick with the engines off starts the flow, unlike the fresh
// load in the test above; the difference is the after-landing flow, run to its end at 400.
TEST(ShutdownFlow, TheEndOfTheAfterLandingFlowArmsItWithoutAFlight) {
    auto tokens = taxiing();
    Crew c({}, tokens);
    c.phase(16);
    c.tick();
    c.green();
    c.tick(400);
    ASSERT_EQ(c.var("checklist"), 17);
    const auto m = c.mark();
    for (int id : {638, 657, 676}) c.token(id, 0.0);
    c.tick();
    EXPECT_THAT(c.effects(m), Contains("key Shift+W"));
}

// ---------------------------------------------------------------------------------------------
// Leaving

TEST(Leaving, TwoItemsReturnToTheCockpitPreparationWhileTheFlowRunsToItsEnd) {
    Crew c({}, taxiing());
    c.phase(18);
    c.tick();
    const auto base = c.now();
    const auto m = c.mark();
    c.green();
    // An update has to come between the two presses, as the next test shows. The second one puts
    // the phase back to 0 on tick 6, and the steps from 50 to 190 still run, so the flow does not
    // depend on phase 18 once started.
    c.tick(5);
    c.green();
    EXPECT_EQ(c.var("checklist"), 0);
    EXPECT_EQ(c.var("green"), 0);
    c.tick(200);
    EXPECT_THAT(c.timeline(m, base),
                ElementsAre(R"(0: lv\1.wav)", R"(6: lv\2.wav)", "50: open 1005", "70: rclick Lights Panel 657,46",
                            "70: rclick Lights Panel 657,46", "90: close 1005", "90: open 1003",
                            "110: click Electrical Panel 408,149", "150: click Electrical Panel 33,20",
                            "170: click Electrical Panel 33,20", "190: close 1003"));
}

TEST(Leaving, TwoPressesBeforeOneUpdateMakeNoCall) {
    Crew c({}, taxiing());
    c.phase(18);
    c.tick();
    const auto m = c.mark();
    // These clicks go to the simulator directly, since c.green() lets an update run for each
    // press. GREEN moves twice before the host looks at it, so the first item never sees its own
    // value.
    c.sim.click("deckbar", "GREEN", flight_test::Sim::kLeft);
    c.sim.click("deckbar", "GREEN", flight_test::Sim::kLeft);
    c.tick(3);
    EXPECT_THAT(c.sounds(m), IsEmpty());
    EXPECT_EQ(c.var("checklist"), 18);
}

}  // namespace
