// After landing (phase 16), parking (17) and leaving the aircraft (18): the first officer's timed
// flows on the aircraft's panels, the taxi-to-gate announcement, the parking checklist and air
// click, the shutdown flow that ends with the flight engineer's call, the anti-ice clicks after it,
// the airborne re-arm and the leaving flow that returns the crew to phase 0.
// Reads `checklist`, `green`, `open_pa`, `wai`, `eai_switch_value` and tokens 60, 323, 621, 638,
// 657, 676; writes `checklist`, `green`, `isthruflight`, `resetpf`, `engtalk`.
#include "flight_inputs.hpp"
#include "hosts.hpp"

namespace deckbar {
namespace {

using namespace flight;
using frame::panel::air;
using frame::panel::anti_ice;
using frame::panel::communications;
using frame::panel::electrical;
using frame::panel::inertial;
using frame::panel::lights;

FlightState &f = state.flight;
void open(const frame::AircraftPanel &p) { frame::open_panel_window(p.ident); }
void close(const frame::AircraftPanel &p) { frame::close_panel_window(p.ident); }

// ---------------------------------------------------------------------------------------------
// After landing (phase 16): one GREEN press starts the first officer's flow, which steps
// `flow_step` by its counter and moves the crew to parking when the counter passes 400.

void end_after_landing() {
    play("al", "complete.wav");
    f.after_landing_running = 0;
    f.after_landing_ticks = 0;
    to_phase(phase::parking);
    f.gs_alive_called = 0;
    f.loc_alive_called = 0;
    f.shutdown_latched = 0;
    f.taxi_gate_pending = 1;
}

int32_t *const kFlowStep = &state.flow_step;

// clang-format off
const TimedRow kAfterLandingFlow[] = {
    { 40, kOpen, kFlowStep,  1, nullptr, [] { frame::trigger_key_event(key::strobe_lights, 0); },                       2},
    { 60, kOpen, kFlowStep,  2, nullptr, [] { frame::trigger_key_event(key::landing_lights, 0); },                       3},
    { 80, kOpen, kFlowStep,  3, clean_up_test_clear,
                                  [] { if (clean_up_test() == 1.0) key_shift('K'); }, 4},
    {100, kOpen, kFlowStep,  4, nullptr, [] { key_shift_ctrl('R'); key_shift_ctrl('R'); },                   5},
    {120, kOpen, kFlowStep,  5, nullptr, [] { frame::trigger_key_event(key::flaps_up, 0); },                           6},
    {140, kOpen, kFlowStep,  6, nullptr, [] { for (int i = 0; i < 5; ++i) frame::trigger_key_event(key::autobrake_down, 0);
                                       frame::trigger_key_event(key::autobrake_up, 0); },                       7},
    {170, kOpen, kFlowStep,  7, nullptr, [] { open(electrical); key_shift('U'); }, 8},
    {190, kOpen, kFlowStep,  8, nullptr, [] { frame::left_click(electrical, 405, 147);
                                       key_shift('I'); },                  9},
    {210, kOpen, kFlowStep,  9, nullptr, [] { close(electrical); open(communications); },                  10},
    {230, kOpen, kFlowStep, 10, nullptr, [] { frame::left_click(communications, 272, 573);
                                       frame::left_click(communications, 272, 573); },              11},
    {250, kOpen, kFlowStep, 11, nullptr, [] { close(communications); frame::trigger_key_event(key::spoilers_arm_off, 0); }, 12},
    {400, kOpen, kFlowStep, kAny, nullptr, [] { end_after_landing(); },                               0},
};
const TimedRow kTaxiToGate[] = {
    {150, kOpen, nullptr, kAny, [] { return open_pa == 0 || open_pa == 1; },
                              [] { if (open_pa == 1) play("facabin", "taxigate.wav");
                                   f.taxi_gate_pending = 0; f.taxi_gate_ticks = 0; }, 0},
};
// clang-format on

// clang-format off
constexpr auto kAfterLanding = numbered({
    // item condition folder file     pick     then
    {kItem, nullptr,  "al",  "1.wav", nullptr, [] { f.after_landing_running = 1; }},
});
// clang-format on

void after_landing() {
    run_checklist(phase::after_landing, kAfterLanding);
    run_timed(f.after_landing_running, f.after_landing_ticks, kAfterLandingFlow);
    run_timed(f.taxi_gate_pending, f.taxi_gate_ticks, kTaxiToGate);
}

// ---------------------------------------------------------------------------------------------
// Parking (phase 17): the checklist, the air click, the shutdown flow and what follows it.

// clang-format off
constexpr auto kParkingChecklist = numbered({
    {kItem, nullptr, "pk", "1.wav", nullptr, [] {
        f.reverse_stage = 0;
        isthruflight = 1;
        state.climb_mode_choice = 0;
        f.after_takeoff_done = 0;
        // A transition-altitude exchange left open (no recording and no region, or no last RED)
        // would hold its stage into the next flight, which then never hears the altimeter call.
        f.transition_armed = 0;
        f.transition_stage = 0; }},
    {kItem, nullptr, "pk", nullptr, [] { return park_test() != 0.0 ? "2.wav" : "2a.wav"; }, nullptr},
    {kItem, nullptr, "pk", "3.wav", nullptr, [] { to_phase(phase::leaving); resetpf = 1; }, kDone},
});
// clang-format on

// clang-format off
const TimedRow kParkAir[] = {
    {20, kOpen, &f.park_air.stage, 0, nullptr, [] { open(air); },                          1},
    {40, kOpen, &f.park_air.stage, 1, nullptr, [] { frame::left_click(air, 405, 160); },   2},
    {60, kOpen, &f.park_air.stage, 2, nullptr, [] { close(air); end(f.park_air); },        0},
};

int32_t *const kShutdownStage = &state.flight.shutdown.stage;
int32_t *const kParkEai = &state.flight.park_eai_stage;
int32_t *const kParkWai = &state.flight.park_wai_stage;

const TimedRow kShutdownFlow[] = {
    { 80, kOpen, kShutdownStage,  0, nullptr, [] { open(lights); },                                          4},
    {100, kOpen, kShutdownStage,  4, nullptr, [] { frame::right_click(lights, 871, 44);
                                            frame::right_click(lights, 871, 44); },                   5},
    {120, kOpen, kShutdownStage,  5, nullptr, [] { close(lights); open(electrical); },                       6},
    {140, kOpen, kShutdownStage,  6, nullptr, [] { frame::left_click(electrical, 44, 157); },                7},
    {200, kOpen, kShutdownStage,  7, nullptr, [] { close(electrical); open(inertial);
                                            frame::trigger_key_event(key::door, 0); },                    8},
    {220, kOpen, kShutdownStage,  8, nullptr, [] { frame::left_click(inertial, 45, 72); },                   9},
    {240, kOpen, kShutdownStage,  9, nullptr, [] { frame::left_click(inertial, 131, 72); },                  10},
    {260, kOpen, kShutdownStage, 10, nullptr, [] { frame::left_click(inertial, 224, 72); },                  11},
    {280, kOpen, kShutdownStage, 11, nullptr, [] { close(inertial); key_shift_ctrl('C'); }, 12},
    {300, kOpen, kParkEai,        0, [] { return state.eai_switch_value == 1; }, [] { open(anti_ice); },     1},
    {320, kOpen, kParkEai,        1, nullptr, [] { frame::left_click(anti_ice, 49, 32); },                   2},
    {340, kOpen, kParkEai,        2, nullptr, [] { frame::left_click(anti_ice, 98, 30); },                   3},
    {360, kOpen, kParkEai,        3, nullptr, [] { frame::left_click(anti_ice, 147, 33); },                  4},
    {420, kOpen, kParkWai,        0, [] { return wai == 1; }, [] { frame::left_click(anti_ice, 208, 30); },  1},
    {440, kOpen, kParkWai,        1, nullptr, [] { frame::left_click(anti_ice, 260, 32); },                  2},
    {460, kOpen, kParkEai,        4, nullptr, [] { close(anti_ice); },                                       7},
    {480, kOpen, kShutdownStage, 12, nullptr, [] { play("eng", "en1.wav"); engtalk = 2;
                                            start(f.post_shutdown); },                                13},
    {500, kOpen, kShutdownStage, 13, nullptr, [] { frame::open_panel_window(30000);  // the bar
                                            end(f.shutdown); f.park_eai_stage = 0; f.park_wai_stage = 0; }, 0},
};

const TimedRow kPostShutdown[] = {
    { 60, kOpen, &f.post_shutdown.stage, 0, nullptr, [] { open(anti_ice); },                          1},
    { 80, kOpen, &f.post_shutdown.stage, 1, nullptr, [] { frame::left_click(anti_ice, 60, 105); },    2},
    {100, kOpen, &f.post_shutdown.stage, 2, nullptr, [] { frame::left_click(anti_ice, 146, 97); },    3},
    {120, kOpen, &f.post_shutdown.stage, 3, nullptr, [] { close(anti_ice); end(f.post_shutdown); },   0},
};
// clang-format on

void parking() {
    run_checklist(phase::parking, kParkingChecklist);

    if (park_test() != 0.0 && checklist == phase::parking && f.park_air_latched == 0 && f.rollout_80_called == 1) {
        start(f.park_air);
        f.park_air_latched = 1;
    }
    run_timed(f.park_air, kParkAir);

    if (engines_shut_down() && checklist == phase::parking && f.shutdown_latched == 0) {
        start(f.shutdown);
        f.shutdown_latched = 1;
        key_shift('W');
    }
    run_timed(f.shutdown, kShutdownFlow);
    run_timed(f.post_shutdown, kPostShutdown);

    // Airborne again: the next parking may run the shutdown flow and the air click once more.
    if (ground_flag() == 0.0 && f.shutdown_latched == 1) {
        f.shutdown_latched = 0;
        f.park_air_latched = 0;
        f.rollout_80_called = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Leaving (phase 18): two GREEN items; the flow started by the first runs to its end in any phase.

// clang-format off
const TimedRow kLeavingFlow[] = {
    { 50, kOpen, &f.leaving.stage, 0, nullptr, [] { open(lights); },                               1},
    { 70, kOpen, &f.leaving.stage, 1, nullptr, [] { frame::right_click(lights, 657, 46);
                                             frame::right_click(lights, 657, 46); },        2},
    { 90, kOpen, &f.leaving.stage, 2, nullptr, [] { close(lights); open(electrical); },            3},
    {110, kOpen, &f.leaving.stage, 3, nullptr, [] { frame::left_click(electrical, 408, 149); },    4},
    {150, kOpen, &f.leaving.stage, 4, nullptr, [] { frame::left_click(electrical, 33, 20); },      5},
    {170, kOpen, &f.leaving.stage, 5, nullptr, [] { frame::left_click(electrical, 33, 20); },      6},
    {190, kOpen, &f.leaving.stage, 6, nullptr, [] { close(electrical); end(f.leaving); },          0},
};
// clang-format on

// clang-format off
constexpr auto kLeaving = numbered({
    // item condition folder file     pick     then                                         flow after
    {kItem, nullptr,  "lv",  "1.wav", nullptr, [] { start(f.leaving); }},
    {kItem, nullptr,  "lv",  "2.wav", nullptr, [] { to_phase(phase::final_cockpit_prep); }, kDone},
});
// clang-format on

void leaving() {
    run_checklist(phase::leaving, kLeaving);
    run_timed(f.leaving, kLeavingFlow);
}

void after_landing_tick() { after_landing(); }
void parking_tick() { parking(); }
void leaving_tick() { leaving(); }

}  // namespace

FLOAT64 GAUGE_CALL after_landing_host(ELEMENT_STRING *e) { return frame::logic<after_landing_tick>(e); }
FLOAT64 GAUGE_CALL parking_host(ELEMENT_STRING *e) { return frame::logic<parking_tick>(e); }
FLOAT64 GAUGE_CALL leaving_host(ELEMENT_STRING *e) { return frame::logic<leaving_tick>(e); }

}  // namespace deckbar
