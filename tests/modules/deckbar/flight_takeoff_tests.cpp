// Takeoff to cruise through the replacement host: the captain's and the first officer's takeoffs,
// the rejected takeoff, climb and clean-up, autoflight, after takeoff, the transition-altitude
// exchange, the cruise announcements and the timed key actions.
#include "flight_support.hpp"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using flight_test::Crew;

// ---------------------------------------------------------------------------------------------
// Captain's takeoff

TEST(CaptainsTakeoff, CallsEachSpeedOnceAsTheAirspeedPassesIt) {
    // The phase stays 8 to the end because token 614, the climb reading, is left at 0. Only that
    // reading would move the crew on, not the speeds.
    Crew c({{"v1", 150}, {"vr", 155}, {"fotakeoff", 0}});
    c.phase(8);
    c.tick();
    EXPECT_TRUE(c.shows("AT"));

    auto m = c.mark();
    c.green();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\autothrust.wav)"));
    EXPECT_FALSE(c.shows("AT"));

    const struct {
        double knots;
        std::vector<std::string> calls;
    } kRoll[] = {
        {80.0, {}},  {81.0, {R"(to\80.wav)"}},  {120.0, {}}, {150.0, {}}, {150.5, {R"(to\v1.wav)"}},
        {155.0, {}}, {156.0, {R"(to\vr.wav)"}}, {170.0, {}},
    };
    // Each limit is strict: 150.0 is silent and 150.5 calls V1. Three updates per row give a call
    // the chance to repeat, which would make the list too long.
    for (const auto &step : kRoll) {
        SCOPED_TRACE(step.knots);
        m = c.mark();
        c.token(61, step.knots);
        c.tick(3);
        EXPECT_EQ(c.sounds(m), step.calls);
    }
    EXPECT_EQ(c.var("checklist"), 8);
}

// Read as unsigned, -1 becomes 4294967295, which 300 knots cannot exceed. VR is missing from the
// result as well, although 300 is above 155: it is not called while V1 is still outstanding.
TEST(CaptainsTakeoff, SpeedsAreTakenAsUnsignedSoANegativeV1IsNeverPassed) {
    Crew c({{"v1", -1}, {"vr", 155}, {"fotakeoff", 0}});
    c.phase(8);
    c.tick();
    c.green();
    const auto m = c.mark();
    c.token(61, 300.0);
    c.tick(5);
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\80.wav)"));
}

TEST(CaptainsTakeoff, PositiveClimbMovesToClimbOutEvenBeforeTheSpeedCalls) {
    Crew c({{"fotakeoff", 0}});
    c.phase(8);
    c.token(61, 90);
    c.tick();
    // The reading counts as a climb only inside a range. 10.0 is still too low, 25.0 and 30.0 are
    // too high, and 10.5 below is just inside. Each value gets its own update, so one that wrongly
    // counted would show at once as phase 9.
    for (double reading : {10.0, 25.0, 30.0}) {
        c.token(614, reading);
        c.tick();
        EXPECT_EQ(c.var("checklist"), 8) << "reading " << reading;
    }
    const auto m = c.mark();
    c.token(614, 10.5);
    c.tick();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\posclimb.wav)"));
    EXPECT_EQ(c.var("checklist"), 9);
    EXPECT_EQ(c.var("green"), 0);
}

// The first timeline is run out with 40 ticks before the second base is taken, so the autothrust
// key at 25 cannot mix with the clean-up. One reading of token 614 then starts all the later
// steps, from the gear at 30 to the last key at 100, without another press.
TEST(CaptainsTakeoff, AutothrustKeyGearAndCleanUpFollowTheirCallsOnTime) {
    Crew c({{"fotakeoff", 0}});
    c.phase(8);
    c.token(621, 1.0);
    c.tick();
    auto base = c.now();
    auto m = c.mark();
    c.green();
    c.tick(40);
    EXPECT_THAT(c.timeline(m, base), ElementsAre(R"(0: to\autothrust.wav)", "25: key Shift+Ctrl+1"));

    base = c.now();
    m = c.mark();
    c.token(614, 15.0);
    c.tick(120);
    EXPECT_THAT(c.timeline(m, base), ElementsAre(R"(0: to\posclimb.wav)", "30: event 66079 0", "60: event 65751 0",
                                                 "80: key Shift+Ctrl+R", "80: key Shift+Ctrl+R", "100: key Shift+K"));
}

TEST(CaptainsTakeoff, CleanUpWaitsForAClearFlagReadingBeforeItEnds) {
    const struct {
        std::vector<double> readings;  // token 621 from the 150th tick after positive climb on
        std::vector<std::string> effects;
    } kCases[] = {
        {{1.0}, {"key Shift+K"}}, {{0.0, 1.0}, {}},  // 0 ends the timer without a key; a later 1 finds it ended
    };
    for (const auto &k : kCases) {
        SCOPED_TRACE(k.readings.size());
        Crew c({{"fotakeoff", 0}});
        c.phase(8);
        // A reading of 0.5 is neither 1 nor clear, so it holds the last clean-up step open past
        // its normal time, 100 updates after the call. The first reading after the mark then
        // decides: 1.0 sends the key, while 0.0 closes the step and the 1.0 after it comes too
        // late.
        c.token(621, 0.5);
        c.token(614, 15.0);
        c.tick();
        // The climb reading goes back to 0 once the call is made, so what follows depends on the
        // running timer alone.
        c.token(614, 0.0);
        c.tick(150);
        const auto m = c.mark();
        for (double r : k.readings) {
            c.token(621, r);
            c.tick(2);
        }
        EXPECT_EQ(c.effects(m), k.effects);
    }
}

// ---------------------------------------------------------------------------------------------
// Rejected takeoff

TEST(RejectedTakeoff, RedOnTheGroundRejectsAtOnceAndReturnsToBeforeTakeoffBelowThirtyKnots) {
    // The rejection works alike for both pilots' takeoffs. The return to phase 7 is strict: 30.0
    // knots keeps phase 110 through five updates and 29.0 leaves it in one. The last sound check
    // still uses the first mark, so the return itself must be silent.
    for (int fo : {0, 1}) {
        SCOPED_TRACE(fo);
        Crew c({{"fotakeoff", fo}}, {{60, 1.0}, {61, 120.0}, {331, 1.0}, {128, 20000.0}});
        c.phase(8);
        c.tick();
        EXPECT_TRUE(c.shows("RTO"));
        const auto m = c.mark();
        c.red();
        EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\reject.wav)"));
        EXPECT_EQ(c.var("checklist"), 110);
        EXPECT_FALSE(c.shows("RTO"));

        c.token(61, 30.0);
        c.tick(5);
        EXPECT_EQ(c.var("checklist"), 110);
        c.token(61, 29.0);
        c.tick();
        EXPECT_EQ(c.var("checklist"), 7);
        EXPECT_EQ(c.var("red"), 0);
        EXPECT_EQ(c.var("green"), 0);
        EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\reject.wav)"));
    }
}

// The same press as in the test above, with token 60 at 0: no hint, no call and no change of
// phase, even after three more updates.
TEST(RejectedTakeoff, RedInTheAirRejectsNothing) {
    Crew c({{"fotakeoff", 0}}, {{60, 0.0}, {61, 120.0}});
    c.phase(8);
    c.tick();
    EXPECT_FALSE(c.shows("RTO"));
    const auto m = c.mark();
    c.red();
    c.tick(3);
    EXPECT_EQ(c.var("checklist"), 8);
    EXPECT_THAT(c.sounds(m), IsEmpty());
}

TEST(RejectedTakeoff, TheFirstOfficersThrustTimerDoesNotResumeOnTheNextTakeoffRoll) {
    Crew c({{"fotakeoff", 1}}, {{60, 1.0}, {61, 0.0}, {331, 1.0}, {128, 0.0}});
    c.phase(8);
    c.tick();
    c.green();  // control: the first officer's thrust timer starts
    c.tick(80);
    // The speed is held at 60 for the red press and lowered to 10 only afterwards, so the
    // rejection is seen first and the return to phase 7 second.
    c.token(61, 60.0);
    c.red();
    c.token(61, 10.0);
    c.tick();
    ASSERT_EQ(c.var("checklist"), 7);

    c.phase(8);  // lined up again; nobody has said "control" yet
    const auto m = c.mark();
    // Thrust is added from 70 updates after the control call, and the timer had already run for 80
    // when the takeoff was rejected. If it were merely paused, events 65600 would show up well
    // within these 200 updates.
    c.tick(200);
    EXPECT_THAT(c.effects(m), Not(Contains("event 65600 0")));
}

// ---------------------------------------------------------------------------------------------
// First officer's takeoff

TEST(FirstOfficersTakeoff, TheCaptainMakesOneCallPerPressAndHandsBackOnTheEleventh) {
    // Thrust already reads 20000 and the altitude stays at 0, so none of the first officer's own
    // thrust, autopilot or profile actions comes between the captain's calls. The hint is read
    // before each press because it names the call that press will make. CN stands at both ends:
    // taking control and handing it back.
    Crew c({{"fotakeoff", 1}}, {{60, 0.0}, {331, 1.0}, {128, 20000.0}, {74, 0.0}});
    c.phase(8);
    c.tick();
    const struct {
        const char *hint_before;
        const char *call;
    } kCalls[] = {
        {"CN", "control.wav"},      {"AE", "thrustengaged_fo.wav"},
        {"TS", "thrustset_fo.wav"}, {"80", "80_fo.wav"},
        {"V1", "v1_fo.wav"},        {"VR", "vr_fo.wav"},
        {"PC", "pc_fo.wav"},        {"GR", "gearlights_fo.wav"},
        {"F", "fr_ca.wav"},         {"S", "sr_ca.wav"},
        {"CN", "recontrol.wav"},
    };
    int press = 0;
    for (const auto &call : kCalls) {
        SCOPED_TRACE(++press);
        EXPECT_TRUE(c.shows(call.hint_before));
        const auto m = c.mark();
        c.green();
        EXPECT_EQ(c.sounds(m), std::vector<std::string>{std::string("foto\\") + call.call});
    }
    EXPECT_EQ(c.var("checklist"), 10);
    EXPECT_EQ(c.var("green"), 0);
}

// The calls are made in the update, not in the click. press() ticks once after every click, which
// is why the other tests get one call per press; here a single update finds two presses and stays
// silent.
TEST(FirstOfficersTakeoff, TwoPressesBeforeOneUpdateMakeNoCall) {
    Crew c({{"fotakeoff", 1}}, {{60, 0.0}, {331, 1.0}, {128, 20000.0}});
    c.phase(8);
    c.tick();
    const auto m = c.mark();
    c.sim.click("deckbar", "GREEN", flight_test::Sim::kLeft);
    c.sim.click("deckbar", "GREEN", flight_test::Sim::kLeft);
    c.tick(3);
    EXPECT_THAT(c.sounds(m), IsEmpty());
}

TEST(FirstOfficersTakeoff, HeAddsThrustFromTheSeventyFirstTickUntilItIsSetAndReportsAt231) {
    Crew c({{"fotakeoff", 1}}, {{60, 1.0}, {331, 1.0}, {128, 0.0}});
    c.phase(8);
    c.tick();
    const auto base = c.now();
    const auto m = c.mark();
    c.green();
    c.tick(99);  // updates 0..99 after the call
    c.token(128, 12000.0);
    c.tick(200);
    const auto lines = c.timeline(m, base);
    std::vector<std::string> expected = {R"(0: foto\control.wav)"};
    // Stamps count from 0, so the seventy-first tick is stamped 70 and the report on tick 231 is
    // stamped 230. Two events per update from 70 to 99 make 60 in all, and they stop as soon as
    // token 128 reads 12000. The report keeps its own time and does not come early when the thrust
    // is set.
    for (int k = 70; k <= 99; ++k) {
        expected.push_back(std::to_string(k) + ": event 65600 0");
        expected.push_back(std::to_string(k) + ": event 65600 0");
    }
    expected.push_back(R"(230: foto\tothrust_ca.wav)");
    EXPECT_EQ(lines, expected);
}

TEST(FirstOfficersTakeoff, GearUpCallStartsThePitchStepsEachOnceInTableOrder) {
    Crew c({{"fotakeoff", 1}}, {{60, 0.0}, {331, 1.0}, {128, 20000.0}, {78, -25.0}});
    c.phase(8);
    // A pitch of -25 is beyond every step in the table. If the steps did not wait for the gear,
    // they would all be used up here and the rows below would find none left. Nose up is negative.
    c.tick(5);  // pitch far up, but the steps wait for the gear call
    auto m = c.mark();
    c.token(78, -13.9);  // truncates to -13: not below -13
    c.token(331, 0.0);
    c.tick();
    EXPECT_THAT(c.effects(m), ElementsAre(R"(foto\gear_fo.wav)"));

    const struct {
        double pitch;
        std::vector<std::string> events;
    } kPitch[] = {
        {-14.0, {"event 65694 -6000"}},
        {-14.9, {}},
        {-15.0, {"event 65694 -4000"}},
        {-18.9, {}},
        {-19.0, {"event 65694 -2000"}},
        {-22.0, {"event 65694 6000", "event 65694 4000", "event 65694 0"}},
        {-30.0, {}},
        {0.0, {}},
    };
    // Pitch is cut to a whole number before it is compared, so -14.9 still counts as -14 and
    // brings nothing new, while -15.0 takes the next step. The jump to -22.0 passes the last three
    // steps together, and they come out in table order. Once used, a step stays used: neither -30
    // nor the return to 0 sends any more.
    for (const auto &row : kPitch) {
        SCOPED_TRACE(row.pitch);
        m = c.mark();
        c.token(78, row.pitch);
        c.tick(2);
        EXPECT_EQ(c.effects(m), row.events);
    }
}

TEST(FirstOfficersTakeoff, AutopilotAndProfileCallsComeAboveTheFieldItRecordedAtControl) {
    Crew c({{"fotakeoff", 1}}, {{60, 1.0}, {331, 1.0}, {128, 20000.0}, {74, 0.0}});
    c.phase(8);
    c.tick();
    // The altitude changes from 0 to 1000 after line-up but before the control call. Measured from
    // 0, both calls would already have come during the 250 ticks below. Measured from 1000, they
    // come above 1400 and above 1600, that is 400 and 600 ft over the field.
    c.token(74, 1000.0);
    c.green();  // field 1000
    // Long enough for the thrust report at update 230 to pass, so it does not land in one of the
    // rows.
    c.tick(250);
    const struct {
        double altitude;
        std::vector<std::string> calls;
    } kClimb[] = {
        {1400.0, {}}, {1400.5, {R"(foto\ap_fo.wav)"}}, {1600.0, {}}, {1601.0, {R"(foto\profile_fo.wav)"}}, {3000.0, {}},
    };
    for (const auto &row : kClimb) {
        SCOPED_TRACE(row.altitude);
        const auto m = c.mark();
        c.token(74, row.altitude);
        c.tick(2);
        EXPECT_EQ(c.sounds(m), row.calls);
    }
}

TEST(FirstOfficersTakeoff, CallsMeasuredFromTheFieldWaitForTheControlCallAtAHighAirport) {
    Crew c({{"fotakeoff", 1}, {"acca", 1000}, {"v2", 150}, {"v3", 180}},
           {{60, 1.0}, {331, 1.0}, {128, 20000.0}, {74, 5000.0}, {61, 200.0}, {328, 15.0}});
    c.phase(8);
    // This mark is kept until after the two presses, so the second check also proves that nothing
    // was said during the 20 updates of waiting.
    auto m = c.mark();
    c.tick(20);
    EXPECT_THAT(c.sounds(m), IsEmpty()) << "lined up at 5000 ft, nothing is measured from a field of 0";
    c.green(2);  // control (field 5000), thrust engaged (flap reference 15)
    c.tick(5);
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(foto\control.wav)", R"(foto\thrustengaged_fo.wav)"));
    m = c.mark();
    // 6001 ft is 1001 ft above the recorded field, which passes the autopilot and profile heights
    // and the acceleration height of 1000 together. 200 knots is above both V2 + 10 = 160 and V3 =
    // 180, so all four calls fall into one update and their order is checked too.
    c.token(74, 6001.0);
    c.tick();
    EXPECT_THAT(c.sounds(m),
                ElementsAre(R"(foto\ap_fo.wav)", R"(foto\profile_fo.wav)", R"(foto\f0_fo.wav)", R"(foto\s0_fo.wav)"));
}

TEST(FirstOfficersTakeoff, FlapAndSlatCallsAboveAccelerationHeightAndTheCaptainsConfirmations) {
    Crew c({{"fotakeoff", 1}, {"acca", 1000}, {"v2", 150}, {"v3", 200}},
           {{60, 0.0}, {331, 1.0}, {128, 20000.0}, {74, 0.0}, {328, 15.0}});
    c.phase(8);
    c.tick();
    // The second press matters as much as the first: it records the flap reading of 15, and the
    // captain's flap confirmation later waits for the lever to go below it.
    c.green(2);  // control (field 0), thrust engaged (flap reference 15)
    c.tick(250);
    c.token(74, 700.0);  // past the autopilot and profile calls
    c.tick(2);
    const struct {
        double altitude, knots, flaps;
        std::vector<std::string> calls;
    } kRows[] = {
        {1000.0, 170.0, 15.0, {}},                     // not above the acceleration height yet
        {1001.0, 160.0, 15.0, {}},                     // not faster than V2 + 10
        {1001.0, 160.5, 15.0, {R"(foto\f0_fo.wav)"}},  //
        {1500.0, 180.0, 15.0, {}},                     // lever still at the reference
        {1500.0, 180.0, 10.0, {R"(foto\f0_ca.wav)"}},  //
        {1600.0, 200.0, 10.0, {}},                     // not faster than V3
        {1600.0, 201.0, 10.0, {R"(foto\s0_fo.wav)"}},  //
        {1700.0, 210.0, 0.0, {R"(foto\s0_ca.wav)"}},   //
        {1800.0, 220.0, 0.0, {}},
    };
    // The rows continue one another, each change of altitude, speed or lever releasing at most one
    // call. Two updates per row show that a call already made is not repeated while its conditions
    // still hold, as at 1500 ft with the lever unmoved.
    for (const auto &row : kRows) {
        SCOPED_TRACE(testing::Message() << row.altitude << " ft " << row.knots << " kt flaps " << row.flaps);
        const auto m = c.mark();
        c.token(74, row.altitude);
        c.token(61, row.knots);
        c.token(328, row.flaps);
        c.tick(2);
        EXPECT_EQ(c.sounds(m), row.calls);
    }
}

// Five presses bring the crew up to V1, and the 300 ticks let the thrust report pass. The VR press
// is stamped 0, so ticks 21 to 94 carry the stamps 20 to 93: 93 - 20 + 1 = 74 keys, one for each
// update. Only the key lines are kept for the count.
TEST(FirstOfficersTakeoff, RotationPullsTheNoseUpFromTick21To94AfterTheVrCall) {
    Crew c({{"fotakeoff", 1}}, {{60, 1.0}, {331, 1.0}, {128, 20000.0}});
    c.phase(8);
    c.tick();
    c.green(5);
    c.tick(300);
    const auto base = c.now();
    const auto m = c.mark();
    c.green();  // VR
    c.tick(300);
    std::vector<std::string> downs;
    for (const auto &line : c.timeline(m, base))
        if (line.find("key") != std::string::npos) downs.push_back(line);
    ASSERT_EQ(downs.size(), 74u);
    EXPECT_EQ(downs.front(), "20: key Down");
    EXPECT_EQ(downs.back(), "93: key Down");
}

TEST(FirstOfficersTakeoff, TransitionHintMeasuresFromThisTakeoffsFieldNotAnEarlierOne) {
    // A captain's takeoff from sea level first, then the first officer's from a field at 6000 ft.
    Crew c({{"fotakeoff", 0}, {"transalt", 18000}}, {{60, 0.0}, {331, 1.0}, {128, 20000.0}, {74, 0.0}});
    c.phase(8);
    c.tick();
    c.green();
    c.tick();
    c.set("fotakeoff", 1);
    c.phase(8);
    c.token(74, 6000.0);
    c.tick();
    c.green(7);  // control .. positive climb, which arms the transition exchange
    // 20500 - 6000 = 14500 ft is within the limit; from the sea level field of the first takeoff
    // it would be 20500 ft and the hint would stay dark. At 26000 ft the distance is exactly
    // 20000, which no longer counts as within.
    c.token(74, 20500.0);
    c.tick(2);
    EXPECT_TRUE(c.shows("TA")) << "20500 ft is within 20000 ft of this takeoff's field";
    c.token(74, 26000.0);
    c.tick();
    EXPECT_FALSE(c.shows("TA"));
}

TEST(FirstOfficersTakeoff, TheHandBackClearsHisCallsSoTheNextTakeoffMakesThemAgain) {
    Crew c({{"fotakeoff", 1}, {"acca", 1000}, {"v2", 150}, {"v3", 200}, {"transalt", 18000}},
           {{60, 0.0}, {331, 1.0}, {128, 20000.0}, {74, 0.0}, {61, 0.0}, {328, 15.0}, {78, 0.0}});
    // One takeoff: gear, one pitch step, autopilot, profile, flaps and slats with their confirmations.
    const auto fly_his_takeoff = [&c] {
        c.token(331, 1.0);
        c.token(74, 0.0);
        c.token(61, 0.0);
        c.token(328, 15.0);
        c.token(78, 0.0);
        c.phase(8);
        c.tick();
        c.green(2);  // control (field 0), thrust engaged (flap reference 15)
        const auto m = c.mark();
        c.token(331, 0.0);
        c.tick();
        c.token(78, -14.0);
        c.tick();
        c.token(74, 1500.0);
        c.token(61, 210.0);
        c.tick();
        c.token(328, 0.0);
        c.tick();
        return c.effects(m);
    };
    const std::vector<std::string> kCalls = {
        R"(foto\gear_fo.wav)", "event 65694 -6000", R"(foto\ap_fo.wav)", R"(foto\profile_fo.wav)",
        R"(foto\f0_fo.wav)",   R"(foto\s0_fo.wav)", R"(foto\f0_ca.wav)", R"(foto\s0_ca.wav)",
    };
    EXPECT_EQ(fly_his_takeoff(), kCalls);
    // Two of the eleven calls were made inside the lambda, so nine more reach the hand-back. The
    // 300 ticks after it let the timed actions of the first takeoff run out before the second
    // begins.
    c.green(9);  // the captain's calls to the hand-back
    ASSERT_EQ(c.var("checklist"), 10);
    c.tick(300);
    EXPECT_EQ(fly_his_takeoff(), kCalls) << "the second takeoff";
}

// ---------------------------------------------------------------------------------------------
// Climb and clean-up, autoflight, after takeoff

TEST(ClimbAndCleanUp, TheModeCallFollowsTheChoiceWithItsKeys) {
    const struct {
        int choice;
        const char *hint;
        std::vector<std::string> timeline;
    } kModes[] = {
        {0, "PN", {R"(0: to\engageprofile.wav)", "30: key Shift+Ctrl+2", "55: key Shift+Ctrl+3"}},
        {1, "HDG", {R"(0: to\pullhdg.wav)", "30: key Shift+Ctrl+9"}},
    };
    for (const auto &mode : kModes) {
        SCOPED_TRACE(mode.choice);
        Crew c;
        c.phase(9);
        // Each right click on GREEN moves the choice on by one without making a call, so no click
        // leaves PN and one gives HDG. The next test uses two for the setting without a mode call.
        for (int i = 0; i < mode.choice; ++i) c.sim.click("deckbar", "GREEN", flight_test::Sim::kRight);
        c.tick();
        EXPECT_TRUE(c.shows(mode.hint));
        const auto base = c.now();
        const auto m = c.mark();
        c.green();
        EXPECT_TRUE(c.shows("F"));
        c.tick(80);
        EXPECT_EQ(c.timeline(m, base), mode.timeline);
    }
}

// With "--" chosen there is nothing to say, so the step is passed without a press, but not on the
// ground: green stays 0 for five updates and becomes 1 in the first one in the air. The first real
// press is then the flap call.
TEST(ClimbAndCleanUp, NoModeCallWaitsForTheAirAndSkipsToTheFlapCall) {
    Crew c({}, {{60, 1.0}});
    c.phase(9);
    c.sim.click("deckbar", "GREEN", flight_test::Sim::kRight);
    c.sim.click("deckbar", "GREEN", flight_test::Sim::kRight);
    c.tick(5);
    EXPECT_TRUE(c.shows("--"));
    EXPECT_EQ(c.var("green"), 0);
    c.token(60, 0.0);
    c.tick();
    EXPECT_EQ(c.var("green"), 1);
    EXPECT_TRUE(c.shows("F"));
    const auto m = c.mark();
    c.green();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\flap0.wav)"));
}

TEST(ClimbAndCleanUp, FlapAndSlatCallsMoveTheLeversAndTheSlatsCallStartsTheAfterSlatsKeys) {
    Crew c;
    c.phase(9);
    c.tick();
    c.green();  // profile
    // The profile call sends its keys at 30 and 55, so 100 ticks empty that timer before the flap
    // timeline begins.
    c.tick(100);
    auto base = c.now();
    auto m = c.mark();
    c.green();
    EXPECT_TRUE(c.shows("S"));
    c.tick(40);
    EXPECT_THAT(c.timeline(m, base), ElementsAre(R"(0: to\flap0.wav)", "25: event 65759 0"));

    base = c.now();
    m = c.mark();
    c.green();
    EXPECT_EQ(c.var("checklist"), 10);
    EXPECT_EQ(c.var("green"), 0);
    // The slats call already puts the crew in phase 10, while its timer still has steps to send up
    // to 290. They must come all the same, so the timer is not tied to the phase that started it.
    c.tick(300);
    EXPECT_THAT(c.timeline(m, base),
                ElementsAre(R"(0: to\slats.wav)", "25: event 65759 0", "250: event 66299 0", "250: event 66299 0",
                            "250: event 66298 0", "270: event 66067 0", "290: key Shift+I"));
}

// The limit is 5000 - 500 = 4500 ft and 4499 is just under it. The second red press comes before
// the key at 25 has gone out and must neither repeat the call nor send another key.
TEST(Autoflight, RedOrdersItOnceBelowTransitionAltitudeLessFiveHundred) {
    Crew c({{"transalt", 5000}, {"fotakeoff", 0}}, {{60, 0.0}, {74, 4499.0}});
    c.phase(9);
    c.tick();
    EXPECT_TRUE(c.shows("AF"));
    const auto base = c.now();
    const auto m = c.mark();
    c.red();
    EXPECT_FALSE(c.shows("AF"));
    c.red();
    c.tick(30);
    EXPECT_THAT(c.timeline(m, base), ElementsAre(R"(0: to\autoflighton.wav)", "25: key Shift+Ctrl+1"));
}

// 4500.0 is the limit itself and is already refused. The last row is well below it, so only
// fotakeoff can be what withholds the offer there.
TEST(Autoflight, IsNotOfferedAboveTheLimitNorOnTheFirstOfficersTakeoff) {
    const struct {
        int fotakeoff;
        double altitude;
    } kCases[] = {{0, 4500.0}, {0, 6000.0}, {1, 1000.0}};
    for (const auto &k : kCases) {
        SCOPED_TRACE(testing::Message() << "fotakeoff " << k.fotakeoff << " at " << k.altitude);
        Crew c({{"transalt", 5000}, {"fotakeoff", k.fotakeoff}}, {{60, 0.0}, {74, k.altitude}});
        c.phase(10);
        c.tick();
        EXPECT_FALSE(c.shows("AF"));
        const auto m = c.mark();
        c.red();
        c.tick(2);
        EXPECT_THAT(c.sounds(m), IsEmpty());
    }
}

// The subtraction is unsigned: 400 - 500 wraps to 4294967196, and 35000 ft lies below that.
// Contains is used because the crew is also far above its transition altitude here and other
// sounds may join the order.
TEST(Autoflight, ATransitionAltitudeBelowFiveHundredWrapsSoTheOrderIsOfferedAtAnyAltitude) {
    Crew c({{"transalt", 400}, {"fotakeoff", 0}}, {{60, 0.0}, {74, 35000.0}});
    c.phase(10);
    c.tick();
    EXPECT_TRUE(c.shows("AF"));
    const auto m = c.mark();
    c.red();
    EXPECT_THAT(c.sounds(m), Contains(R"(to\autoflighton.wav)"));
}

TEST(Autoflight, IsOfferedAgainAfterALandingOnly) {
    Crew c({{"transalt", 5000}, {"fotakeoff", 0}}, {{60, 0.0}, {74, 1000.0}});
    c.phase(9);
    c.tick();
    c.red();
    // Entering the phase again clears its keys but not the memory that autoflight was ordered.
    // Only a ground reading followed by one in the air brings the offer back, and each of the two
    // needs its own update to be seen.
    c.phase(9);
    c.tick();
    EXPECT_FALSE(c.shows("AF"));
    c.token(60, 1.0);
    c.tick();
    c.token(60, 0.0);
    c.tick();
    EXPECT_TRUE(c.shows("AF"));
}

TEST(AfterTakeoff, ChecklistCallDependsOnWhetherTheTransitionExchangeIsDone) {
    for (bool done : {false, true}) {
        SCOPED_TRACE(done);
        Crew c({{"region", 1}, {"transalt", 8500}}, {{60, 0.0}, {74, 1000.0}});
        c.phase(9);
        c.tick();  // AF hint arms the exchange
        if (done) {
            c.token(74, 9000.0);
            c.tick();
            // 8500 ft has no recording of its own, so with a region set this one press reads the
            // generic phrase and completes the exchange. A table altitude would need a second
            // press for the top of climb call.
            c.red();  // generic setting: exchange done
        }
        c.phase(10);
        const auto m = c.mark();
        c.green();
        EXPECT_THAT(c.sounds(m), ElementsAre(done ? R"(to\aftertoa.wav)" : R"(to\afterto.wav)"));
        EXPECT_EQ(c.var("checklist"), 11);
    }
}

// ---------------------------------------------------------------------------------------------
// Transition altitude

struct TransitionCase {
    int transalt;
    // File name below trans\, which the test puts in front before it compares.
    const char *setting;
};

TEST(TransitionAltitude, EveryTableAltitudeReadsItsSettingAndEndsWithTopOfClimb) {
    const TransitionCase kTable[] = {
        {18000, "2992ta180.wav"}, {3000, "1013ta30.wav"},   {3500, "1013ta35.wav"},   {4000, "1013ta40.wav"},
        {4500, "1013ta45.wav"},   {5000, "1013ta50.wav"},   {5500, "1013ta55.wav"},   {6000, "1013ta60.wav"},
        {6500, "1013ta65.wav"},   {7000, "1013ta70.wav"},   {7500, "1013ta75.wav"},   {8000, "1013ta80.wav"},
        {9000, "1013ta90.wav"},   {10000, "1013ta100.wav"}, {11000, "1013ta110.wav"}, {12000, "1013ta120.wav"},
        {13000, "1013ta130.wav"}, {14000, "1013ta140.wav"}, {15000, "1013ta150.wav"}, {16000, "1013ta160.wav"},
        {17000, "1013ta160.wav"},
    };
    for (const auto &row : kTable) {
        SCOPED_TRACE(row.transalt);
        Crew c({{"transalt", row.transalt}, {"fotakeoff", 0}}, {{60, 0.0}, {74, 1000.0}});
        c.phase(10);
        // The exchange is armed while the crew is still below the transition altitude, in the
        // update that offers AF. The climb afterwards then triggers the call by itself.
        c.tick();  // "AF" arms the exchange
        auto m = c.mark();
        c.token(74, row.transalt);
        c.tick(2);
        EXPECT_THAT(c.sounds(m), IsEmpty()) << "the call comes strictly above";
        // One foot above is enough. Three updates show that altim.wav is played once, and red
        // stands at 1 without a press, so the next press answers with the setting.
        c.token(74, row.transalt + 1);
        c.tick(3);
        EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\altim.wav)"));
        EXPECT_EQ(c.var("red"), 1);
        m = c.mark();
        c.red();
        EXPECT_EQ(c.sounds(m), std::vector<std::string>{std::string("trans\\") + row.setting});
        m = c.mark();
        c.red();
        EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\top2.wav)"));
        EXPECT_EQ(c.var("red"), 0);
    }
}

// The green press completes the after takeoff call before the exchange runs, and that selects
// top.wav. The table test above leaves the checklist out and hears top2.wav instead.
TEST(TransitionAltitude, TopOfClimbSaysTheAfterTakeoffChecklistIsDone) {
    Crew c({{"transalt", 5000}, {"fotakeoff", 0}}, {{60, 0.0}, {74, 1000.0}});
    c.phase(10);
    c.tick();
    c.green();  // after takeoff
    c.token(74, 5100.0);
    c.tick();
    c.red();
    const auto m = c.mark();
    c.red();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\top.wav)"));
}

// With a region the first press reads the generic phrase and the second adds nothing, not even a
// top of climb call. Without one, both presses are silent.
TEST(TransitionAltitude, AnAltitudeOutsideTheTableUsesTheGenericPhraseOnlyWithARegion) {
    for (int region : {0, 1}) {
        SCOPED_TRACE(region);
        Crew c({{"transalt", 8500}, {"region", region}, {"fotakeoff", 0}}, {{60, 0.0}, {74, 1000.0}});
        c.phase(10);
        c.tick();
        c.token(74, 9000.0);
        c.tick();
        const auto m = c.mark();
        c.red();
        c.red();
        c.tick(3);
        const std::vector<std::string> expected =
            region == 1 ? std::vector<std::string>{R"(trans\generic.wav)"} : std::vector<std::string>{};
        EXPECT_EQ(c.sounds(m), expected);
    }
}

TEST(TransitionAltitude, TheHintShowsWhileTheExchangeIsPendingWithin20000FeetOfTheField) {
    Crew c({{"transalt", 5000}, {"fotakeoff", 0}}, {{60, 0.0}, {74, 0.0}});
    c.phase(8);
    c.tick();
    // This press records the field height that the 20000 ft are measured from.
    c.green();  // field 0
    c.phase(10);
    c.token(74, 1000.0);
    c.tick();
    EXPECT_FALSE(c.shows("TA"));
    c.token(74, 5001.0);
    c.tick(2);
    EXPECT_TRUE(c.shows("TA"));
    // Exactly 20000 ft above the field hides the hint but does not end the exchange, as coming
    // back to 6000 ft shows it again. Only the two red presses, setting and top of climb, finish
    // it.
    c.token(74, 20000.0);
    c.tick();
    EXPECT_FALSE(c.shows("TA"));
    c.token(74, 6000.0);
    c.tick();
    EXPECT_TRUE(c.shows("TA"));
    c.red();
    c.red();  // exchange ends
    EXPECT_FALSE(c.shows("TA"));
}

// The first flight leaves the exchange half done: altim.wav was called, but no setting could be
// read. After the landing and the first parking item, the next flight must go through all three
// calls from the start.
TEST(TransitionAltitude, AnExchangeThatStoppedWithoutASettingDoesNotSilenceTheNextFlights) {
    Crew c({{"transalt", 8500}, {"region", 0}, {"fotakeoff", 0}}, {{60, 0.0}, {74, 1000.0}});
    c.phase(10);
    c.tick();
    c.token(74, 9000.0);
    c.tick();
    c.red();  // no recording for 8500 and no region: the exchange stops here
    c.token(60, 1.0);
    c.phase(17);
    c.tick();
    c.green();  // parking checklist, first item

    c.set("transalt", 5000);  // the next flight
    c.token(60, 0.0);
    c.token(74, 1000.0);
    c.phase(10);
    c.tick();
    const auto m = c.mark();
    c.token(74, 5100.0);
    c.tick();
    c.red();
    c.red();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\altim.wav)", R"(trans\1013ta50.wav)", R"(to\top2.wav)"));
}

// ---------------------------------------------------------------------------------------------
// Cruise announcements

TEST(CruiseAnnouncements, EntertainmentAndMealsOncePerFlightOnlyWithThePaOn) {
    Crew c({{"open_pa", 1}}, {{60, 0.0}, {74, 10000.0}});
    c.phase(11);
    const struct {
        double altitude;
        std::vector<std::string> calls;
    } kCruise[] = {
        {21000.0, {}}, {22000.0, {R"(facabin\ife.wav)"}},   {22500.0, {}},
        {23000.0, {}}, {32000.0, {R"(facabin\meals.wav)"}}, {31500.0, {}},
    };
    // Every announcement plays once, so 22500 and the dip to 31500 stay silent although the PA is
    // still on.
    for (const auto &row : kCruise) {
        SCOPED_TRACE(row.altitude);
        const auto m = c.mark();
        c.token(74, row.altitude);
        c.tick(2);
        EXPECT_EQ(c.sounds(m), row.calls);
    }
    // A landing re-arms both; with the PA off neither plays.
    c.token(60, 1.0);
    c.tick();
    c.token(60, 0.0);
    c.set("open_pa", 0);
    auto m = c.mark();
    c.token(74, 22000.0);
    c.tick(2);
    EXPECT_THAT(c.sounds(m), IsEmpty());
    // The altitude has stayed at 22000, so the announcement held back by the PA was not lost: it
    // plays in the first update after the PA is on. The mark is the one from before, which makes
    // this the only sound since the landing.
    c.set("open_pa", 1);
    c.tick();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(facabin\ife.wav)"));
}

}  // namespace
