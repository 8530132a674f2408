// The crew bar's module state: the bar's own values, the ground phases' (cockpit preparation to
// before takeoff) and, in `flight`, the flight phases'. All plain integers in one struct, so the
// first-draw reset is `state = State{}`; a non-zero start value is a default initialiser.
#pragma once

#include <cstdint>

#include "flight_state.hpp"
#include "frame/shared_vars.hpp"
#include "frame/tick_sequence.hpp"

// Hidden, as everything a gauge file defines but its three exports: each use of the state then
// addresses it from the code directly rather than through the module's address table.
#pragma GCC visibility push(hidden)
namespace deckbar {

// A timed sequence: running flag, tick counter and the stage its rows step through.
using Timer = frame::Timer;

struct State {
    // The bar (display, keys, buttons, housekeeping).
    int32_t flow_step = 0;             // progress of the current phase's flow or checklist
    int32_t green_held = 0;            // 1 while the left button is held on GREEN
    int32_t red_held = 0;              // 1 while the left button is held on RED
    int32_t climb_mode_choice = 0;     // climb-out mode call: 0, 1 or 2
    int32_t final_flap_stage = 0;      // last flap call of the final approach; 99 after the display right click
    int32_t cabin_ready_takeoff = 0;   // purser has reported the cabin ready for takeoff
    int32_t cabin_ready_landing = 0;   // purser has reported the cabin ready for landing
    int32_t light_toggle_request = 0;  // 1 PNL clicked, toggle pending; 2 toggle done
    int32_t seatbelt_called_on = 0;    // SB says the "off" phrase next when 1
    int32_t wipers_called_on = 0;      // WP says the "off" phrase next when 1
    int32_t slides_key_pending = 0;
    int32_t slides_key_ticks = 0;
    int32_t ramp_key_pending = 0;
    int32_t ramp_key_ticks = 0;
    int32_t atc_pa_played = 0;
    int32_t freight_checked = 0;
    int32_t fa_request_armed = 0;
    int32_t fa_request_timer_on = 0;
    int32_t fa_request_ticks = 0;
    int32_t fa_request_stage = 0;
    int32_t taxi_speed_called = 0;
    int32_t sound_busy = 0;              // Playing_Sound_Status of this tick
    int32_t eai_switch_value = 0;        // engine anti-ice switch (token 742), truncated
    int32_t phase_before_excursion = 0;  // last phase other than go-around and rejected takeoff

    // Before start: the pushback hand-off (stage = tug_called).
    Timer pushback{};

    // Engine start and the after-start flow.
    int32_t eng1_stage = 0, eng2_stage = 0, eng3_stage = 0;  // 1 after the 15 %, 2 after the 45 % call
    int32_t eng1_fuel_called = 0, eng2_fuel_called = 0, eng3_fuel_called = 0;
    int32_t eng2_armed = 0;      // engine 2's start has been ordered; only the reset clears it
    int32_t start_timer_on = 0;  // from a fuel-on call to the next 45 % call
    int32_t start_ticks = 0;
    int32_t stab_timer_on = 0;  // from a 45 % call to the stabilised call
    int32_t stab_ticks = 0;
    int32_t after_start_running = 0;
    int32_t after_start_ticks = 0;  // the bar shows "WAIT" while non-zero
    int32_t anti_ice_stage = 0;     // 0 to 4
    int32_t air_stage = 0;          // 0 to 4
    int32_t wing_ai_commanded = 0;  // once per load
    int32_t stab_trim_reading = 0;  // token 783 as a float, times 10000, truncated

    // Controls check, cabin-report prompt and line-up.
    Timer controls{};
    Timer takeoff_chime{};
    Timer lineup{};

    FlightState flight;
};

extern State state;

}  // namespace deckbar
#pragma GCC visibility pop
