// rampdesk: the ground set-up panel. The captain picks the aircraft's starting state, the ground
// power source and whether the flight is flown online, then starts a departure clock of 45 minutes
// (shortened a minute at a time with the minus button). Against that clock the first officer
// prepares the cockpit on the add-on's own panels and the cabin and ground crew come to the flight
// deck with their calls. Built twice: `rampdesk` and, for the widescreen main panel, `rampdeskwide`
// (the build constants below).
//
// Reads every tick: tokens 5 (a clock reading), 60 (on the ground) and 557 (time of day);
// `panelstate`, `extpower`, `vatsim`, `isthruflight`, `exit1x`, `freightyes`, `open_pa`,
// `faissuenum`, `lightswitch`, `resetpf`.
// Writes: `panelstate`, `extpower`, `vatsim` (its selectors), `faissuenum` (the start button),
// `resetpf` (0 once reset), `pursertalk` (1, 5), `engtalk` (1), `gateagent` (1); key events 65588,
// 65820 to 65822, 66695 and 66507/66508 (the add-on's panels, 30000, 32000); keystrokes
// Shift+Ctrl+C and Shift+Ctrl+V; mouse messages posted into the add-on's panels.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "frame/frame.hpp"

#if !defined(RAMPDESK_GAUGE_NAME) || !defined(RAMPDESK_NETWORK_BOX) || !defined(RAMPDESK_MAIN_VIEW) || \
    !defined(RAMPDESK_MAIN_VIEW_PRESS)
#error "rampdesk is built with its build constants (modules/rampdesk/CMakeLists.txt)"
#endif

#define RAMPDESK_TEXT(x) RAMPDESK_TEXT_(x)
#define RAMPDESK_TEXT_(x) #x

namespace {

// ---- Build constants ----------------------------------------------------------------------------
constexpr const char *kGaugeName = RAMPDESK_TEXT(RAMPDESK_GAUGE_NAME);
constexpr int32_t kNetworkBox[] = {RAMPDESK_NETWORK_BOX};  // x, y, width, height
constexpr const frame::AircraftPanel &kMainView = frame::panel::RAMPDESK_MAIN_VIEW;
constexpr int32_t kMainViewPress[] = {RAMPDESK_MAIN_VIEW_PRESS};  // design point on the main view

// ---- Names --------------------------------------------------------------------------------------
// Key events sent to the simulator with exactly these values, named for what the simulator does.
constexpr uint32_t kWheelBrakes = 65588;   // the first officer's first action in the cockpit: the brakes
constexpr uint32_t kDoorEvent = 66695;     // the door step of the first minute
constexpr uint32_t kThrottle1Set = 65820;  // the control sweep: each throttle to a position and back
constexpr uint32_t kThrottle2Set = 65821;
constexpr uint32_t kThrottle3Set = 65822;
constexpr int32_t kSweepDeflection = 17000;  // past the axis' top, so fully forward

constexpr uint32_t kCrewBarWindow = 30000;  // reopened when someone comes to the flight deck
constexpr int32_t kFullCountdown = 45;      // minutes from the clock start to departure
constexpr int32_t kSecondsPerDay = 86400;
constexpr uint8_t kKeyC = 0x43;
constexpr uint8_t kKeyV = 0x56;

// ---- State --------------------------------------------------------------------------------------
struct State {
    // Departure clock.
    int32_t clock_phase;  // 0 idle, 1 start requested, 2 running
    int32_t departure_minutes = kFullCountdown;
    int32_t elapsed_minutes;                        // whole minutes since the start, modulo 60
    int32_t minutes_to_departure = kFullCountdown;  // M: what every step of the departure tests
    int32_t clock_start_seconds;
    int32_t elapsed_seconds;
    int32_t clock_zeroed;
    int32_t countdown_ended;
    int32_t reset_stage;  // 0 none yet, 1 during, 2 after a reset
    int32_t start_pressed;
    int32_t prep_step;  // the numbered preparation steps started so far, 0 to 13

    // Cockpit preparation. The two electrical power steps and the second fuel-used reset share
    // one stage (`elec_stage`); their own timers' stage fields stay unused.
    int32_t elec_stage;
    int32_t first_elec_latch, power_up_latch;
    frame::Timer apu, fuel_hold, inertial, elec_clicks, first_elec, power_up, air, lights, gpws, fuel_reset, main_view,
        sweep, comms;

    // Turnaround calls.
    int32_t start_call_latch, door_latch, welcome_latch, safety_latch, fuel_latch, ramp_latch, issue_latch;
    frame::Timer door, safety, fuelling, ramp, issue;
};
State s;

frame::SharedVar exit1x{"exit1x"};
frame::SharedVar isthruflight{"isthruflight"};
frame::SharedVar panelstate{"panelstate"};
frame::SharedVar extpower{"extpower"};
frame::SharedVar freightyes{"freightyes"};
frame::SharedVar open_pa{"open_pa"};
frame::SharedVar pursertalk{"pursertalk"};
frame::SharedVar engtalk{"engtalk"};
frame::SharedVar faissuenum{"faissuenum"};
frame::SharedVar gateagent{"gateagent"};
frame::SharedVar resetpf{"resetpf"};
frame::SharedVar vatsim{"vatsim"};

frame::SharedVar *const kBindings[] = {
    &exit1x,     &isthruflight, &panelstate, &extpower,  &freightyes, &open_pa, &frame::lightswitch,
    &pursertalk, &engtalk,      &faissuenum, &gateagent, &resetpf,    &vatsim};

frame::TokenVar clock_reading{{5}};
frame::TokenVar on_ground{{60}};
frame::TokenVar time_of_day{{557}};
frame::TokenVar *const kTokens[] = {&clock_reading, &on_ground, &time_of_day};

// The ground panels may be used only while token 60 reads exactly 1.
bool ground_ready() { return on_ground.value() == 1.0; }
bool ground_unavailable() { return on_ground.value() == 0.0; }

// ---- Departure clock ----------------------------------------------------------------------------

// Cabin issue drawn from the clock reading at the start press: each row in turn, a later match
// overwriting an earlier one; a reading no row names keeps the issue drawn before.
struct IssueDraw {
    double reading, other_reading;
    int32_t issue;
};
// clang-format off
constexpr IssueDraw kIssueDraw[] = {
    // readings  issue
    {30.0, 1.0,  1},
    {2.0,  32.0, 2},
    {3.0,  56.0, 3},
    {4.0,  52.0, 4},
    {5.0,  14.0, 5},
};
// clang-format on

int32_t GAUGE_CALL start_button(PIXPOINT *, uint32_t) {
    if (s.clock_phase <= 0) {
        s.clock_start_seconds = 0;
        s.elapsed_seconds = 0;
        s.elapsed_minutes = 0;
        if (ground_ready()) s.clock_phase = 1;
    }
    const double v = clock_reading.value();
    for (const IssueDraw &row : kIssueDraw) {
        if (v == row.reading || v == row.other_reading) faissuenum = row.issue;
    }
    if (ground_ready()) s.start_pressed = 1;
    if (freightyes == 1) faissuenum = 0;
    return 0;
}

// Tests the remaining time the last update computed, so two presses between updates both count.
int32_t GAUGE_CALL minus_button(PIXPOINT *, uint32_t) {
    if (s.minutes_to_departure > 0 && s.start_pressed == 1) s.departure_minutes -= 1;
    return 0;
}

// Once per tick, before the departure sequence. It tests the remaining time computed at the start
// of the tick, so the countdown ends one tick after the elapsed minutes have reached it.
void clock_step() {
    if (s.clock_phase == 1) {
        s.clock_start_seconds = frame::truncate(time_of_day.value());
        s.clock_phase = 2;
    }
    s.elapsed_seconds =
        s.clock_phase == 2 ? frame::truncate(time_of_day.value() - static_cast<double>(s.clock_start_seconds)) : 0;
    if (s.elapsed_seconds < 0) s.elapsed_seconds += kSecondsPerDay;  // the clock passed midnight
    if (s.clock_phase == 2) s.elapsed_minutes = s.elapsed_seconds / 60;
    s.elapsed_minutes %= 60;  // the remainder with the sign of the minutes, as fmod gives it
    if (s.clock_phase == 2 && s.clock_zeroed == 0) {
        s.elapsed_minutes = 0;
        s.clock_zeroed = 1;
    }
    if (s.minutes_to_departure <= 0 && s.clock_phase == 2 && s.countdown_ended == 0) {
        s.clock_phase = 0;
        s.countdown_ended = 1;
        s.departure_minutes = 0;
        s.elapsed_minutes = 0;
    }
}

// A `resetpf` request prepares the next departure. Every request is acted on, not only the first
// after a load: crews fly several legs in one session, and the next leg must behave as the first
// one did, so the reset also clears what a load would have (the power-up and cabin-issue latches
// and the start press, so the next leg waits for its own start press).
void reset_step() {
    if (resetpf == 1 && (s.reset_stage == 0 || s.reset_stage == 2)) {
        s.clock_phase = 0;
        s.elapsed_minutes = 0;
        s.departure_minutes = kFullCountdown;
        s.minutes_to_departure = kFullCountdown;
        s.countdown_ended = 0;
        s.prep_step = 0;
        s.clock_zeroed = 0;
        s.start_call_latch = 0;
        s.door_latch = 0;
        s.welcome_latch = 0;
        s.reset_stage = 1;
    }
    if (s.reset_stage == 1) {
        s.ramp_latch = 0;
        s.fuel_latch = 0;
        s.safety_latch = 0;
        s.first_elec_latch = 0;
        s.power_up_latch = 0;
        s.issue_latch = 0;
        s.start_pressed = 0;
        s.prep_step = 0;
        s.minutes_to_departure = kFullCountdown;
        s.reset_stage = 2;
        s.countdown_ended = 0;
        resetpf = 0;
    }
}

// ---- Small actions the step tables use ------------------------------------------------------------
namespace p = frame::panel;
using frame::kAnyStage;
using frame::kOpen;
using frame::TimedRow;

template <void (*...Actions)()>
void all() {
    (Actions(), ...);
}
template <int N, void (*Action)()>
void times() {
    for (int i = 0; i < N; ++i) Action();
}
void nothing() {}

template <const frame::AircraftPanel &P>
void open() {
    frame::open_panel_window(P.ident);
}
template <const frame::AircraftPanel &P>
void close() {
    frame::close_panel_window(P.ident);
}
template <const frame::AircraftPanel &P, int32_t X, int32_t Y>
void click() {
    frame::left_click(P, static_cast<float>(X), static_cast<float>(Y));
}
template <const frame::AircraftPanel &P, int32_t X, int32_t Y>
void right_click() {
    frame::right_click(P, static_cast<float>(X), static_cast<float>(Y));
}
template <const frame::AircraftPanel &P, int32_t X, int32_t Y>
void press() {
    frame::post_panel_mouse(P, static_cast<float>(X), static_cast<float>(Y), frame::kLeftDown);
}
template <const frame::AircraftPanel &P, int32_t X, int32_t Y>
void release() {
    frame::post_panel_mouse(P, static_cast<float>(X), static_cast<float>(Y), frame::kLeftUp);
}
template <uint32_t Event, int32_t Value>
void event() {
    frame::trigger_key_event(Event, Value);
}
template <uint8_t Key>
void shift_ctrl() {
    frame::send_keystroke(Key, true, true);
}
template <frame::SharedVar &Var, int32_t Value>
void set() {
    Var = Value;
}

template <frame::Timer State::*T>
void enable() {
    (s.*T).on = 1;
}
template <frame::Timer State::*T>
void end() {
    frame::end_timer(s.*T);
}
template <frame::Timer State::*T, auto &Rows>
void tick() {
    frame::run_timed(s.*T, Rows);
}

// A step's timed rows: its timer, and one tick of the rows on it.
struct Sequence {
    frame::Timer State::*timer;
    void (*tick)();
};
template <frame::Timer State::*T, auto &Rows>
constexpr Sequence rows{T, &tick<T, Rows>};

void open_crew_bar() { frame::open_panel_window(kCrewBarWindow); }

// ---- Cockpit preparation: the steps' rows ---------------------------------------------------------
// Each row: counter strictly above `after`, the step's stage as given; the stage moves on before
// the action. The last row of a step ends it (enable, counter and stage back to 0).

bool on_apu() { return extpower == 0; }
bool on_external() { return extpower == 1; }

constexpr int32_t *kApu = &s.apu.stage;
constexpr int32_t *kFuelHold = &s.fuel_hold.stage;
constexpr int32_t *kInertial = &s.inertial.stage;
constexpr int32_t *kElecClicks = &s.elec_clicks.stage;
constexpr int32_t *kElec = &s.elec_stage;  // shared by three steps
constexpr int32_t *kAir = &s.air.stage;
constexpr int32_t *kLights = &s.lights.stage;
constexpr int32_t *kGpws = &s.gpws.stage;
constexpr int32_t *kMain = &s.main_view.stage;
constexpr int32_t *kComms = &s.comms.stage;

constexpr int32_t kMainX = kMainViewPress[0], kMainY = kMainViewPress[1];

// clang-format off
const TimedRow kApuStart[] = {  // "APU Panel"
    // after until  stage      is  when     action                                              then
    {20,   kOpen, kApu,      0,  nullptr, &open<p::apu>,                                      1},
    {40,   kOpen, kApu,      1,  nullptr, &all<press<p::apu, 228, 48>, open<p::apu>>,        2},
    {250,  kOpen, kApu,      2,  nullptr, &release<p::apu, 228, 48>,                         3},
    {270,  kOpen, kApu,      3,  nullptr, &all<close<p::apu>, end<&State::apu>>,            0},
};

const TimedRow kFuelUsedHold[] = {  // "Fuel Used Reset Panel"
    {20,   kOpen, kFuelHold, 0,  nullptr,      &press<p::fuel_used, 97, 62>,                 1},
    {260,  kOpen, kFuelHold, 1,  nullptr,      &open<p::fuel_used>,                          2},
    {280,  kOpen, kFuelHold, 2,  nullptr,      &release<p::fuel_used, 97, 62>,               3},
    {300,  kOpen, kFuelHold, 3,  nullptr,      &close<p::fuel_used>,                         4},
    {450,  kOpen, kFuelHold, 4,  &on_apu,      &all<enable<&State::air>, end<&State::fuel_hold>>, 0},
    {450,  kOpen, kFuelHold, 4,  &on_external, &end<&State::fuel_hold>,                      0},
};

const TimedRow kInertialSelectors[] = {  // "Inertial Reference System Panel"
    {20,   kOpen, kInertial, 0,  nullptr, &right_click<p::inertial, 60, 85>,                 1},
    {40,   kOpen, kInertial, 1,  nullptr, &right_click<p::inertial, 132, 74>,                2},
    {60,   kOpen, kInertial, 2,  nullptr, &right_click<p::inertial, 226, 74>,                3},
    {80,   kOpen, kInertial, 3,  nullptr, &all<close<p::inertial>, end<&State::inertial>>,  0},
};

const TimedRow kElectricalClicks[] = {  // "Electrical Panel"
    {20,   kOpen, kElecClicks, 0, nullptr, &all<click<p::electrical, 46, 159>, click<p::electrical, 46, 159>,
                                                right_click<p::electrical, 46, 159>>,           1},
    {40,   kOpen, kElecClicks, 1, nullptr, &all<close<p::electrical>, end<&State::elec_clicks>>, 0},
};

const TimedRow kFirstElectrical[] = {  // "Electrical Panel"
    {120,  kOpen, kElec,     0,  nullptr, &click<p::electrical, 32, 19>,                     1},
    {140,  kOpen, kElec,     1,  nullptr, &click<p::electrical, 32, 19>,                     2},
    {180,  kOpen, kElec,     2,  nullptr, &all<close<p::electrical>, end<&State::first_elec>>, 0},
};

const TimedRow kPowerUp[] = {  // "Electrical Panel"
    {20,   kOpen, kElec,     0,  &on_apu,      &all<click<p::electrical, 407, 149>, enable<&State::air>>, 2},
    {20,   kOpen, kElec,     0,  &on_external, &click<p::electrical, 403, 96>,               1},
    {40,   kOpen, kElec,     1,  &on_external, &click<p::electrical, 236, 105>,              2},
    {60,   kOpen, kElec,     2,  nullptr,      &all<close<p::electrical>, shift_ctrl<kKeyV>, end<&State::power_up>>, 0},
};

const TimedRow kAirStep[] = {  // "Air Panel"
    {1260, kOpen, kAir,      0,  nullptr, &open<p::air>,                                     1},
    {1280, kOpen, kAir,      1,  nullptr, &click<p::air, 412, 169>,                          2},
    {1300, kOpen, kAir,      2,  nullptr, &all<close<p::air>, end<&State::air>>,            0},
};

const TimedRow kLightsStep[] = {  // "Lights Panel"
    {20,   kOpen, kLights,   0,  nullptr, &times<2, click<p::lights, 806, 46>>,              1},
    {40,   kOpen, kLights,   1,  nullptr, &times<2, click<p::lights, 873, 46>>,              2},
    {60,   kOpen, kLights,   2,  nullptr, &all<close<p::lights>, end<&State::lights>>,      0},
};

const TimedRow kProximityTestHold[] = {  // "Ground Proximity Warning System Panel"
    {20,   kOpen, kGpws,     0,  nullptr, &all<press<p::gpws, 42, 179>, open<p::gpws>>,     1},
    {380,  kOpen, kGpws,     1,  nullptr, &release<p::gpws, 42, 179>,                        2},
    {400,  kOpen, kGpws,     2,  nullptr, &all<close<p::gpws>, end<&State::gpws>>,          0},
};

const TimedRow kSecondFuelUsedReset[] = {  // "Fuel Used Reset Panel"
    {20,   kOpen, kElec,     0,  nullptr, &click<p::fuel_used, 206, 60>,                     1},
    {40,   kOpen, kElec,     1,  nullptr, &all<close<p::fuel_used>, end<&State::fuel_reset>>, 0},
};

const TimedRow kMainViewPressRows[] = {  // "MAIN VIEW CAPTAIN SIDE", never opened or closed
    {20,   kOpen, kMain,     0,  nullptr, &press<kMainView, kMainX, kMainY>,                 1},
    {100,  kOpen, kMain,     1,  nullptr, &all<release<kMainView, kMainX, kMainY>, end<&State::main_view>>, 0},
};

// No stage: every row fires at every pass past its threshold, so from 161 on the first control
// gets both values in one pass, and from 301 on the other two.
const TimedRow kControlSweep[] = {
    {20,   kOpen, nullptr,   kAnyStage, nullptr, &event<kThrottle1Set, kSweepDeflection>,     kAnyStage},
    {160,  kOpen, nullptr,   kAnyStage, nullptr, &event<kThrottle1Set, 0>,                    kAnyStage},
    {200,  kOpen, nullptr,   kAnyStage, nullptr, &all<event<kThrottle3Set, kSweepDeflection>,
                                                      event<kThrottle2Set, kSweepDeflection>>, kAnyStage},
    {300,  kOpen, nullptr,   kAnyStage, nullptr, &all<event<kThrottle3Set, 0>, event<kThrottle2Set, 0>>, kAnyStage},
    {320,  kOpen, nullptr,   kAnyStage, nullptr, &end<&State::sweep>,                         kAnyStage},
};
// clang-format on

bool normal_flight() { return isthruflight == 0; }
bool normal_offline() { return isthruflight == 0 && vatsim == 0; }
bool normal_online() { return isthruflight == 0 && vatsim == 1; }
bool through_offline() { return isthruflight == 1 && vatsim == 0; }
bool through_online() { return isthruflight == 1 && vatsim == 1; }

// clang-format off
const TimedRow kCommunications[] = {  // "Communications Panel", all right-button clicks
    {20,   kOpen, kComms,    0,  &normal_flight,   &open<p::communications>,                 1},
    {20,   kOpen, kComms,    0,  &through_offline, &nothing,                                 3},
    {20,   kOpen, kComms,    0,  &through_online,  &nothing,                                 5},
    {40,   kOpen, kComms,    1,  &normal_flight,   &right_click<p::communications, 290, 553>, 2},
    {60,   kOpen, kComms,    2,  &normal_offline,  &close<p::communications>,                3},
    {60,   kOpen, kComms,    2,  &normal_online,   &all<close<p::communications>, end<&State::comms>>, 0},
    {110,  kOpen, kComms,    3,  nullptr,          &open<p::communications>,                 4},
    {130,  kOpen, kComms,    4,  nullptr,          &times<3, right_click<p::communications, 272, 573>>, 5},
    {150,  kOpen, kComms,    5,  nullptr,          &all<close<p::communications>, end<&State::comms>>, 0},
};
// clang-format on

// ---- Turnaround calls: the rows ------------------------------------------------------------------

void play_start_call() {
    if (isthruflight == 0)
        frame::play_file("pf", "start.wav");
    else if (isthruflight == 1)
        frame::play_file("pf", "startthru.wav");
}
void play_welcome() { frame::play_file("facabin", "welcome.wav"); }
void play_safety_demo() { frame::play_file("purser", "emerg1.wav"); }
void play_fuelling_report() { frame::play_file("eng", "fuelokay.wav"); }
void play_ramp_call() { frame::play_file("ramp", "ramp0.wav"); }
void play_freight_ramp_call() { frame::play_file("ramp", "ramp0f.wav"); }

constexpr const char *kIssueFiles[] = {"issue1.wav", "issue2.wav", "issue3.wav", "issue4.wav", "issue5.wav"};
bool issue_known() { return faissuenum >= 1 && faissuenum <= 5; }
void play_issue() {
    if (issue_known()) frame::play_file("purser", kIssueFiles[faissuenum - 1]);
}

bool passenger() { return freightyes == 0; }
bool freighter() { return freightyes == 1; }

constexpr int32_t *kDoor = &s.door.stage;
constexpr int32_t *kSafety = &s.safety.stage;
constexpr int32_t *kFuelling = &s.fuelling.stage;
constexpr int32_t *kRamp = &s.ramp.stage;
constexpr int32_t *kIssue = &s.issue.stage;

// clang-format off
const TimedRow kDoorStep[] = {
    // after until  stage     is  when        action                                               then
    {20,   kOpen, kDoor,     0,  nullptr,    &event<kDoorEvent, 0>,                              1},
    {40,   kOpen, kDoor,     1,  nullptr,    &shift_ctrl<kKeyC>,                                 2},
    {60,   kOpen, kDoor,     2,  nullptr,    &end<&State::door>,                                 0},
};

const TimedRow kSafetyDemo[] = {
    {20,   kOpen, kSafety,   0,  nullptr,    &all<open_crew_bar, set<pursertalk, 1>>,            1},
    {50,   kOpen, kSafety,   1,  nullptr,    &all<play_safety_demo, end<&State::safety>>,        0},
};

const TimedRow kFuellingReport[] = {
    {20,   kOpen, kFuelling, 0,  nullptr,    &all<open_crew_bar, set<engtalk, 1>>,               1},
    {50,   kOpen, kFuelling, 1,  nullptr,    &all<play_fuelling_report, end<&State::fuelling>>,  0},
};

const TimedRow kRampCall[] = {
    {20,   kOpen, kRamp,     0,  nullptr,    &all<open_crew_bar, set<gateagent, 1>>,             1},
    {50,   kOpen, kRamp,     1,  &passenger, &all<play_ramp_call, end<&State::ramp>>,            0},
    {50,   kOpen, kRamp,     1,  &freighter, &all<play_freight_ramp_call, end<&State::ramp>>,    0},
};

const TimedRow kCabinIssue[] = {
    {20,   kOpen, kIssue,    0,  nullptr,      &open_crew_bar,                                   1},
    {40,   kOpen, kIssue,    1,  &issue_known, &play_issue,                                      2},
    {70,   kOpen, kIssue,    kAnyStage, nullptr, &end<&State::issue>,                            kAnyStage},
};
// clang-format on

// ---- The departure sequence: one pass a tick ------------------------------------------------------

void first_action_brakes() { frame::trigger_key_event(kWheelBrakes, 0); }
void oxygen_test() {
    if (isthruflight == 0) frame::play("sound\\pmdg\\md-11\\various\\PMDG_MD11_O2Test.wav");  // the add-on's file
}
void voice_recorder_test() {
    if (isthruflight == 0) frame::play_file("to", "cvr.wav");
}
void main_view_press() {
    if (isthruflight == 0) enable<&State::main_view>();
}

bool clock_started() { return s.clock_phase != 0; }
bool door_wanted() { return s.clock_phase != 0 && s.minutes_to_departure > 44 && exit1x == 0 && isthruflight == 0; }
bool pa_open() { return open_pa == 1; }
// The start press first: it is what nearly always rejects, at every tick before the start.
bool first_electrical_wanted() {
    return s.start_pressed == 1 && isthruflight == 0 && (panelstate == 0 || extpower == 1);
}
bool cold_and_dark() { return isthruflight == 0 && panelstate == 0; }
bool safety_wanted() { return freightyes == 0 && isthruflight == 0; }
bool issue_wanted() { return isthruflight == 0 && faissuenum != 0 && freightyes == 0; }

// A step of the pass: its start test, what starting does, and one tick of its rows. A numbered
// step waits for `prep_step` to hold its entry and moves it on when it starts; a step with a latch
// starts once until a reset clears it. Every start also needs M ≠ 0 and M at most the threshold
// (a negative M passes every threshold).
constexpr int32_t kOwnTest = -1;  // not a numbered step
struct Step {
    int32_t prep_entry;     // numbered steps: the `prep_step` it waits for; kOwnTest otherwise
    int32_t at_most;        // M ≤ this
    int32_t State::*latch;  // one-shot latch, or null
    bool (*when)();         // the rest of its start condition, or null
    void (*start)();        // on starting; null for the step that only others enable
    Sequence rows;          // its timed rows, or none ({}) for a single action
};

// clang-format off
constexpr Step kDeparturePass[] = {
    // prep     M ≤    latch                      condition                 on starting                                          rows
    {kOwnTest, kOpen, &State::start_call_latch, &clock_started,           &play_start_call,                                    {}},
    {kOwnTest, kOpen, &State::door_latch,       &door_wanted,             &enable<&State::door>,                               rows<&State::door, kDoorStep>},
    {0,        43,    nullptr,                  nullptr,                  &first_action_brakes,                                {}},
    {kOwnTest, 4,     &State::welcome_latch,    &pa_open,                 &play_welcome,                                       {}},
    {1,        42,    nullptr,                  nullptr,                  &enable<&State::apu>,                                rows<&State::apu, kApuStart>},
    {2,        37,    nullptr,                  nullptr,                  &oxygen_test,                                        {}},
    {3,        36,    nullptr,                  nullptr,                  &all<enable<&State::fuel_hold>, open<p::fuel_used>>, rows<&State::fuel_hold, kFuelUsedHold>},
    {4,        35,    nullptr,                  nullptr,                  &all<enable<&State::inertial>, open<p::inertial>>,   rows<&State::inertial, kInertialSelectors>},
    {5,        34,    nullptr,                  nullptr,                  &voice_recorder_test,                                {}},
    {6,        32,    nullptr,                  nullptr,                  &all<enable<&State::elec_clicks>, open<p::electrical>>, rows<&State::elec_clicks, kElectricalClicks>},
    {kOwnTest, 45,    &State::first_elec_latch, &first_electrical_wanted, &all<enable<&State::first_elec>, open<p::electrical>>, rows<&State::first_elec, kFirstElectrical>},
    {kOwnTest, 40,    &State::power_up_latch,   &cold_and_dark,           &all<enable<&State::power_up>, open<p::electrical>>, rows<&State::power_up, kPowerUp>},
    {kOwnTest, kOpen, nullptr,                  nullptr,                  nullptr,                                             rows<&State::air, kAirStep>},
    {7,        25,    nullptr,                  nullptr,                  &all<enable<&State::lights>, open<p::lights>>,       rows<&State::lights, kLightsStep>},
    {8,        24,    nullptr,                  nullptr,                  &all<enable<&State::gpws>, open<p::gpws>>,           rows<&State::gpws, kProximityTestHold>},
    {9,        22,    nullptr,                  nullptr,                  &all<enable<&State::fuel_reset>, open<p::fuel_used>>, rows<&State::fuel_reset, kSecondFuelUsedReset>},
    {10,       21,    nullptr,                  nullptr,                  &main_view_press,                                    rows<&State::main_view, kMainViewPressRows>},
    {11,       20,    nullptr,                  nullptr,                  &enable<&State::sweep>,                              rows<&State::sweep, kControlSweep>},
    {12,       18,    nullptr,                  nullptr,                  &enable<&State::comms>,                              rows<&State::comms, kCommunications>},
    {kOwnTest, 30,    &State::safety_latch,     &safety_wanted,           &enable<&State::safety>,                             rows<&State::safety, kSafetyDemo>},
    {kOwnTest, 25,    &State::fuel_latch,       nullptr,                  &enable<&State::fuelling>,                           rows<&State::fuelling, kFuellingReport>},
    {kOwnTest, 9,     &State::ramp_latch,       nullptr,                  &enable<&State::ramp>,                               rows<&State::ramp, kRampCall>},
    {kOwnTest, 38,    &State::issue_latch,      &issue_wanted,            &all<set<pursertalk, 5>, enable<&State::issue>>,     rows<&State::issue, kCabinIssue>},
};
// clang-format on

// One row of the pass. The rows are expanded at compile time, so a field a row leaves empty (no
// latch, no condition, no bound, no timed rows) costs nothing, and a row that is not due costs a
// compare or two: the pass runs at every tick, nearly always with nothing to start.
template <std::size_t I>
inline void pass_row(int32_t m) {
    constexpr const Step &step = kDeparturePass[I];
    if constexpr (step.start != nullptr) {
        bool due = m != 0 && m <= step.at_most;
        if constexpr (step.prep_entry != kOwnTest) due = due && s.prep_step == step.prep_entry;
        if constexpr (step.latch != nullptr) due = due && s.*step.latch == 0;
        if constexpr (step.when != nullptr) due = due && step.when();
        if (due) {
            if constexpr (step.prep_entry != kOwnTest) s.prep_step = step.prep_entry + 1;
            if constexpr (step.latch != nullptr) s.*step.latch = 1;
            step.start();
        }
    }
    // A timer that is off makes its tick return at once: the call is skipped then.
    if constexpr (step.rows.timer != nullptr) {
        if ((s.*step.rows.timer).on == 1) step.rows.tick();
    }
}

template <std::size_t... I>
void pass_rows(int32_t m, std::index_sequence<I...>) {
    (pass_row<I>(m), ...);
}

// M is what the last update computed: only the update and a reset change it, never a step of the
// pass, so it is read once for all of them.
void departure_pass() { pass_rows(s.minutes_to_departure, std::make_index_sequence<std::size(kDeparturePass)>{}); }

// ---- Panel texts --------------------------------------------------------------------------------

template <void (*Tick)()>
FLOAT64 GAUGE_CALL hidden_step(ELEMENT_STRING *e) {
    return frame::logic<Tick>(e);
}

void show_text(ELEMENT_STRING *e, bool shown) {
    frame::set_bright(&e->header, true);
    if (shown)
        frame::show(&e->header);
    else
        frame::hide(&e->header);
}

FLOAT64 GAUGE_CALL countdown_text(ELEMENT_STRING *e) {
    const int32_t m = s.minutes_to_departure;
    show_text(e, ground_ready());
    frame::write_number(e, m > 0 ? m : 0, "+");  // the same characters as "+%.0f" of the whole number
    return 0.0;
}

FLOAT64 GAUGE_CALL state_text(ELEMENT_STRING *e) {
    show_text(e, true);
    if (panelstate == 0)
        frame::write_text(e, "COLD-DARK");
    else
        frame::write_text(e, "WARM");
    return 0.0;
}

FLOAT64 GAUGE_CALL power_text(ELEMENT_STRING *e) {
    show_text(e, true);
    if (extpower == 0)
        frame::write_text(e, "APU");
    else
        frame::write_text(e, "EXTERNAL");
    return 0.0;
}

FLOAT64 GAUGE_CALL availability_text(ELEMENT_STRING *e) {
    show_text(e, true);
    if (ground_unavailable())
        frame::write_text(e, "NA");
    else
        frame::write_text(e, " ");
    return 0.0;
}

FLOAT64 GAUGE_CALL placeholder_text(ELEMENT_STRING *e) {
    show_text(e, ground_unavailable());
    frame::write_text(e, "-----");
    return 0.0;
}

FLOAT64 GAUGE_CALL network_text(ELEMENT_STRING *e) {
    show_text(e, true);
    if (vatsim == 0)
        frame::write_text(e, "NO");
    else
        frame::write_text(e, "YES");
    return 0.0;
}

// ---- Mouse areas --------------------------------------------------------------------------------
// The first five act on whatever event reaches them; the network selector only on an exact click.

template <frame::SharedVar &Var>
int32_t GAUGE_CALL toggle(PIXPOINT *, uint32_t) {
    Var = Var == 0 ? 1 : 0;
    return 0;
}

int32_t GAUGE_CALL close_button(PIXPOINT *, uint32_t) {
    frame::close_panel_window(frame::kPopupWindow);
    return 0;
}

int32_t GAUGE_CALL network_selector(PIXPOINT *, uint32_t flags) {
    const bool click = frame::is_left_click(flags) || frame::is_right_click(flags);
    vatsim = click && vatsim == 0 ? 1 : 0;
    return 0;
}

// ---- Service cycle --------------------------------------------------------------------------------

void reset_state() { s = State{}; }

void update() { s.minutes_to_departure = s.departure_minutes - s.elapsed_minutes; }

constexpr frame::Services kServices{.bindings = kBindings, .tokens = kTokens, .update = &update, .reset = &reset_state};

extern GAUGEHDR gauge;
extern ELEMENT_SLIDER lit;
extern ELEMENT_STRING clock_logic, countdown, reset_logic, departure_logic, state, power, availability, placeholder,
    network;

constexpr frame::TextStyle kText{};

// clang-format off
ELEMENT_STATIC_IMAGE face  = frame::static_image(&gauge, 8448, frame::next<lit>);
ELEMENT_SLIDER lit         = frame::lit_face(&gauge, 8704, frame::next<clock_logic>);
ELEMENT_STRING clock_logic = frame::logic_string(&gauge, &hidden_step<clock_step>, frame::next<countdown>, 224, 137);
ELEMENT_STRING countdown   = frame::display_string(&gauge, 97,  68,  kText, &countdown_text,    frame::next<reset_logic>);
ELEMENT_STRING reset_logic = frame::logic_string(&gauge, &hidden_step<reset_step>, frame::next<departure_logic>, 230, 122);
ELEMENT_STRING departure_logic = frame::logic_string(&gauge, &hidden_step<departure_pass>, frame::next<state>, 233, 151);
ELEMENT_STRING state       = frame::display_string(&gauge, 204, 68,  kText, &state_text,        frame::next<power>);
ELEMENT_STRING power       = frame::display_string(&gauge, 346, 68,  kText, &power_text,        frame::next<availability>);
ELEMENT_STRING availability = frame::display_string(&gauge, 76, 110, kText, &availability_text, frame::next<placeholder>);
ELEMENT_STRING placeholder = frame::display_string(&gauge, 78,  68,  kText, &placeholder_text,  frame::next<network>);
ELEMENT_STRING network     = frame::display_string(&gauge, 346, 116, kText, &network_text,      nullptr);
ELEMENT_HEADER *elements[] = {&face.header};

constexpr frame::MouseArea kAreas[] = {
    // name      x               y               w               h               wants          handler
    {"START",    68,             99,             33,             35,             MOUSE_TWO_WAY, &start_button},
    {"MINUS",    115,            100,            33,             34,             MOUSE_TWO_WAY, &minus_button},
    {"STATE",    197,            63,             112,            28,             MOUSE_TWO_WAY, &toggle<panelstate>},
    {"POWER",    335,            64,             116,            27,             MOUSE_TWO_WAY, &toggle<extpower>},
    {"CLOSE",    33,             8,              23,             24,             MOUSE_TWO_WAY, &close_button},
    {"NETWORK",  kNetworkBox[0], kNetworkBox[1], kNetworkBox[2], kNetworkBox[3], MOUSE_TWO_WAY, &network_selector},
};
// clang-format on
FRAME_MOUSE_AREAS(kAreas);

GAUGEHDR gauge = frame::panel_gauge(kGaugeName, elements, mouse_rects.data(), &frame::gauge_callback<kServices>);

}  // namespace

FRAME_PANEL_MODULE(gauge);
FRAME_EXPORT_MOUSE_AREA_NAMES(kAreas);
