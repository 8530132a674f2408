// Final cockpit preparation (phase 0, "FINAL COCKPIT PREP") and the before-start checklist
// (phase 1, "BEFORE START FLOW" / "BEFORE START"), with the pushback hand-off that the first
// before-start item starts and that runs on into the following phases.
//
// Reads: `checklist`, `green`, `freightyes`, `toflap`, `pushbackreq`, tokens 323 and 368.
// Writes: `checklist`, `green`, `pfa`, `tugconnect`; key event 66299; keystrokes Shift+Q, Shift+W.
#include <cstdio>

#include "frame/frame.hpp"
#include "hosts.hpp"
#include "phase.hpp"

namespace deckbar {
namespace {

// ---- Final cockpit preparation ---------------------------------------------------------------
// "set10.wav" to "set25.wav" by `toflap`; none (the item waits) outside 10 to 25.
char flap_file[16];
const char *takeoff_flap_setting() {
    if (toflap < 10 || toflap > 25) return nullptr;
    std::snprintf(flap_file, sizeof flap_file, "set%d.wav", toflap.get());
    return flap_file;
}

void fcp1() { frame::trigger_key_event(key::autobrake_down, 0); }
void fcp2() {
    pfa = 3;
    frame::send_keystroke('Q', true, false);
}
void fcp4() { pfa = 4; }

// clang-format off
constexpr auto kFinalCockpitPrep = numbered({
    // item condition   folder file      pick                   then                           flow after
    {kItem, nullptr,    "fcp", "1.wav",  nullptr,               &fcp1},
    {kItem, nullptr,    "fcp", "2.wav",  nullptr,               &fcp2},
    {kItem, nullptr,    "fcp", "3.wav",  nullptr,               nullptr},
    {kItem, nullptr,    "fcp", nullptr,  nullptr,               &fcp4},
    {kItem, &passenger, "fcp", "5.wav",  nullptr,               nullptr},
    {kOr,   &freighter, "fcp", nullptr,  nullptr,               nullptr},  // silent on a freighter
    {kItem, nullptr,    "fcp", "6.wav",  nullptr,               nullptr},
    {kItem, nullptr,    "fcp", "7.wav",  nullptr,               nullptr},
    {kItem, nullptr,    "fcp", "8.wav",  nullptr,               nullptr},
    {kItem, nullptr,    "fcp", "9.wav",  nullptr,               nullptr,                       10},  // flow step 10, not 9
    {kItem, nullptr,    "fcp", nullptr,  &takeoff_flap_setting, nullptr},
    {kItem, nullptr,    "fcp", "10.wav", nullptr,               nullptr},
    {kItem, nullptr,    "fcp", "11.wav", nullptr,               &move_to<phase::before_start>, kDone},
});
// clang-format on

// ---- Before start ----------------------------------------------------------------------------
bool pushback_wanted() { return pushbackreq == 1; }
bool no_pushback() { return pushbackreq == 0; }
bool t323_set() { return token::t323.value() != 0.0; }
bool t323_clear() { return token::t323.value() == 0.0; }
void start_pushback_hand_off() { state.pushback.on = 1; }

// clang-format off
constexpr auto kBeforeStart = numbered({
    // item condition         folder file         pick     then                           flow after
    {kItem, &pushback_wanted, "bs",  "prep.wav",  nullptr, &start_pushback_hand_off,      2},
    {kOr,   &no_pushback,     "bs",  "prepa.wav", nullptr, &start_pushback_hand_off,      2},
    {kItem, nullptr,          "bs",  "1.wav",     nullptr, nullptr},
    {kItem, nullptr,          "bs",  "2.wav",     nullptr, nullptr},
    {kItem, &t323_set,        "bs",  "3.wav",     nullptr, &move_to<phase::engine_start>, kDone},
    {kOr,   &t323_clear,      "bs",  "3a.wav",    nullptr, &move_to<phase::engine_start>, kDone},
});
// clang-format on

// ---- Pushback hand-off (any phase); its stage is `tug_called` ------------------------------
bool nose_gear_free() { return token::t368.value() == 0.0; }
bool nose_gear_held() { return token::t368.value() == 1.0; }
void call_tug() { tugconnect = 1; }
void hand_off_with_keystroke() {
    frame::send_keystroke('W', true, false);
    end_timer(state.pushback);
}
void hand_off() { end_timer(state.pushback); }

// clang-format off
const TimedRow kPushbackHandOff[] = {
    // after until  stage                   needs condition         action                    stage after
    {70,   kOpen, &state.pushback.stage,   0,    &pushback_wanted, &call_tug,                1},
    {90,   kOpen, nullptr,                 kAny, &nose_gear_free,  &hand_off_with_keystroke, kAny},
    {90,   kOpen, nullptr,                 kAny, &nose_gear_held,  &hand_off,                kAny},
};
// clang-format on

void final_cockpit_prep_tick() { run_checklist(phase::final_cockpit_prep, kFinalCockpitPrep); }

void before_start_tick() {
    run_checklist(phase::before_start, kBeforeStart);
    run_timed(state.pushback, kPushbackHandOff);
}

}  // namespace

FLOAT64 GAUGE_CALL final_cockpit_prep_host(ELEMENT_STRING *e) { return frame::logic<final_cockpit_prep_tick>(e); }
FLOAT64 GAUGE_CALL before_start_host(ELEMENT_STRING *e) { return frame::logic<before_start_tick>(e); }

}  // namespace deckbar
