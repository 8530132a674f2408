// The first officer's cockpit preparation through the replacement host: every step's rows at their
// exact counter values, with the windows, points and buttons, the settings that choose the steps,
// and the sudden start of every step at once.
#include <algorithm>
#include <functional>

#include "desk_support.hpp"

namespace desk_test {
namespace {

using Keep = std::function<bool(const std::string &)>;

// These filters see a line before timeline stamps it, so "event", "key" or "down" stands at its
// very start. Each passes the two window events 66507 and 66508 that end in the panel's ident, the
// mouse lines naming its title and the "skipped" line. "event 66507 1011" passes kApu, while
// "event 65588 0" passes none of them.
const Keep kApu = about_panel("APU Panel", 1011);
const Keep kFuelUsed = about_panel("Fuel Used Reset Panel", 1007);
const Keep kInertial = about_panel("Inertial Reference System Panel", 1006);
const Keep kElectrical = about_panel("Electrical Panel", 1003);
const Keep kAir = about_panel("Air Panel", 1004);
const Keep kLights = about_panel("Lights Panel", 1005);
const Keep kGpws = about_panel("Ground Proximity Warning System Panel", 1014);
// The step's rows for the main view are mouse lines only, matched by title. The ident -1 equals
// none of the panel idents used here, so no panel's open or close events leak into this filter.
const Keep kMainView = about_panel("MAIN VIEW CAPTAIN SIDE", -1);
const Keep kComms = about_panel("Communications Panel", 2004);
// Needed for the power-up step, whose last row is a keystroke and names no panel. It calls
// kElectrical each time it runs, so both keep the same idea of what belongs to the electrical
// panel.
const Keep kElectricalAndKeys = [](const std::string &l) { return kElectrical(l) || l.rfind("key ", 0) == 0; };

// One step watched from the update in which it starts (N = 1 there). The departure starts first,
// then `lead_presses` of the minus button and `lead_ticks` updates bring the steps before it on
// and out of the way, and `presses` bring the remaining time down to the step's own threshold.
// A step that starts with the clock has `at_start`: watched from the start press's update.
struct StepCase {
    const char *name;
    Settings settings;
    bool at_start;
    // The clock starts at 45 minutes and each press takes one off, so the number in a case name is
    // 45 minus lead_presses and presses together. The second fuel-used reset has 9 and 14, which
    // gives 45 - 23 = 22. None of the three is used when at_start is set.
    int lead_presses, lead_ticks, presses;
    // Updates run after the mark. It has to reach past the last expected row, and in a case that
    // expects nothing, past the row where the step would have shown: the air step opens its panel
    // at 1711, hence 1800 in the external power case too.
    int ticks;
    // Points at one of the filters with static lifetime above; the table stores the address, so a
    // temporary filter must not be used here.
    const Keep *keep;
    // Compared in full and in order after filtering, so an extra row fails as much as a missing
    // one, and an empty list demands silence from that panel.
    Lines expected;
};

// The defaults of Settings: warm, on APU, offline, not a through flight. The other sets name the
// fields that matter to them and inherit the rest, so changing a default in Settings changes what
// these cases test.
const Settings kWarmApu{};
const Settings kWarmExternal{.panelstate = 1, .extpower = 1};
const Settings kColdApu{.panelstate = 0, .extpower = 0};
const Settings kColdExternal{.panelstate = 0, .extpower = 1};
const Settings kOnline{.vatsim = 1};
const Settings kThrough{.isthruflight = 1};
const Settings kThroughOnline{.isthruflight = 1, .vatsim = 1};

// A plain substring match on the event number, whatever its value. These three steps leave a
// single row each and have no panel to filter by.
const Keep kWheelBrakes = containing({"event 65588"});
const Keep kOxygen = containing({"O2Test"});
const Keep kVoiceRecorder = containing({"cvr.wav"});

// clang-format off
const StepCase kStepCases[] = {
    {"wheel brakes (43)", kWarmApu, false, 0, 0, 2, 5, &kWheelBrakes, {"1: event 65588 0"}},
    {"APU start (42)", kWarmApu, false, 0, 0, 3, 300, &kApu, {
        "21: event 66507 1011",
        "41: down APU Panel 228,48",
        "41: event 66507 1011",
        "251: up APU Panel 228,48",
        "271: event 66508 1011"}},
    {"oxygen test (37)", kWarmApu, false, 0, 0, 8, 5, &kOxygen, {
        "1: sound\\pmdg\\md-11\\various\\PMDG_MD11_O2Test.wav"}},
    {"fuel-used reset hold (36)", kWarmApu, false, 0, 0, 9, 460, &kFuelUsed, {
        "1: event 66507 1007",
        "21: down Fuel Used Reset Panel 97,62",
        "261: event 66507 1007",
        "281: up Fuel Used Reset Panel 97,62",
        "301: event 66508 1007"}},
    {"air step after the hold, warm on APU", kWarmApu, false, 0, 0, 9, 1800, &kAir, {
        "1711: event 66507 1004",
        "1731: down Air Panel 412,169",
        "1731: up Air Panel 412,169",
        "1751: event 66508 1004"}},
    {"no air step after the hold on external power", kWarmExternal, false, 0, 0, 9, 1800, &kAir, {}},
    {"inertial reference selectors (35)", kWarmApu, false, 0, 0, 10, 100, &kInertial, {
        "1: event 66507 1006",
        "21: rdown Inertial Reference System Panel 60,85",
        "21: rup Inertial Reference System Panel 60,85",
        "41: rdown Inertial Reference System Panel 132,74",
        "41: rup Inertial Reference System Panel 132,74",
        "61: rdown Inertial Reference System Panel 226,74",
        "61: rup Inertial Reference System Panel 226,74",
        "81: event 66508 1006"}},
    {"voice recorder test (34)", kWarmApu, false, 0, 0, 11, 5, &kVoiceRecorder, {"1: to\\cvr.wav"}},
    {"electrical panel clicks (32)", kWarmApu, false, 0, 0, 13, 60, &kElectrical, {
        "1: event 66507 1003",
        "21: down Electrical Panel 46,159",
        "21: up Electrical Panel 46,159",
        "21: down Electrical Panel 46,159",
        "21: up Electrical Panel 46,159",
        "21: rdown Electrical Panel 46,159",
        "21: rup Electrical Panel 46,159",
        "41: event 66508 1003"}},
    {"lights (25)", kWarmApu, false, 0, 0, 20, 80, &kLights, {
        "1: event 66507 1005",
        "21: down Lights Panel 806,46",
        "21: up Lights Panel 806,46",
        "21: down Lights Panel 806,46",
        "21: up Lights Panel 806,46",
        "41: down Lights Panel 873,46",
        "41: up Lights Panel 873,46",
        "41: down Lights Panel 873,46",
        "41: up Lights Panel 873,46",
        "61: event 66508 1005"}},
    {"proximity warning test hold (24)", kWarmApu, false, 0, 0, 21, 420, &kGpws, {
        "1: event 66507 1014",
        "21: down Ground Proximity Warning System Panel 42,179",
        "21: event 66507 1014",
        "381: up Ground Proximity Warning System Panel 42,179",
        "401: event 66508 1014"}},
    {"second fuel-used reset (22), after the hold", kWarmApu, false, 9, 460, 14, 60, &kFuelUsed, {
        "1: event 66507 1007",
        "21: down Fuel Used Reset Panel 206,60",
        "21: up Fuel Used Reset Panel 206,60",
        "41: event 66508 1007"}},
    {"main view press (21)", kWarmApu, false, 0, 0, 24, 120, &kMainView, {
        "21: down MAIN VIEW CAPTAIN SIDE 1568,1151",
        "101: up MAIN VIEW CAPTAIN SIDE 1568,1151"}},
    {"no main view press on a through flight", kThrough, false, 0, 0, 24, 120, &kMainView, {}},
    {"communications panel (18), offline", kWarmApu, false, 0, 0, 27, 170, &kComms, {
        "21: event 66507 2004",
        "41: rdown Communications Panel 290,553",
        "41: rup Communications Panel 290,553",
        "61: event 66508 2004",
        "111: event 66507 2004",
        "131: rdown Communications Panel 272,573",
        "131: rup Communications Panel 272,573",
        "131: rdown Communications Panel 272,573",
        "131: rup Communications Panel 272,573",
        "131: rdown Communications Panel 272,573",
        "131: rup Communications Panel 272,573",
        "151: event 66508 2004"}},
    {"communications panel, online", kOnline, false, 0, 0, 27, 170, &kComms, {
        "21: event 66507 2004",
        "41: rdown Communications Panel 290,553",
        "41: rup Communications Panel 290,553",
        "61: event 66508 2004"}},
    {"communications panel, through flight offline", kThrough, false, 0, 0, 27, 170, &kComms, {
        "111: event 66507 2004",
        "131: rdown Communications Panel 272,573",
        "131: rup Communications Panel 272,573",
        "131: rdown Communications Panel 272,573",
        "131: rup Communications Panel 272,573",
        "131: rdown Communications Panel 272,573",
        "131: rup Communications Panel 272,573",
        "151: event 66508 2004"}},
    {"communications panel, through flight online", kThroughOnline, false, 0, 0, 27, 170, &kComms, {
        "151: event 66508 2004"}},
    {"first electrical step, cold and dark", kColdApu, true, 0, 0, 0, 200, &kElectrical, {
        "1: event 66507 1003",
        "121: down Electrical Panel 32,19",
        "121: up Electrical Panel 32,19",
        "141: down Electrical Panel 32,19",
        "141: up Electrical Panel 32,19",
        "181: event 66508 1003"}},
    {"first electrical step, warm on external power", kWarmExternal, true, 0, 0, 0, 200, &kElectrical, {
        "1: event 66507 1003",
        "121: down Electrical Panel 32,19",
        "121: up Electrical Panel 32,19",
        "141: down Electrical Panel 32,19",
        "141: up Electrical Panel 32,19",
        "181: event 66508 1003"}},
    {"no first electrical step warm on APU", kWarmApu, true, 0, 0, 0, 200, &kElectrical, {}},
    {"no first electrical step on a through flight", {.panelstate = 0, .isthruflight = 1}, true, 0, 0, 0, 200,
        &kElectrical, {}},
    {"power-up (40) on APU", kColdApu, false, 0, 200, 5, 80, &kElectricalAndKeys, {
        "1: event 66507 1003",
        "21: down Electrical Panel 407,149",
        "21: up Electrical Panel 407,149",
        "61: event 66508 1003",
        "61: key Shift+Ctrl+V"}},
    {"power-up (40) on external power", kColdExternal, false, 0, 200, 5, 80, &kElectricalAndKeys, {
        "1: event 66507 1003",
        "21: down Electrical Panel 403,96",
        "21: up Electrical Panel 403,96",
        "41: down Electrical Panel 236,105",
        "41: up Electrical Panel 236,105",
        "61: event 66508 1003",
        "61: key Shift+Ctrl+V"}},
    {"air step after the power-up on APU", kColdApu, false, 0, 200, 5, 1400, &kAir, {
        "1281: event 66507 1004",
        "1301: down Air Panel 412,169",
        "1301: up Air Panel 412,169",
        "1321: event 66508 1004"}},
    // The power-up starts while the first electrical step waits at its second click: that step
    // moves the shared stage first and closes the panel, and the power-up follows from stage 0 in
    // the same pass: its click finds the panel closed and is skipped, as nothing checks an effect.
    {"power-up while the first electrical step runs", kColdApu, false, 0, 129, 5, 80, &kElectricalAndKeys, {
        "1: event 66507 1003",
        "11: down Electrical Panel 32,19",
        "11: up Electrical Panel 32,19",
        "51: event 66508 1003",
        "51: skipped Electrical Panel",
        "51: skipped Electrical Panel",
        "61: event 66508 1003",
        "61: key Shift+Ctrl+V"}},
};
// clang-format on

TEST(RampdeskPreparation, EachStepRunsItsRowsAtTheirCounterValues) {
    for (const StepCase &c : kStepCases) {
        SCOPED_TRACE(c.name);
        // A new desk for each case, since the counters, the countdown and the open panels of one
        // step would carry over into the next.
        Desk desk(c.settings);
        if (!c.at_start) {
            // Even with no lead, one update runs after the start press before the minus presses,
            // so a step that starts with the clock has its counter at 1 by then.
            desk.start_and_tick();
            desk.minus(c.lead_presses);
            // The lead sets how far the earlier step has come. With 129, the first electrical step
            // has had 130 updates with the one above, so its second click at 141 shows as 141 -
            // 130 = 11 and its close at 181 as 51. With 200 it is already over.
            desk.sim.tick(c.lead_ticks);
            // No update runs between these presses, so the steps whose thresholds they pass start
            // together in the next update. Their rows are in the trace too, which is why each case
            // needs its filter.
            desk.minus(c.presses);
        }
        // Taken after the presses, so the rows of the lead and the clicks on the desk itself stay
        // out of the comparison.
        const auto m = desk.mark();
        // Read before the start press, because the stamps count from here. Read after any update,
        // it would shift every expected number.
        const int64_t base = desk.update();
        if (c.at_start) desk.start();
        desk.sim.tick(c.ticks);
        EXPECT_THAT(desk.timeline(m, base, *c.keep), ElementsAreArray(c.expected));
    }
}

// Cold and dark, the first electrical step is due from load on by the remaining time, but it waits
// for the captain's start press made on the ground.
TEST(RampdeskPreparation, FirstElectricalStepWaitsForAStartPressOnTheGround) {
    Desk desk({.panelstate = 0});
    // Marked before the first wait, so one check covers both silent stretches: 300 updates with no
    // press, and 300 more after a press made while token 60 reads 0.
    const auto m = desk.mark();
    desk.sim.tick(300);
    desk.sim.set_token(60, 0.0);
    // One update with the new token value goes by before the press, so that the desk has had an
    // update off the ground when the captain presses.
    desk.sim.tick(1);
    desk.start();
    desk.sim.tick(300);
    // The base of 0 makes the stamps absolute, which does not matter for a list that must be
    // empty.
    EXPECT_THAT(desk.timeline(m, 0, kElectrical), IsEmpty());
    desk.sim.set_token(60, 1.0);
    desk.sim.tick(1);
    const auto started = desk.mark();
    const int64_t base = desk.update();
    // A second press is needed: the one made off the ground is not kept for later. The panel opens
    // in the very first update after this one.
    desk.start_and_tick();
    EXPECT_THAT(desk.timeline(started, base, kElectrical), ElementsAre("1: event 66507 1003"));
}

// The ranges overlap and each sends its event again in every update, so this pins a stream of
// repeated events instead of single rows. In pass 310, for example, 65820 gets 17000 and then 0,
// and 65822 and 65821 follow in the same way.
TEST(RampdeskPreparation, ControlSweepSendsItsEventsAtEveryPassOfItsRanges) {
    Desk desk;
    desk.start_and_tick();
    desk.minus(25);  // 20 minutes
    const auto m = desk.mark();
    const int64_t base = desk.update();
    desk.sim.tick(400);
    Lines expected;
    // The sweep covers counters 21 to 321, both included. The 400 updates run beyond that, so an
    // event sent after 321 would fail the test. The list comes to 301 + 161 + 2 x 121 + 2 x 21 =
    // 746 lines.
    for (int c = 21; c <= 321; ++c) {
        const std::string n = std::to_string(c) + ": ";
        // The order of the pushes within one pass is the order in which the events must arrive,
        // since the whole list is compared in sequence.
        expected.push_back(n + "event 65820 17000");
        if (c > 160) expected.push_back(n + "event 65820 0");
        if (c > 200) {
            expected.push_back(n + "event 65822 17000");
            expected.push_back(n + "event 65821 17000");
        }
        if (c > 300) {
            expected.push_back(n + "event 65822 0");
            expected.push_back(n + "event 65821 0");
        }
    }
    // The shortened number catches 65820, 65821 and 65822 alike. The filter is needed because 25
    // presses at once also start the steps with higher thresholds.
    EXPECT_THAT(desk.timeline(m, base, containing({"event 6582"})), ElementsAreArray(expected));
}

// A whole departure shortened with the minus button, the power-up and the fuel-used hold far
// enough apart for the air step to finish in between.
Lines whole_departure(Settings settings, const Keep &keep) {
    // Each call plays a complete departure on its own desk, so asking for two filters of the same
    // settings means two independent runs. The stamps are absolute and only useful for order.
    Desk desk(settings);
    const auto m = desk.mark();
    desk.start_and_tick();
    // With the update above this makes 201, enough for the first electrical step, which closes its
    // panel at 181, to finish before the power-up starts.
    desk.sim.tick(200);
    desk.minus(5);  // 40
    // The air step after the power-up runs from 1281 to 1321, so it falls at about 281 to 321 of
    // the next block. The one after the hold starts at 1711 of that block and still ends within
    // its 2000 updates.
    desk.sim.tick(1000);
    desk.minus(4);  // 36
    desk.sim.tick(2000);
    // Stops at 1 and not at 0, because reaching 0 ends the countdown before the remaining steps
    // can start.
    desk.minus(35);  // 1
    desk.sim.tick(2000);
    return desk.timeline(m, 0, keep);
}

// Reduces stamped lines to left presses and keystrokes, without their stamps. Right presses read
// "rdown" and drop out, and so do releases and window events, so one click counts once.
std::vector<std::string> presses_only(const Lines &lines) {
    std::vector<std::string> out;
    for (const std::string &l : lines) {
        // The first ": " is the end of the stamp, so the input must come from timeline. Lines from
        // effects have no stamp and would lose their beginning.
        const auto at = l.find(": ");
        const std::string what = l.substr(at + 2);
        if (what.rfind("down ", 0) == 0 || what.rfind("key ", 0) == 0) out.push_back(what);
    }
    return out;
}

TEST(RampdeskPreparation, StartingStateAndPowerSourceChooseThePowerSteps) {
    struct Case {
        const char *name;
        Settings settings;
        Lines electrical;  // left presses on the electrical panel and the keystroke, in order
        // Full runs of the air step on the air panel, one left press each: the power-up and the
        // fuel-used hold can each bring one when on APU, and on external power neither does.
        int air_runs;
    };
    // Narrower than kElectricalAndKeys: a whole departure may send other keystrokes, and
    // presses_only keeps every key line it is given.
    const Keep electrical_and_v = [](const std::string &l) { return kElectrical(l) || l.ends_with("Shift+Ctrl+V"); };
    // clang-format off
    const Case cases[] = {
        {"warm on APU", kWarmApu, {
            "down Electrical Panel 46,159", "down Electrical Panel 46,159"}, 1},
        {"warm on external power", kWarmExternal, {
            "down Electrical Panel 32,19", "down Electrical Panel 32,19",
            "down Electrical Panel 46,159", "down Electrical Panel 46,159"}, 0},
        {"cold and dark on APU", kColdApu, {
            "down Electrical Panel 32,19", "down Electrical Panel 32,19",
            "down Electrical Panel 407,149", "key Shift+Ctrl+V",
            "down Electrical Panel 46,159", "down Electrical Panel 46,159"}, 2},
        {"cold and dark on external power", kColdExternal, {
            "down Electrical Panel 32,19", "down Electrical Panel 32,19",
            "down Electrical Panel 403,96", "down Electrical Panel 236,105", "key Shift+Ctrl+V",
            "down Electrical Panel 46,159", "down Electrical Panel 46,159"}, 0},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(presses_only(whole_departure(c.settings, electrical_and_v)), ElementsAreArray(c.electrical));
        const Lines air = presses_only(whole_departure(c.settings, kAir));
        // Builds air_runs copies of the same press, so 0 gives an empty list. Any other left press
        // on the air panel fails the comparison as well.
        EXPECT_EQ(air, Lines(static_cast<std::size_t>(c.air_runs), "down Air Panel 412,169"));
    }
}

TEST(RampdeskPreparation, AirStepEnabledWhileRunningRunsOnlyOnce) {
    // The minus button brings the power-up (40) and the fuel-used hold (36) together: the hold
    // enables the air step while the power-up's run still goes on.
    Desk desk({.panelstate = 0});
    desk.start_and_tick();
    desk.sim.tick(200);
    // Goes from 45 to 36 without an update in between, so the power-up and the hold both start in
    // the next one.
    desk.minus(9);
    const auto m = desk.mark();
    // Long enough for both places where an air run could show, 1281 after the power-up and 1711
    // after the hold, so a second run would be seen.
    desk.sim.tick(2500);
    EXPECT_EQ(presses_only(desk.timeline(m, 0, kAir)), Lines{"down Air Panel 412,169"});
}

// The cold start matters here: with panelstate 0 the power steps would run on an ordinary flight,
// so their absence is due to the through flight alone.
TEST(RampdeskPreparation, ThroughFlightSkipsThePowerStepsTheTestSoundsAndTheMainView) {
    const Keep everything = [](const std::string &) { return true; };
    const Lines lines = whole_departure({.panelstate = 0, .isthruflight = 1}, everything);
    const auto has = [&](const std::string &part) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.find(part) != l.npos; });
    };
    // Fragments of clicks, keys and sounds stand for whole steps. 290,553 is the first half of the
    // communications step; its second half, at 272,573, stays and is among those looked for below.
    for (const char *absent : {"32,19", "407,149", "Shift+Ctrl+V", "O2Test", "cvr.wav", "MAIN VIEW", "290,553"})
        EXPECT_FALSE(has(absent)) << absent;
    for (const char *present : {"event 65588 0", "APU Panel 228,48", "Electrical Panel 46,159", "272,573",
                                "Lights Panel 806,46", "event 65820 17000"})
        EXPECT_TRUE(has(present)) << present;
}

// 45 - 44 leaves 1 minute, so the thresholds are all passed while the countdown still runs. The
// desk is warm on APU, so the power-up is not among the steps.
TEST(RampdeskPreparation, FortyFourPressesStartEveryNumberedStepInOnePass) {
    Desk desk;
    desk.start_and_tick();
    desk.sim.tick(100);  // the door step of the first minute is over
    desk.minus(44);
    auto m = desk.mark();
    desk.sim.tick(1);
    // Only steps with a row at counter 1 appear, in falling order of their thresholds. The APU
    // start, the main view press, the first communications panel and the control sweep have their
    // first row at 21. Panel 1007 opens twice, for the hold (36) and for the second reset (22).
    EXPECT_THAT(desk.effects(m), ElementsAre("event 65588 0", "sound\\pmdg\\md-11\\various\\PMDG_MD11_O2Test.wav",
                                             "event 66507 1007", "event 66507 1006", "to\\cvr.wav", "event 66507 1003",
                                             "event 66507 1005", "event 66507 1014", "event 66507 1007"));
    desk.sim.tick(2000);
    const Lines all = desk.effects(m);
    // Counts each down and up separately, so a click gives 2. A "skipped" line passes the panel
    // filters too and would be counted, hence the separate check for none at the end.
    const auto count = [&](const Keep &keep) {
        return std::count_if(all.begin(), all.end(), [&](const std::string &l) {
            return keep(l) && l.rfind("event", 0) != 0;  // posted messages only
        });
    };
    // Every step's clicks happen side by side, none of them on a closed panel.
    EXPECT_EQ(count(kApu), 2);
    // The two fuel-used steps share one panel, 2 messages each. The second reset closes it at 41
    // while the hold is still pressing; the hold opens it again at 261, so its release at 281
    // finds it open.
    EXPECT_EQ(count(kFuelUsed), 4);
    EXPECT_EQ(count(kInertial), 6);
    // Two left clicks and one right click on the same point. The first electrical step and the
    // power-up add nothing on a warm desk on APU.
    EXPECT_EQ(count(kElectrical), 6);
    EXPECT_EQ(count(kLights), 8);
    EXPECT_EQ(count(kGpws), 2);
    EXPECT_EQ(count(kMainView), 2);
    EXPECT_EQ(count(kComms), 8);
    EXPECT_EQ(count(kAir), 2);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string &l) { return l.rfind("skipped", 0) == 0; }),
              0);
}

TEST(RampdeskPreparation, TheFortyFifthPressEndsTheCountdownBeforeAnyStepStarts) {
    Desk desk;
    desk.start_and_tick();
    // Lets the door step of the first minute finish, since its effects would otherwise appear in a
    // trace that has to be empty.
    desk.sim.tick(100);
    // All 45 presses come before the next update, so the countdown is at 0 when the steps could
    // first look at it.
    desk.minus(45);
    const auto m = desk.mark();
    desk.sim.tick(2000);
    // Checked without a filter: no sound, event, key or mouse message of any kind that line()
    // reports may appear.
    EXPECT_THAT(desk.effects(m), IsEmpty());
    EXPECT_EQ(desk.countdown(), "+0");
}

// The two builds have different design sizes and different points. The point scales with the
// window and the fraction is dropped: 1568 x 960 / 1600 = 940.8 gives 940, and 1367 x 720 / 1440 =
// 683.5 gives 683.
TEST(RampdeskPreparation, MainViewPressScalesToTheBuildsDesignSize) {
    struct Case {
        const char *build;
        int width, height;
        const char *point;
    };
    // clang-format off
    const Case cases[] = {
        {"rampdesk",     1600, 1200, "1568,1151"},
        {"rampdesk",     960,  720,  "940,690"},
        {"rampdeskwide", 1920, 1440, "1556,1367"},
        {"rampdeskwide", 960,  720,  "778,683"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.build << " " << c.width << "x" << c.height);
        crew::Options o = Desk::options({}, c.build);
        // Adds the main view to the windows with a size of its own. This must happen before the
        // desk is built, because its constructor hands the options to the simulator and runs the
        // first draw.
        o.addon_windows["MAIN VIEW CAPTAIN SIDE"] = {.docked = true, .width = c.width, .height = c.height};
        Desk desk(std::move(o), c.build);
        desk.start_and_tick();
        // 45 - 24 = 21, the threshold of the main view press.
        desk.minus(24);
        const auto m = desk.mark();
        const int64_t base = desk.update();
        desk.sim.tick(120);
        EXPECT_THAT(desk.timeline(m, base, kMainView),
                    ElementsAre(std::string("21: down MAIN VIEW CAPTAIN SIDE ") + c.point,
                                std::string("101: up MAIN VIEW CAPTAIN SIDE ") + c.point));
    }
}

}  // namespace
}  // namespace desk_test
