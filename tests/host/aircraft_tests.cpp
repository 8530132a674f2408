// The aircraft substitute: its switches at the modules' design points, a miss at any other point,
// the tug as the ground crew drives it, the engines, gear and flaps, the captain's flight profile,
// the same readings for the same inputs; and, through the host, the crew's clicks and orders
// reaching it and its answers reaching the crew.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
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

constexpr uint32_t kLeftDown = 0x201, kLeftUp = 0x202, kRightDown = 0x204, kRightUp = 0x205;

void left_click(Aircraft &a, const char *window, int32_t x, int32_t y) {
    a.mouse(window, kLeftDown, x, y);
    a.mouse(window, kLeftUp, x, y);
}

// Every point a module clicks, with the switch it must work and where that leaves the switch.
struct ClickCase {
    const char *window;
    int32_t x, y;
    bool right;
    int times;
    const char *expected_switch;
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
        Aircraft a;
        std::optional<std::string> hit;
        for (int i = 0; i < c.times; ++i) {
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
    for (const Miss &m : misses) {
        Aircraft a;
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
    a.update(phase::descent, 0);
    EXPECT_EQ(a.reading(token::engine_anti_ice), 1.0);
    EXPECT_EQ(a.reading(token::wing_anti_ice), 1.0);
    left_click(a, "Anti-Ice Panel", 49, 32);
    a.update(phase::descent, 0);
    EXPECT_EQ(a.reading(token::engine_anti_ice), 0.0);
    const auto changes = a.take_changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].where, "Anti-Ice Panel");
    EXPECT_EQ(changes[0].name, "ENG 1 ANTI-ICE");
    EXPECT_EQ(changes[0].value, 1);
    EXPECT_EQ(changes[2].value, 0);
}

TEST(AircraftKeyboard, DoorsSlidesAndEveryOtherCommandChangeTheirState) {
    Aircraft a;
    a.keystroke("Shift+Ctrl+8");
    EXPECT_EQ(a.state("CABIN DOORS"), 1);
    a.keystroke("Shift+Ctrl+6");
    EXPECT_EQ(a.state("SLIDES ARMED"), 1);
    a.keystroke("Shift+Ctrl+7");
    EXPECT_EQ(a.state("SLIDES ARMED"), 0);
    a.keystroke("Shift+Q");
    EXPECT_EQ(a.state("command Shift+Q"), 1);
    a.key_event(65853, 0);  // armed
    a.update(phase::after_start, 0);
    EXPECT_EQ(a.reading(token::spoilers_armed), 1.0);
    a.keystroke("Shift+K");
    a.update(phase::after_start, 0);
    EXPECT_EQ(a.reading(token::spoilers_armed), 0.0);
}

// Every key event the crew sends, answered as the simulator answers it: from the state the events
// before it leave, the state it moves and where it leaves it.
struct EventCase {
    const char *what;
    std::vector<std::pair<uint32_t, int32_t>> before;
    uint32_t id;
    int32_t value;
    const char *state;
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
        Aircraft a;
        for (const auto &[id, value] : c.before) a.key_event(id, value);
        a.key_event(c.id, c.value);
        EXPECT_EQ(a.state(c.state), c.expected) << c.what;
    }
}

TEST(AircraftKeyEvents, NoneOfThemWorksALightOrTheRudder) {
    Aircraft a;
    for (const EventCase &c : kEventCases) a.key_event(c.id, c.value);
    for (const char *name : {"RUNWAY LIGHTS", "TAXI LIGHTS", "COCKPIT LIGHTS", "RUDDER CHECKED"})
        EXPECT_EQ(a.state(name), -1) << name;
}

TEST(AircraftKeyEvents, TheWheelBrakesAreAppliedForTheUpdateTheKeyComesIn) {
    Aircraft a;
    a.take_changes();
    a.key_event(65588, 0);
    a.update(phase::final_cockpit_prep, 0);
    EXPECT_EQ(a.state("WHEEL BRAKES"), 0) << "let go at the end of the update";
    const auto changes = a.take_changes();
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
    for (int i = 0; i < 18 * 10; ++i) a.update(phase::climb, 0);
    EXPECT_EQ(a.reading(token::gear), 0.0);

    a.key_event(65758, 0);
    a.key_event(65758, 0);
    a.update(phase::after_start, 0);
    EXPECT_NEAR(a.reading(token::flap_handle), 2.0 * 16383.0 / 5.0, 0.5);
    for (int i = 0; i < 5; ++i) a.key_event(65758, 0);
    a.update(phase::after_start, 0);
    EXPECT_NEAR(a.reading(token::flap_handle), 16383.0, 0.5) << "the handle stops at full";
}

TEST(AircraftEngines, StartInTheOrderTheCaptainGivesAndShutDownAtTheGate) {
    Aircraft a;
    a.update(phase::engine_start, 1);
    int updates_to_15 = 0;
    while (a.reading(680) * 1000 <= 570 && updates_to_15 < 2000) {
        a.update(phase::engine_start, 1);
        ++updates_to_15;
    }
    EXPECT_GT(updates_to_15, 18 * 10) << "a start takes its time";
    EXPECT_LT(updates_to_15, 18 * 30);
    EXPECT_EQ(a.reading(642), 0.0) << "engine 1 waits for its order";
    EXPECT_EQ(a.reading(200), 0.0) << "the fuel comes after 15 per cent";
    for (int i = 0; i < 36; ++i) a.update(phase::engine_start, 1);
    EXPECT_GT(a.reading(200), 16000.0) << "engine 3 lit";
    a.update(phase::engine_start, 2);
    EXPECT_GT(a.reading(642), 0.0);
    EXPECT_EQ(a.reading(661), 0.0);
    a.update(phase::after_start_flow, 0);
    EXPECT_GT(a.reading(661), 0.0);
    for (int i = 0; i < 18 * 40; ++i) a.update(phase::after_start, 0);
    EXPECT_EQ(a.reading(638), 5000.0);

    // At the gate: stopped, the captain sets the brake, then cuts the engines.
    for (int i = 0; i < 18 * 20; ++i) a.update(phase::parking, 0);
    EXPECT_EQ(a.reading(token::parking_brake), 1.0);
    EXPECT_LT(a.reading(638), 300.0);
    EXPECT_LT(a.reading(657), 300.0);
    EXPECT_LT(a.reading(676), 300.0);
}

// The ground crew's pushback as pushstart drives it: the call sets the brake, the tug connects,
// holds while the captain releases the brake, pushes, turns right to 180 and stops.
TEST(AircraftPushback, MovesBackTurnsAndStopsAsTheTugIsCommanded) {
    Aircraft a;             // at the gate, heading 270
    a.key_event(65752, 0);  // the call: parking brake
    a.update(phase::engine_start, 0);
    EXPECT_EQ(a.reading(token::parking_brake), 1.0);
    EXPECT_EQ(a.reading(token::ground_speed), 0.0);

    a.key_event(66483, 0);  // connect
    a.update(phase::engine_start, 0);
    EXPECT_GT(a.reading(token::ground_speed), 0.0) << "the tug takes the aircraft";

    int held = 0;
    while (a.reading(token::parking_brake) == 1.0 && held < 200) {  // hold: two toggles every update
        a.key_event(66483, 0);
        a.key_event(66483, 0);
        a.update(phase::engine_start, 0);
        ++held;
    }
    EXPECT_LT(held, 200) << "the captain releases the brake while the tug holds";
    for (int i = 0; i < 40; ++i) {
        a.key_event(66483, 0);
        a.key_event(66483, 0);
        a.update(phase::engine_start, 0);
    }
    EXPECT_LT(a.reading(token::ground_speed), 0.1) << "held";

    for (int i = 0; i < 18 * 10; ++i) a.update(phase::engine_start, 0);  // the straight push
    EXPECT_GT(a.reading(token::ground_speed), 1.0);
    EXPECT_DOUBLE_EQ(a.reading(token::heading), 270.0);

    a.key_event(66483, 0);
    a.key_event(66483, 0);
    a.key_event(65539, 0);  // turn right
    int turned = 0;
    std::vector<int> headings;
    while (std::trunc(a.reading(token::heading)) != 180.0 && turned < 18 * 60) {
        a.update(phase::engine_start, 0);
        headings.push_back(static_cast<int>(std::trunc(a.reading(token::heading))));
        ++turned;
    }
    ASSERT_LT(turned, 18 * 60) << "the nose swings to 180";
    for (std::size_t i = 1; i < headings.size(); ++i)
        ASSERT_GE(headings[i - 1] - headings[i], 0) << "every whole degree is read on the way";
    EXPECT_GT(a.reading(token::ground_speed), 0.5);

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
    for (int i = 0; i < 60; ++i) {
        a.key_event(66483, 0);
        a.key_event(66483, 0);
        a.update(phase::engine_start, 0);
    }
    EXPECT_EQ(a.reading(token::parking_brake), 1.0) << "and then sets the brake";
    a.key_event(66483, 0);  // disconnect
    a.update(phase::engine_start, 0);
    EXPECT_EQ(a.state("TUG CONNECTED"), 0);
}

// The captain's flight, phase by phase, as the crew bar would move it.
TEST(AircraftProfile, FliesTheCaptainsPartPhaseByPhase) {
    Aircraft a;
    a.update(phase::engine_start, 2);
    a.update(phase::after_start_flow, 3);
    for (int i = 0; i < 18 * 40; ++i) a.update(phase::after_start, 0);

    for (int i = 0; i < 18 * 30; ++i) a.update(phase::taxi, 0);
    EXPECT_NEAR(a.reading(token::ground_speed) * 1.944, 15.0, 0.1) << "taxi at 15 knots";
    EXPECT_NEAR(a.reading(token::heading), 250.0, 0.5) << "onto the runway heading";

    for (int i = 0; i < 18 * 20; ++i) a.update(phase::takeoff, 0);
    EXPECT_EQ(a.reading(token::airspeed), 0.0) << "the roll waits for the autothrust";
    a.keystroke("Shift+Ctrl+1");
    double last_vs = 0;
    bool passed_positive_climb_window = false;
    for (int i = 0; i < 18 * 80 && a.reading(token::on_ground) == 1.0; ++i) a.update(phase::takeoff, 0);
    EXPECT_EQ(a.reading(token::on_ground), 0.0) << "lifted off";
    EXPECT_GT(a.reading(token::airspeed), 160.0);
    for (int i = 0; i < 40; ++i) {
        a.update(phase::takeoff, 0);
        const double vs = a.reading(token::vertical_speed);
        if (vs > 10 && vs < 25) passed_positive_climb_window = true;
        last_vs = vs;
    }
    EXPECT_TRUE(passed_positive_climb_window);
    EXPECT_GT(last_vs, 25.0);

    for (int i = 0; i < 18 * 60 * 20; ++i) a.update(phase::after_takeoff, 0);
    EXPECT_NEAR(a.reading(token::altitude), 35000.0, 1.0) << "level at cruise";
    EXPECT_NEAR(a.reading(token::airspeed), 300.0, 0.1);

    for (int i = 0; i < 18 * 60 * 15; ++i) a.update(phase::approach, 0);
    EXPECT_NEAR(a.reading(token::altitude), 3000.0, 1.0);
    EXPECT_NE(a.reading(token::glideslope), 0.0) << "the glideslope is alive";

    for (int i = 0; i < 18 * 60 * 10 && a.reading(token::on_ground) == 0.0; ++i) a.update(phase::decision, 0);
    EXPECT_EQ(a.reading(token::on_ground), 1.0) << "touched down";
    EXPECT_GT(a.reading(token::airspeed), 100.0);
    a.update(phase::rollout, 0);
    for (int i = 0; i < 18 * 5; ++i) a.update(phase::rollout, 0);
    EXPECT_GT(a.reading(token::reverser), 0.04);
}

TEST(AircraftClock, RunsTheTimeOfDayHourAndSecond) {
    Aircraft a(crew::aircraft::Start{.time_of_day = 10.0 * 3600.0 + 59.0 * 60.0 + 59.0});
    EXPECT_EQ(a.reading(token::clock_hour), 10.0);
    for (int i = 0; i < 18; ++i) a.update(phase::final_cockpit_prep, 0);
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
    auto same = [](double a, double b) { return std::isnan(a) ? std::isnan(b) : std::memcmp(&a, &b, sizeof a) == 0; };
    for (const double m : {60.0, 360.0, 86400.0}) {
        std::vector<double> xs = {0.0, -0.0, tiny, -tiny, 0.5, 1.0, 59.0, 179.999, 1e15, -1e15, 1e300, inf, -inf, nan};
        for (const double k : {1.0, 2.0, 3.0, 4.0, -1.0, -2.0}) {
            const double at = k * m;
            xs.insert(xs.end(), {std::nextafter(at, -inf), at, std::nextafter(at, inf), at + 0.25, at - 0.25});
        }
        for (int i = 0; i < 4000; ++i) xs.push_back(-2.0 * m + i * (5.0 * m / 4000.0) + 1.0 / 7.0);
        for (const double x : xs) {
            EXPECT_TRUE(same(crew::aircraft::remainder_of(x, m), std::fmod(x, m))) << x << " mod " << m;
            const double whole = std::floor(x);
            EXPECT_TRUE(same(crew::aircraft::whole_remainder_60(whole), std::fmod(whole, 60.0))) << whole;
        }
    }
}

TEST(Aircraft, TheSameInputsGiveTheSameReadings) {
    auto fly = [] {
        Aircraft a;
        std::vector<std::map<int, double>> out;
        for (int i = 0; i < 18 * 60; ++i) {
            if (i == 10) a.key_event(65752, 0);
            if (i == 20) a.key_event(66483, 0);
            a.update(i < 600 ? phase::engine_start : phase::taxi, i < 300 ? 1 : 2);
            out.push_back(a.readings());
        }
        return out;
    };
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

int32_t engine_anti_ice_on(crew::Sim &sim) {
    sim.tick(1);
    sim.set_var("focomm_e", 1);
    sim.tick(150);
    return static_cast<int32_t>(sim.token(token::engine_anti_ice));
}

TEST(AircraftInTheHost, TheFirstOfficersAntiIceClicksTurnTheReadingOnAtAnyWindowSize) {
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
        EXPECT_THAT(switched, testing::ElementsAre("ENG 1 ANTI-ICE", "ENG 2 ANTI-ICE", "ENG 3 ANTI-ICE"));
        EXPECT_TRUE(sim.records(crew::Kind::AircraftMiss).empty());
    }
}

TEST(AircraftInTheHost, AClickAtAWrongPointIsRecordedAsHittingNoSwitch) {
    auto o = fopanel_options();
    o.addon_windows = {{"Anti-Ice Panel", {true, 648, 278}}};  // twice the design size
    o.open = {1008};
    crew::Sim sim(o);
    PlatWindow panel = plat_find_window_ex(plat_find_window("FS98MAIN", nullptr), nullptr, nullptr, "Anti-Ice Panel");
    ASSERT_NE(panel, nullptr);
    // 49,32 is the engine 1 switch on the design size, but on this window it is 24,16 of the design.
    ASSERT_EQ(plat_post_message(panel, kLeftDown, 1, (32 << 16) | 49), 1);
    const auto misses = sim.records(crew::Kind::AircraftMiss);
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0].text, "Anti-Ice Panel");
    EXPECT_EQ(misses[0].id, kLeftDown);
    EXPECT_EQ(misses[0].x, 25);
    EXPECT_EQ(misses[0].y, 16);
    EXPECT_TRUE(sim.records(crew::Kind::AircraftChange).empty());
    sim.tick(1);
    EXPECT_EQ(sim.token(token::engine_anti_ice), 0.0);
}

TEST(AircraftInTheHost, AReadingSetByHandIsAProblemAndTheAircraftsAnswerStands) {
    crew::Sim sim(fopanel_options());
    sim.set_token(token::altitude, 5000.0);
    const auto problems = sim.records(crew::Kind::Problem);
    ASSERT_EQ(problems.size(), 1u);
    sim.tick(1);
    EXPECT_EQ(sim.token(token::altitude), 0.0);
    sim.set_token(4242, 1.0);  // not the aircraft's: the weather and the like stay settable
    EXPECT_EQ(sim.records(crew::Kind::Problem).size(), 1u);
    EXPECT_EQ(sim.token(4242), 1.0);
}

TEST(AircraftInTheHost, WithoutItTheTokensAreTheScenariosAlone) {
    auto o = fopanel_options();
    o.aircraft = false;
    o.tokens = {{token::altitude, 1234.0}};
    crew::Sim sim(o);
    sim.tick(5);
    EXPECT_EQ(sim.token(token::altitude), 1234.0);
    EXPECT_EQ(sim.aircraft(), nullptr);
}

}  // namespace
