// The controls check with the flight-control sequence and the cabin-report prompt, the taxi
// checklist with its read-back commands, and the before-takeoff checklist with the line-up, through
// the replacement host.
#include <algorithm>

#include "ground_support.hpp"

namespace ground_test {
namespace {

// Plain case-sensitive substring search over the whole line, stamp included, with order and
// repeats kept. A short number could therefore hit a stamp as well as an event id; the callers use
// five-digit ids or words, which the stamps of at most three digits here cannot match.
Lines matching(const Lines &lines, std::string_view what) {
    Lines out;
    for (const std::string &l : lines)
        if (l.find(what) != std::string::npos) out.push_back(l);
    return out;
}
// The complement of matching for several patterns: a line is dropped as soon as it contains one of
// them. What is left can be compared with ElementsAre, so an unexpected effect still fails the
// test.
Lines without(const Lines &lines, std::initializer_list<std::string_view> repeated) {
    Lines out;
    for (const std::string &l : lines)
        if (std::none_of(repeated.begin(), repeated.end(),
                         [&](std::string_view r) { return l.find(r) != std::string::npos; }))
            out.push_back(l);
    return out;
}
// The stamps of the lines, to read a range of repeated actions as first, last and count.
std::vector<int> stamps(const Lines &lines) {
    std::vector<int> out;
    // stoi stops at the colon, so "41: event 65611 0" gives 41. Only lines from timeline() fit
    // here; one from effects() starts with text and would make stoi throw.
    for (const std::string &l : lines) out.push_back(std::stoi(l));
    return out;
}
// Both ends are inclusive and the stamps must match one for one, so a gap, a second hit in the
// same update or one outside the range fails. For 41 to 59 that means exactly 19 lines.
void expect_every_tick(const Lines &timeline, std::string_view what, int first, int last) {
    const std::vector<int> s = stamps(matching(timeline, what));
    std::vector<int> expected;
    for (int t = first; t <= last; ++t) expected.push_back(t);
    EXPECT_EQ(s, expected) << what;
}

// ---- Controls check --------------------------------------------------------------------------

TEST(ControlsCheck, ConfirmsBothSidesClearAndMovesToTaxi) {
    Crew crew;
    crew.phase(5);
    crew.sim.tick(1);
    EXPECT_EQ(crew.display(), "CLEAR LEFT");
    // The mark precedes the first press, so the sound list covers all four presses, while the
    // display is read again after the first one only.
    const auto m = crew.mark();
    crew.green();
    EXPECT_EQ(crew.display(), "CONTROLS CHECK");
    crew.green(3);
    EXPECT_THAT(crew.sounds(m), ElementsAre("tx\\left.wav", "tx\\fcc.wav", "tx\\rleft.wav", "tx\\rright.wav"));
    EXPECT_EQ(crew.var("checklist"), 6);
    EXPECT_EQ(crew.var("green"), 0);
}

// The left-side press is made before the base is taken, so the press that plays fcc.wav is stamp 1
// and the numbers below count from the start of the check. The two presses after it land on 2 and
// 3 while the check keeps running, and the checklist change to phase 6 must not stop it.
TEST(FlightControlCheck, MovesEachControlThenCallsItAndRunsOnIntoTheTaxi) {
    Crew crew;
    crew.phase(5);
    crew.green();
    const auto base = crew.update();
    const auto m = crew.mark();
    crew.green();   // "fcc.wav": tick 1 of the check
    crew.green(2);  // right side clear: the check goes on in phase 6
    // Three presses and these 400 updates reach stamp 403. The prompt's chime comes 400 updates
    // after the press on stamp 3, so it falls on the last update, which is why "fachime" is
    // filtered out below.
    crew.sim.tick(400);
    const Lines t = crew.timeline(m, base);
    expect_every_tick(t, "event 65611 0", 41, 59);
    expect_every_tick(t, "event 65613 0", 101, 129);
    expect_every_tick(t, "key Down", 211, 249);
    expect_every_tick(t, "key Up", 271, 319);
    EXPECT_THAT(without(t, {"event 65611", "event 65613", "key Down", "key Up", "fachime", "open 30000"}),
                ElementsAre("1: tx\\fcc.wav", "2: tx\\rleft.wav", "3: tx\\rright.wav", "81: tx\\aleft.wav",
                            "151: tx\\aright.wav", "181: event 65686 0", "251: tx\\eup.wav", "321: tx\\edown.wav",
                            "351: event 65694 0"));
}

// Here the fourth press, right side clear, is stamp 1. The prompt is timed from that press: the
// chime follows 400 updates later and the bar's window 20 after that, both inside the 451 updates
// covered.
TEST(CabinReportPrompt, ChimesAndOpensTheBarAfterTheControlsCheckOfAPassengerAircraft) {
    Crew crew;
    crew.phase(5);
    crew.green(3);
    const auto base = crew.update();
    const auto m = crew.mark();
    crew.green();  // right side clear
    crew.sim.tick(450);
    const Lines t = crew.timeline(m, base);
    EXPECT_THAT(matching(t, "fachime"), ElementsAre("401: misc\\fachime.wav"));
    EXPECT_THAT(matching(t, "30000"), ElementsAre("421: open 30000"));
    EXPECT_EQ(crew.var("pursertalk"), 11);
}

TEST(CabinReportPrompt, IsNotStartedForAFreighter) {
    Crew crew;
    // Set after construction, because the first two updates derive this flag and would overwrite
    // an earlier value.
    crew.sim.set_var("freightyes", 1);
    crew.phase(5);
    const auto m = crew.mark();
    crew.green(4);
    crew.sim.tick(450);
    EXPECT_THAT(matching(crew.effects(m), "fachime"), IsEmpty());
    EXPECT_EQ(crew.var("pursertalk"), 0);
    EXPECT_EQ(crew.var("checklist"), 6);
}

// The PSR click is made with pursertalk at 11, the value the prompt leaves behind, so a report
// exists before phase 5 begins. The first of the four presses calls the left side clear. The
// twelve presses take only twelve updates, so the new check's own prompt, due some 400 updates
// later, cannot influence the ninth taxi item.
TEST(CabinReportPrompt, AnEarlierReportIsForgottenWhenTheLeftSideIsCalledClear) {
    Crew crew;
    crew.sim.set_var("pursertalk", 11);
    crew.click("PSR");  // cabin ready, before the controls check
    crew.phase(5);
    crew.green(4);
    crew.green(8);  // taxi items 1 to 8
    const auto m = crew.mark();
    crew.green();
    EXPECT_THAT(crew.sounds(m), ElementsAre("tx\\5a.wav"));
}

// Both rounds use one Crew, so state left by the first would show in the second. All four presses
// are inside the timeline: fcc.wav is stamp 2 and puts event 65694 at 2 + 350 = 352, and the
// right-side press is stamp 4 and puts the chime at 404. Stamps are relative to each round's base,
// which lets the complete timelines be compared.
TEST(FlightControlCheck, RunsInFullAgainWithItsCabinPromptAtTheNextControlsCheck) {
    Crew crew;
    Lines first;
    for (int check = 1; check <= 2; ++check) {
        crew.phase(5);
        const auto base = crew.update();
        const auto m = crew.mark();
        crew.green(4);
        crew.sim.tick(450);
        const Lines t = crew.timeline(m, base);
        EXPECT_THAT(matching(t, "fachime"), ElementsAre("404: misc\\fachime.wav")) << "check " << check;
        EXPECT_THAT(matching(t, "65694"), ElementsAre("352: event 65694 0")) << "check " << check;
        if (check == 2) {
            EXPECT_EQ(t, first);
        }
        first = t;
        // The prompt leaves this at 11; clearing it gives the second round the same starting value
        // as the first.
        crew.sim.set_var("pursertalk", 0);
    }
}

// ---- Taxi checklist --------------------------------------------------------------------------

TEST(TaxiChecklist, RunsItsNineItemsWithTheReadbackCommandsForAPassengerAircraft) {
    Crew crew;
    crew.sim.set_var("brief", 1);
    crew.phase(6);
    // What one press must leave behind: the sounds it caused, empty for a silent press, and the
    // value of pfa afterwards. pfa keeps its value until another item writes it, hence the
    // repeated 20 and 2. The readback module is not loaded in this test, so the silent presses
    // show only in pfa.
    struct Press {
        Lines sounds;
        int32_t pfa;
    };
    const Press presses[] = {
        {{"tx\\1.wav"}, 0},
        {{"tx\\set15.wav"}, 0},
        {{"tx\\2.wav"}, 20},
        {{"tx\\toflex.wav"}, 20},
        {{}, 21},
        {{"tx\\3.wav"}, 1},
        {{}, 2},
        {{"tx\\4.wav"}, 2},
        {{"tx\\5a.wav"}, 2},
    };
    int n = 0;
    for (const Press &p : presses) {
        ++n;
        const auto m = crew.mark();
        crew.green();
        EXPECT_EQ(crew.sounds(m), p.sounds) << "press " << n;
        EXPECT_EQ(crew.var("pfa"), p.pfa) << "press " << n;
    }
    EXPECT_EQ(crew.var("checklist"), 7);
    EXPECT_EQ(crew.var("green"), 0);
}

// Seven presses lead up to the item. A freighter's list ends with it, so checklist goes to 7,
// while a passenger aircraft stays in 6 for the ninth item. With brief at 2 the press is silent
// and the phase does not change for either kind.
TEST(TaxiChecklist, TheEighthItemFollowsAircraftKindAndBriefing) {
    struct Case {
        int32_t freightyes, brief;
        Lines sounds;
        int32_t checklist;
    };
    // clang-format off
    const Case cases[] = {
        {0, 1, {"tx\\4.wav"},   6},
        {0, 0, {"tx\\4a.wav"},  6},
        {1, 1, {"tx\\4f.wav"},  7},
        {1, 0, {"tx\\4fa.wav"}, 7},
        {0, 2, {},              6},   // the approach briefing was asked for last: the item waits
        {1, 2, {},              6},
    };
    // clang-format on
    for (const Case &c : cases) {
        Crew crew;
        crew.sim.set_var("freightyes", c.freightyes);
        crew.sim.set_var("brief", c.brief);
        crew.phase(6);
        crew.green(7);
        const auto m = crew.mark();
        crew.green();
        EXPECT_EQ(crew.sounds(m), c.sounds) << c.freightyes << " " << c.brief;
        EXPECT_EQ(crew.var("checklist"), c.checklist) << c.freightyes << " " << c.brief;
    }
}

// The values sit on both edges of the range: 9 and 70 get a file of their own, while 8, 71, zero
// and a negative number fall back to toflex.wav. Three presses come first because this is the
// fourth item.
TEST(TaxiChecklist, NamesTheFlexTemperatureWhenOneIsSet) {
    const std::pair<int32_t, const char *> cases[] = {
        {0, "tx\\toflex.wav"},  {8, "tx\\toflex.wav"},  {9, "tx\\flex9.wav"},   {45, "tx\\flex45.wav"},
        {70, "tx\\flex70.wav"}, {71, "tx\\toflex.wav"}, {-40, "tx\\toflex.wav"}};
    for (const auto &[flex, file] : cases) {
        Crew crew;
        crew.sim.set_var("flex", flex);
        crew.phase(6);
        crew.green(3);
        const auto m = crew.mark();
        crew.green();
        EXPECT_THAT(crew.sounds(m), ElementsAre(file)) << flex;
    }
}

// The second press is remembered while toflap is 26: once it becomes 25, the next update plays the
// sound without another press. The same mark serves both checks, so the sound must also occur just
// once.
TEST(TaxiChecklist, WaitsForValidTakeoffFlaps) {
    Crew crew;
    crew.sim.set_var("toflap", 26);
    crew.phase(6);
    crew.green();
    const auto m = crew.mark();
    crew.green();
    crew.sim.tick(2);
    EXPECT_THAT(crew.sounds(m), IsEmpty());
    crew.sim.set_var("toflap", 25);
    crew.sim.tick(1);
    EXPECT_THAT(crew.sounds(m), ElementsAre("tx\\set25.wav"));
}

TEST(TaxiChecklist, CommandsTheVspeedAndAltimeterReadbacksOfTheReadbackGauge) {
    auto o = Crew::options(departure_vars(), ground_tokens());
    o.modules = {"simvars", "deckbar", "readback"};
    Crew crew(o);
    crew.phase(6);
    crew.green(2);
    auto m = crew.mark();
    crew.green();  // pfa 20: the V-speed exchange is composed
    // The extra update gives the readback module a chance to act on the pfa value the bar has just
    // written.
    crew.sim.tick(1);
    EXPECT_FALSE(crew.sim.records(Kind::GroupAdd, m).empty());
    EXPECT_EQ(crew.sim.records(Kind::GroupAdd, m).front().group, "vspeed");
    crew.green();
    // Moved past the fourth press, so the count below sees only what the fifth press starts.
    m = crew.mark();
    crew.green();  // pfa 21: played
    crew.sim.tick(1);
    const auto plays = crew.sim.records(Kind::GroupPlay, m);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays.front().group, "vspeed");
}

// ---- Before takeoff and line-up --------------------------------------------------------------

TEST(BeforeTakeoff, RunsItsThreeItemsAndMovesToTheTakeoffWithRedCleared) {
    const std::pair<int32_t, const char *> kinds[] = {{0, "bt\\1.wav"}, {1, "bt\\1f.wav"}};
    for (const auto &[freighter, first] : kinds) {
        Crew crew;
        crew.sim.set_var("freightyes", freighter);
        crew.phase(7);
        const auto m = crew.mark();
        crew.green(2);
        // Set between the presses, since entering the phase clears the keys and a value set
        // earlier would prove nothing. The third press has to bring it back to 0.
        crew.sim.set_var("red", 3);
        crew.green();
        EXPECT_THAT(crew.sounds(m), ElementsAre(first, "bt\\2.wav", "bt\\3.wav"));
        EXPECT_EQ(crew.var("checklist"), 8);
        EXPECT_EQ(crew.var("green"), 0);
        EXPECT_EQ(crew.var("red"), 0);
    }
}

// The first item's press starts the line-up at stamp 1. The whole timeline is compared over 201
// updates, so any further effect after stamp 81 would fail.
TEST(Lineup, SendsItsEventsAndOffTheNetworkEndsAfterTheThird) {
    Crew crew;
    crew.phase(7);
    const auto base = crew.update();
    const auto m = crew.mark();
    crew.green();
    crew.sim.tick(200);
    EXPECT_THAT(crew.timeline(m, base), ElementsAre("1: bt\\1.wav", "41: event 66067 0", "41: event 65853 0",
                                                    "61: event 65751 0", "81: event 65560 0"));
}

// Event 65560 comes at 81 as it does off the network, and the sequence then goes on in steps of 20
// updates. All three clicks, each a press and a release, happen in the single update 121, between
// the two events that carry 2004.
TEST(Lineup, OnTheNetworkRightClicksTheCommunicationsPanelThreeTimes) {
    Crew crew;
    crew.sim.set_var("vatsim", 1);
    crew.phase(7);
    const auto base = crew.update();
    const auto m = crew.mark();
    crew.green();
    crew.sim.tick(200);
    EXPECT_THAT(without(crew.timeline(m, base), {"66067", "65853", "65751", "bt\\"}),
                ElementsAre("81: event 65560 0", "101: event 66507 2004",  //
                            "121: rdown Communications Panel 272,573", "121: rup Communications Panel 272,573",
                            "121: rdown Communications Panel 272,573", "121: rup Communications Panel 272,573",
                            "121: rdown Communications Panel 272,573", "121: rup Communications Panel 272,573",
                            "141: event 66508 2004"));
}

// Against the 272,573 of the test above, this window doubles x to 544 and roughly halves y to 286,
// so the two axes must be scaled separately. The tolerance of 1 accepts either rounding.
TEST(Lineup, ClicksAtThePointScaledToTheWindowsSize) {
    auto o = Crew::options(departure_vars(), ground_tokens());
    o.addon_windows["Communications Panel"] = {.docked = true, .width = 798, .height = 294};
    o.crew_vars["vatsim"] = 1;
    Crew crew(o);
    crew.phase(7);
    const auto m = crew.mark();
    crew.green();
    // Reaches stamp 131, past the clicks at 121; three presses with their releases make the six
    // records.
    crew.sim.tick(130);
    const auto mouse = crew.sim.records(Kind::Mouse, m);
    ASSERT_EQ(mouse.size(), 6u);
    for (const auto &r : mouse) {
        EXPECT_NEAR(r.x, 544, 1);
        EXPECT_NEAR(r.y, 286, 1);
        EXPECT_EQ(r.value, 1) << "wParam";
    }
}

// One Crew runs the line-up twice for each network setting, so a counter not restarted by the
// second checklist would show. The 200 updates let the longer sequence finish at 141 before phase
// 7 is entered again.
TEST(Lineup, RunsInFullAgainAtTheNextBeforeTakeoffChecklist) {
    for (int32_t network : {0, 1}) {
        Crew crew;
        crew.sim.set_var("vatsim", network);
        Lines first;
        for (int lineup = 1; lineup <= 2; ++lineup) {
            crew.phase(7);
            const auto base = crew.update();
            const auto m = crew.mark();
            crew.green();
            crew.sim.tick(200);
            const Lines t = crew.timeline(m, base);
            EXPECT_THAT(matching(t, "65560"), ElementsAre("81: event 65560 0")) << network << " " << lineup;
            if (lineup == 2) {
                EXPECT_EQ(t, first) << network;
            }
            first = t;
        }
    }
}

TEST(Lineup, WaitsOnAnUnknownNetworkSetting) {
    Crew crew;
    crew.sim.set_var("vatsim", 2);
    crew.phase(7);
    crew.green();
    crew.sim.tick(150);
    // Taken after 151 updates, so the events at 41 and 61 are already past and the step due at 81
    // is being held. It is neither skipped nor dropped: the first update with a known setting
    // sends it.
    const auto m = crew.mark();
    crew.sim.tick(50);
    EXPECT_THAT(crew.effects(m), IsEmpty());
    crew.sim.set_var("vatsim", 0);
    crew.sim.tick(1);
    EXPECT_THAT(crew.effects(m), ElementsAre("event 65560 0"));
}

}  // namespace
}  // namespace ground_test
