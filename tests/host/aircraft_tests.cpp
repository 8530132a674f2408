// The aircraft substitute: its switches at the modules' design points, a miss at any other point,
// the tug as the ground crew drives it, the engines, gear and flaps, the captain's flight profile,
// the same readings for the same inputs; and, through the host, the crew's clicks and orders
// reaching it and its answers reaching the crew.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "crew/aircraft.hpp"
#include "crew/platform_control.hpp"
#include "frame/crew_phase.hpp"
#include "frame/platform.h"
#include "host_test_support.hpp"

namespace {

using crew::aircraft::Aircraft;
namespace token = crew::aircraft::token;
namespace phase = frame::phase;

// These are the Win32 codes for the left and right buttons going down and up. The tests hand them
// to mouse() raw, and a miss keeps the same code in its message field.
constexpr uint32_t kLeftDown = 0x201, kLeftUp = 0x202, kRightDown = 0x204, kRightUp = 0x205;

// Sends a whole click, press and release at one point, and drops what mouse() answers. It suits
// points already known to hit; a test that must know which switch was hit calls mouse() itself.
void left_click(Aircraft &a, const char *window, int32_t x, int32_t y) {
    a.mouse(window, kLeftDown, x, y);
    a.mouse(window, kLeftUp, x, y);
}

// Every point a module clicks, with the switch it must work and where that leaves the switch.
struct ClickCase {
    const char *window;
    int32_t x, y;
    bool right;
    // Number of press and release pairs sent to a fresh aircraft. The battery shows why it
    // matters: one click on its point leaves the switch at 0, because the guard takes it, and two
    // leave it at 1.
    int times;
    const char *expected_switch;
    // Where the switch stands after the last click, not how far it moved. Two right clicks on
    // EMERGENCY LIGHTS end at 0, while three on WIPER L end at 3, so the button alone does not
    // tell the direction.
    int32_t position;
};

// clang-format off
const ClickCase kClickCases[] = {
    // window                              x     y    right  times  switch               position
    {"Anti-Ice Panel",                     49,   32,  false, 1,     "ENG 1 ANTI-ICE",    1},   // fopanel
    {"Anti-Ice Panel",                     59,   44,  false, 1,     "ENG 1 ANTI-ICE",    1},   // crew bar, after start
    {"Anti-Ice Panel",                     98,   30,  false, 1,     "ENG 2 ANTI-ICE",    1},
    {"Anti-Ice Panel",                     107,  44,  false, 1,     "ENG 2 ANTI-ICE",    1},
    {"Anti-Ice Panel",                     147,  33,  false, 1,     "ENG 3 ANTI-ICE",    1},
    {"Anti-Ice Panel",                     157,  44,  false, 1,     "ENG 3 ANTI-ICE",    1},
    {"Anti-Ice Panel",                     212,  34,  false, 1,     "WING ANTI-ICE L",   1},
    {"Anti-Ice Panel",                     208,  30,  false, 1,     "WING ANTI-ICE L",   1},
    {"Anti-Ice Panel",                     260,  32,  false, 1,     "WING ANTI-ICE R",   1},
    {"Anti-Ice Panel",                     60,   105, false, 1,     "WINDSHIELD L",      1},   // PA panel, top of descent
    {"Anti-Ice Panel",                     146,  97,  false, 1,     "WINDSHIELD R",      1},
    {"Lights Panel",                       290,  45,  true,  3,     "WIPER L",           3},   // fopanel, wipers on
    {"Lights Panel",                       1245, 45,  true,  3,     "WIPER R",           3},
    {"Lights Panel",                       871,  44,  false, 2,     "SEAT BELTS",        2},   // turbulence
    {"Lights Panel",                       873,  46,  false, 2,     "SEAT BELTS",        2},   // ramp desk
    {"Lights Panel",                       806,  46,  false, 2,     "NO SMOKING",        2},
    {"Lights Panel",                       657,  46,  true,  2,     "EMERGENCY LIGHTS",  0},   // leaving
    {"Air Panel",                          409,  162, false, 1,     "APU AIR",           1},
    {"Air Panel",                          405,  160, false, 1,     "APU AIR",           1},
    {"Air Panel",                          412,  169, false, 1,     "APU AIR",           1},
    {"Electrical Panel",                   33,   20,  false, 2,     "BATTERY",           1},   // guard, then switch
    {"Electrical Panel",                   32,   19,  false, 1,     "BATTERY",           0},   // the guard alone
    {"Electrical Panel",                   44,   157, false, 1,     "EMERGENCY POWER",   1},
    {"Electrical Panel",                   46,   159, false, 2,     "EMERGENCY POWER",   2},
    {"Electrical Panel",                   403,  96,  false, 1,     "EXTERNAL POWER",    1},
    {"Electrical Panel",                   236,  105, false, 1,     "BUS TIE",           1},
    {"Electrical Panel",                   405,  147, false, 1,     "APU POWER",         1},
    {"Electrical Panel",                   408,  149, false, 1,     "APU POWER",         1},
    {"Inertial Reference System Panel",    60,   85,  true,  1,     "IRS 1",             1},   // ramp desk: NAV
    {"Inertial Reference System Panel",    45,   72,  false, 1,     "IRS 1",             0},   // shutdown: OFF
    {"Inertial Reference System Panel",    132,  74,  true,  1,     "IRS 2",             1},
    {"Inertial Reference System Panel",    226,  74,  true,  1,     "IRS 3",             1},
    {"Communications Panel",               272,  573, true,  3,     "TRANSPONDER",       3},
    {"Communications Panel",               290,  553, true,  1,     "ATC SELECT",        1},
};
// clang-format on

TEST(AircraftSwitches, EveryPointTheCrewClicksWorksItsSwitch) {
    for (const ClickCase &c : kClickCases) {
        // Each row needs its own aircraft. Several rows work the same switch, and on a shared
        // aircraft the second click on ENG 1 ANTI-ICE would turn it off again, leaving 0 where the
        // row expects 1.
        Aircraft a;
        // Overwritten by each press, so the answer of the last one is what gets checked. The row
        // for the guard alone expects "BATTERY" too: a click that moves just the guard still
        // answers with the switch's name.
        std::optional<std::string> hit;
        for (int i = 0; i < c.times; ++i) {
            // The hit is taken from the press. The release follows with its answer ignored, but it
            // must not count as a miss either, since the list of misses has to be empty
            // afterwards.
            hit = a.mouse(c.window, c.right ? kRightDown : kLeftDown, c.x, c.y);
            a.mouse(c.window, c.right ? kRightUp : kLeftUp, c.x, c.y);
        }
        EXPECT_EQ(hit, std::optional<std::string>(c.expected_switch)) << c.window << " " << c.x << "," << c.y;
        EXPECT_EQ(a.position(c.window, c.expected_switch), c.position) << c.expected_switch;
        EXPECT_TRUE(a.take_misses().empty()) << c.expected_switch;
    }
}

TEST(AircraftSwitches, AClickAtAWrongDesignPointHitsNoSwitchAndIsKeptAsAMiss) {
    struct Miss {
        const char *window;
        int32_t x, y;
    };
    // Just beside a switch, on another panel's point, and on a window with no switches at all.
    const Miss misses[] = {{"Anti-Ice Panel", 49, 70},
                           {"Anti-Ice Panel", 5, 5},
                           {"Lights Panel", 409, 162},
                           {"Air Panel", 49, 32},
                           {"MAIN VIEW CAPTAIN SIDE", 800, 600}};
    // The last three points separate the panel from the coordinates: 409,162 works APU AIR on the
    // Air Panel and 49,32 works ENG 1 ANTI-ICE on the Anti-Ice Panel, yet each must miss on
    // another window.
    for (const Miss &m : misses) {
        Aircraft a;
        // Sends the press without a release, so exactly one miss is due. The answer is an empty
        // optional, and the miss itself is kept apart, to be collected with take_misses().
        EXPECT_EQ(a.mouse(m.window, kLeftDown, m.x, m.y), std::nullopt) << m.window;
        const auto kept = a.take_misses();
        ASSERT_EQ(kept.size(), 1u) << m.window;
        EXPECT_EQ(kept[0].window, m.window);
        EXPECT_EQ(kept[0].message, kLeftDown);
        EXPECT_EQ(kept[0].x, m.x);
        EXPECT_EQ(kept[0].y, m.y);
        EXPECT_TRUE(a.take_changes().empty()) << "a miss changes nothing";
    }
}

TEST(AircraftSwitches, TheEngineAndWingAntiIceSwitchesAreWhatTheCrewReads) {
    Aircraft a;
    EXPECT_EQ(a.reading(token::engine_anti_ice), 0.0);
    left_click(a, "Anti-Ice Panel", 49, 32);
    left_click(a, "Anti-Ice Panel", 212, 34);
    // An update stands between the clicks and the readings here and after the next click, so the
    // test asks nothing about what a reading shows before the aircraft has been updated.
    a.update(phase::descent, 0);
    EXPECT_EQ(a.reading(token::engine_anti_ice), 1.0);
    EXPECT_EQ(a.reading(token::wing_anti_ice), 1.0);
    // The same button at the same point turns the switch back: the left click is a toggle for this
    // switch, not a command for "on".
    left_click(a, "Anti-Ice Panel", 49, 32);
    a.update(phase::descent, 0);
    EXPECT_EQ(a.reading(token::engine_anti_ice), 0.0);
    const auto changes = a.take_changes();
    // The changes pile up across both updates until they are taken: engine on, wing on, engine
    // off. That is why index 2 is the engine switch again, now with value 0.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].where, "Anti-Ice Panel");
    EXPECT_EQ(changes[0].name, "ENG 1 ANTI-ICE");
    EXPECT_EQ(changes[0].value, 1);
    EXPECT_EQ(changes[2].value, 0);
}

// Keystrokes are checked through state() straight after they are sent, with no update between. The
// spoilers are checked through reading(), so an update comes first there.
TEST(AircraftKeyboard, DoorsSlidesAndEveryOtherCommandChangeTheirState) {
    Aircraft a;
    a.keystroke("Shift+Ctrl+8");
    EXPECT_EQ(a.state("CABIN DOORS"), 1);
    a.keystroke("Shift+Ctrl+6");
    EXPECT_EQ(a.state("SLIDES ARMED"), 1);
    a.keystroke("Shift+Ctrl+7");
    EXPECT_EQ(a.state("SLIDES ARMED"), 0);
    // This key has no state name of its own in the test; it is looked up as "command " followed by
    // the key's text, and pressing it once leaves 1.
    a.keystroke("Shift+Q");
    EXPECT_EQ(a.state("command Shift+Q"), 1);
    a.key_event(65853, 0);  // armed
    a.update(phase::after_start, 0);
    EXPECT_EQ(a.reading(token::spoilers_armed), 1.0);
    // The key event armed the spoilers and this keystroke disarms them, so keyboard commands and
    // key events have to work on one and the same spoiler state.
    a.keystroke("Shift+K");
    a.update(phase::after_start, 0);
    EXPECT_EQ(a.reading(token::spoilers_armed), 0.0);
}

// Every key event the crew sends, answered as the simulator answers it: from the state the events
// before it leave, the state it moves and where it leaves it.
struct EventCase {
    const char *what;
    // Events sent first, in this order, to bring the fresh aircraft to the row's starting state.
    // Empty means the state the aircraft is constructed with.
    std::vector<std::pair<uint32_t, int32_t>> before;
    uint32_t id;
    int32_t value;
    const char *state;
    // The absolute state after the event, with limits applied. Autobrake shows it: one step up
    // from the start gives 2, so the start is 1, and four steps up would give 5 but stop at 4.
    int32_t expected;
};

// clang-format off
const EventCase kEventCases[] = {
    {"flaps up from flaps 15",               {{65758, 0}, {65758, 0}},         65595, 0,     "FLAP HANDLE",    0},
    {"flaps up when they are up",            {},                               65595, 0,     "FLAP HANDLE",    0},
    {"one flap step out",                    {{65758, 0}},                     65758, 0,     "FLAP HANDLE",    2},
    {"no flap step past full",               {{65758, 0}, {65758, 0}, {65758, 0}, {65758, 0}, {65758, 0}},
                                                                               65758, 0,     "FLAP HANDLE",    5},
    {"one flap step in",                     {{65758, 0}, {65758, 0}},         65759, 0,     "FLAP HANDLE",    1},
    {"no flap step in past up",              {},                               65759, 0,     "FLAP HANDLE",    0},
    {"spoiler arming toggled on",            {},                               65853, 0,     "SPOILERS ARMED", 1},
    {"spoiler arming toggled off",           {{65853, 0}},                     65853, 0,     "SPOILERS ARMED", 0},
    {"spoilers disarmed",                    {{65853, 0}},                     66067, 0,     "SPOILERS ARMED", 0},
    {"spoilers disarmed when they are",      {},                               66067, 0,     "SPOILERS ARMED", 0},
    {"off, then toggled: armed",             {{66067, 0}},                     65853, 0,     "SPOILERS ARMED", 1},
    {"ailerons left",                        {},                               65611, 0,     "AILERONS",       -1},
    {"ailerons right",                       {{65611, 0}},                     65613, 0,     "AILERONS",       1},
    {"ailerons centred",                     {{65613, 0}},                     65686, 0,     "AILERONS",       0},
    {"elevator set",                         {},                               65694, -4000, "ELEVATOR",       -4000},
    {"elevator set past its travel",         {},                               65694, 20000, "ELEVATOR",       16383},
    {"throttle 1 set past its travel",       {},                               65820, 17000, "THROTTLE 1",     16383},
    {"throttle 2 set back",                  {{65821, 17000}},                 65821, 0,     "THROTTLE 2",     0},
    {"throttle 3 set below its travel",      {},                               65822, -5,    "THROTTLE 3",     0},
    {"every throttle a small step: 1",       {},                               65600, 0,     "THROTTLE 1",     819},
    {"every throttle a small step: 3",       {{65600, 0}},                     65600, 0,     "THROTTLE 3",     1638},
    {"no throttle step past full",           {{65820, 16383}},                 65600, 0,     "THROTTLE 1",     16383},
    {"autobrake from OFF down to T/O",       {},                               66299, 0,     "AUTOBRAKE",      0},
    {"autobrake no step below T/O",          {{66299, 0}},                     66299, 0,     "AUTOBRAKE",      0},
    {"autobrake from OFF up to MIN",         {},                               66298, 0,     "AUTOBRAKE",      2},
    {"autobrake no step past MAX",           {{66298, 0}, {66298, 0}, {66298, 0}},
                                                                               66298, 0,     "AUTOBRAKE",      4},
    {"landing lights on",                    {},                               65751, 0,     "LANDING LIGHTS", 1},
    {"landing lights off",                   {{65751, 0}},                     65751, 0,     "LANDING LIGHTS", 0},
    {"strobes on",                           {},                               65560, 0,     "STROBE LIGHTS",  1},
    {"parking brake set",                    {},                               65752, 0,     "PARKING BRAKE",  1},
    {"parking brake released",               {{65752, 0}},                     65752, 0,     "PARKING BRAKE",  0},
    {"gear up",                              {},                               66079, 0,     "GEAR HANDLE",    0},
    {"gear down",                            {{66079, 0}},                     66080, 0,     "GEAR HANDLE",    1},
    {"the door opened",                      {},                               66695, 0,     "FORWARD DOOR",   1},
    {"the door closed",                      {{66695, 0}},                     66695, 0,     "FORWARD DOOR",   0},
    {"wheel brakes applied",                 {},                               65588, 0,     "WHEEL BRAKES",   1},
};
// clang-format on

TEST(AircraftKeyEvents, EachMovesWhatTheSimulatorMoves) {
    for (const EventCase &c : kEventCases) {
        // A new aircraft for each row, since many of the events are toggles or steps whose outcome
        // depends on what came before: sending 65853 once arms the spoilers, sending it twice
        // disarms them.
        Aircraft a;
        for (const auto &[id, value] : c.before) a.key_event(id, value);
        // No update follows, so the event itself has to move the state. With the flaps, five steps
        // before and this one make six, and the handle must still stand at 5.
        a.key_event(c.id, c.value);
        EXPECT_EQ(a.state(c.state), c.expected) << c.what;
    }
}

TEST(AircraftKeyEvents, NoneOfThemWorksALightOrTheRudder) {
    Aircraft a;
    // All the rows' events go to one aircraft in table order, without their "before" lists. The
    // states reached do not matter here, just that none of the four names below was touched; -1 is
    // taken as the sign of that.
    for (const EventCase &c : kEventCases) a.key_event(c.id, c.value);
    for (const char *name : {"RUNWAY LIGHTS", "TAXI LIGHTS", "COCKPIT LIGHTS", "RUDDER CHECKED"})
        EXPECT_EQ(a.state(name), -1) << name;
}

TEST(AircraftKeyEvents, TheWheelBrakesAreAppliedForTheUpdateTheKeyComesIn) {
    Aircraft a;
    // Empties the list of changes first, so that the two counted below can come only from the key
    // and the update after it.
    a.take_changes();
    a.key_event(65588, 0);
    a.update(phase::final_cockpit_prep, 0);
    EXPECT_EQ(a.state("WHEEL BRAKES"), 0) << "let go at the end of the update";
    const auto changes = a.take_changes();
    // The press is recorded as 1 when the key arrives and the release as 0 by the end of the
    // update. The final state alone would read 0 and hide that the brakes were ever applied.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].name, "WHEEL BRAKES");
    EXPECT_EQ(changes[0].value, 1);
    EXPECT_EQ(changes[1].value, 0);
    EXPECT_EQ(a.reading(token::parking_brake), 0.0) << "not the parking brake";
}

TEST(AircraftKeyEvents, TheFlapsUpEventTakesTheReadingBackToUp) {
    Aircraft a;
    a.key_event(65758, 0);
    a.key_event(65758, 0);
    a.update(phase::after_start, 0);
    EXPECT_GT(a.reading(token::flap_handle), 0.0);
    // One event undoes both steps: 65595 goes to up from whatever detent is set, whereas 65759
    // would move a single detent and leave the handle at 1.
    a.key_event(65595, 0);
    a.update(phase::after_start, 0);
    EXPECT_EQ(a.reading(token::flap_handle), 0.0);
    EXPECT_EQ(a.reading(token::spoilers_armed), 0.0) << "and leaves the spoilers alone";
}

TEST(AircraftGearAndFlaps, TheGearMovesOverSecondsAndTheFlapHandleStepsByDetent) {
    Aircraft a;
    a.update(phase::approach, 0);
    EXPECT_EQ(a.reading(token::gear), 1.0) << "parked with the gear down";
    a.key_event(66079, 0);  // gear up
    a.update(phase::climb, 0);
    EXPECT_GT(a.reading(token::gear), 0.0) << "in transit";
    // The aircraft runs at 18 updates a second, so this is ten seconds. The gear must read above 0
    // after the first update and exactly 0 by the end, not merely close to it.
    for (int i = 0; i < 18 * 10; ++i) a.update(phase::climb, 0);
    EXPECT_EQ(a.reading(token::gear), 0.0);

    a.key_event(65758, 0);
    a.key_event(65758, 0);
    a.update(phase::after_start, 0);
    // The reading spreads five detents evenly over 0 to 16383. Detent 2 is 2 * 16383 / 5 = 6553.2,
    // and the tolerance of 0.5 accepts that value whether or not it is rounded to a whole number.
    EXPECT_NEAR(a.reading(token::flap_handle), 2.0 * 16383.0 / 5.0, 0.5);
    // Five more steps from detent 2 would make 7; the handle has to stop at 5, which reads 16383.
    for (int i = 0; i < 5; ++i) a.key_event(65758, 0);
    a.update(phase::after_start, 0);
    EXPECT_NEAR(a.reading(token::flap_handle), 16383.0, 0.5) << "the handle stops at full";
}

TEST(AircraftEngines, StartInTheOrderTheCaptainGives) {
    Aircraft a;
    // The second argument is the crew's GREEN count, which gives the start orders: 1 starts engine
    // 3 and 2 adds engine 1. Engine 2 gets its order from the phase after_start_flow, not from a
    // count.
    a.update(phase::engine_start, 1);
    int updates_to_15 = 0;
    // Counts the updates until engine 3 has turned up far enough for fuel. The cap of 2000 keeps
    // an engine that never turns from hanging the test; the upper bound checked below, 540
    // updates, then fails it.
    while (a.reading(680) * 1000 <= 570 && updates_to_15 < 2000) {
        a.update(phase::engine_start, 1);
        ++updates_to_15;
    }
    // The two bounds are 180 and 540 updates, so the spool-up must take more than 10 and less than
    // 30 seconds.
    EXPECT_GT(updates_to_15, 18 * 10) << "a start takes its time";
    EXPECT_LT(updates_to_15, 18 * 30);
    EXPECT_EQ(a.reading(642), 0.0) << "engine 1 waits for its order";
    EXPECT_EQ(a.reading(200), 0.0) << "the fuel comes after 15 per cent";
    // Two blocks of three seconds bracket the light-off: still no fuel after the first, lit after
    // the second. It therefore comes between about 3 and 6 seconds after the speed is reached.
    for (int i = 0; i < 18 * 3; ++i) a.update(phase::engine_start, 1);
    EXPECT_EQ(a.reading(200), 0.0) << "and lights off a few seconds later";
    for (int i = 0; i < 18 * 3; ++i) a.update(phase::engine_start, 1);
    EXPECT_GT(a.reading(200), 16000.0) << "engine 3 lit";
    // One update with count 2 is enough for engine 1 to begin turning, and engine 2 must still
    // read 0, so the orders are kept apart.
    a.update(phase::engine_start, 2);
    EXPECT_GT(a.reading(642), 0.0);
    EXPECT_EQ(a.reading(661), 0.0);
    a.update(phase::after_start_flow, 0);
    EXPECT_GT(a.reading(661), 0.0);
    // Forty seconds let the engines settle. The comparison with 5000 is exact, so the reading must
    // arrive at its running value and not just creep towards it.
    for (int i = 0; i < 18 * 40; ++i) a.update(phase::after_start, 0);
    EXPECT_EQ(a.reading(638), 5000.0);

    // Not at an arrival gate, the parking phase shuts nothing down.
    for (int i = 0; i < 18 * 20; ++i) a.update(phase::parking, 0);
    EXPECT_EQ(a.reading(638), 5000.0);
}

// The ground crew's pushback as pushstart drives it: the call sets the brake, the tug connects,
// holds while the captain releases the brake, pushes, turns right to 180 and stops.
TEST(AircraftPushback, MovesBackTurnsAndStopsAsTheTugIsCommanded) {
    Aircraft a;             // at the gate, heading 270
    a.key_event(65752, 0);  // the call: parking brake
    a.update(phase::engine_start, 0);
    EXPECT_EQ(a.reading(token::parking_brake), 1.0);
    EXPECT_EQ(a.reading(token::ground_speed), 0.0);

    // 66483 is a toggle: sent once it connects the tug. What follows depends on sending it in
    // pairs, because a single one would disconnect it again.
    a.key_event(66483, 0);  // connect
    a.update(phase::engine_start, 0);
    EXPECT_GT(a.reading(token::ground_speed), 0.0) << "the tug takes the aircraft";

    int held = 0;
    // The pair leaves the tug connected as it was, and being toggled twice within one update is
    // what holds it. The captain releases the brake some updates into the hold, so the loop waits
    // for that and gives up after 200.
    while (a.reading(token::parking_brake) == 1.0 && held < 200) {  // hold: two toggles every update
        a.key_event(66483, 0);
        a.key_event(66483, 0);
        a.update(phase::engine_start, 0);
        ++held;
    }
    EXPECT_LT(held, 200) << "the captain releases the brake while the tug holds";
    // The pairs have to go on while the speed dies away, because the tug pushes once they stop.
    // Speed falls gradually, hence a bound of 0.1 instead of an exact 0.
    for (int i = 0; i < 40; ++i) {
        a.key_event(66483, 0);
        a.key_event(66483, 0);
        a.update(phase::engine_start, 0);
    }
    EXPECT_LT(a.reading(token::ground_speed), 0.1) << "held";

    // Ten seconds without a toggle: the tug pushes straight back. The speed must build up, but the
    // heading has to stay at exactly 270 until a turn is ordered.
    for (int i = 0; i < 18 * 10; ++i) a.update(phase::engine_start, 0);  // the straight push
    EXPECT_GT(a.reading(token::ground_speed), 1.0);
    EXPECT_DOUBLE_EQ(a.reading(token::heading), 270.0);

    // One pair, then the turn order, all before the next update. The pair keeps the tug connected,
    // and 65539 makes the push a turn.
    a.key_event(66483, 0);
    a.key_event(66483, 0);
    a.key_event(65539, 0);  // turn right
    int turned = 0;
    std::vector<int> headings;
    // The heading is cut to whole degrees and compared for equality, so 180 has to be met exactly;
    // a swing that stepped from 181 to 179 would keep the loop going. The cap is 60 seconds of
    // updates.
    while (std::trunc(a.reading(token::heading)) != 180.0 && turned < 18 * 60) {
        a.update(phase::engine_start, 0);
        headings.push_back(static_cast<int>(std::trunc(a.reading(token::heading))));
        ++turned;
    }
    ASSERT_LT(turned, 18 * 60) << "the nose swings to 180";
    for (std::size_t i = 1; i < headings.size(); ++i)
        ASSERT_GE(headings[i - 1] - headings[i], 0) << "every whole degree is read on the way";
    EXPECT_GT(a.reading(token::ground_speed), 0.5);

    // During the turn one pair is enough to stop the tug. The 60 plain updates that follow must
    // not set it moving again, unlike those after the first hold.
    a.key_event(66483, 0);
    a.key_event(66483, 0);  // stop
    for (int i = 0; i < 60; ++i) a.update(phase::engine_start, 0);
    EXPECT_LT(a.reading(token::ground_speed), 0.1);
    EXPECT_EQ(std::trunc(a.reading(token::heading)), 180.0) << "stopped where the tug stopped turning";
    for (int i = 0; i < 40; ++i) {  // held again: the ground crew's call comes at 100 updates
        a.key_event(66483, 0);
        a.key_event(66483, 0);
        a.update(phase::engine_start, 0);
    }
    EXPECT_EQ(a.reading(token::parking_brake), 0.0) << "the captain waits for the ground crew's call";
    // Adds 60 held updates to the 40 before, which makes the 100 at which the ground crew calls.
    // The brake must still be off after 40 and on by the end of these.
    for (int i = 0; i < 60; ++i) {
        a.key_event(66483, 0);
        a.key_event(66483, 0);
        a.update(phase::engine_start, 0);
    }
    EXPECT_EQ(a.reading(token::parking_brake), 1.0) << "and then sets the brake";
    // A single toggle, with no partner in the same update, ends the connection.
    a.key_event(66483, 0);  // disconnect
    a.update(phase::engine_start, 0);
    EXPECT_EQ(a.state("TUG CONNECTED"), 0);
}

// ---- The line profile ----------------------------------------------------------------------------
// A leg flown with the crew reduced to what the aircraft reads of it: each row holds the crew's
// phase (and GREEN count) until its condition, sending what the crew and the captain send as the
// row begins. On the way every rule of the line profile is checked at every update.

using Cond = std::function<bool(const Aircraft &)>;
struct CrewRow {
    const char *what;
    // Passed unchanged to every update of the row; the next row's values take over when this one
    // ends.
    int32_t phase, green;
    std::vector<std::pair<uint32_t, int32_t>> events;  // sent as the row begins
    std::vector<std::string> keys;
    // Asked before each update, so a row whose condition already holds flies no update at all,
    // though its events and keys are still sent.
    Cond until;
    // Limit in seconds, turned into updates at 18 a second. A row that runs out of time fails the
    // test, and the leg goes on with the next row.
    double max_s;
};

// Counts its own calls, one before each update: after_s(5) starts at 90 and is first true on call
// 91, after 90 updates. Copies of the condition share the counter through the pointer, so a row
// that has been flown is used up and a new leg needs rows built afresh. The row's limit has to be
// a little longer than the wait.
Cond after_s(double s) {
    auto left = std::make_shared<int>(static_cast<int>(s * 18));
    return [left](const Aircraft &) { return --*left < 0; };
}
// Keeps a view of the name, not a copy. The callers pass string literals, which live as long as
// the program; a temporary string would be gone by the time the condition is asked.
Cond stage_is(std::string_view stage) {
    return [stage](const Aircraft &a) { return a.stage() == stage; };
}
Cond ias_below(double kt) {
    return [kt](const Aircraft &a) { return a.flight().ias_kt < kt; };
}
Cond ias_above(double kt) {
    return [kt](const Aircraft &a) { return a.flight().ias_kt > kt; };
}

constexpr uint32_t kFlapsUp = 65595, kFlapsOut = 65758, kFlapsIn = 65759, kGearUp = 66079, kGearDown = 66080,
                   kSpoilersOff = 66067, kSpoilersToggle = 65853, kLandingLights = 65751, kAutobrakeUp = 66298;

// What one leg showed of the rules.
struct Flown {
    std::vector<std::string> broken;  // each rule broken, once, with where
    double taxi_out_s = 0, taxi_in_s = 0;
    // Stays at -1 if the gear is never raised, so the check for more than 35 ft also fails when
    // the event was not sent.
    double gear_up_height_ft = -1;
    // Stays at -1 if no runway was vacated. That is why the test asks for more than 0 as well as
    // less than 30: the upper bound alone would accept a leg that never got there.
    double exit_gs_kt = -1;  // when the runway was vacated
    bool landed_in_final_phase = false;
    double cut_after_power_s = -1;  // engines cut this long after the APU's power came on
    // Adds up 1/18 s for each update spent parked with engine 1 still running and no APU power
    // switched on during this call of fly_leg.
    double parked_unpowered_s = 0;  // parked with the engines running for want of power
};

// The limits are checked 18 times a second, so a breach lasting ten seconds would otherwise be
// listed 180 times. Each rule is kept once, in the order first broken, which lets a test compare
// the whole list.
void broke(Flown &f, const std::string &rule) {
    if (std::find(f.broken.begin(), f.broken.end(), rule) == f.broken.end()) f.broken.push_back(rule);
}

// The placards and limits the captain keeps, checked once an update.
void check_limits(const Aircraft &a, Flown &f) {
    const crew::aircraft::Flight s = a.flight();
    const int32_t detent = a.state("FLAP HANDLE");
    // The detent is the index into the placard table. Testing it above 0 first exempts flaps up
    // and also keeps a negative state out of the index. Flying exactly at the placard is within
    // it.
    if (detent > 0 && s.ias_kt > crew::aircraft::kFlapDetents[detent].placard_kt) broke(f, "flap placard");
    // Anything above 0 counts as extended, so the gear placard applies during the whole transit
    // and ends only when the gear is fully up.
    if (a.reading(token::gear) > 0.0 && s.ias_kt > crew::aircraft::kGearPlacardKt) broke(f, "gear placard");
    // Uses altitude, which equals the field elevation at the gate, while the gear rule below uses
    // height, which is 0 there. At a high field the two differ by the elevation.
    if (s.altitude_ft < 10000.0 && s.ias_kt > 250.0) broke(f, "250 kt below 10,000 ft");
    // Asks for a descent, since the gear comes up below 1000 ft in every normal climb-out. Down
    // means exactly 1.0; gear still in transit at 1000 ft breaks the rule.
    if (!s.on_ground && s.height_ft < 1000.0 && s.vs_fpm < 0.0 && a.reading(token::gear) < 1.0)
        broke(f, "gear down by 1000 ft");
    if ((a.stage() == "taxiing out" || a.stage() == "taxiing in") && s.gs_kt > 20.0) broke(f, "taxi speed");
}

// Flies the rows in order on the caller's aircraft, which keeps its state, so a second call
// carries on where the first ended. For each row the events go first, then the keys, then the
// updates until the condition holds.
Flown fly_leg(Aircraft &a, const std::vector<CrewRow> &rows) {
    Flown f;
    bool was_taxiing_out = false, was_taxiing_in = false, powered = false;
    int power_updates = 0;
    for (const CrewRow &row : rows) {
        // The gear-up event is judged before it is sent, so height and vertical speed are those at
        // the moment the crew moves the lever.
        for (const auto &[id, value] : row.events) {
            if (id == kGearUp) {
                f.gear_up_height_ft = a.flight().height_ft;
                if (a.flight().vs_fpm <= 0.0) broke(f, "gear up with a positive rate");
            }
            a.key_event(id, value);
        }
        for (const std::string &k : row.keys) a.keystroke(k);
        int n = 0;
        // The limit is tested before the condition, and n starts again at 0 for each row.
        for (; n < static_cast<int>(row.max_s * 18) && !row.until(a); ++n) {
            a.update({.phase = row.phase, .green = row.green, .vr_kt = 158, .v2_kt = 165, .acceleration_ft = 1000});
            check_limits(a, f);
            const std::string_view stage = a.stage();
            if (stage == "taxiing out") f.taxi_out_s += 1.0 / 18.0;
            if (stage == "taxiing in") f.taxi_in_s += 1.0 / 18.0;
            was_taxiing_out = was_taxiing_out || stage == "taxiing out";
            was_taxiing_in = was_taxiing_in || stage == "taxiing in";
            // Taking the changes after every update ties each to the speed and the phase of that
            // moment. Changes made before the call, such as a switch pressed by the test, turn up
            // in the first update's batch.
            for (const crew::aircraft::Change &c : a.take_changes()) {
                if (c.name == "RUNWAY VACATED") f.exit_gs_kt = a.flight().gs_kt;
                if (c.name == "TOUCHDOWN") f.landed_in_final_phase = row.phase == phase::final_approach;
                if (c.name == "APU POWER" && c.value == 1) powered = true;
                if (c.name == "ENGINE 1 CUTOFF" && powered) f.cut_after_power_s = power_updates / 18.0;
            }
            if (powered) ++power_updates;
            // Engine 1 stands for all three here: above 4000 it is taken as running, against the
            // 5000 it settles at.
            if (stage == "parked" && !powered && a.reading(638) > 4000.0) f.parked_unpowered_s += 1.0 / 18.0;
        }
        // Asks the condition once more, which is harmless for after_s, as its counter only falls
        // further below 0. This is an EXPECT and not an ASSERT, so one late row does not hide what
        // the rest of the leg shows.
        EXPECT_TRUE(row.until(a)) << row.what << ": not reached within " << row.max_s << " s";
    }
    return f;
}

// The way out, as the default day's crew flies it (without the pushback): the line-up, the climb
// with the flaps called as the speed allows, the approach configured as it slows, the landing in
// the final approach phase (the crew never reaching its decision phase), the taxi in; parked, the
// engines wait for the APU's power.
std::vector<CrewRow> a_leg() {
    // The rows build on each other. Two flap steps out set detent 2 for takeoff; on approach the
    // handle goes to up first and then one step out per row, reaching detent 4 for landing.
    // Spoilers are always sent as off and then toggle, which arms them whatever their state was.
    // Two autobrake steps up from the start at 1 give 3.
    return {
        {"engines 3 and 1", phase::engine_start, 2, {}, {}, after_s(40), 41},
        {"engine 2, flaps 15",
         phase::after_start_flow,
         0,
         {{kFlapsUp, 0}, {kFlapsOut, 0}, {kFlapsOut, 0}},
         {},
         after_s(40),
         41},
        {"the brake off, rolling", phase::controls_check, 0, {}, {}, stage_is("taxiing out"), 10},
        {"taxiing out", phase::taxi, 0, {}, {}, stage_is("lined up"), 900},
        {"line-up",
         phase::before_takeoff,
         0,
         {{kSpoilersOff, 0}, {kSpoilersToggle, 0}, {kLandingLights, 0}},
         {},
         after_s(5),
         6},
        {"the takeoff: GREEN", phase::takeoff, 0, {}, {}, after_s(25.0 / 18.0), 2},
        {"autothrust: the roll to a positive rate",
         phase::takeoff,
         0,
         {},
         {"Shift+Ctrl+1"},
         [](const Aircraft &a) { return a.flight().vs_fpm > 600.0; },
         120},
        {"positive climb: the gear 30 updates later", phase::climb, 0, {}, {}, after_s(30.0 / 18.0), 2},
        {"gear up; to flaps 0 speed", phase::climb, 0, {{kGearUp, 0}}, {}, ias_above(205), 120},
        {"flaps 0, to slats-in speed", phase::climb, 0, {{kFlapsIn, 0}}, {}, ias_above(225), 60},
        {"slats in: the captain retracts the rest; the climb",
         phase::after_takeoff,
         0,
         {},
         {},
         [](const Aircraft &a) { return a.flight().altitude_ft > 35990.0; },
         3600},
        {"cruise", phase::descent, 0, {}, {}, after_s(120), 121},
        {"the descent to the intercept altitude",
         phase::approach,
         0,
         {},
         {},
         [](const Aircraft &a) { return a.flight().height_ft < 3020.0 && a.flight().ias_kt < 211.0; },
         3600},
        {"slats", phase::final_approach, 1, {{kFlapsUp, 0}, {kFlapsOut, 0}}, {}, ias_below(201), 120},
        {"flaps 15", phase::final_approach, 2, {{kFlapsOut, 0}}, {}, ias_below(186), 120},
        {"flaps 28, gear down", phase::final_approach, 4, {{kFlapsOut, 0}, {kGearDown, 0}}, {}, ias_below(171), 120},
        {"flaps 35, autobrake medium, spoilers armed",
         phase::final_approach,
         6,
         {{kFlapsOut, 0}, {kAutobrakeUp, 0}, {kAutobrakeUp, 0}, {kSpoilersOff, 0}, {kSpoilersToggle, 0}},
         {},
         [](const Aircraft &a) { return a.flight().on_ground; },
         900},
        {"rollout", phase::rollout, 0, {}, {}, ias_below(55), 120},
        {"after landing: clear of the runway, taxiing in",
         phase::after_landing,
         0,
         {{kFlapsUp, 0}},
         {},
         stage_is("taxiing in"),
         120},
        {"taxiing in", phase::parking, 0, {}, {}, stage_is("parked"), 900},
        {"parked, no power on the buses", phase::parking, 0, {}, {}, after_s(30), 31},
    };
}

TEST(AircraftProfile, FliesTheLineProfileWithinItsLimitsAndPlacards) {
    Aircraft a;
    a.press("APU START");  // the APU runs from the cockpit preparation on; its power is off
    // Flies the whole leg with the APU running but its power off, so the last row can show that
    // the engines keep running at the gate.
    Flown f = fly_leg(a, a_leg());
    EXPECT_THAT(f.broken, testing::IsEmpty());
    EXPECT_GT(f.gear_up_height_ft, 35.0) << "a positive rate and 35 ft before the gear comes up";
    EXPECT_GT(f.taxi_out_s, 150.0) << "a taxi of real distance";
    EXPECT_GT(f.taxi_in_s, 100.0);
    EXPECT_TRUE(f.landed_in_final_phase) << "down the glide path to touchdown without the decision phase";
    // Together with the next line this asks that the runway was really vacated, as the value is -1
    // otherwise.
    EXPECT_GT(f.exit_gs_kt, 0.0);
    EXPECT_LT(f.exit_gs_kt, 30.0) << "clear of the runway below 30 kt";
    EXPECT_NEAR(a.flight().heading_deg, crew::aircraft::default_day()[0].gate_heading, 0.5) << "on the gate's heading";
    EXPECT_EQ(a.reading(token::parking_brake), 1.0) << "the captain sets the brake at the gate";
    // The last row lasts 30 seconds; at least 25 of them must be spent parked with engine 1
    // running, which leaves some slack.
    EXPECT_GE(f.parked_unpowered_s, 25.0) << "no shutdown without the APU's or ground power";

    // The missing power is the only thing changed. The one-row leg then gives the shutdown 20
    // seconds, and what it returns is not needed.
    a.press("APU POWER");
    fly_leg(a, {{"the APU's power on: the shutdown", phase::parking, 0, {}, {}, after_s(20), 21}});
    // Below 300, against 5000 when running, counts as shut down; the engines may still be running
    // down. All three are checked, one line each.
    EXPECT_LT(a.reading(638), 300.0);
    EXPECT_LT(a.reading(657), 300.0);
    EXPECT_LT(a.reading(676), 300.0);
}

// The aircraft keeps each placard for the flaps it has, but flaps run out at a speed above their
// placard take time to slow for: the check finds that, as it would any breach of the profile.
TEST(AircraftProfile, FlapsOutAboveTheirPlacardAreFoundAndFlownDownToIt) {
    Aircraft a;
    a.press("APU START");
    std::vector<CrewRow> to_the_descent = a_leg();
    // Keeps the first 13 rows, ending with the descent to the intercept altitude. The number
    // follows the table: adding or removing a row before that point means changing it here.
    to_the_descent.resize(13);  // down to the intercept altitude, clean at 210 kt
    fly_leg(a, to_the_descent);
    // The test rests on this speed: slower than the last detent's placard, the aircraft would
    // break nothing and the check would prove nothing, so it stops here if the descent ended too
    // slow.
    ASSERT_GT(a.flight().ias_kt, 205.0);
    // Five steps from flaps up reach the last detent, whose placard is read at index 5 below.
    for (int i = 0; i < 5; ++i) a.key_event(kFlapsOut, 0);  // flaps 50 at once
    // Starts with an empty list, so only breaches after the flaps went out are counted, whatever
    // happened on the way down.
    Flown f;
    for (int i = 0; i < 18 * 90; ++i) {
        a.update(phase::final_approach, 0);
        check_limits(a, f);
    }
    // Exactly one rule, listed once although it is broken for many updates in a row. The other
    // limits must hold throughout the 90 seconds.
    EXPECT_THAT(f.broken, testing::ElementsAre("flap placard"));
    EXPECT_LE(a.flight().ias_kt, crew::aircraft::kFlapDetents[5].placard_kt) << "slowed to within it";
}

// The way back starts at the arrival gate: the next leg's field, runway and cruise level.
TEST(AircraftProfile, TheNextLegLeavesFromTheGateTheLastOneReached) {
    Aircraft a;
    a.press("APU START");
    // Pressed before the leg, unlike in the profile test, so power is there on arrival and nothing
    // holds the engines back from shutting down at the gate.
    a.press("APU POWER");
    fly_leg(a, a_leg());
    // Parked at the arrival gate, the aircraft still counts as on the first leg. Twenty seconds of
    // leaving and one update of cockpit preparation later it must be on the second.
    EXPECT_EQ(a.leg(), 0u);
    for (int i = 0; i < 18 * 20; ++i) a.update(phase::leaving, 0);
    a.update(phase::final_cockpit_prep, 0);
    EXPECT_EQ(a.leg(), 1u);
    EXPECT_EQ(a.stage(), "at the gate");
    const crew::aircraft::Leg back = crew::aircraft::default_day()[1];
    // The second leg's departure elevation is the altitude to read at the gate, with a height of
    // 0: the aircraft now measures from the new field.
    EXPECT_DOUBLE_EQ(a.flight().altitude_ft, back.departure_elevation_ft);
    EXPECT_DOUBLE_EQ(a.flight().height_ft, 0.0);
}

TEST(AircraftClock, RunsTheTimeOfDayHourAndSecond) {
    // Starts at 10:59:59, which is 39599 seconds. Eighteen updates add one second and give 39600,
    // so second, minute and hour all roll over at once.
    Aircraft a(crew::aircraft::Start{.time_of_day = 10.0 * 3600.0 + 59.0 * 60.0 + 59.0});
    // Read before any update, so the clock readings have to be filled in when the aircraft is
    // constructed.
    EXPECT_EQ(a.reading(token::clock_hour), 10.0);
    for (int i = 0; i < 18; ++i) a.update(phase::final_cockpit_prep, 0);
    // Hour and second are compared exactly, while the time of day below has a tolerance. Adding
    // 1/18 eighteen times may land a hair under 39600, and the clock must not show 10:59:59 for
    // it.
    EXPECT_EQ(a.reading(token::clock_hour), 11.0);
    EXPECT_EQ(a.reading(token::clock_second), 0.0);
    EXPECT_NEAR(a.reading(token::time_of_day), 11.0 * 3600.0, 1e-6);
}

// The clock's and the headings' remainders are the library's, bit for bit (a sign of zero, a NaN,
// the values next to each multiple, and those the fast path leaves to the library).
TEST(AircraftRemainders, AreTheLibrarysFmodBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Compares the bytes, because == takes 0.0 and -0.0 as equal, and fmod(-60, 60) is -0.0. NaN
    // is the exception: any NaN matches any other, whatever its bits.
    auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0; };
    for (const double m : {60.0, 360.0, 86400.0}) {
        std::vector<double> xs = {0.0, -0.0, tiny, -tiny, 0.5, 1.0, 59.0, 179.999, 1e15, -1e15, 1e300, inf, -inf, nan};
        for (const double k : {1.0, 2.0, 3.0, 4.0, -1.0, -2.0}) {
            const double at = k * m;
            // The nearest doubles on each side of a multiple are where a shortcut goes wrong
            // first. Around 60, the one below must give itself back, 60 gives 0, and the one above
            // gives a tiny remainder.
            xs.insert(xs.end(), {std::nextafter(at, -inf), at, std::nextafter(at, inf), at + 0.25, at - 0.25});
        }
        // Sweeps 4000 points from about -2m to 3m, so negative values and several multiples are
        // covered. For 60 the step is 0.075 and the points run from about -119.86 to 180.07; the
        // added 1/7 moves them off the round values.
        for (int i = 0; i < 4000; ++i) xs.push_back(-2.0 * m + i * (5.0 * m / 4000.0) + 1.0 / 7.0);
        for (const double x : xs) {
            EXPECT_TRUE(same(crew::aircraft::remainder_of(x, m), std::fmod(x, m))) << x << " mod " << m;
            // whole_remainder_60 is tried with whole numbers only, hence the floor, and against 60
            // whichever m the loop is at. Infinities and NaN pass through floor unchanged, so they
            // are tried too.
            const double whole = std::floor(x);
            EXPECT_TRUE(same(crew::aircraft::whole_remainder_60(whole), std::fmod(whole, 60.0))) << whole;
        }
    }
}

TEST(Aircraft, TheSameInputsGiveTheSameReadings) {
    // Each call builds its own aircraft and replays the same inputs, so the two runs share nothing
    // through the object.
    auto fly = [] {
        Aircraft a;
        std::vector<std::map<int, double>> out;
        for (int i = 0; i < 18 * 60; ++i) {
            if (i == 10) a.key_event(65752, 0);
            if (i == 20) a.key_event(66483, 0);
            // The phase changes at update 600 and the GREEN count at 300, so the minute covers
            // engine starts, the tug and the move to taxi, not just an aircraft at rest.
            a.update(i < 600 ? phase::engine_start : phase::taxi, i < 300 ? 1 : 2);
            out.push_back(a.readings());
        }
        return out;
    };
    // Compares every reading of all 1080 updates with ==, with no tolerance. A reading that was
    // NaN would fail as well, since NaN does not equal itself.
    EXPECT_EQ(fly(), fly());
}

// ---- Through the host ----------------------------------------------------------------------------

crew::Options fopanel_options() {
    crew::Options o;
    o.modules = {"simvars", "fopanel"};
    o.open = {40000};
    o.aircraft = true;
    return o;
}

// Lets the first officer's module do the clicking: one tick to get going, then the variable that
// calls for anti-ice, then 150 ticks for it to work the panel. Returns the engine anti-ice reading
// the crew would see.
int32_t engine_anti_ice_on(crew::Sim &sim) {
    sim.tick(1);
    sim.set_var("focomm_e", 1);
    sim.tick(150);
    return static_cast<int32_t>(sim.token(token::engine_anti_ice));
}

TEST(AircraftInTheHost, TheFirstOfficersAntiIceClicksTurnTheReadingOnAtAnyWindowSize) {
    // Runs once with the panel's default window and once with it at 648 by 278, twice the design
    // size. The module has to scale its click points for the second, or they would land beside the
    // switches.
    for (const crew::AddonWindow &w : {crew::AddonWindow{false, 0, 0}, crew::AddonWindow{true, 648, 278}}) {
        auto o = fopanel_options();
        o.addon_windows = {{"Anti-Ice Panel", w}};
        crew::Sim sim(o);
        EXPECT_EQ(engine_anti_ice_on(sim), 1) << w.width;
        std::vector<std::string> switched;
        for (const auto &r : sim.records(crew::Kind::AircraftChange)) {
            EXPECT_EQ(r.module, "fopanel");
            switched.push_back(r.group);
        }
        // The order is checked as well as the set: one change per engine, from 1 to 3, and no wing
        // switch. A switch clicked twice would appear twice and fail.
        EXPECT_THAT(switched, testing::ElementsAre("ENG 1 ANTI-ICE", "ENG 2 ANTI-ICE", "ENG 3 ANTI-ICE"));
        EXPECT_TRUE(sim.records(crew::Kind::AircraftMiss).empty());
    }
}

TEST(AircraftInTheHost, AClickAtAWrongPointIsRecordedAsHittingNoSwitch) {
    auto o = fopanel_options();
    o.addon_windows = {{"Anti-Ice Panel", {true, 648, 278}}};  // twice the design size
    o.open = {1008};
    crew::Sim sim(o);
    // Looks up the panel by its title as a child of the simulator's main window. The click below
    // goes straight to that window, without a module scaling it.
    PlatWindow panel = plat_find_window_ex(plat_find_window("FS98MAIN", nullptr), nullptr, nullptr, "Anti-Ice Panel");
    ASSERT_NE(panel, nullptr);
    // 49,32 is the engine 1 switch on the design size, but on this window it is 24,16 of the design.
    ASSERT_EQ(plat_post_message(panel, kLeftDown, 1, (32 << 16) | 49), 1);
    const auto misses = sim.records(crew::Kind::AircraftMiss);
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0].text, "Anti-Ice Panel");
    EXPECT_EQ(misses[0].id, kLeftDown);
    // The host scales the point back to the design size before it reaches the aircraft: 49 / 2 =
    // 24.5 is recorded as 25, and 32 / 2 as 16. The record holds design coordinates, not those
    // that were posted.
    EXPECT_EQ(misses[0].x, 25);
    EXPECT_EQ(misses[0].y, 16);
    EXPECT_TRUE(sim.records(crew::Kind::AircraftChange).empty());
    // One tick lets the tokens be refreshed, so the 0 shows that the missed click did not reach
    // the switch and not merely that the reading is old.
    sim.tick(1);
    EXPECT_EQ(sim.token(token::engine_anti_ice), 0.0);
}

TEST(AircraftInTheHost, AReadingSetByHandIsAProblemAndTheAircraftsAnswerStands) {
    crew::Sim sim(fopanel_options());
    // Altitude belongs to the aircraft, so setting it by hand is recorded as a problem. After the
    // next tick the token reads the departure field's elevation, not 5000.
    sim.set_token(token::altitude, 5000.0);
    const auto problems = sim.records(crew::Kind::Problem);
    ASSERT_EQ(problems.size(), 1u);
    sim.tick(1);
    EXPECT_EQ(sim.token(token::altitude), crew::aircraft::default_day()[0].departure_elevation_ft);
    sim.set_token(4242, 1.0);  // not the aircraft's: the weather and the like stay settable
    // Still the one problem from the altitude: a token the aircraft does not answer can be set
    // freely and keeps its value.
    EXPECT_EQ(sim.records(crew::Kind::Problem).size(), 1u);
    EXPECT_EQ(sim.token(4242), 1.0);
}

TEST(AircraftInTheHost, WithoutItTheTokensAreTheScenariosAlone) {
    auto o = fopanel_options();
    o.aircraft = false;
    o.tokens = {{token::altitude, 1234.0}};
    crew::Sim sim(o);
    sim.tick(5);
    // Five ticks leave the token at the value from the options, as nothing overwrites it when the
    // aircraft is off.
    EXPECT_EQ(sim.token(token::altitude), 1234.0);
    // Without the option there is no aircraft object at all, so code that asks the host for it has
    // to allow for a null pointer.
    EXPECT_EQ(sim.aircraft(), nullptr);
}

}  // namespace
