// The crew bar itself through the replacement host: the phase display, the arrows, GREEN and RED,
// the purser, engineer and gate-agent buttons, the first-officer orders, PA, PNL, the OPS call,
// the lamps and the housekeeping that runs whatever the phase.
#include <algorithm>
#include <limits>

#include "ground_support.hpp"

namespace ground_test {
namespace {

// ---- Phase display ---------------------------------------------------------------------------

struct DisplayCase {
    // Written after vars, so the other variables of a row are in place before the phase is.
    int32_t checklist;
    // -1 stands for the highest unsigned value, 4294967295, so a row with -1 lands on the high
    // side of its sub-case limit.
    int32_t green;
    std::map<std::string, int32_t> vars;
    const char *text;
};

// Phases 1, 5 and 10 split on green, phase 8 on fotakeoff, and phase 13 on both landingflap and
// green. With landingflap 0 the text changes from SLATS-FLAPS to FINAL between green 4 and 5; with
// landingflap 1 green 5 still reads SLATS-FLAPS and 6 reads FINAL.
TEST(PhaseDisplay, ShowsThePhaseTextWithItsSubCaseAndComparesGreenUnsigned) {
    // clang-format off
    const DisplayCase cases[] = {
        {0,   0,  {},                   "FINAL COCKPIT PREP"},
        {1,   0,  {},                   "BEFORE START FLOW"},
        {1,   1,  {},                   "BEFORE START"},
        {1,   -1, {},                   "BEFORE START"},
        {2,   0,  {},                   "ENGINE START"},
        {3,   0,  {},                   "AFTER START FLOW"},
        {4,   0,  {},                   "AFTER START"},
        {5,   0,  {},                   "CLEAR LEFT"},
        {5,   3,  {},                   "CONTROLS CHECK"},
        {6,   0,  {},                   "TAXI"},
        {7,   0,  {},                   "BEFORE TAKEOFF"},
        {8,   0,  {{"fotakeoff", 0}},   "TAKEOFF ROLL - CA"},
        {8,   0,  {{"fotakeoff", 1}},   "TAKEOFF - FO"},
        {9,   0,  {},                   "CLIMB AND CLEAN UP"},
        {10,  0,  {},                   "AFTER TAKEOFF"},
        {10,  2,  {},                   "TRANS ALT"},
        {11,  0,  {},                   "DESCENT"},
        {12,  0,  {},                   "APPROACH"},
        {13,  4,  {{"landingflap", 0}}, "SLATS-FLAPS"},
        {13,  5,  {{"landingflap", 0}}, "FINAL"},
        {13,  -1, {{"landingflap", 0}}, "FINAL"},
        {13,  5,  {{"landingflap", 1}}, "SLATS-FLAPS"},
        {13,  6,  {{"landingflap", 1}}, "FINAL"},
        {14,  0,  {},                   "DECISION"},
        {15,  0,  {},                   "ROLL OUT"},
        {16,  0,  {},                   "AFTER LANDING"},
        {17,  0,  {},                   "PARKING"},
        {18,  0,  {},                   "LEAVING"},
        {100, 0,  {},                   "GO AROUND"},
        {110, 0,  {},                   "REJECT TO"},
    };
    // clang-format on
    for (const DisplayCase &c : cases) {
        // A fresh crew per row matters because the display keeps its last text when nothing
        // matches: on a shared crew, a row the bar failed to recognise could pass on the text of
        // the row before.
        Crew crew;
        for (const auto &[name, value] : c.vars) crew.sim.set_var(name, value);
        crew.sim.set_var("checklist", c.checklist);
        crew.sim.set_var("green", c.green);
        // Writing a variable does not redraw the display; a tick does. The display runs ahead of
        // the phase hosts, so it shows the values written above even if a host changes them in the
        // same tick.
        crew.sim.tick(1);
        EXPECT_EQ(crew.display(), c.text) << "checklist " << c.checklist << ", green " << c.green;
    }
}

// Covers three ways to fall outside the table: an unknown phase (55), an unknown landingflap (2)
// and an unknown fotakeoff (2). Each time a known text is drawn first, so that there is something
// to keep.
TEST(PhaseDisplay, KeepsItsLastTextForAPhaseOrSubCaseNoRowCovers) {
    Crew crew;
    crew.sim.set_var("checklist", 6);
    crew.sim.tick(1);
    crew.sim.set_var("checklist", 55);
    crew.sim.tick(1);
    EXPECT_EQ(crew.display(), "TAXI");

    crew.sim.set_var("checklist", 13);
    crew.sim.set_var("landingflap", 1);
    crew.sim.set_var("green", 6);
    crew.sim.tick(1);
    // Phase and green stay put and landingflap alone leaves the known values, so the FINAL
    // expected below can only be the text kept from the tick before.
    crew.sim.set_var("landingflap", 2);
    crew.sim.tick(1);
    EXPECT_EQ(crew.display(), "FINAL");

    crew.sim.set_var("checklist", 8);
    crew.sim.set_var("fotakeoff", 0);
    crew.sim.tick(1);
    crew.sim.set_var("fotakeoff", 2);
    crew.sim.tick(1);
    EXPECT_EQ(crew.display(), "TAKEOFF ROLL - CA");
}

// ---- Arrows ----------------------------------------------------------------------------------

struct ArrowCase {
    // The name of the click area, as passed to Crew::click.
    const char *arrow;
    int32_t from;
    int32_t to;
};

// LEFT takes one off and stops at 0; RIGHT adds one up to 17, and from 17 or 18 returns to 0. The
// two special phases differ: LEFT leads out of 100 and 110, RIGHT leaves them where they are. The
// last row wraps from -2147483648 to 2147483647.
TEST(Arrows, StepThePhaseAndClearBothKeys) {
    // clang-format off
    const ArrowCase cases[] = {
        {"LEFT",  0,   0},
        {"LEFT",  1,   0},
        {"LEFT",  7,   6},
        {"LEFT",  110, 8},    // back to the takeoff the rejected takeoff came from
        {"LEFT",  100, 13},   // a go-around whose origin the bar has not seen: the final approach
        {"RIGHT", 0,   1},
        {"RIGHT", 16,  17},
        {"RIGHT", 17,  0},
        {"RIGHT", 18,  0},
        {"RIGHT", 100, 100},
        {"RIGHT", 110, 110},
        {"RIGHT", -1,  -1},   // compared unsigned: above 17
        {"LEFT",  std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()},  // wraps
    };
    // clang-format on
    for (const ArrowCase &c : cases) {
        Crew crew;
        crew.sim.set_var("checklist", c.from);
        // Both counters start non-zero so that clearing them is visible, also in rows such as LEFT
        // at 0 or RIGHT at 100 where the phase itself does not move.
        crew.sim.set_var("green", 4);
        crew.sim.set_var("red", 2);
        crew.click(c.arrow);
        EXPECT_EQ(crew.var("checklist"), c.to) << c.arrow << " from " << c.from;
        EXPECT_EQ(crew.var("green"), 0) << c.arrow << " from " << c.from;
        EXPECT_EQ(crew.var("red"), 0) << c.arrow << " from " << c.from;
    }
}

// The table above covers the fallback to 13. Here the bar has seen the phase before the go-around,
// and the run with 14 is the one that tells a remembered origin from that fallback.
TEST(Arrows, LeftStepsBackFromAGoAroundToThePhaseItCameFrom) {
    for (int32_t from : {13, 14}) {
        Crew crew;
        crew.sim.set_var("checklist", from);
        // These ticks let the bar see the starting phase; without them 100 would overwrite it
        // unseen.
        crew.sim.tick(2);
        crew.sim.set_var("checklist", 100);  // as the go-around moves it
        crew.sim.tick(2);
        crew.click("LEFT");
        EXPECT_EQ(crew.var("checklist"), from);
    }
}

// Going back to phase 8 must also make the reject available again. The first RED moves 8 to 110,
// LEFT returns to 8, and a second RED has to play the call and move to 110 once more.
TEST(Arrows, LeftFromARejectedTakeoffLetsRedRejectAgain) {
    Crew crew({{"fotakeoff", 0}}, {{60, 1.0}, {61, 90.0}});
    crew.sim.set_var("checklist", 8);
    crew.sim.tick(1);
    crew.red();
    ASSERT_EQ(crew.var("checklist"), 110);
    crew.click("LEFT");
    EXPECT_EQ(crew.var("checklist"), 8);
    // Marked after LEFT, so the reject call of the first press cannot satisfy the check below.
    const auto m = crew.mark();
    crew.red();
    EXPECT_THAT(crew.sounds(m), ::testing::Contains("to\\reject.wav"));
    EXPECT_EQ(crew.var("checklist"), 110);
}

// RIGHT goes from 0 to 1 and LEFT back to 0. The bar keeps its own progress beside green, and an
// item fires only in sequence, so that progress has to be cleared along with the counter for press
// one to give item one again.
TEST(Arrows, RestartThePhaseFromItsFirstStep) {
    Crew crew;
    crew.green(3);  // three items of the final cockpit preparation
    crew.click("RIGHT");
    crew.click("LEFT");
    const auto m = crew.mark();
    crew.green();
    EXPECT_THAT(crew.sounds(m), ElementsAre("fcp\\1.wav"));
}

TEST(Arrows, ClearTheChecklistProgressWhicheverWayTheyMove) {
    // Three items of the final cockpit preparation, then an arrow; back in phase 0 the first
    // press is item one again.
    const ArrowCase cases[] = {{"LEFT", 0, 0}, {"RIGHT", 17, 0}, {"RIGHT", 100, 100}};
    for (const ArrowCase &c : cases) {
        Crew crew;
        crew.green(3);
        // Written directly after the three items, so the progress made in phase 0 is still there
        // when the arrow is clicked. Two of the rows leave the phase unchanged and must clear it
        // all the same.
        crew.sim.set_var("checklist", c.from);
        crew.click(c.arrow);
        ASSERT_EQ(crew.var("checklist"), c.to);
        // Phase 0 is restored by a plain write, not by another arrow, so the arrow under test is
        // the one click that can have cleared the progress.
        crew.sim.set_var("checklist", 0);
        const auto m = crew.mark();
        crew.green();
        EXPECT_THAT(crew.sounds(m), ElementsAre("fcp\\1.wav")) << c.arrow << " from " << c.from;
    }
}

// ---- GREEN and RED ---------------------------------------------------------------------------

TEST(Keys, CountLeftClicksAndShowPressedWhileHeld) {
    Crew crew;
    crew.sim.set_var("checklist", 6);
    crew.click("GREEN");
    crew.click("RED");
    // The two clicks have had no release yet, so this tick draws both keys as held, which is image
    // 2.
    crew.sim.tick(1);
    EXPECT_EQ(crew.var("green"), 1);
    EXPECT_EQ(crew.var("red"), 1);
    EXPECT_EQ(crew.element(Crew::kGreenLamp).image, 2);
    EXPECT_EQ(crew.element(Crew::kRedLamp).image, 2);

    crew.click("GREEN", Sim::kRelease);
    crew.click("RED", Sim::kRelease);
    // Night lighting is switched on together with the release: the keys fall back from image 2 to
    // image 1, and the green one is drawn bright.
    crew.sim.set_var("lightswitch", 1);
    crew.sim.tick(1);
    EXPECT_EQ(crew.element(Crew::kGreenLamp).image, 1);
    EXPECT_EQ(crew.element(Crew::kRedLamp).image, 1);
    EXPECT_TRUE(crew.element(Crew::kGreenLamp).bright);
    EXPECT_EQ(crew.var("green"), 1) << "a release counts nothing";
}

// A right click on GREEN counts no press. It zeroes green and red, drops the checklist progress
// and plays one phrase, so the next left click is item one and not item three.
TEST(Keys, GreenRightClickRestartsThePhaseWithTheRestartPhrase) {
    Crew crew;
    crew.green(2);
    crew.sim.set_var("red", 1);
    auto m = crew.mark();
    crew.click("GREEN", Sim::kRight);
    EXPECT_THAT(crew.sounds(m), ElementsAre("misc\\restart.wav"));
    EXPECT_EQ(crew.var("green"), 0);
    EXPECT_EQ(crew.var("red"), 0);
    m = crew.mark();
    crew.green();
    EXPECT_THAT(crew.sounds(m), ElementsAre("fcp\\1.wav")) << "the checklist starts again";
}

// Phase 9 gives the right click another meaning: no restart phrase, no phase change and no count.
// Four clicks go once round the three choices and one further, with token 60 at 0, which is off
// the ground.
TEST(Keys, GreenRightClickInTheClimbChangesTheModeCallSilently) {
    Crew crew({}, {{60, 0.0}});
    crew.sim.set_var("checklist", 9);
    crew.sim.tick(1);
    const auto m = crew.mark();
    for (int i = 0; i < 4; ++i) crew.click("GREEN", Sim::kRight);
    crew.sim.tick(1);
    EXPECT_THAT(crew.sounds(m), IsEmpty());
    EXPECT_EQ(crew.var("checklist"), 9);
    EXPECT_EQ(crew.var("green"), 0);
}

TEST(Keys, GreenRightClickInTheClimbCyclesThroughTheThreeModeCalls) {
    Crew crew;  // on the ground, so the third choice does not skip ahead
    crew.sim.set_var("checklist", 9);
    crew.sim.tick(1);
    // Searches the texts the bar currently shows instead of reading one element by index, so the
    // check does not depend on where the hint sits in the chain.
    const auto shows = [&crew](const char *hint) {
        const auto texts = crew.sim.shown("deckbar");
        return std::find(texts.begin(), texts.end(), hint) != texts.end();
    };
    EXPECT_TRUE(shows("PN"));
    // The fourth click returns to HDG, which proves the cycle closes after three choices. Each
    // click needs its tick before the new hint is drawn.
    for (const char *hint : {"HDG", "--", "PN", "HDG"}) {
        crew.click("GREEN", Sim::kRight);
        crew.sim.tick(1);
        EXPECT_TRUE(shows(hint)) << hint;
    }
}

// ---- Purser, engineer and gate agent ---------------------------------------------------------

struct PurserCase {
    // Written to pursertalk before the click.
    int32_t code;
    Lines effects;
    // What pursertalk must hold after the click: 0 for a message that was answered, 99 for a cabin
    // issue passed on to the OPS call, or the same code when the button ignored it.
    int32_t after;
};

// Codes 11 and 55 play their report but leave window 41000 alone, while the other answered codes
// also close it. 9, 98 and 99 do nothing and keep their value, so a pending OPS call (99) survives
// another click on PSR.
TEST(PurserButton, AnswersEachMessageCode) {
    // clang-format off
    const PurserCase cases[] = {
        {1,  {"purser\\emerg2.wav", "close 41000"},         0},
        {2,  {"purser\\emergready.wav", "close 41000"},     0},
        {3,  {"purser\\evacomplete.wav", "close 41000"},    0},
        {4,  {"purser\\doorsareclosed.wav", "close 41000"}, 0},
        {5,  {"purser\\issue3_a.wav", "close 41000"},       99},
        {6,  {"purser\\cruise1.wav", "close 41000"},        0},
        {7,  {"purser\\cruise2.wav", "close 41000"},        0},
        {8,  {"purser\\cruise3.wav", "close 41000"},        0},
        {10, {"purser\\slidesdisarmed.wav", "close 41000"}, 0},
        {11, {"purser\\readyto.wav"},                       0},
        {55, {"purser\\readyldg.wav"},                      0},
        {0,  {},                                            0},
        {9,  {},                                            9},
        {98, {},                                            98},
        {99, {},                                            99},
    };
    // clang-format on
    for (const PurserCase &c : cases) {
        Crew crew;
        // Code 5 picks its sound by this number: 3 gives issue3_a.wav.
        crew.sim.set_var("faissuenum", 3);
        crew.sim.set_var("pursertalk", c.code);
        const auto m = crew.mark();
        crew.click("PSR");
        EXPECT_EQ(crew.effects(m), c.effects) << "pursertalk " << c.code;
        EXPECT_EQ(crew.var("pursertalk"), c.after) << "pursertalk " << c.code;
    }
}

// Without a known number the click has no effect at all: no sound, window 41000 not closed, and
// pursertalk still 5, so the message stays pending instead of turning into an OPS call.
TEST(PurserButton, IgnoresACabinIssueWithoutAKnownNumber) {
    for (int32_t issue : {0, 6, -1}) {
        Crew crew;
        crew.sim.set_var("faissuenum", issue);
        crew.sim.set_var("pursertalk", 5);
        const auto m = crew.mark();
        crew.click("PSR");
        EXPECT_THAT(crew.effects(m), IsEmpty()) << issue;
        EXPECT_EQ(crew.var("pursertalk"), 5);
    }
}

// Follows pursertalk through the whole chain: 5 lights the purser lamp, the PSR click turns it
// into 99, 99 shows the OPS hint, and one RED press plays the OPS sound for the same issue number
// and clears pursertalk, red and the hint.
TEST(OpsCall, FollowsTheCabinIssueAndIsPlayedByOneRedPress) {
    Crew crew;
    crew.sim.set_var("faissuenum", 3);
    crew.sim.set_var("pursertalk", 5);
    crew.sim.tick(1);
    EXPECT_EQ(crew.element(crew.psr_lamp()).image, 2);
    EXPECT_EQ(crew.element(Crew::kOpsHint).text, " ");
    crew.click("PSR");
    crew.sim.tick(1);
    EXPECT_EQ(crew.element(crew.psr_lamp()).image, 0) << "99 shows the lamp idle";
    EXPECT_EQ(crew.element(Crew::kOpsHint).text, "OPS");

    const auto m = crew.mark();
    crew.red();
    EXPECT_THAT(crew.sounds(m), ElementsAre("purser\\issue3_ops.wav"));
    EXPECT_EQ(crew.element(Crew::kOpsHint).text, " ");
    EXPECT_EQ(crew.var("pursertalk"), 0);
    EXPECT_EQ(crew.var("red"), 0);
}

// The call needs red to equal 1, not merely to be above 0. The first press comes while the issue
// number is 0 and is held back; the second makes red 2, which does not match even though issue 2
// is known. Writing 1 back lets the call play on the next tick.
TEST(OpsCall, WaitsForASinglePressAndAKnownIssue) {
    Crew crew;
    crew.sim.set_var("pursertalk", 99);
    crew.sim.set_var("faissuenum", 0);
    // Not renewed further down, so the later checks cover the whole test and the final one also
    // proves that the sound came once.
    auto m = crew.mark();
    crew.red();
    EXPECT_THAT(crew.sounds(m), IsEmpty());
    EXPECT_EQ(crew.element(Crew::kOpsHint).text, "OPS");

    crew.sim.set_var("faissuenum", 2);
    crew.red();  // red is now 2
    EXPECT_THAT(crew.sounds(m), IsEmpty());
    crew.sim.set_var("red", 1);
    crew.sim.tick(1);
    EXPECT_THAT(crew.sounds(m), ElementsAre("purser\\issue2_ops.wav"));
}

TEST(PurserLamp, IsActiveForCodesOneToNinetySevenAndKeepsItsImageForOthers) {
    Crew crew;
    // The order matters, since one crew runs through all the steps. 98 keeps image 2 when it
    // follows 97 but image 0 when it follows -4, and 200 keeps the 2 left by 55.
    const std::pair<int32_t, int> steps[] = {{0, 0},  {1, 2},  {97, 2}, {98, 2}, {99, 0},
                                             {-4, 0}, {98, 0}, {55, 2}, {200, 2}};
    for (const auto &[code, image] : steps) {
        crew.sim.set_var("pursertalk", code);
        crew.sim.tick(1);
        EXPECT_EQ(crew.element(crew.psr_lamp()).image, image) << "pursertalk " << code;
    }
}

TEST(PurserButton, CabinReadyReportsAreRemembered) {
    // The takeoff report decides the ninth taxi item; the landing report is read in the approach.
    Crew crew;
    crew.phase(6);
    crew.sim.set_var("pursertalk", 11);
    crew.click("PSR");
    // The PSR click has already set pursertalk back to 0, so the ninth item cannot be reading code
    // 11 from the variable: the bar has to have stored the report itself.
    crew.green(8);
    const auto m = crew.mark();
    crew.green();
    EXPECT_THAT(crew.sounds(m), ElementsAre("tx\\5.wav"));
}

// Both buttons start a delay of their own. The clicks are logged as tick 1 counted from base, so a
// delay of 200 puts each keystroke at 201, and the two delays run side by side without holding
// each other up.
TEST(SlidesAndRamp, SendTheirKeystroke200TicksAfterTheReport) {
    Crew crew;
    crew.sim.set_var("pursertalk", 10);
    crew.sim.set_var("gateagent", 1);
    const auto base = crew.update();
    const auto m = crew.mark();
    crew.click("PSR");
    crew.click("GA");
    // Runs on past 201, so a keystroke sent twice shortly afterwards would show up in the
    // timeline.
    crew.sim.tick(250);
    EXPECT_THAT(crew.timeline(m, base), ElementsAre("1: purser\\slidesdisarmed.wav", "1: close 41000",
                                                    "1: ramp\\ramp1.wav", "201: key Shift+Ctrl+8", "201: key Shift+0"));
    EXPECT_EQ(crew.var("gateagent"), 0);
}

TEST(GateAgentButton, DoesNothingWithoutACall) {
    Crew crew;
    const auto m = crew.mark();
    crew.click("GA");
    // Longer than the 200-tick delay of a real call, so a keystroke started by mistake would have
    // time to appear.
    crew.sim.tick(300);
    EXPECT_THAT(crew.effects(m), IsEmpty());

    crew.sim.set_var("gateagent", 2);  // not a call the button knows
    crew.click("GA");
    crew.sim.tick(300);
    EXPECT_THAT(crew.effects(m), IsEmpty());
    EXPECT_EQ(crew.var("gateagent"), 2);
}

// Code 0 is not silent: with no numbered report waiting, the button still plays hyd.wav. An
// unknown code such as 3 plays nothing and is left in place.
TEST(EngineerButton, PlaysTheReportThatIsWaiting) {
    const std::tuple<int32_t, Lines, int32_t> cases[] = {
        {0, {"eng\\hyd.wav"}, 0}, {1, {"eng\\fuelokay1.wav"}, 0}, {2, {"eng\\en2.wav"}, 0}, {3, {}, 3}};
    for (const auto &[code, sounds, after] : cases) {
        Crew crew;
        crew.sim.set_var("engtalk", code);
        const auto m = crew.mark();
        crew.click("ENG");
        EXPECT_EQ(crew.sounds(m), sounds) << code;
        EXPECT_EQ(crew.var("engtalk"), after) << code;
    }
    Crew crew;
    const auto m = crew.mark();
    crew.click("CALL_ENG");
    EXPECT_THAT(crew.sounds(m), ElementsAre("eng\\hyd.wav"));
}

// These two lamps light for the non-zero values tried here, -3 included, unlike the purser lamp,
// which goes idle at -4.
TEST(MessageLamps, ShowEngineerAndGateAgentCalls) {
    Crew crew;
    const std::tuple<const char *, int32_t, int> steps[] = {{"engtalk", 1, 2},   {"engtalk", 0, 0},
                                                            {"engtalk", -3, 2},  {"gateagent", 1, 2},
                                                            {"gateagent", 7, 2}, {"gateagent", 0, 0}};
    for (const auto &[name, value, image] : steps) {
        crew.sim.set_var(name, value);
        crew.sim.tick(1);
        // Going through string_view compares the characters; == on two const char pointers would
        // compare addresses.
        const int lamp = std::string_view(name) == "engtalk" ? crew.eng_lamp() : crew.ga_lamp();
        EXPECT_EQ(crew.element(lamp).image, image) << name << " " << value;
    }
}

// ---- First-officer orders, PA, PNL -----------------------------------------------------------

TEST(FirstOfficerOrders, SayTheMatchingPhraseAndRaiseTheRequest) {
    Crew crew;
    auto m = crew.mark();
    crew.click("EAI");
    // EAI takes its phrase from token 742 and not from its own last order: at 1.0 the same button
    // says off. The request variable is raised to 1 for both phrases.
    crew.sim.set_token(742, 1.0);
    crew.sim.tick(1);
    crew.click("EAI");
    EXPECT_THAT(crew.sounds(m), ElementsAre("foc\\eai_on.wav", "foc\\eai_off.wav"));
    EXPECT_EQ(crew.var("focomm_e"), 1);

    m = crew.mark();
    // WAI works on the variable itself. The click flips wai at once, without a tick, and the
    // phrase names the new state: 1 to 0 says off, 0 to 1 says on.
    crew.sim.set_var("wai", 1);
    crew.click("WAI");
    EXPECT_EQ(crew.var("wai"), 0);
    EXPECT_EQ(crew.var("focomm_w"), 1);
    crew.click("WAI");
    EXPECT_EQ(crew.var("wai"), 1);
    EXPECT_THAT(crew.sounds(m), ElementsAre("foc\\wing_off.wav", "foc\\wing_on.wav"));
}

TEST(FirstOfficerOrders, SeatBeltsAndWipersAlternateOnAndOff) {
    const std::tuple<const char *, const char *, const char *, const char *> buttons[] = {
        {"SB", "focomm_t", "foc\\turbon.wav", "foc\\turboff.wav"},
        {"WP", "focomm_wp", "foc\\wipers_on.wav", "foc\\wipers_off.wav"}};
    for (const auto &[area, request, on, off] : buttons) {
        Crew crew;
        const auto m = crew.mark();
        crew.click(area);
        EXPECT_EQ(crew.var(request), 1) << area;
        // The request reads 0 before the first click and again before the second, yet the phrases
        // differ. The on/off alternation is therefore kept by the bar and does not come from the
        // request variable.
        crew.sim.set_var(request, 0);  // the first officer has done it
        crew.click(area);
        EXPECT_EQ(crew.var(request), 1) << area;
        crew.click(area);
        EXPECT_THAT(crew.sounds(m), ElementsAre(on, off, on)) << area;
    }
}

TEST(PaButton, TogglesTheAddressPanelFlagAndItsLamp) {
    Crew crew;
    crew.click("PA");
    crew.sim.tick(1);
    EXPECT_EQ(crew.var("open_pa"), 1);
    EXPECT_EQ(crew.element(crew.pa_lamp()).image, 2);
    crew.click("PA");
    crew.sim.tick(1);
    EXPECT_EQ(crew.var("open_pa"), 0);
    EXPECT_EQ(crew.element(crew.pa_lamp()).image, 0);
    // 2 must lead to 0: a toggle that only swapped 0 and 1 would leave it, and one that flipped
    // the lowest bit would give 3.
    crew.sim.set_var("open_pa", 2);
    crew.click("PA");
    EXPECT_EQ(crew.var("open_pa"), 0) << "anything but 0 closes";
}

// The click plays its sound and leaves a request that the next tick carries out and uses up.
// Keeping the request would flip the lighting back and forth on the five further ticks.
TEST(PnlButton, TogglesNightLightingOnTheNextTick) {
    Crew crew;
    auto m = crew.mark();
    crew.click("PNL");
    EXPECT_THAT(crew.sounds(m), ElementsAre("misc\\click.wav"));
    EXPECT_EQ(crew.var("lightswitch"), 0) << "the toggle waits for the housekeeping";
    crew.sim.tick(1);
    EXPECT_EQ(crew.var("lightswitch"), 1);
    EXPECT_EQ(crew.element(crew.pnl_lamp()).image, 3);
    EXPECT_TRUE(crew.element(crew.pnl_lamp()).bright);
    crew.sim.tick(5);
    EXPECT_EQ(crew.var("lightswitch"), 1) << "one click, one toggle";
    EXPECT_FALSE(crew.element(1).hidden) << "lit face shown (from the tick after the toggle: it runs first)";

    crew.click("PNL");
    // Two ticks are needed: the first performs the toggle, and since the lit face is handled
    // earlier in the tick, the second is the one that hides it.
    crew.sim.tick(2);
    EXPECT_EQ(crew.var("lightswitch"), 0);
    EXPECT_TRUE(crew.element(1).hidden);
    EXPECT_EQ(crew.element(crew.pnl_lamp()).image, 0);
    EXPECT_FALSE(crew.element(crew.pnl_lamp()).bright);

    crew.sim.set_var("lightswitch", 5);
    crew.click("PNL");
    crew.sim.tick(1);
    EXPECT_EQ(crew.var("lightswitch"), 5) << "only 0 and 1 are toggled";
    EXPECT_EQ(crew.element(crew.pnl_lamp()).image, 0) << "an unknown value keeps the image";
}

// ---- Phase display area ----------------------------------------------------------------------

TEST(DisplayArea, LeftClickClosesTheBarWithoutTouchingTheCrewState) {
    Crew crew;
    crew.green(2);
    const auto m = crew.mark();
    crew.click("DISPLAY");
    EXPECT_THAT(crew.effects(m), ElementsAre("close 30000"));
    EXPECT_FALSE(crew.sim.window_open(30000));
    // The click closed the bar's own window, so it is opened again before the checklist is
    // resumed.
    crew.sim.open_window(30000);
    crew.sim.tick(1);
    EXPECT_EQ(crew.var("green"), 2);
    crew.green();
    // The mark dates from before the click, so this also shows that closing and reopening made no
    // sound of their own.
    EXPECT_THAT(crew.sounds(m), ElementsAre("fcp\\3.wav")) << "the checklist goes on where it was";
}

// The same click is tried in phase 12, where green stays 0, and in phase 13, where it jumps to 2.
TEST(DisplayArea, RightClickSkipsToTheThirdFlapCallOnlyOnFinal) {
    Crew crew({}, {{60, 0.0}});
    crew.sim.set_var("checklist", 12);
    crew.click("DISPLAY", Sim::kRight);
    EXPECT_EQ(crew.var("green"), 0);
    crew.sim.set_var("checklist", 13);
    crew.click("DISPLAY", Sim::kRight);
    EXPECT_EQ(crew.var("green"), 2);
}

// ---- Housekeeping ----------------------------------------------------------------------------

TEST(FreighterFlag, IsDerivedAtTheFirstUpdateAndOnceMoreAfterTheReset) {
    // Works on a bare Sim with its own options, so the weight is set before the first update and
    // the test sees that update itself. An empty weight of 100000 gives flag 1, and 124000 gives
    // 0.
    auto o = Crew::options({}, ground_tokens());
    o.sim["EMPTY WEIGHT"] = 100000.0;
    Sim sim(o);
    sim.tick(1);  // derived, then the first draw's reset
    EXPECT_EQ(sim.var("freightyes"), 1);
    sim.set_var("freightyes", 0);
    sim.tick(1);
    EXPECT_EQ(sim.var("freightyes"), 1) << "derived once more after the reset";
    sim.set_var("freightyes", 0);
    sim.set_sim("EMPTY WEIGHT", 124000.0);
    sim.tick(3);
    EXPECT_EQ(sim.var("freightyes"), 0) << "never again while loaded";

    // Set to the opposite of what 124000 yields, so the 0 expected after the reload has to come
    // from a new derivation.
    sim.set_var("freightyes", 1);
    sim.reload("deckbar");
    sim.tick(1);
    EXPECT_EQ(sim.var("freightyes"), 0) << "a reload derives it from the empty weight again";
}

// An opening in phase 0 does not use up its reminder: window 35000 is still open when the phase
// becomes 6, and the sound then plays once in five ticks. Closing the window long enough for a
// tick to notice re-arms it.
TEST(AtcPaReminder, PlaysOncePerOpeningOutsideTheCockpitPreparation) {
    Crew crew;
    auto m = crew.mark();
    crew.sim.open_window(35000);
    crew.sim.tick(3);
    EXPECT_THAT(crew.sounds(m), IsEmpty()) << "not in phase 0";
    crew.sim.set_var("checklist", 6);
    crew.sim.tick(5);
    EXPECT_THAT(crew.sounds(m), ElementsAre("misc\\atcpa.wav"));
    crew.sim.close_window(35000);
    crew.sim.tick(2);
    crew.sim.open_window(35000);
    crew.sim.tick(2);
    EXPECT_THAT(crew.sounds(m), ElementsAre("misc\\atcpa.wav", "misc\\atcpa.wav"));
}

TEST(FlightAttendantRequest, AnswersAfter100TicksAndOpensTheRequestWindowAfter120) {
    Crew crew;
    const auto base = crew.update();
    crew.sim.open_window(41500);
    const auto m = crew.mark();
    // Runs well past 121, so a second answer or a second opening would be listed too.
    crew.sim.tick(200);
    EXPECT_THAT(crew.timeline(m, base), ElementsAre("101: purser\\yes.wav", "121: open 39000"));

    crew.sim.close_window(41500);
    // The bar has to see the window closed in at least one tick; closing and reopening between two
    // ticks would go unnoticed.
    crew.sim.tick(1);
    const auto again = crew.mark();
    crew.sim.open_window(41500);
    crew.sim.tick(130);
    EXPECT_THAT(crew.sounds(again), ElementsAre("purser\\yes.wav")) << "answered again after closing";
}

TEST(TaxiSpeedWarning, SoundsOncePerTaxiAboveTwentyEightKnots) {
    Crew crew;
    crew.sim.set_var("checklist", 6);
    // The figures use a factor of 1.94: 14.43 x 1.94 = 27.99, just under 28. A finer factor of
    // 1.944 gives 28.05 and would set off the warning, so the factor is part of what this value
    // pins down.
    crew.sim.set_token(832, 14.43);  // 27.99 knots
    auto m = crew.mark();
    crew.sim.tick(3);
    EXPECT_THAT(crew.sounds(m), IsEmpty());
    crew.sim.set_token(832, 15.0);  // 29.1 knots
    crew.sim.tick(100);
    EXPECT_THAT(crew.sounds(m), ElementsAre("misc\\taxispeed.wav"));

    // The phase stays at 6 throughout, so the tick with token 60 at 0 is what allows the second
    // warning.
    crew.sim.set_token(60, 0.0);
    crew.sim.tick(1);
    crew.sim.set_token(60, 1.0);
    crew.sim.tick(1);
    EXPECT_THAT(crew.sounds(m), ElementsAre("misc\\taxispeed.wav", "misc\\taxispeed.wav"))
        << "re-armed by a tick off the ground";
}

TEST(TaxiSpeedWarning, WaitsForSilenceAndOnlyTaxiPhasesOnTheGround) {
    for (int32_t phase : {5, 7, 17}) {
        Crew crew;
        crew.sim.set_var("checklist", phase);
        crew.click("CALL_ENG");  // a sound playing
        crew.sim.set_token(832, 15.0);
        // Marked after the engineer's sound has started, so the list holds what follows it. The
        // warning is held back for the first ten ticks and comes within the next sixty, once that
        // sound is over.
        const auto m = crew.mark();
        crew.sim.tick(10);
        EXPECT_THAT(crew.sounds(m), IsEmpty()) << phase << ": not over another sound";
        crew.sim.tick(60);
        EXPECT_THAT(crew.sounds(m), ElementsAre("misc\\taxispeed.wav")) << phase;
    }
    // These are phases next to the taxi ones. Their own hosts may speak, so the check rules out
    // the warning alone and does not ask for silence.
    for (int32_t phase : {4, 8, 16}) {
        Crew crew;
        crew.sim.set_var("checklist", phase);
        crew.sim.set_token(832, 15.0);
        const auto m = crew.mark();
        crew.sim.tick(10);
        EXPECT_THAT(crew.sounds(m), ::testing::Not(::testing::Contains("misc\\taxispeed.wav"))) << phase;
    }
}

TEST(TaxiSpeedWarning, NeedsTheOnGroundFlagToReadExactlyOne) {
    // 0.5 and 2.0 rule out looser tests: both are non-zero, and 2.0 would also pass a check for at
    // least 1.
    for (double ground : {0.0, 0.5, 2.0}) {
        Crew crew({}, {{60, ground}});
        crew.sim.set_var("checklist", 6);
        crew.sim.set_token(832, 15.0);
        const auto m = crew.mark();
        crew.sim.tick(10);
        EXPECT_THAT(crew.sounds(m), IsEmpty()) << "token 60 at " << ground;
    }
}

TEST(Bar, ChainsFacesDisplayHiddenHostsKeyLampsHintsAndButtonLamps) {
    Crew crew;
    crew.sim.tick(1);
    // The five button lamps are found from the end of the chain, so hints can be added before them
    // without renumbering the lamps here.
    const int n = crew.sim.element_count("deckbar");
    EXPECT_EQ(crew.element(0).type, 0);  // day face
    EXPECT_EQ(crew.element(1).type, 3);  // lit face
    EXPECT_EQ(crew.element(Crew::kDisplay).type, 2);
    EXPECT_FALSE(crew.element(Crew::kDisplay).hidden);
    // Indices 3 to 20 are eighteen hosts, which stay hidden while the display at index 2 is
    // visible.
    for (int i = 3; i <= 20; ++i) {
        EXPECT_EQ(crew.element(i).type, 2) << i;
        EXPECT_TRUE(crew.element(i).hidden) << "host " << i;
    }
    EXPECT_EQ(crew.element(Crew::kGreenLamp).type, 4);
    EXPECT_EQ(crew.element(Crew::kRedLamp).type, 4);
    for (int i = Crew::kEngineHint; i < n - 5; ++i) EXPECT_EQ(crew.element(i).type, 2) << "hint " << i;
    for (int i = n - 5; i < n; ++i) EXPECT_EQ(crew.element(i).type, 4) << "lamp " << i;
}

TEST(Bar, OffersItsAreasByName) {
    Crew crew;
    // ElementsAre checks order and number as well as spelling, so adding, renaming or moving an
    // area means changing this list. The tests click areas by these names.
    EXPECT_THAT(crew.sim.area_names("deckbar"), ElementsAre("LEFT", "RIGHT", "GREEN", "RED", "PNL", "PSR", "ENG", "EAI",
                                                            "WAI", "SB", "WP", "PA", "CALL_ENG", "GA", "DISPLAY"));
}

}  // namespace
}  // namespace ground_test
