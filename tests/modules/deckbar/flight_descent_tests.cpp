// Descent and approach through the replacement host: the descent checklist, the cabin
// preparation (prepare for landing, landing lights, arrival announcement, cabin-ready chime), the
// transition-level exchange with its hand-over to the read-back gauge, the approach checklist and
// the glideslope and localiser calls.
#include "flight_support.hpp"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

using flight_test::Crew;

// A crew in cruise that has run the descent checklist's first item.
void begin_descent(Crew &c) {
    // Running the first item is what begins the descent: the cabin preparation and the cabin-ready
    // call stay silent until it has been done.
    c.phase(11);
    c.tick();
    c.green();
}

// ---------------------------------------------------------------------------------------------
// Descent checklist

TEST(DescentChecklist, LastItemDependsOnTheBriefingAndWaitsForAnyOtherValue) {
    // 2 has its own ending, 0 and 1 share the other, and 3 or -1 leave the press waiting, with the
    // crew still in phase 11 and TL not shown. The two ticks after the presses give a late call
    // the chance to appear.
    const struct {
        int brief;
        const char *last;  // null: does not fire
    } kCases[] = {{2, R"(ds\3.wav)"}, {0, R"(ds\3a.wav)"}, {1, R"(ds\3a.wav)"}, {3, nullptr}, {-1, nullptr}};
    for (const auto &k : kCases) {
        SCOPED_TRACE(k.brief);
        Crew c({{"brief", k.brief}}, {{60, 0.0}, {74, 30000.0}});
        c.phase(11);
        c.tick();
        const auto m = c.mark();
        c.green(3);
        c.tick(2);
        if (k.last != nullptr) {
            EXPECT_THAT(c.sounds(m), ElementsAre(R"(ds\1.wav)", R"(ds\2.wav)", k.last));
            EXPECT_EQ(c.var("checklist"), 12);
            EXPECT_EQ(c.var("green"), 0);
            EXPECT_TRUE(c.shows("TL"));
        } else {
            EXPECT_THAT(c.sounds(m), ElementsAre(R"(ds\1.wav)", R"(ds\2.wav)"));
            EXPECT_EQ(c.var("checklist"), 11);
            EXPECT_FALSE(c.shows("TL"));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Cabin preparation

TEST(CabinPreparation, PrepareForLandingThenTheLandingLightsClicksAndTheArrivalAnnouncement) {
    Crew c({{"aptev", 0}, {"open_pa", 1}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}});
    begin_descent(c);
    c.green(2);  // to phase 12
    // 10000 is the upper limit itself, aptev 0 plus 10000, and does not count as below it. A call
    // made in these five ticks would fall before the mark and be missing from the timeline, where
    // it has to stand at 0.
    c.token(74, 10000.0);
    c.tick(5);
    const auto base = c.now();
    const auto m = c.mark();
    c.token(74, 9999.0);
    c.tick(600);
    EXPECT_THAT(c.timeline(m, base),
                ElementsAre(R"(0: misc\preparelanding.wav)", "200: open 1005", "220: click Lights Panel 873,46",
                            "220: click Lights Panel 873,46", "240: click Lights Panel 806,46",
                            "240: click Lights Panel 806,46", "260: close 1005", R"(560: facabin\arrival.wav)"));
}

// The announcement is due 560 ticks after the call, so the first 600 ticks reach it with the first
// value. At 2 it is held; then a 1 plays it and a 0 drops it silently. The last 600 ticks would
// bring out a repeat, which the comparison with a single entry would catch.
TEST(CabinPreparation, ArrivalAnnouncementIsSilentWithThePaOffAndWaitsForAClearPaValue) {
    const struct {
        std::vector<int> pa;  // `open_pa` during the sequence, then after 600 ticks
        std::vector<std::string> arrival;
    } kCases[] = {
        {{0}, {}},
        {{2, 1}, {R"(facabin\arrival.wav)"}},  // 2: keeps counting until a 0 or 1 comes
        {{2, 0}, {}},
    };
    for (const auto &k : kCases) {
        SCOPED_TRACE(k.pa.front());
        Crew c({{"aptev", 0}, {"open_pa", k.pa.front()}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}});
        const auto m = c.mark();
        begin_descent(c);
        c.green(2);
        c.token(74, 9600.0);
        c.tick(600);
        for (std::size_t i = 1; i < k.pa.size(); ++i) c.set("open_pa", k.pa[i]);
        c.tick(3);
        c.tick(600);
        std::vector<std::string> arrival;
        for (const auto &s : c.sounds(m))
            if (s == R"(facabin\arrival.wav)") arrival.push_back(s);
        EXPECT_EQ(arrival, k.arrival);
    }
}

// For a field at 0 the altitude must lie above 9500 and below 10000, both strictly. With a field
// at 2000 the upper limit is 12000, so 11999 calls, though it would be too high for a field at 0.
TEST(CabinPreparation, PrepareForLandingOnlyOnAPassengerFlightInsideItsWindowAndOncePerDescentBelow8000) {
    const struct {
        int freighter, aptev;
        double altitude;
        bool call;
    } kCases[] = {
        {0, 0, 9500.0, false},     // not above 9500
        {0, 0, 10000.0, false},    // not below aptev + 10000
        {0, 0, 9501.0, true},      //
        {0, 2000, 11999.0, true},  // the window rises with the field
        {1, 0, 9600.0, false},     // a freighter has no cabin
    };
    for (const auto &k : kCases) {
        SCOPED_TRACE(testing::Message() << k.freighter << " " << k.aptev << " " << k.altitude);
        Crew c({{"aptev", k.aptev}, {"freightyes", k.freighter}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}});
        begin_descent(c);
        c.green(2);
        const auto m = c.mark();
        c.token(74, k.altitude);
        c.tick(2);
        EXPECT_EQ(c.sounds(m) == std::vector<std::string>{R"(misc\preparelanding.wav)"}, k.call);
    }

    // Once per descent: again only after the aircraft has been below 8000 feet.
    Crew c({{"aptev", 0}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}});
    begin_descent(c);
    c.green(2);
    c.token(74, 9600.0);
    c.tick(400);
    auto m = c.mark();
    // 8000 is not below 8000, so the return to 9600 stays silent; 7999 re-arms the call. Each
    // altitude needs its own tick, or the host would go from one 9600 to the next without seeing
    // the dip.
    c.token(74, 8000.0);
    c.tick();
    c.token(74, 9600.0);
    c.tick(2);
    EXPECT_THAT(c.sounds(m), Not(Contains(R"(misc\preparelanding.wav)")));
    c.token(74, 7999.0);
    c.tick();
    c.token(74, 9600.0);
    c.tick(2);
    EXPECT_THAT(c.sounds(m), Contains(R"(misc\preparelanding.wav)"));
}

// 9600 is inside the window, and 300 ticks would cover both the call and the landing lights at 200
// to 260. Setting phase 12 directly skips the first descent item, so nothing starts.
TEST(CabinPreparation, PrepareForLandingNeedsTheDescentBegun) {
    Crew c({{"aptev", 0}}, {{60, 0.0}, {74, 9600.0}});
    c.phase(12);
    const auto m = c.mark();
    c.tick(300);
    EXPECT_THAT(c.effects(m), IsEmpty());
}

TEST(CabinReady, ThePurserIsCalledAndChimesThenTheApproachChecklistReportsTheCabinReady) {
    Crew c({{"aptev", 0}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}});
    begin_descent(c);
    const auto base = c.now();
    auto m = c.mark();
    c.token(74, 6999.0);
    c.tick(60);
    EXPECT_THAT(c.timeline(m, base), ElementsAre("20: open 30000", R"(40: misc\fachime.wav)"));
    EXPECT_EQ(c.var("pursertalk"), 55);

    // Pressing PSR takes the cabin's report. Without it the second approach item would be
    // ap\2a.wav instead of ap\2.wav.
    c.press("PSR");
    c.green(2);  // descent checklist to its end
    m = c.mark();
    c.green(2);
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(ap\1.wav)", R"(ap\2.wav)"));
    EXPECT_EQ(c.var("checklist"), 13);
}

// The window excludes both its ends: 6500 and 7000 give no call, 6501 does. The chime comes at
// tick 40, so 60 ticks are enough to tell a call from none.
TEST(CabinReady, IsNotCalledOutsideItsWindowOnAFreighterOrTwicePerFlight) {
    const struct {
        int freighter;
        double altitude;
        bool call;
    } kCases[] = {{0, 6500.0, false}, {0, 7000.0, false}, {0, 6501.0, true}, {1, 6900.0, false}};
    for (const auto &k : kCases) {
        SCOPED_TRACE(testing::Message() << k.freighter << " " << k.altitude);
        Crew c({{"aptev", 0}, {"freightyes", k.freighter}}, {{60, 0.0}, {74, 30000.0}});
        begin_descent(c);
        c.token(74, k.altitude);
        c.tick(60);
        EXPECT_EQ(c.var("pursertalk") == 55, k.call);
    }
    Crew c({{"aptev", 0}}, {{60, 0.0}, {74, 6900.0}});
    begin_descent(c);
    c.tick(60);
    // pursertalk is set to 0 by hand so that a second call would show as 55. Climbing out to 8000
    // and coming back does not re-arm this call; a landing does, as the next test shows.
    c.set("pursertalk", 0);
    c.token(74, 8000.0);
    c.tick();
    c.token(74, 6900.0);
    c.tick(60);
    EXPECT_EQ(c.var("pursertalk"), 0);
}

// The landing clears two things, the descent begun and the call made. Entering phase 11 at 6900 is
// silent for want of the first, and the call after the press shows that the second was cleared as
// well.
TEST(CabinReady, ALandingEndsTheDescentSoTheNextFlightIsCalledOnlyAfterItsOwnDescentChecklist) {
    Crew c({{"aptev", 0}}, {{60, 0.0}, {74, 6900.0}});
    begin_descent(c);
    c.tick(60);
    ASSERT_EQ(c.var("pursertalk"), 55);
    c.set("pursertalk", 0);
    c.token(60, 1.0);  // landed
    c.tick();

    c.token(60, 0.0);  // the next flight, back in its descent window
    c.phase(11);
    c.tick(60);
    EXPECT_EQ(c.var("pursertalk"), 0) << "the descent checklist has not begun";
    c.green();
    c.tick(60);
    EXPECT_EQ(c.var("pursertalk"), 55);
}

// ---------------------------------------------------------------------------------------------
// Approach checklist

TEST(ApproachChecklist, SecondItemSaysWhetherTheCabinHasReported) {
    const struct {
        int freighter;
        bool reported;
        const char *second;
    } kCases[] = {{0, false, R"(ap\2a.wav)"}, {1, false, R"(ap\2f.wav)"}};
    for (const auto &k : kCases) {
        SCOPED_TRACE(k.second);
        Crew c({{"freightyes", k.freighter}}, {{60, 0.0}, {74, 12000.0}});
        c.phase(12);
        c.tick();
        const auto m = c.mark();
        c.green(2);
        EXPECT_THAT(c.sounds(m), ElementsAre(R"(ap\1.wav)", k.second));
        EXPECT_EQ(c.var("checklist"), 13);
    }
}

// The second approach is flown without PSR, and the earlier press no longer counts once the host
// has seen the aircraft on the ground for a tick.
TEST(ApproachChecklist, TheCabinReportHoldsForOneLandingOnly) {
    Crew c({{"aptev", 0}, {"brief", 2}}, {{60, 0.0}, {74, 6900.0}});
    begin_descent(c);
    c.tick(60);
    c.press("PSR");    // cabin ready for landing
    c.token(60, 1.0);  // landed
    c.tick();
    c.token(60, 0.0);
    c.phase(12);
    c.tick();
    const auto m = c.mark();
    c.green(2);
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(ap\1.wav)", R"(ap\2a.wav)"));
}

TEST(ApproachChecklist, GlideslopeAndLocaliserCallOnceWhenTheyComeAlive) {
    const struct {
        double glideslope, localiser;
        std::vector<std::string> calls;
    } kRows[] = {
        {0.0, 0.0, {}},
        {110.0, 127.0, {}},
        {-110.0, -127.0, {}},
        {-109.0, 0.0, {R"(fi\gsalive.wav)"}},
        {20.0, 126.5, {R"(fi\localive.wav)"}},
        {1.0, 1.0, {}},
    };
    // One crew takes all the rows in order, as the later ones depend on calls already made. A
    // reading is alive when it is not 0 and its size is below 110 for the glideslope or 127 for
    // the localiser: -109 and 126.5 call, 110 and 127 do not. In the fifth row 20 is silent
    // because the glideslope was called one row before.
    Crew c({}, {{60, 0.0}, {74, 3000.0}});
    c.phase(12);
    for (const auto &row : kRows) {
        SCOPED_TRACE(testing::Message() << row.glideslope << " " << row.localiser);
        const auto m = c.mark();
        c.token(41, row.glideslope);
        c.token(40, row.localiser);
        c.tick(2);
        EXPECT_EQ(c.sounds(m), row.calls);
    }
}

TEST(ApproachChecklist, GlideslopeAndLocaliserAreNotCalledOutsideTheApproachPhases) {
    Crew c({}, {{60, 0.0}, {74, 3000.0}, {41, 5.0}, {40, 5.0}});
    c.phase(11);
    const auto m = c.mark();
    c.tick(5);
    EXPECT_THAT(c.sounds(m), IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// Transition level

TEST(TransitionLevel, AltimeterCallBelowTheLevelThenRedHandsTheCrossCheckToTheReadBack) {
    Crew c({{"translevel", 10000}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}});
    begin_descent(c);
    c.green(2);
    auto m = c.mark();
    for (double alt : {12000.0, 10000.0}) {
        c.token(74, alt);
        c.tick(2);
    }
    EXPECT_THAT(c.sounds(m), IsEmpty());
    c.token(74, 9500.0);
    c.tick();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\altim.wav)"));
    EXPECT_TRUE(c.shows("TL"));

    // RED sets pfa to 11 at once, and the eighteenth tick after it makes it 12, so 17 ticks still
    // read 11. TL stays shown until the second RED closes the exchange and clears the counter.
    c.red();
    EXPECT_EQ(c.var("pfa"), 11);
    c.tick(17);
    EXPECT_EQ(c.var("pfa"), 11);
    c.tick();
    EXPECT_EQ(c.var("pfa"), 12);

    m = c.mark();
    c.red();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\top2.wav)"));
    EXPECT_FALSE(c.shows("TL"));
    EXPECT_EQ(c.var("red"), 0);
}

// The altitudes are all below 500, and -200 is below -1 too, so a signed comparison with the level
// would call in both cases.
TEST(TransitionLevel, TheLevelIsTakenAsUnsignedSoALowOrNegativeLevelNeverCalls) {
    for (int level : {500, -1}) {
        SCOPED_TRACE(level);
        Crew c({{"translevel", level}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}});
        begin_descent(c);
        c.green(2);
        const auto m = c.mark();
        for (double alt : {400.0, 100.0, 0.0, -200.0}) {
            c.token(74, alt);
            c.tick(2);
        }
        EXPECT_THAT(c.sounds(m), Not(Contains(R"(to\altim.wav)")));
    }
}

TEST(TransitionLevel, ACrossCheckIsStillPlayedWhenTheExchangeClosesWithinItsEighteenTicks) {
    Crew c({{"translevel", 10000}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}});
    begin_descent(c);
    c.green(2);
    c.token(74, 9500.0);
    c.tick();
    c.red();
    c.red();  // closes the exchange at once
    EXPECT_FALSE(c.shows("TL"));
    // The eighteen-tick count runs on by itself once the first RED has started it, so pfa still
    // reaches 12 with the exchange closed.
    c.tick(20);
    EXPECT_EQ(c.var("pfa"), 12);
}

TEST(TransitionLevel, AnExchangeLeftOpenOnFinalDoesNotCarryIntoTheNextDescent) {
    for (const int stage_reached : {1, 2}) {  // altimeter called; cross-check composed
        SCOPED_TRACE(stage_reached);
        Crew c({{"translevel", 10000}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}, {331, 0.0}});
        begin_descent(c);
        c.green(2);
        c.token(74, 9500.0);
        c.tick();
        if (stage_reached == 2) c.red();
        // Twenty ticks let the eighteen-tick hand-over finish when the cross-check was made, so
        // that it cannot change pfa later in the test.
        c.tick(20);
        c.token(74, 3000.0);
        c.green(2);  // approach checklist
        c.green(3);  // slats, flaps 15, flaps 28: the exchange is abandoned
        ASSERT_FALSE(c.shows("TL"));
        c.token(60, 1.0);  // landed
        c.tick();

        c.token(60, 0.0);  // the next flight
        c.token(74, 30000.0);
        begin_descent(c);
        c.green(2);
        // pfa is cleared so that a write by the stray RED would be seen. That press must leave no
        // trace in the exchange either: after the altimeter call the next RED still gives 11, and
        // the one after it closes the exchange.
        c.set("pfa", 0);
        const auto m = c.mark();
        c.red();  // a stray RED in cruise
        EXPECT_EQ(c.var("pfa"), 0) << "no cross-check before the altimeter call";
        c.token(74, 9500.0);
        c.tick();
        EXPECT_THAT(c.sounds(m), ElementsAre(R"(to\altim.wav)"));
        c.red();
        EXPECT_EQ(c.var("pfa"), 11);
        c.tick(20);
        c.red();
        EXPECT_FALSE(c.shows("TL"));
    }
}

}  // namespace
