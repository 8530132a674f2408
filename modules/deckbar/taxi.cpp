// Controls check (phase 5, "CLEAR LEFT" / "CONTROLS CHECK") with the flight-control check and the
// cabin-report prompt, the taxi checklist (phase 6, "TAXI") with its read-back commands, and the
// before-takeoff checklist (phase 7, "BEFORE TAKEOFF") with the line-up sequence.
//
// Reads: `checklist`, `green`, `freightyes`, `toflap`, `flex`, `brief`, `vatsim`.
// Writes: `checklist`, `green`, `red`, `pfa` (20, 21, 1, 2), `pursertalk` (11); key events 65611,
// 65613, 65686, 65694, 66067, 65853, 65751, 65560, 66507/66508 (30000, 2004); arrow keystrokes;
// right clicks on the "Communications Panel".
#include <cstdio>

#include "frame/frame.hpp"
#include "hosts.hpp"
#include "phase.hpp"

namespace deckbar {
namespace {

State &s = state;

void key_event(uint32_t id) { frame::trigger_key_event(id, 0); }

// ---- Controls check ----------------------------------------------------------------------------
void left_side_clear() { s.cabin_ready_takeoff = 0; }
void start_controls_check() { s.controls.on = 1; }
void controls_done_prompt_cabin() {
    to_phase(phase::taxi);
    s.takeoff_chime.on = 1;
}

// clang-format off
constexpr auto kControlsCheck = numbered({
    // item condition   folder file          pick     then                         flow after
    {kItem, nullptr,    "tx",  "left.wav",   nullptr, &left_side_clear},
    {kItem, nullptr,    "tx",  "fcc.wav",    nullptr, &start_controls_check},
    {kItem, nullptr,    "tx",  "rleft.wav",  nullptr, nullptr},
    {kItem, &passenger, "tx",  "rright.wav", nullptr, &controls_done_prompt_cabin, kDone},
    {kOr,   &freighter, "tx",  "rright.wav", nullptr, &move_to<phase::taxi>,       kDone},
});
// clang-format on

// The first officer moves the controls: ailerons left and right and centred again, elevator down
// and up.
void ailerons_left() { key_event(key::ailerons_left); }
void ailerons_right() { key_event(key::ailerons_right); }
void ailerons_centre() { key_event(key::ailerons_centre); }
void elevator_down_key() { frame::send_keystroke(frame::kKeyDown, false, false); }
void elevator_up_key() { frame::send_keystroke(frame::kKeyUp, false, false); }
void call_aileron_left() { frame::play_file("tx", "aleft.wav"); }
void call_aileron_right() { frame::play_file("tx", "aright.wav"); }
void call_elevator_up() { frame::play_file("tx", "eup.wav"); }
void call_elevator_down() { frame::play_file("tx", "edown.wav"); }
void controls_neutral() {
    key_event(key::elevator_set);
    end_timer(s.controls);
}

int32_t *const kControlsStage = &s.controls.stage;
// clang-format off
const TimedRow kControlsSequence[] = {
    // after until  stage var       needs condition action               stage after
    {40,   60,    nullptr,        kAny, nullptr,  &ailerons_left,       kAny},  // ticks 41 to 59
    {80,   kOpen, kControlsStage, 0,    nullptr,  &call_aileron_left,   1},
    {100,  130,   nullptr,        kAny, nullptr,  &ailerons_right,      kAny},  // 101 to 129
    {150,  kOpen, kControlsStage, 1,    nullptr,  &call_aileron_right,  2},
    {180,  kOpen, kControlsStage, 2,    nullptr,  &ailerons_centre,     3},
    {210,  250,   nullptr,        kAny, nullptr,  &elevator_down_key,   kAny},  // 211 to 249
    {250,  kOpen, kControlsStage, 3,    nullptr,  &call_elevator_up,    4},
    {270,  320,   nullptr,        kAny, nullptr,  &elevator_up_key,     kAny},  // 271 to 319
    {320,  kOpen, kControlsStage, 4,    nullptr,  &call_elevator_down,  5},
    {350,  kOpen, kControlsStage, 5,    nullptr,  &controls_neutral,    kAny},
};
// clang-format on

// ---- Cabin-report prompt -----------------------------------------------------------------------
void chime_for_cabin_report() {
    frame::play_file("misc", "fachime.wav");
    pursertalk = 11;  // answered with the PSR button
}
void reopen_bar() {
    frame::open_panel_window(30000);
    end_timer(s.takeoff_chime);
}

// clang-format off
const TimedRow kCabinReportPrompt[] = {
    {400, kOpen, &s.takeoff_chime.stage, 0, nullptr, &chime_for_cabin_report, 1},
    {420, kOpen, &s.takeoff_chime.stage, 1, nullptr, &reopen_bar,             kAny},
};
// clang-format on

// ---- Taxi checklist ----------------------------------------------------------------------------
char taxi_file[16];
const char *taxi_flap_setting() {
    if (toflap < 10 || toflap > 25) return nullptr;
    std::snprintf(taxi_file, sizeof taxi_file, "set%d.wav", toflap.get());
    return taxi_file;
}
// The flex item names the flex temperature when one from 9 to 70 is set, else the plain phrase.
const char *flex_item() {
    if (flex < 9 || flex > 70) return "toflex.wav";
    std::snprintf(taxi_file, sizeof taxi_file, "flex%d.wav", flex.get());
    return taxi_file;
}

void compose_vspeeds() { pfa = 20; }
void play_vspeeds() { pfa = 21; }
void compose_altimeter() { pfa = 1; }
void play_altimeter() { pfa = 2; }

bool passenger_briefed() { return freightyes == 0 && brief == 1; }
bool passenger_not_briefed() { return freightyes == 0 && brief == 0; }
bool freighter_briefed() { return freightyes == 1 && brief == 1; }
bool freighter_not_briefed() { return freightyes == 1 && brief == 0; }
bool cabin_ready() { return s.cabin_ready_takeoff == 1; }
bool cabin_not_reported() { return s.cabin_ready_takeoff == 0; }

// clang-format off
constexpr auto kTaxi = numbered({
    // item condition               folder file       pick                then                             flow after
    {kItem, nullptr,                "tx",  "1.wav",   nullptr,            nullptr},
    {kItem, nullptr,                "tx",  nullptr,   &taxi_flap_setting, nullptr},
    {kItem, nullptr,                "tx",  "2.wav",   nullptr,            &compose_vspeeds},
    {kItem, nullptr,                "tx",  nullptr,   &flex_item,         nullptr},
    {kItem, nullptr,                "tx",  nullptr,   nullptr,            &play_vspeeds},
    {kItem, nullptr,                "tx",  "3.wav",   nullptr,            &compose_altimeter},
    {kItem, nullptr,                "tx",  nullptr,   nullptr,            &play_altimeter},
    {kItem, &passenger_briefed,     "tx",  "4.wav",   nullptr,            nullptr},
    {kOr,   &passenger_not_briefed, "tx",  "4a.wav",  nullptr,            nullptr},
    {kOr,   &freighter_briefed,     "tx",  "4f.wav",  nullptr,            &move_to<phase::before_takeoff>, kDone},
    {kOr,   &freighter_not_briefed, "tx",  "4fa.wav", nullptr,            &move_to<phase::before_takeoff>, kDone},
    {kItem, &cabin_ready,           "tx",  "5.wav",   nullptr,            &move_to<phase::before_takeoff>, kDone},
    {kOr,   &cabin_not_reported,    "tx",  "5a.wav",  nullptr,            &move_to<phase::before_takeoff>, kDone},
});
// clang-format on

// ---- Before-takeoff checklist ------------------------------------------------------------------
void start_lineup() { s.lineup.on = 1; }
void to_takeoff() { to_phase_clearing_red(phase::takeoff); }

// clang-format off
constexpr auto kBeforeTakeoff = numbered({
    // item condition   folder file      pick     then          flow after
    {kItem, &passenger, "bt",  "1.wav",  nullptr, &start_lineup},
    {kOr,   &freighter, "bt",  "1f.wav", nullptr, &start_lineup},
    {kItem, nullptr,    "bt",  "2.wav",  nullptr, nullptr},
    {kItem, nullptr,    "bt",  "3.wav",  nullptr, &to_takeoff,  kDone},
});
// clang-format on

// ---- Line-up -----------------------------------------------------------------------------------
constexpr const frame::AircraftPanel &kComms = frame::panel::communications;
bool offline() { return vatsim == 0; }
bool online() { return vatsim == 1; }
// Off, then toggled: armed, whatever they were.
void lineup_arm_spoilers() {
    key_event(key::spoilers_arm_off);
    key_event(key::spoilers_arm_toggle);
}
void lineup_landing_lights() { key_event(key::landing_lights); }
void lineup_last_offline() {
    key_event(key::strobe_lights);
    end_timer(s.lineup);
}
void lineup_strobes() { key_event(key::strobe_lights); }
void open_comms() { frame::open_panel_window(kComms.ident); }
void click_comms_three_times() {
    for (int i = 0; i < 3; ++i) frame::right_click(kComms, 272.0f, 573.0f);
}
void close_comms() {
    frame::close_panel_window(kComms.ident);
    end_timer(s.lineup);
}

int32_t *const kLineupStage = &s.lineup.stage;
// clang-format off
const TimedRow kLineup[] = {
    // after until  stage var     needs condition action                    stage after
    {40,   kOpen, kLineupStage, 0,    nullptr,  &lineup_arm_spoilers,      1},
    {60,   kOpen, kLineupStage, 1,    nullptr,  &lineup_landing_lights,    2},
    {80,   kOpen, kLineupStage, 2,    &offline, &lineup_last_offline,      kAny},
    {80,   kOpen, kLineupStage, 2,    &online,  &lineup_strobes,           3},
    {100,  kOpen, kLineupStage, 3,    nullptr,  &open_comms,               4},
    {120,  kOpen, kLineupStage, 4,    nullptr,  &click_comms_three_times,  5},
    {140,  kOpen, kLineupStage, 5,    nullptr,  &close_comms,              kAny},
};
// clang-format on

void controls_check_tick() {
    run_checklist(phase::controls_check, kControlsCheck);
    run_timed(s.controls, kControlsSequence);
    run_timed(s.takeoff_chime, kCabinReportPrompt);
}

void taxi_tick() {
    run_checklist(phase::taxi, kTaxi);
    run_checklist(phase::before_takeoff, kBeforeTakeoff);
    run_timed(s.lineup, kLineup);
}

}  // namespace

FLOAT64 GAUGE_CALL controls_check_host(ELEMENT_STRING *e) { return frame::logic<controls_check_tick>(e); }
FLOAT64 GAUGE_CALL taxi_host(ELEMENT_STRING *e) { return frame::logic<taxi_tick>(e); }

}  // namespace deckbar
