// Takeoff to cruise: the captain's and the first officer's takeoffs (phase 8), the rejected
// takeoff (110), climb and clean-up (9), after takeoff (10), the transition-altitude exchange, the
// cruise announcements, the ground resets and the timed key actions that the calls start.
// Reads `checklist`, `green`, `red`, `fotakeoff`, the V-speeds, `acca`, `transalt`, `region`,
// `open_pa` and tokens 61, 74, 60, 614, 128, 78, 328, 331, 621; writes `checklist`, `green`, `red`.
#include "flight_inputs.hpp"
#include "hosts.hpp"

namespace deckbar {
namespace {

using namespace flight;

FlightState &f = state.flight;

// ---------------------------------------------------------------------------------------------
// Timed key actions: started by the calls below (and the go-around), counted every tick in any
// phase. A timer started in this host counts 1 on the tick of its call.

// clang-format off
const TimedRow kAutothrustKey[] = {
    {25,  kOpen, nullptr, kAny, nullptr, [] { key_shift_ctrl('1'); end(f.autothrust_key); }, kAny},
};
const TimedRow kGearKey[] = {
    {30,  kOpen, nullptr, kAny, nullptr, [] { frame::trigger_key_event(key::gear_up, 0); end(f.gear_key); }, kAny},
};
const TimedRow kCleanUp[] = {
    {60,  kOpen, &f.clean_up.stage, 0, nullptr, [] { frame::trigger_key_event(key::landing_lights, 0); }, 1},
    {80,  kOpen, &f.clean_up.stage, 1, nullptr, [] { key_shift_ctrl('R'); key_shift_ctrl('R'); }, 2},
    {100, kOpen, &f.clean_up.stage, 2, clean_up_test_clear,  // other readings: the timer waits
                                     [] { if (clean_up_test() == 1.0) key_shift('K'); end(f.clean_up); }, kAny},
};
const TimedRow kFlapKey[] = {
    {25,  kOpen, nullptr, kAny, nullptr, [] { frame::trigger_key_event(key::flaps_retract, 0); end(f.flap_key); }, kAny},
};
const TimedRow kProfileKeys[] = {
    {30,  kOpen, &f.profile_keys.stage, 0, nullptr, [] { key_shift_ctrl('2'); }, 1},
    {55,  kOpen, &f.profile_keys.stage, 1, nullptr, [] { key_shift_ctrl('3'); end(f.profile_keys); }, kAny},
};
const TimedRow kHeadingKey[] = {
    {30,  kOpen, nullptr, kAny, nullptr, [] { key_shift_ctrl('9'); end(f.heading_key); }, kAny},
};
const TimedRow kAfterSlats[] = {
    {250, kOpen, &f.after_slats.stage, 0, nullptr, [] { frame::trigger_key_event(key::autobrake_down, 0);
                                                        frame::trigger_key_event(key::autobrake_down, 0);
                                                        frame::trigger_key_event(key::autobrake_up, 0); }, 1},
    {270, kOpen, &f.after_slats.stage, 1, nullptr, [] { frame::trigger_key_event(key::spoilers_arm_off, 0); }, 2},
    {290, kOpen, &f.after_slats.stage, 2, nullptr, [] { key_shift('I'); end(f.after_slats); }, kAny},
};
// clang-format on

void timed_key_actions() {
    run_timed(f.autothrust_key, kAutothrustKey);
    run_timed(f.gear_key, kGearKey);
    run_timed(f.clean_up, kCleanUp);
    run_timed(f.flap_key, kFlapKey);
    run_timed(f.profile_keys, kProfileKeys);
    run_timed(f.heading_key, kHeadingKey);
    run_timed(f.after_slats, kAfterSlats);
}

// ---------------------------------------------------------------------------------------------
// Captain's takeoff (phase 8, `fotakeoff` = 0): one GREEN press, then the first officer's speed
// calls by airspeed, each once in order; positive climb ends the phase whatever has been called.

bool captains_takeoff() { return fotakeoff == 0; }

// clang-format off
constexpr auto kCaptainsTakeoff = numbered({
    {kItem, captains_takeoff, "to", "autothrust.wav", nullptr, [] {
        f.ca_field_altitude = truncate(altitude());
        start(f.autothrust_key); }},
});
// clang-format on

struct SpeedCall {
    int32_t flow_step;
    double (*above)();  // knots
    const char *file;   // under "to\"
};
// clang-format off
const SpeedCall kSpeedCalls[] = {
    {1, [] { return 80.0; },            "80.wav"},
    {2, [] { return as_unsigned(v1); }, "v1.wav"},
    {3, [] { return as_unsigned(vr); }, "vr.wav"},
};
// clang-format on

void captains_takeoff_tick() {
    run_checklist(phase::takeoff, kCaptainsTakeoff);
    if (checklist != phase::takeoff || !captains_takeoff()) return;
    for (const SpeedCall &call : kSpeedCalls) {
        if (state.flow_step == call.flow_step && airspeed() > call.above()) {
            play("to", call.file);
            state.flow_step = call.flow_step + 1;
        }
    }
    if (climb_rate_test() > 10 && climb_rate_test() < 25) {
        play("to", "posclimb.wav");
        to_phase(phase::climb);
        start(f.gear_key);
        start(f.clean_up);
    }
}

// Rejected takeoff, both variants: any RED press on the ground in phase 8 (the move changes
// nothing but the phase); back to the before-takeoff checklist below 30 knots.
void rejected_takeoff() {
    if (checklist == phase::takeoff && red != 0 && f.rto_active == 0 && on_ground()) {
        play("to", "reject.wav");
        f.rto_active = 1;
        checklist = phase::rejected_takeoff;
    }
    if (checklist == phase::rejected_takeoff && f.rto_active == 1 && airspeed() < 30) {
        to_phase_clearing_red(phase::before_takeoff);
        f.rto_active = 0;
        // A rejected first officer's takeoff would leave his thrust timer and flags where they
        // stopped, and the next takeoff roll would resume them before the captain hands over;
        // clear them as the hand-back does.
        f.fo = {};
        f.fo_field_altitude = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Climb and clean-up (phase 9) and after takeoff (phase 10).

bool mode_profile() { return state.climb_mode_choice == 0; }
bool mode_heading() { return state.climb_mode_choice == 1; }
bool mode_none_airborne() { return state.climb_mode_choice == 2 && ground_flag() == 0.0; }

// Its counts are written out: the third line answers before any press (green 0), when no climb
// mode was chosen in the air, and stands in for the first press.
// clang-format off
const Step kClimbAndCleanUp[] = {
    // green flow condition        folder file                pick     next then
    {1, 0, mode_profile,       "to", "engageprofile.wav", nullptr, 1, [] { start(f.profile_keys); }},
    {1, 0, mode_heading,       "to", "pullhdg.wav",       nullptr, 1, [] { start(f.heading_key); }},
    {0, 0, mode_none_airborne, "to", nullptr,             nullptr, 1, [] { green = 1; }},
    {2, 1, nullptr,            "to", "flap0.wav",         nullptr, 2, [] { start(f.flap_key); }},
    {3, 2, nullptr,            "to", "slats.wav",         nullptr, 0, [] {
        start(f.flap_key);
        to_phase(phase::after_takeoff);
        start(f.after_slats); }},
};

constexpr auto kAfterTakeoff = numbered({
    {kItem, nullptr, "to", nullptr, [] { return f.transition_done == 0 ? "afterto.wav" : "aftertoa.wav"; }, [] {
        to_phase(phase::descent);
        f.after_takeoff_done = 1; }, kDone},
});
// clang-format on

// Below `transalt` - 500, formed in 32 bits and taken as unsigned: a transition altitude under 500
// feet wraps to a very large limit, so the order is available at any altitude.
bool below_autoflight_limit() { return altitude() < as_unsigned(sum32(transalt, -500)); }

// Autoflight on: RED in phases 9 and 10 of the captain's takeoff.
void autoflight_on() {
    if ((checklist == phase::climb || checklist == phase::after_takeoff) && red == 1 && f.autoflight_done == 0 &&
        fotakeoff != 1 && below_autoflight_limit()) {
        play("to", "autoflighton.wav");
        f.autoflight_done = 1;
        red = 0;
        start(f.autothrust_key);
    }
}

// ---------------------------------------------------------------------------------------------
// Transition altitude: once armed, in any phase. The first officer's call sets `red` to 1, so the
// captain's next RED press (2) reads the setting and the one after (3) ends the exchange.

struct TransitionCall {
    int32_t transalt;
    const char *file;  // under "trans\"
};
// clang-format off
const TransitionCall kTransitionCalls[] = {
    {18000, "2992ta180.wav"},
    { 3000, "1013ta30.wav"},  { 3500, "1013ta35.wav"},  { 4000, "1013ta40.wav"},  { 4500, "1013ta45.wav"},
    { 5000, "1013ta50.wav"},  { 5500, "1013ta55.wav"},  { 6000, "1013ta60.wav"},  { 6500, "1013ta65.wav"},
    { 7000, "1013ta70.wav"},  { 7500, "1013ta75.wav"},  { 8000, "1013ta80.wav"},  { 9000, "1013ta90.wav"},
    {10000, "1013ta100.wav"}, {11000, "1013ta110.wav"}, {12000, "1013ta120.wav"}, {13000, "1013ta130.wav"},
    {14000, "1013ta140.wav"}, {15000, "1013ta150.wav"}, {16000, "1013ta160.wav"},
    {17000, "1013ta160.wav"},  // there is no recording of its own for 17000
};
// clang-format on

const char *transition_call(int32_t altitude_ft) {
    for (const TransitionCall &c : kTransitionCalls)
        if (c.transalt == altitude_ft) return c.file;
    return nullptr;
}

void end_transition_exchange() {
    red = 0;
    f.transition_armed = 0;
    f.transition_stage = 0;
    f.transition_done = 1;
}

void transition_altitude() {
    if (f.transition_armed != 1) return;
    if (altitude() > as_unsigned(transalt) && f.transition_stage == 0) {
        play("to", "altim.wav");
        f.transition_stage = 2;
        red = 1;
    }
    const char *setting = transition_call(transalt);
    if (red == 2 && f.transition_stage == 2 && setting != nullptr) {
        play("trans", setting);
        f.transition_stage = 3;
    }
    if (red == 2 && f.transition_stage == 2 && setting == nullptr && region != 0) {
        play("trans", "generic.wav");
        end_transition_exchange();
    }
    if (red == 3 && f.transition_stage == 3) {
        play("to", f.after_takeoff_done == 1 ? "top.wav" : "top2.wav");
        end_transition_exchange();
    }
}

// ---------------------------------------------------------------------------------------------
// Cruise announcements and the resets on the ground.

void cruise_announcements() {
    if (checklist != phase::descent || open_pa != 1) return;
    if (f.ife_played == 0 && altitude() > 21000 && altitude() < 23000) {
        play("facabin", "ife.wav");
        f.ife_played = 1;
    }
    if (f.meals_played == 0 && altitude() > 31000 && altitude() < 33000) {
        play("facabin", "meals.wav");
        f.meals_played = 1;
    }
}

void ground_resets() {
    if (!on_ground()) return;
    f.meals_played = 0;
    f.ife_played = 0;
    f.autoflight_done = 0;
    f.transition_done = 0;
}

// ---------------------------------------------------------------------------------------------
// First officer's takeoff (phase 8, `fotakeoff` = 1): the captain's calls, one per GREEN press.

bool fo_takeoff() { return fotakeoff == 1; }

void hand_back_control() {
    to_phase(phase::after_takeoff);
    f.fo = {};
    f.fo_field_altitude = 0;
}

// clang-format off
constexpr auto kCaptainsCalls = numbered({
    // item condition   folder  file                    pick     then                                         flow after
    {kItem, fo_takeoff, "foto", "control.wav",          nullptr, [] {
        f.fo_field_altitude = truncate(altitude());
        f.ca_field_altitude = f.fo_field_altitude;  // the "TA" hint measures from the latest takeoff's field
        f.fo.thrust_timer_on = 1; }},
    {kItem, fo_takeoff, "foto", "thrustengaged_fo.wav", nullptr, [] { f.fo_flap_reference = truncate(flap_handle()); }},
    {kItem, fo_takeoff, "foto", "thrustset_fo.wav",     nullptr, nullptr},
    {kItem, fo_takeoff, "foto", "80_fo.wav",            nullptr, nullptr},
    {kItem, fo_takeoff, "foto", "v1_fo.wav",            nullptr, nullptr},
    {kItem, fo_takeoff, "foto", "vr_fo.wav",            nullptr, [] { f.fo.rotate_on = 1; }},
    {kItem, fo_takeoff, "foto", "pc_fo.wav",            nullptr, [] { f.transition_armed = 1; }},
    {kItem, fo_takeoff, "foto", "gearlights_fo.wav",    nullptr, nullptr},
    {kItem, fo_takeoff, "foto", "fr_ca.wav",            nullptr, nullptr},
    {kItem, fo_takeoff, "foto", "sr_ca.wav",            nullptr, nullptr},
    {kItem, fo_takeoff, "foto", "recontrol.wav",        nullptr, hand_back_control,                           kDone},
});

// Pitch steps: each fires once while the pitch attitude (truncated) is below its limit.
struct PitchStep {
    int32_t below;
    int32_t value;  // of key event 65694
};
const PitchStep kPitchSteps[6] = {
    {-21, 6000}, {-20, 4000}, {-19, 0}, {-18, -2000}, {-14, -4000}, {-13, -6000},
};
// clang-format on

void fo_thrust() {
    if (f.fo.thrust_timer_on == 1) f.fo.thrust_ticks += 1;
    if (f.fo.thrust_ticks > 70 && thrust_reading() < 10000) {
        frame::trigger_key_event(key::throttles_step_up, 0);
        frame::trigger_key_event(key::throttles_step_up, 0);
    }
    if (f.fo.thrust_ticks > 230) {
        f.fo.thrust_timer_on = 0;
        f.fo.thrust_ticks = 0;
        play("foto", "tothrust_ca.wav");
    }
}

// The calls measured from the field wait for the control call that records it: before it the
// field reads 0, and at any airport above 400 feet they would come on the runway.
bool field_recorded() { return state.flow_step >= 1; }

void fo_gear_and_autoflight() {
    if (f.fo.gear_called == 0 && gear_position() == 0.0) {
        play("foto", "gear_fo.wav");
        f.fo.gear_called = 1;
        f.fo.pitch_active = 1;
    }
    if (!field_recorded()) return;
    if (f.fo.ap_called == 0 && sum32(f.fo_field_altitude, 400) < altitude()) {
        play("foto", "ap_fo.wav");
        f.fo.ap_called = 1;
    }
    if (f.fo.profile_called == 0 && sum32(f.fo_field_altitude, 600) < altitude()) {
        play("foto", "profile_fo.wav");
        f.fo.profile_called = 1;
    }
}

// Any phase: the steps only run once the gear call has started them.
void fo_pitch() {
    if (f.fo.pitch_active != 1) return;
    const int32_t pitch = truncate(pitch_reading());
    for (int i = 0; i < 6; ++i) {
        if (f.fo.pitch_step[i] == 0 && pitch < kPitchSteps[i].below) {
            frame::trigger_key_event(key::elevator_set, kPitchSteps[i].value);
            f.fo.pitch_step[i] = 1;
        }
    }
}

void fo_flaps_and_slats() {
    const bool above_acceleration = field_recorded() && altitude() > sum32(f.fo_field_altitude, acca);
    if (f.fo.flap0_called == 0 && above_acceleration && airspeed() > sum32(v2, 10)) {
        play("foto", "f0_fo.wav");
        f.fo.flap0_called = 1;
    }
    if (f.fo.flap0_called == 1 && f.fo.flap0_confirmed == 0 && flap_handle() != f.fo_flap_reference) {
        play("foto", "f0_ca.wav");
        f.fo.flap0_confirmed = 1;
    }
    if (f.fo.slats_called == 0 && above_acceleration && airspeed() > as_unsigned(v3)) {
        play("foto", "s0_fo.wav");
        f.fo.slats_called = 1;
    }
    if (f.fo.slats_called == 1 && f.fo.slats_confirmed == 0 && flap_handle() == 0.0) {
        play("foto", "s0_ca.wav");
        f.fo.slats_confirmed = 1;
    }
}

// Rotation runs to its end in any phase once the VR call has started it, so a phase change in the
// middle never leaves a count that a later takeoff would resume.
void fo_rotation() {
    if (f.fo.rotate_on == 1) f.fo.rotate_ticks += 1;
    if (f.fo.rotate_ticks >= 21 && f.fo.rotate_ticks <= 94) frame::send_keystroke(frame::kKeyDown, false, false);
    if (f.fo.rotate_ticks > 140) {
        f.fo.rotate_on = 0;
        f.fo.rotate_ticks = 0;
    }
}

bool in_fo_takeoff() { return checklist == phase::takeoff && fo_takeoff(); }

void takeoff_climb_tick() {
    captains_takeoff_tick();
    rejected_takeoff();
    run_checklist(phase::climb, kClimbAndCleanUp);
    autoflight_on();
    run_checklist(phase::after_takeoff, kAfterTakeoff);
    transition_altitude();
    cruise_announcements();
    ground_resets();
    timed_key_actions();
}

// The captain's calls may hand control back (phase 10), after which the phase-8 actions stop.
void fo_takeoff_tick() {
    run_checklist(phase::takeoff, kCaptainsCalls);
    if (in_fo_takeoff()) {
        fo_thrust();
        fo_gear_and_autoflight();
    }
    fo_pitch();
    if (in_fo_takeoff()) fo_flaps_and_slats();
    fo_rotation();
}

}  // namespace

FLOAT64 GAUGE_CALL takeoff_climb_host(ELEMENT_STRING *e) { return frame::logic<takeoff_climb_tick>(e); }
FLOAT64 GAUGE_CALL fo_takeoff_host(ELEMENT_STRING *e) { return frame::logic<fo_takeoff_tick>(e); }

}  // namespace deckbar
