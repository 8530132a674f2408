// State of the flight phases (takeoff to leaving the aircraft). Plain integers, all cleared by the
// first-draw reset except where a default initialiser says otherwise.
#pragma once

#include <cstdint>

#include "frame/tick_sequence.hpp"

namespace deckbar {

// A timed sequence of the flight phases: running flag, tick counter and the stage its rows step
// through (the frame's staged sequence, as the bar's own; run by run_timed).
using FlightTimer = frame::Timer;

// The first officer's own work during his takeoff; cleared whole when he hands control back.
struct FoTakeoff {
    int32_t thrust_timer_on;  // fo_thrust_timer_on
    int32_t thrust_ticks;     // fo_thrust_ticks
    int32_t gear_called;      // fo_gear_called
    int32_t pitch_active;     // fo_pitch_active
    int32_t pitch_step[6];    // the six pitch-step flags, in the order of the pitch table
    int32_t ap_called;        // fo_ap_called
    int32_t profile_called;   // fo_profile_called
    int32_t flap0_called;     // fo_flap0_called
    int32_t flap0_confirmed;  // fo_flap0_confirmed
    int32_t slats_called;     // fo_slats_called
    int32_t slats_confirmed;  // fo_slats_confirmed
    int32_t rotate_on;        // fo_rotate_on
    int32_t rotate_ticks;     // fo_rotate_ticks
};

struct FlightState {
    // Takeoff, climb-out and transition altitude (takeoff.cpp).
    int32_t ca_field_altitude = 0;  // field of the latest takeoff, the "TA" hint's reference
    int32_t fo_field_altitude = 0;
    int32_t fo_flap_reference = 0;
    int32_t rto_active = 0;
    int32_t transition_armed = 0;
    int32_t transition_stage = 0;  // 0 idle, 2 first call made, 3 setting read back
    int32_t transition_done = 0;
    int32_t after_takeoff_done = 0;
    int32_t autoflight_done = 0;
    int32_t ife_played = 0;
    int32_t meals_played = 0;
    FoTakeoff fo{};

    // Timed key actions, started by the calls (and the go-around) and counted in any phase.
    FlightTimer autothrust_key{};
    FlightTimer gear_key{};
    FlightTimer clean_up{};
    FlightTimer flap_key{};
    FlightTimer profile_keys{};
    FlightTimer heading_key{};
    FlightTimer after_slats{};

    // Descent and approach (descent.cpp).
    int32_t descent_begun = 0;
    int32_t prep_landing_played = 0;
    FlightTimer landing_lights{};  // landing_lights_timer_on, _ticks, _stage
    int32_t arrival_pending = 0;
    int32_t arrival_ticks = 0;
    int32_t landing_chime_armed = 0;
    FlightTimer landing_chime{};  // landing_chime_timer_on, _ticks, _stage
    int32_t transition_level_pending = 0;
    int32_t tl_stage = 0;
    int32_t tl_readback_timer_on = 0;
    int32_t tl_readback_ticks = 0;

    // Final approach, go-around and rollout (final_approach.cpp).
    int32_t flap_lever_timer_on = 0;
    int32_t flap_lever_ticks = 0;
    int32_t gear_down_timer_on = 0;
    int32_t gear_down_ticks = 0;
    int32_t go_around_armed = 0;
    int32_t go_around_timer_on = 0;
    int32_t go_around_ticks = 0;
    int32_t go_around_flap_done = 0;
    int32_t gs_alive_called = 0;
    int32_t loc_alive_called = 0;
    int32_t reverse_stage = 0;  // 0, 1 after "readyreverse", 2 after "reverseout"
    int32_t rollout_80_called = 0;

    // After landing, parking and leaving (arrival.cpp).
    int32_t after_landing_running = 0;
    int32_t after_landing_ticks = 0;
    int32_t taxi_gate_pending = 0;
    int32_t taxi_gate_ticks = 0;
    int32_t shutdown_latched = 1;  // a fresh load waits for a flight before the shutdown flow may run
    FlightTimer shutdown{};        // shutdown_running, _ticks, _stage
    int32_t park_eai_stage = 0;
    int32_t park_wai_stage = 0;
    FlightTimer post_shutdown{};  // post_shutdown_timer_on, _ticks, _stage
    int32_t park_air_latched = 0;
    FlightTimer park_air{};  // park_air_timer_on, _ticks, _stage
    FlightTimer leaving{};   // leaving_timer_on, _ticks, _stage
};

}  // namespace deckbar
