// Final approach to the end of the rollout through the replacement host: the flap and gear calls
// with their lever events, the resume rule, the landing checklist, decision, the go-around and its
// sequence, touchdown and the rollout's speed and reverser calls.
#include "flight_support.hpp"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using flight_test::Crew;

// In the air on final with the gear up, flaps in, no localiser or glideslope signal.
struct OnFinal : Crew {
    // Tokens 40 and 41 are left out and therefore read 0, which keeps the localiser and glideslope
    // calls out of the sounds a test compares. The gear token 331 starts at 0, so the gear call is
    // part of the sequence.
    explicit OnFinal(std::map<std::string, int32_t> vars = {})
        : Crew(std::move(vars),
               {{60, 0.0}, {74, 3000.0}, {61, 180.0}, {331, 0.0}, {638, 5000.0}, {657, 5000.0}, {676, 5000.0}}) {
        phase(13);
        tick();
    }
};

struct Press {
    const char *hint_before;  // GREEN hint before the press
    std::vector<std::string> calls;
};

// Each row takes its mark after the hint check and before the press, so it compares just the
// sounds of that press and its one update. The lists must match exactly: an extra call fails a row
// as much as a missing one. Rows build on each other, so one wrong press also upsets the rows
// after it.
void run_presses(Crew &c, const std::vector<Press> &presses) {
    int n = 0;
    for (const auto &p : presses) {
        SCOPED_TRACE(testing::Message() << "press " << ++n);
        if (p.hint_before != nullptr) {
            EXPECT_TRUE(c.shows(p.hint_before)) << "hint " << p.hint_before;
        }
        const auto m = c.mark();
        c.green();
        EXPECT_EQ(c.sounds(m), p.calls);
    }
}

// ---------------------------------------------------------------------------------------------
// Flap and gear calls, landing checklist

TEST(FinalApproach, FlapsThirtyFiveLandingRunsEveryCallAndTheChecklistIntoDecision) {
    OnFinal c({{"landingflap", 0}, {"landingbrake", 2}});
    run_presses(c, {
                       {"S", {R"(fi\slats.wav)"}},
                       {"15", {R"(fi\flap15.wav)"}},
                       {"28", {R"(fi\flap28.wav)"}},
                       {"G", {R"(fi\geardown.wav)"}},
                       {"35", {R"(fi\flap35.wav)"}},
                       {nullptr, {R"(fi\2.wav)"}},
                       {nullptr, {R"(fi\3.wav)"}},
                       {nullptr, {R"(fi\4.wav)"}},
                       {nullptr, {R"(fi\5.wav)"}},
                       {nullptr, {R"(fi\6med.wav)"}},
                       {nullptr, {R"(fi\7.wav)"}},
                   });
    // The eleventh press both reads 7.wav and enters phase 14 with the green count back at 0,
    // which is the state the land call starts from.
    EXPECT_EQ(c.var("checklist"), 14);
    EXPECT_EQ(c.var("green"), 0);
}

// landingflap 1 changes three things: flap35a replaces flap35, an extra press calls 50 before the
// checklist, and 5a replaces 5. It therefore takes twelve presses to reach phase 14, not eleven.
TEST(FinalApproach, FlapsFiftyLandingAddsTheFiftyCall) {
    OnFinal c({{"landingflap", 1}, {"landingbrake", 0}});
    run_presses(c, {
                       {"S", {R"(fi\slats.wav)"}},
                       {"15", {R"(fi\flap15.wav)"}},
                       {"28", {R"(fi\flap28.wav)"}},
                       {"G", {R"(fi\geardown.wav)"}},
                       {"35", {R"(fi\flap35a.wav)"}},
                       {"50", {R"(fi\flap50.wav)"}},
                       {nullptr, {R"(fi\2.wav)"}},
                       {nullptr, {R"(fi\3.wav)"}},
                       {nullptr, {R"(fi\4.wav)"}},
                       {nullptr, {R"(fi\5a.wav)"}},
                       {nullptr, {R"(fi\6off.wav)"}},
                       {nullptr, {R"(fi\7.wav)"}},
                   });
    EXPECT_EQ(c.var("checklist"), 14);
}

TEST(FinalApproach, WithTheGearAlreadyDownTheFourthPressGoesStraightToTheLandingFlaps) {
    OnFinal c({{"landingflap", 0}});
    c.green(3);
    // The flap lever event follows its call by 30 updates. Waiting 40 gets the flaps 28 event out
    // of the way before the mark; otherwise it would turn up among the effects of the fourth
    // press.
    c.tick(40);
    c.token(331, 1.0);
    c.tick();
    EXPECT_FALSE(c.shows("G"));
    const auto m = c.mark();
    c.green();
    c.tick(40);
    EXPECT_THAT(c.effects(m), ElementsAre(R"(fi\flap35.wav)", "event 65758 0"));
    const auto m2 = c.mark();
    c.green();
    EXPECT_THAT(c.sounds(m2), ElementsAre(R"(fi\2.wav)"));
}

TEST(FinalApproach, FlapAndGearLeversMoveThirtyTicksAfterTheirCalls) {
    OnFinal c;
    // The base is read before the press, so the update inside green() is stamped 0 and a lever
    // event due thirty updates later is stamped 30.
    auto base = c.now();
    auto m = c.mark();
    c.green();
    c.tick(40);
    EXPECT_THAT(c.timeline(m, base), ElementsAre(R"(0: fi\slats.wav)", "0: event 65595 0", "30: event 65758 0"));
    c.green(2);
    c.tick(40);
    // Set by hand to show when the gear call clears it: red is still 1 just after the press and is
    // 0 once the 40 ticks have passed.
    c.set("red", 1);
    base = c.now();
    m = c.mark();
    c.green();  // gear down
    EXPECT_EQ(c.var("red"), 1);
    c.tick(40);
    EXPECT_THAT(c.timeline(m, base), ElementsAre(R"(0: fi\geardown.wav)", "30: event 66080 0"));
    EXPECT_EQ(c.var("red"), 0);
}

TEST(FinalApproach, LandingChecklistLandingLightsItemAndAutobrakeSettings) {
    const struct {
        int landingflap, brake;
        std::vector<std::string> tenth_and_eleventh;
    } kCases[] = {
        {0, 1, {R"(fi\5.wav)", "event 66067 0", "event 65853 0", R"(fi\6min.wav)"}},
        {0, 3, {R"(fi\5.wav)", "event 66067 0", "event 65853 0", R"(fi\6max.wav)"}},
        {2, 0, {R"(fi\5a.wav)", "event 66067 0", "event 65853 0", R"(fi\6off.wav)"}},
        {0, 4, {R"(fi\5.wav)", "event 66067 0", "event 65853 0"}},  // no autobrake call: the checklist waits
    };
    for (const auto &k : kCases) {
        SCOPED_TRACE(testing::Message() << k.landingflap << " " << k.brake);
        OnFinal c({{"landingflap", 0}, {"landingbrake", k.brake}});
        c.green(8);  // the flap and gear calls and the checklist through "4.wav"
        c.tick(40);
        // The setting changes only after the flap calls, so every case needs the same eight
        // presses to get here. With 1 from the start there would be a press more for flaps 50. The
        // value 2 shows that 5.wav belongs to 0 alone, as 2 reads 5a.wav like 1 does.
        c.set("landingflap", k.landingflap);
        const auto m = c.mark();
        c.green(2);
        EXPECT_EQ(c.effects(m), k.tenth_and_eleventh);
    }
}

TEST(FinalApproach, ADisplayRightClickSkipsToTheFlaps28Call) {
    OnFinal c;
    c.sim.click("deckbar", "DISPLAY", flight_test::Sim::kRight);
    c.tick();
    EXPECT_FALSE(c.shows("S"));
    EXPECT_FALSE(c.shows("15"));
    EXPECT_FALSE(c.shows("28"));
    const auto m = c.mark();
    c.green();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(fi\flap28.wav)"));
    EXPECT_TRUE(c.shows("G"));
}

// phase() clears the progress of the phase, yet the last flap call is remembered. After one call
// the next press says flaps 15, not slats again; after three it goes on to the gear.
TEST(FinalApproach, AfterLeavingAndReenteringThePhaseTheFirstPressContinuesAfterTheLastFlapCall) {
    const struct {
        int calls_made;
        const char *next;
    } kCases[] = {{1, R"(fi\flap15.wav)"}, {2, R"(fi\flap28.wav)"}, {3, R"(fi\geardown.wav)"}};
    for (const auto &k : kCases) {
        SCOPED_TRACE(k.calls_made);
        OnFinal c;
        c.green(k.calls_made);
        c.phase(12);
        c.phase(13);
        c.tick();
        const auto m = c.mark();
        c.green();
        EXPECT_THAT(c.sounds(m), ElementsAre(k.next));
    }
}

// The exchange armed in the descent is still pending on final, where TL is on show. The last three
// presses are slats, 15 and 28, and the hint must be gone after the third although nobody answered
// the exchange.
TEST(FinalApproach, TheFlaps28CallEndsAPendingTransitionLevelExchange) {
    Crew c({{"translevel", 10000}, {"brief", 2}}, {{60, 0.0}, {74, 30000.0}, {331, 0.0}});
    c.phase(11);
    c.tick();
    c.green(3);
    c.green(2);  // approach checklist: phase 13
    c.tick();
    EXPECT_TRUE(c.shows("TL"));
    c.green(3);
    EXPECT_FALSE(c.shows("TL"));
}

// ---------------------------------------------------------------------------------------------
// Decision and touchdown

TEST(Decision, TheLandCallOnTheFirstPress) {
    Crew c({}, {{60, 0.0}, {61, 140.0}});
    c.phase(14);
    c.tick();
    EXPECT_TRUE(c.shows("L"));
    const auto m = c.mark();
    // Two presses, one sound: the second must not repeat the land call.
    c.green(2);
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(fi\land.wav)"));
    EXPECT_FALSE(c.shows("L"));
}

// The speed limit is strict: 100.5 knots moves on and 100.0 does not. The other rows fail one
// condition each, being still in the air or in phase 12, which has no touchdown rule.
TEST(Touchdown, OnTheGroundAbove100KnotsMovesToRolloutFromFinalOrDecision) {
    const struct {
        int phase;
        double knots, ground;
        int after;
    } kCases[] = {
        {13, 110.0, 1.0, 15}, {14, 100.5, 1.0, 15}, {14, 100.0, 1.0, 14}, {13, 140.0, 0.0, 13}, {12, 140.0, 1.0, 12},
    };
    for (const auto &k : kCases) {
        SCOPED_TRACE(testing::Message() << k.phase << " " << k.knots << " " << k.ground);
        Crew c({}, {{60, 0.0}, {61, k.knots}, {331, 1.0}});
        c.phase(k.phase);
        c.set("green", 3);
        c.set("red", 0);
        // The crew is built in the air and put on the ground only here, after the phase and the
        // key counts are set. The green count of 3 makes the reset to 0 visible.
        c.token(60, k.ground);
        c.tick();
        EXPECT_EQ(c.var("checklist"), k.after);
        if (k.after == 15) {
            EXPECT_EQ(c.var("green"), 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Go-around

TEST(GoAround, OfferedOnlyWithTheFlapsOutAndTheGearDown) {
    // The flap reading must be above 12288, so 12288.0 itself offers nothing while 12289.0 does
    // with the gear down. Without the offer, red must leave phase 14 alone and stay silent.
    const struct {
        double flaps, gear;
        bool offered;
    } kCases[] = {{12288.0, 1.0, false}, {12289.0, 0.0, false}, {12289.0, 1.0, true}};
    for (const auto &k : kCases) {
        SCOPED_TRACE(testing::Message() << k.flaps << " " << k.gear);
        Crew c({}, {{60, 0.0}, {61, 140.0}, {328, k.flaps}, {331, k.gear}});
        c.phase(14);
        c.tick();
        EXPECT_EQ(c.shows("GA"), k.offered);
        const auto m = c.mark();
        c.red();
        EXPECT_EQ(c.var("checklist"), k.offered ? 100 : 14);
        EXPECT_EQ(c.sounds(m).empty(), !k.offered);
    }
}

// Both settings share the flap event at update 46 and the gear event at 111. A landingflap of 1
// puts one more 65759 event in front, at update 20. The 150 ticks outlast the whole table, so
// nothing from it can run into the timeline of the flaps 15 call that follows.
TEST(GoAround, RedStartsItsSequenceAndTheFlaps15CallReturnsToClimbOut) {
    for (int landingflap : {0, 1}) {
        SCOPED_TRACE(landingflap);
        Crew c({{"landingflap", landingflap}}, {{60, 0.0}, {61, 140.0}, {328, 20000.0}, {331, 1.0}});
        c.phase(13);
        c.tick();
        const auto base = c.now();
        const auto m = c.mark();
        c.red();
        EXPECT_EQ(c.var("checklist"), 100);
        EXPECT_EQ(c.var("red"), 0);
        EXPECT_TRUE(c.shows("15"));
        EXPECT_FALSE(c.shows("GA"));
        c.tick(150);
        std::vector<std::string> expected = {R"(0: gor\flap28gor.wav)", "0: key Shift+Ctrl+M"};
        if (landingflap == 1) expected.push_back("20: event 65759 0");
        expected.push_back("46: event 65759 0");
        expected.push_back("111: event 66079 0");
        EXPECT_EQ(c.timeline(m, base), expected);

        const auto base2 = c.now();
        const auto m2 = c.mark();
        c.green();
        c.tick(30);
        EXPECT_THAT(c.timeline(m2, base2), ElementsAre(R"(0: gor\flap15.wav)", "26: event 65759 0"));
        EXPECT_EQ(c.var("checklist"), 9);
        EXPECT_EQ(c.var("green"), 0);
    }
}

// The wait of 300 updates goes far past 111, the last stamp of the normal sequence, so a late
// event would be caught too.
TEST(GoAround, WithAnUnknownLandingFlapSettingNoFlapOrGearEventFollows) {
    Crew c({{"landingflap", 2}}, {{60, 0.0}, {61, 140.0}, {328, 20000.0}, {331, 1.0}});
    c.phase(13);
    c.tick();
    const auto m = c.mark();
    c.red();
    c.tick(300);
    EXPECT_THAT(c.effects(m), ElementsAre(R"(gor\flap28gor.wav)", "key Shift+Ctrl+M"));
}

// Two calls are made before the go-around, so the resume rule alone would continue with flaps 28.
// Hearing slats shows that the go-around forgets the last flap call, and the two alive calls show
// that it re-arms them as well. The tokens drop to 0 in between so that the signals can come in
// anew.
TEST(GoAround, TheNextApproachStartsAgainWithTheSlatsAndTheLocaliserCalls) {
    Crew c({{"landingflap", 0}}, {{60, 0.0}, {61, 140.0}, {328, 20000.0}, {331, 1.0}, {40, 5.0}, {41, 5.0}});
    c.phase(13);
    c.tick();
    c.green(2);  // slats, flaps 15; localiser and glideslope called
    c.red();
    c.token(40, 0.0);
    c.token(41, 0.0);
    c.phase(13);
    c.tick();
    const auto m = c.mark();
    c.token(40, 5.0);
    c.token(41, 5.0);
    c.green();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(fi\gsalive.wav)", R"(fi\localive.wav)", R"(fi\slats.wav)"));
}

// ---------------------------------------------------------------------------------------------
// Rollout

TEST(Rollout, ReverserAndSpeedCallsThenAfterLanding) {
    Crew c({{"brief", 2}}, {{60, 1.0}, {61, 130.0}, {331, 1.0}});
    c.phase(15);
    c.tick();
    const struct {
        double reverser, knots;
        std::vector<std::string> calls;
    } kRows[] = {
        {0.04, 130.0, {}},
        {0.5, 120.0, {R"(al\readyreverse.wav)"}},
        {0.03, 90.0, {R"(al\reverseout.wav)"}},  // stored in single precision: just below 0.03
        {0.02, 85.0, {}},
        {0.0, 79.0, {R"(al\80.wav)"}},
        {0.5, 65.0, {}},
        {0.0, 60.0, {}},
        {0.0, 59.0, {R"(al\60.wav)"}},
    };
    // All rows run on one crew, so each starts from what the earlier ones have already called.
    // That is why 0.5 at 65 knots and the stowing after it are silent: both reverser calls have
    // been made. The speed calls are strict, as 60.0 gives nothing and 59.0 gives the call.
    for (const auto &row : kRows) {
        SCOPED_TRACE(testing::Message() << row.reverser << " " << row.knots);
        const auto m = c.mark();
        c.token(641, row.reverser);
        c.token(61, row.knots);
        c.tick(2);
        EXPECT_EQ(c.sounds(m), row.calls);
    }
    EXPECT_EQ(c.var("checklist"), 16);
    EXPECT_EQ(c.var("brief"), 0);
}

// The 60 knot call ends the rollout with the reversers still at 0.5, so their call is owed when
// phase 16 begins. It must come there once the reading drops to 0.
TEST(Rollout, ReversersStowedAfterTheSixtyKnotCallAreStillCalledOutInAfterLanding) {
    Crew c({}, {{60, 1.0}, {61, 100.0}, {641, 0.5}});
    c.phase(15);
    c.tick();
    c.token(61, 75.0);
    c.tick();
    c.token(61, 55.0);
    c.tick();
    ASSERT_EQ(c.var("checklist"), 16);
    const auto m = c.mark();
    c.token(641, 0.0);
    c.tick();
    EXPECT_THAT(c.sounds(m), ElementsAre(R"(al\reverseout.wav)"));
}

}  // namespace
