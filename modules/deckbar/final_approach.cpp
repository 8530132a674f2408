// Final approach (phase 13), decision (14), touchdown, rollout (15) and the go-around (100): the
// first officer's flap and gear calls with their delayed lever events, the landing checklist, the
// go-around sequence and the speed and reverser calls of the rollout.
// Reads `checklist`, `green`, `red`, `landingflap`, `landingbrake` and tokens 61, 60, 328, 331,
// 641; writes `checklist`, `green`, `red`, `brief`.
#include "flight_inputs.hpp"
#include "hosts.hpp"

namespace deckbar {
namespace {

using namespace flight;

FlightState &f = state.flight;

// ---------------------------------------------------------------------------------------------
// Final approach (phase 13, GREEN). Rows are tested in order, so a row that sets `green` and
// `flow_step` for the next one (the gear already down) lets that one follow in the same tick.

void flap_lever_timer_on() { f.flap_lever_timer_on = 1; }

bool gear_up() { return gear_position() == 0.0; }
bool gear_not_up() { return gear_position() != 0.0; }
bool flaps_35() { return landingflap == 0; }
bool flaps_50() { return landingflap == 1; }

// The flap and gear calls are steps of the flaps as much as of a list: with the gear not up the
// gear call is passed over, and flaps 50 take a second press at flow step 1 after the flaps-35
// call. Their counts are written out; the landing checklist carries on from them.
// clang-format off
const Step kFlapAndGearCalls[] = {
    // green flow condition  folder file           pick     next then
    {1, 0, nullptr,     "fi", "slats.wav",    nullptr, 1, [] { frame::trigger_key_event(key::flaps_up, 0); flap_lever_timer_on();
                                                               state.final_flap_stage = 1; }},
    {2, 1, nullptr,     "fi", "flap15.wav",   nullptr, 2, [] { flap_lever_timer_on(); state.final_flap_stage = 2; red = 0; }},
    {3, 2, nullptr,     "fi", "flap28.wav",   nullptr, 3, [] { flap_lever_timer_on(); f.transition_level_pending = 0;
                                                               state.final_flap_stage = 3; }},
    {4, 3, gear_up,     "fi", "geardown.wav", nullptr, 4, [] { f.gear_down_timer_on = 1; }},
    {4, 3, gear_not_up, "fi", nullptr,        nullptr, 4, [] { green = 5; }},
    {5, 4, flaps_35,    "fi", "flap35.wav",   nullptr, 5, [] { flap_lever_timer_on(); green = 6; }},
    {5, 4, flaps_50,    "fi", "flap35a.wav",  nullptr, 1, flap_lever_timer_on},
    {6, 1, flaps_50,    "fi", "flap50.wav",   nullptr, 5, flap_lever_timer_on},
};

// Off, then toggled: armed, whatever they were.
void arm_spoilers() {
    frame::trigger_key_event(key::spoilers_arm_off, 0);
    frame::trigger_key_event(key::spoilers_arm_toggle, 0);
}

constexpr auto kLandingChecklist = numbered({
    // item condition                         folder file        pick     then                               flow after
    {kItem, nullptr,                          "fi",  "2.wav",    nullptr, nullptr},
    {kItem, nullptr,                          "fi",  "3.wav",    nullptr, nullptr},
    {kItem, nullptr,                          "fi",  "4.wav",    nullptr, nullptr},
    {kItem, flaps_35,                         "fi",  "5.wav",    nullptr, arm_spoilers},
    {kOr,   [] { return landingflap != 0; },  "fi",  "5a.wav",   nullptr, arm_spoilers},
    {kItem, [] { return landingbrake == 0; }, "fi",  "6off.wav", nullptr, nullptr},
    {kOr,   [] { return landingbrake == 1; }, "fi",  "6min.wav", nullptr, nullptr},
    {kOr,   [] { return landingbrake == 2; }, "fi",  "6med.wav", nullptr, nullptr},
    {kOr,   [] { return landingbrake == 3; }, "fi",  "6max.wav", nullptr, nullptr},
    {kItem, nullptr,                          "fi",  "7.wav",    nullptr, [] { to_phase(phase::decision); }, kDone},
}, Start{7, 5});

constexpr auto kDecision = numbered({
    // item condition folder file        pick     then
    {kItem, nullptr,  "fi",  "land.wav", nullptr, nullptr},
});
// clang-format on

// After a re-entry of the phase by the arrows the first press continues after the last flap call
// made (a go-around clears the record, so the next approach starts again with the slats).
void resume_after_reentry() {
    const int32_t stage = state.final_flap_stage;
    if (green == 1 && state.flow_step == 0 && stage >= 1 && stage <= 3) {
        green = stage + 1;
        state.flow_step = stage;
    }
}

// clang-format off
const TimedRow kFlapLever[] = {
    {30, kOpen, nullptr, kAny, nullptr, [] { frame::trigger_key_event(key::flaps_extend, 0);
                                           f.flap_lever_timer_on = 0; f.flap_lever_ticks = 0; }, 0},
};
const TimedRow kGearDown[] = {
    {30, kOpen, nullptr, kAny, nullptr, [] { frame::trigger_key_event(key::gear_down, 0);
                                           f.gear_down_timer_on = 0; f.gear_down_ticks = 0; red = 0; }, 0},
};
// clang-format on

void final_approach() {
    if (checklist == phase::final_approach) {
        resume_after_reentry();
        run_checklist(phase::final_approach, kFlapAndGearCalls);
        run_checklist(phase::final_approach, kLandingChecklist);
    }
    run_timed(f.flap_lever_timer_on, f.flap_lever_ticks, kFlapLever);
    run_timed(f.gear_down_timer_on, f.gear_down_ticks, kGearDown);
}

void touchdown() {
    if ((checklist == phase::final_approach || checklist == phase::decision) && airspeed() > 100 && on_ground())
        to_phase_clearing_red(phase::rollout);
}

// ---------------------------------------------------------------------------------------------
// Go-around: RED in phases 13 and 14 while the "GA" hint has found the flaps out and the gear down.

// clang-format off
const TimedRow kGoAround[] = {
    {20, kOpen, &f.go_around_flap_done, 0, [] { return landingflap == 0 || landingflap == 1; },
                                    [] { start(f.flap_key);
                                         if (landingflap == 1) frame::trigger_key_event(key::flaps_retract, 0); }, 1},
    {80, kOpen, &f.go_around_flap_done, 1, nullptr,
                                    [] { start(f.gear_key);
                                         f.go_around_timer_on = 0; f.go_around_ticks = 0; f.go_around_flap_done = 0; }, 0},
};
// clang-format on

// clang-format off
constexpr auto kGoAroundFlaps = numbered({
    // item condition folder file          pick     then                                               flow after
    {kItem, nullptr,  "gor", "flap15.wav", nullptr, [] { start(f.flap_key); to_phase(phase::climb); }, kDone},
});
// clang-format on

void go_around() {
    if ((checklist == phase::final_approach || checklist == phase::decision) && red != 0 && f.go_around_armed == 1) {
        play("gor", "flap28gor.wav");
        to_phase_clearing_red(phase::go_around);
        f.go_around_timer_on = 1;
        f.gs_alive_called = 0;
        f.loc_alive_called = 0;
        key_shift_ctrl('M');
        state.final_flap_stage = 0;
    }
    run_timed(f.go_around_timer_on, f.go_around_ticks, kGoAround);
    run_checklist(phase::go_around, kGoAroundFlaps);
}

// ---------------------------------------------------------------------------------------------
// Rollout (phase 15). The reverser reading is taken every tick as a single-precision value.

void rollout() {
    const float reverser_reading = static_cast<float>(reverser());
    if (checklist == phase::rollout && reverser_reading > 0.04 && f.reverse_stage == 0) {
        play("al", "readyreverse.wav");
        f.reverse_stage = 1;
    }
    if ((checklist == phase::rollout || checklist == phase::after_landing) && reverser_reading < 0.03 &&
        f.reverse_stage == 1) {
        play("al", "reverseout.wav");
        f.reverse_stage = 2;
    }
    if (checklist == phase::rollout && airspeed() > 70 && airspeed() < 80 && state.flow_step == 0) {
        play("al", "80.wav");
        state.flow_step = 1;
        f.rollout_80_called = 1;
    }
    if (checklist == phase::rollout && airspeed() > 50 && airspeed() < 60 && state.flow_step == 1) {
        play("al", "60.wav");
        to_phase(phase::after_landing);
        brief = 0;
    }
}

void final_approach_tick() {
    final_approach();
    run_checklist(phase::decision, kDecision);
    touchdown();
    if (on_ground()) state.final_flap_stage = 0;
}

void rollout_tick() { rollout(); }

void go_around_tick() { go_around(); }

}  // namespace

FLOAT64 GAUGE_CALL final_approach_host(ELEMENT_STRING *e) { return frame::logic<final_approach_tick>(e); }
FLOAT64 GAUGE_CALL rollout_host(ELEMENT_STRING *e) { return frame::logic<rollout_tick>(e); }
FLOAT64 GAUGE_CALL go_around_host(ELEMENT_STRING *e) { return frame::logic<go_around_tick>(e); }

}  // namespace deckbar
