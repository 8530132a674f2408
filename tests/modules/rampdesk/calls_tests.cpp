// The turnaround calls through the replacement host: the first officer's start call-out, the door
// step, the purser, the fueller, the ramp agent and the cabin's welcome, each at its minute with its
// variants, the crew bar's window reopened and its lamp variable set before anyone speaks.
#include <functional>

#include "desk_support.hpp"

namespace desk_test {
namespace {

using Keep = std::function<bool(const std::string &)>;

// A line of the log is kept when it contains one of these fragments. The start press also sets off
// preparation steps, such as clicks on the electrical panel, and without the filter they would
// stand among the expected lines.
const Keep kCalls = containing({"open 30000", "set pursertalk", "set engtalk", "set gateagent", "pf\\", "purser\\",
                                "eng\\", "ramp\\", "facabin\\", "event 66695", "Shift+Ctrl+C"});
// Sounds only: window openings and lamp variables drop out, so a whole countdown can be compared
// as a plain list of voices.
const Keep kVoices = containing({"pf\\", "purser\\", "eng\\", "ramp\\", "facabin\\"});

// One call watched from the update in which it starts (N = 1 there); as in the preparation's
// cases, lead presses and ticks first take the earlier calls out of the way. `issue_reading` is
// the clock reading at the start press, `issue` a value written into `faissuenum` after it (-1:
// none), `open_pa` the PA state throughout.
struct CallCase {
    const char *name;
    Settings settings;
    // The reading picks the cabin issue. 17 matches none, so on a fresh desk the issue stays 0 and
    // the call at 38 minutes cannot mix with the call a case is about.
    double issue_reading;
    int32_t issue;
    int32_t open_pa;
    // When true the start press itself is what is watched, and the issue, lead and press fields go
    // unused.
    bool at_start;
    // Each press takes a minute off the 45. The ramp-agent case presses 20 times (25 left), ticks
    // 100 updates so that the calls already due finish, then presses 16 times: 45 - 20 - 16 = 9.
    int lead_presses, lead_ticks, presses;
    // The complete filtered log in order; an empty list demands that no call shows up at all.
    Lines expected;
};

const Settings kPassenger{};
// Differs from the passenger flight in one field, so a changed outcome comes from the kind of
// flight alone.
const Settings kFreight{.freightyes = 1};
const Settings kThrough{.isthruflight = 1};

// clang-format off
const CallCase kCallCases[] = {
    {"start call-out and door step", kPassenger, 17, -1, 0, true, 0, 0, 0, {
        "1: pf\\start.wav",
        "21: event 66695 0",
        "41: key Shift+Ctrl+C"}},
    {"through flight: its own call-out, no door step", kThrough, 17, -1, 0, true, 0, 0, 0, {
        "1: pf\\startthru.wav"}},
    {"door open at the start: no door step", {.exit1x = 1}, 17, -1, 0, true, 0, 0, 0, {
        "1: pf\\start.wav"}},
    {"unknown kind of flight: no call-out", {.isthruflight = 2}, 17, -1, 0, true, 0, 0, 0, {}},
    {"cabin issue 1 (38)", kPassenger, 30, -1, 0, false, 0, 100, 7, {
        "1: set pursertalk 5", "21: open 30000", "41: purser\\issue1.wav"}},
    {"cabin issue 2", kPassenger, 2, -1, 0, false, 0, 100, 7, {
        "1: set pursertalk 5", "21: open 30000", "41: purser\\issue2.wav"}},
    {"cabin issue 3", kPassenger, 56, -1, 0, false, 0, 100, 7, {
        "1: set pursertalk 5", "21: open 30000", "41: purser\\issue3.wav"}},
    {"cabin issue 4", kPassenger, 4, -1, 0, false, 0, 100, 7, {
        "1: set pursertalk 5", "21: open 30000", "41: purser\\issue4.wav"}},
    {"cabin issue 5", kPassenger, 14, -1, 0, false, 0, 100, 7, {
        "1: set pursertalk 5", "21: open 30000", "41: purser\\issue5.wav"}},
    {"no cabin issue drawn", kPassenger, 17, -1, 0, false, 0, 100, 7, {}},
    {"an issue no file names: the purser comes but says nothing", kPassenger, 17, 6, 0, false, 0, 100, 7, {
        "1: set pursertalk 5", "21: open 30000"}},
    {"no cabin issue on a freight flight", kFreight, 17, 3, 0, false, 0, 100, 7, {}},
    {"no cabin issue on a through flight", kThrough, 3, -1, 0, false, 0, 100, 7, {}},
    {"safety demonstration (30)", kPassenger, 17, -1, 0, false, 0, 100, 15, {
        "21: open 30000", "21: set pursertalk 1", "51: purser\\emerg1.wav"}},
    {"no safety demonstration on a freight flight", kFreight, 17, -1, 0, false, 0, 100, 15, {}},
    {"no safety demonstration on a through flight", kThrough, 17, -1, 0, false, 0, 100, 15, {}},
    {"fuelling report (25)", kPassenger, 17, -1, 0, false, 15, 100, 5, {
        "21: open 30000", "21: set engtalk 1", "51: eng\\fuelokay.wav"}},
    {"fuelling report on a through flight", kThrough, 17, -1, 0, false, 15, 100, 5, {
        "21: open 30000", "21: set engtalk 1", "51: eng\\fuelokay.wav"}},
    {"ramp-agent call (9)", kPassenger, 17, -1, 0, false, 20, 100, 16, {
        "21: open 30000", "21: set gateagent 1", "51: ramp\\ramp0.wav"}},
    {"ramp-agent call on a freight flight", kFreight, 17, -1, 0, false, 20, 100, 16, {
        "21: open 30000", "21: set gateagent 1", "51: ramp\\ramp0f.wav"}},
    {"ramp-agent call on a through flight", kThrough, 17, -1, 0, false, 20, 100, 16, {
        "21: open 30000", "21: set gateagent 1", "51: ramp\\ramp0.wav"}},
    {"welcome announcement (4)", kPassenger, 17, -1, 1, false, 36, 100, 5, {"1: facabin\\welcome.wav"}},
    {"no welcome with the PA off", kPassenger, 17, -1, 0, false, 36, 100, 5, {}},
};
// clang-format on

TEST(RampdeskCalls, EachCallComesAtItsMinuteWithItsVariant) {
    for (const CallCase &c : kCallCases) {
        SCOPED_TRACE(c.name);
        Desk desk(c.settings);
        desk.sim.set_token(5, c.issue_reading);
        desk.sim.set_var("open_pa", c.open_pa);
        desk.sim.tick(1);
        if (!c.at_start) {
            desk.start_and_tick();
            // Must follow the start press, which draws the issue itself and on a freighter sets it
            // to 0. Writing 3 afterwards shows that the call at 38 checks the kind of flight too,
            // not just the issue number.
            if (c.issue >= 0) desk.sim.set_var("faissuenum", c.issue);
            desk.minus(c.lead_presses);
            desk.sim.tick(c.lead_ticks);
            desk.minus(c.presses);
        }
        // Taken after the lead presses and ticks, so what they caused is left out, and the first
        // update from here is stamped 1.
        const auto m = desk.mark();
        const int64_t base = desk.update();
        if (c.at_start) desk.start();
        // Well past update 51, the latest stamp in the table, so a late or repeated call would
        // show up as an extra line.
        desk.sim.tick(200);
        EXPECT_THAT(desk.timeline(m, base, kCalls), ElementsAreArray(c.expected));
    }
}

// The door is open at the start, which holds the step back. The press leaves 44 minutes before the
// door closes, and by then the step must no longer come.
TEST(RampdeskCalls, DoorStepNeedsTheFirstMinuteEvenIfTheDoorClosesLater) {
    Desk desk({.exit1x = 1});
    desk.start_and_tick();
    desk.minus(1);
    desk.sim.tick(1);
    desk.sim.set_var("exit1x", 0);
    const auto m = desk.mark();
    desk.sim.tick(200);
    EXPECT_THAT(desk.timeline(m, 0, containing({"66695", "Shift+Ctrl+C"})), IsEmpty());
}

TEST(RampdeskCalls, WelcomeComesAsSoonAsThePaOpensInTheLastMinutes) {
    Desk desk;
    desk.start_and_tick();
    // 45 - 41 leaves 4 minutes, the welcome's bound, with the PA still off. The 300 ticks let the
    // other calls play out, so the welcome is the only sound after the mark.
    desk.minus(41);
    desk.sim.tick(300);
    auto m = desk.mark();
    desk.sim.set_var("open_pa", 1);
    desk.sim.tick(1);
    EXPECT_THAT(desk.sounds(m), ElementsAre("facabin\\welcome.wav"));
    m = desk.mark();
    // Switching the PA off and on again must not bring the announcement back.
    desk.sim.set_var("open_pa", 0);
    desk.sim.tick(1);
    desk.sim.set_var("open_pa", 1);
    desk.sim.tick(10);
    EXPECT_THAT(desk.sounds(m), IsEmpty()) << "once until a reset";
}

// A `freightyes` of 2 is neither passenger nor freight. At 9 minutes the window and the lamp
// variable still come at update 21, but the voice, normally at 51, has no variant to play and is
// held back rather than dropped.
TEST(RampdeskCalls, RampAgentWaitsOnAnUnknownKindOfFlight) {
    Desk desk({.freightyes = 2});
    desk.start_and_tick();
    desk.minus(20);
    desk.sim.tick(100);
    desk.minus(16);
    const auto m = desk.mark();
    const int64_t base = desk.update();
    desk.sim.tick(100);
    // Set after 100 updates, so the waiting voice comes in the very next one, stamped 101.
    desk.sim.set_var("freightyes", 0);
    desk.sim.tick(1);
    EXPECT_THAT(desk.timeline(m, base, kCalls),
                ElementsAre("21: open 30000", "21: set gateagent 1", "101: ramp\\ramp0.wav"));
}

// The 37 presses go from 45 to 8 minutes between two updates and pass the bounds 38, 30, 25 and 9
// together. Each call runs its own sequence, hence four window openings at update 21, the issue's
// voice at 41 and the other three at 51. `pursertalk` gets 5 at update 1 and 1 at update 21, so 1
// remains.
TEST(RampdeskCalls, FromFortyFiveToEightAtOnceTheFourCallsOverlap) {
    Desk desk;
    desk.sim.set_token(5, 2.0);
    desk.sim.tick(1);
    desk.start_and_tick();
    // Lets the start call-out and the door step finish before the jump.
    desk.sim.tick(100);
    desk.minus(37);
    const auto m = desk.mark();
    const int64_t base = desk.update();
    desk.sim.tick(100);
    EXPECT_THAT(
        desk.timeline(m, base, containing({"open 30000", "purser\\", "eng\\", "ramp\\"})),
        ElementsAre("21: open 30000", "21: open 30000", "21: open 30000", "21: open 30000", "41: purser\\issue2.wav",
                    "51: purser\\emerg1.wav", "51: eng\\fuelokay.wav", "51: ramp\\ramp0.wav"));
    EXPECT_EQ(desk.var("pursertalk"), 1) << "the safety demonstration's code came after the issue's";
    EXPECT_EQ(desk.var("engtalk"), 1);
    EXPECT_EQ(desk.var("gateagent"), 1);
}

// A whole countdown by the time of day, a minute at a time.
Lines voices_over_a_countdown(Settings settings, double issue_reading) {
    Desk desk(settings);
    desk.sim.set_token(5, issue_reading);
    // Open throughout, so the welcome is not held back when its minute comes.
    desk.sim.set_var("open_pa", 1);
    desk.sim.tick(1);
    const auto m = desk.mark();
    desk.start_and_tick();
    // The departure starts at noon, so minute 45 brings the remaining time to 0 and the 46th shows
    // that it stays there.
    for (int minute = 1; minute <= 46; ++minute) {
        desk.time_of_day(kNoon + 60 * minute);
        // A call speaks within 51 updates, so 100 per minute let it finish before the clock moves
        // on and keep the voices in the order of their minutes.
        desk.sim.tick(100);
    }
    EXPECT_EQ(desk.countdown(), "+0");
    // Base 0 leaves the stamps as raw update numbers; the caller strips them.
    return desk.timeline(m, 0, kVoices);
}

// Each line must carry a stamp, which ends at the first ": ". In "41: purser\\issue2.wav" that is
// found at 2, so the copy starts at 4 with the sound's path.
Lines without_stamps(const Lines &lines) {
    Lines out;
    for (const std::string &l : lines) out.push_back(l.substr(l.find(": ") + 2));
    return out;
}

TEST(RampdeskCalls, OverAWholeCountdownTheCallsComeInTheirOrder) {
    struct Case {
        const char *name;
        Settings settings;
        Lines voices;
    };
    // clang-format off
    const Case cases[] = {
        {"passenger flight with cabin issue 3", kPassenger, {
            "pf\\start.wav", "purser\\issue3.wav", "purser\\emerg1.wav", "eng\\fuelokay.wav", "ramp\\ramp0.wav",
            "facabin\\welcome.wav"}},
        {"through flight", kThrough, {
            "pf\\startthru.wav", "eng\\fuelokay.wav", "ramp\\ramp0.wav", "facabin\\welcome.wav"}},
        {"freight flight", kFreight, {
            "pf\\start.wav", "eng\\fuelokay.wav", "ramp\\ramp0f.wav", "facabin\\welcome.wav"}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reading 56 would draw issue 3, yet only the passenger flight may voice it. The
        // comparison is ordered and complete, so a missing, doubled or swapped voice fails.
        EXPECT_THAT(without_stamps(voices_over_a_countdown(c.settings, 56.0)), ElementsAreArray(c.voices));
    }
}

}  // namespace
}  // namespace desk_test
