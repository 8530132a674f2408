// fopanel: the first officer's hands on the add-on's anti-ice, turbulence and wiper switches. The
// crew bar orders an action by setting `focomm_e`, `focomm_w`, `focomm_t` or `focomm_wp` to 1; the
// matching sequence opens the add-on's panel window, clicks its switches in timed steps, closes the
// window and sets the order back to 0. An order cleared by another gauge freezes its sequence at
// its count; set again, it goes on from there. The strip's own five buttons only speak: the first
// officer answers the captain's order by voice, and nothing is switched.
//
// Reads every tick: `focomm_e`, `focomm_w`, `focomm_t`, `focomm_wp`, token 742 (engine anti-ice
// switch, 1.0 = on; read by the engine anti-ice voice button).
// Writes: the four orders (0 when done), `focomm_g` (0 when the gear is sent); key events
// 66507/66508 (1008, 1005, and 40000 at the close strip), 66080; clicks on the "Anti-Ice Panel"
// and the "Lights Panel".
#include <cstdint>

#include "frame/frame.hpp"

namespace {

struct State {
    // own buttons
    int32_t gear_request;
    int32_t wing_voice_on;
    int32_t turb_voice_on;
    int32_t wiper_voice_on;
    // engine anti-ice
    int32_t eai_ticks;
    int32_t eai_stage;  // 0 to 4
    // wing anti-ice
    int32_t wai_ticks;
    int32_t wai_stage;  // 0 to 3
    // turbulence switch: two click patterns that alternate per request
    int32_t turb_mode;  // 0 pattern A, 1 pattern B
    int32_t turb_ticks_a;
    int32_t turb_ticks_b;
    int32_t turb_stage;  // 0 to 2, shared by both patterns
    // wipers: the same two-pattern scheme
    int32_t wiper_mode;
    int32_t wiper_ticks_a;
    int32_t wiper_ticks_b;
    int32_t wiper_stage;  // 0 to 3, shared by both patterns
    // gear
    int32_t gear_ticks;
};
State s;

frame::SharedVar open_wai{"open_wai"};
frame::SharedVar focomm_g{"focomm_g"};
frame::SharedVar focomm_e{"focomm_e"};
frame::SharedVar focomm_w{"focomm_w"};
frame::SharedVar focomm_t{"focomm_t"};
frame::SharedVar focomm_wp{"focomm_wp"};

// `lightswitch` and `open_wai` are bound and not read: the strip has no lit face.
frame::SharedVar *const kBindings[] = {&frame::lightswitch, &open_wai, &focomm_g, &focomm_e,
                                       &focomm_w,           &focomm_t, &focomm_wp};

frame::TokenVar eai_switch{{742}};
frame::TokenVar *const kTokens[] = {&eai_switch};

constexpr uint32_t kOwnWindow = 40000;

constexpr const frame::AircraftPanel &kAntiIce = frame::panel::anti_ice;
constexpr const frame::AircraftPanel &kLights = frame::panel::lights;

using frame::kOpen;
using frame::TimedRow;
constexpr int32_t kAny = frame::kAnyStage;

void open_anti_ice() { frame::open_panel_window(kAntiIce.ident); }
void open_lights() { frame::open_panel_window(kLights.ident); }

// ---- Engine anti-ice: the one sequence of the crew on exact counts ------------------------------
void eai_switch_1() { frame::left_click(kAntiIce, 49.0f, 32.0f); }
void eai_switch_2() { frame::left_click(kAntiIce, 98.0f, 30.0f); }
void eai_switch_3() { frame::left_click(kAntiIce, 147.0f, 33.0f); }
void eai_done() {
    frame::close_panel_window(kAntiIce.ident);
    focomm_e = 0;
    s.eai_ticks = 0;
    s.eai_stage = 0;
}

// A row that fires when the counter is exactly `count`.
constexpr TimedRow at_count(int32_t count, int32_t *stage_var, int32_t stage, void (*action)(), int32_t stage_after) {
    return TimedRow{count - 1, count + 1, stage_var, stage, nullptr, action, stage_after};
}

int32_t *const kEaiStage = &s.eai_stage;
// clang-format off
const TimedRow kEngineAntiIce[] = {
    //       count stage var  needs action          stage after
    at_count(40,   kEaiStage, 0,    &open_anti_ice, 1),
    at_count(60,   kEaiStage, 1,    &eai_switch_1,  2),
    at_count(80,   kEaiStage, 2,    &eai_switch_2,  3),
    at_count(100,  kEaiStage, 3,    &eai_switch_3,  4),
    at_count(120,  kEaiStage, 4,    &eai_done,      kAny),
};
// clang-format on

// Runs at PRE_UPDATE, after the token refresh.
void engine_anti_ice_tick() { frame::run_timed(*focomm_e.ptr(), s.eai_ticks, kEngineAntiIce); }

// ---- Wing anti-ice -----------------------------------------------------------------------------
void wai_switch_left() { frame::left_click(kAntiIce, 212.0f, 34.0f); }
void wai_switch_right() { frame::left_click(kAntiIce, 260.0f, 32.0f); }
void wai_done() {
    frame::close_panel_window(kAntiIce.ident);
    focomm_w = 0;
    s.wai_ticks = 0;
    s.wai_stage = 0;
}

int32_t *const kWaiStage = &s.wai_stage;
// clang-format off
const TimedRow kWingAntiIce[] = {
    // after until  stage var  needs condition action             stage after
    {40,   kOpen, kWaiStage, 0,    nullptr,  &open_anti_ice,    1},
    {60,   kOpen, kWaiStage, 1,    nullptr,  &wai_switch_left,  2},
    {80,   kOpen, kWaiStage, 2,    nullptr,  &wai_switch_right, 3},
    {100,  kOpen, kWaiStage, 3,    nullptr,  &wai_done,         kAny},
};
// clang-format on

void wing_anti_ice_tick() { frame::run_timed(*focomm_w.ptr(), s.wai_ticks, kWingAntiIce); }

// ---- Turbulence switch: pattern A, then B at the next request, and so on ----------------------
constexpr float kTurbX = 871.0f, kTurbY = 44.0f;
void turb_pattern_a_clicks() {
    frame::left_click(kLights, kTurbX, kTurbY);
    frame::left_click(kLights, kTurbX, kTurbY);
}
void turb_pattern_b_clicks() {
    frame::right_click(kLights, kTurbX, kTurbY);
    frame::right_click(kLights, kTurbX, kTurbY);
    frame::right_click(kLights, kTurbX, kTurbY);
    frame::left_click(kLights, kTurbX, kTurbY);
}
void turb_done(int32_t &ticks, int32_t next_mode) {
    frame::close_panel_window(kLights.ident);
    focomm_t = 0;
    ticks = 0;
    s.turb_stage = 0;
    s.turb_mode = next_mode;
}
void turb_a_done() { turb_done(s.turb_ticks_a, 1); }
void turb_b_done() { turb_done(s.turb_ticks_b, 0); }

int32_t *const kTurbStage = &s.turb_stage;
// clang-format off
const TimedRow kTurbulenceA[] = {
    // after until  stage var   needs condition action                 stage after
    {80,   kOpen, kTurbStage, 0,    nullptr,  &open_lights,           1},
    {100,  kOpen, kTurbStage, 1,    nullptr,  &turb_pattern_a_clicks, 2},
    {120,  kOpen, kTurbStage, 2,    nullptr,  &turb_a_done,           kAny},
};
const TimedRow kTurbulenceB[] = {
    {80,   kOpen, kTurbStage, 0,    nullptr,  &open_lights,           1},
    {100,  kOpen, kTurbStage, 1,    nullptr,  &turb_pattern_b_clicks, 2},
    {120,  kOpen, kTurbStage, 2,    nullptr,  &turb_b_done,           kAny},
};
// clang-format on

// Pattern A is tested first. Each pattern counts only while the mode selects it, and a pattern's
// last row leaves its counter at 0, so the pattern the mode does not select has nothing to test.
void turbulence_tick() {
    if (s.turb_mode == 0) frame::run_timed(*focomm_t.ptr(), s.turb_ticks_a, kTurbulenceA);
    if (s.turb_mode == 1) frame::run_timed(*focomm_t.ptr(), s.turb_ticks_b, kTurbulenceB);
}

// ---- Wipers: right clicks in pattern A, left clicks in pattern B -------------------------------
constexpr float kWiperY = 45.0f;
constexpr float kLeftKnobX = 290.0f, kRightKnobX = 1245.0f;
void three_clicks(void (*click)(const frame::AircraftPanel &, float, float), float x) {
    for (int i = 0; i < 3; ++i) click(kLights, x, kWiperY);
}
void wipers_a_left_knob() { three_clicks(&frame::right_click, kLeftKnobX); }
void wipers_a_right_knob() { three_clicks(&frame::right_click, kRightKnobX); }
void wipers_b_left_knob() { three_clicks(&frame::left_click, kLeftKnobX); }
void wipers_b_right_knob() { three_clicks(&frame::left_click, kRightKnobX); }
void wipers_done(int32_t &ticks, int32_t next_mode) {
    frame::close_panel_window(kLights.ident);
    focomm_wp = 0;
    ticks = 0;
    s.wiper_stage = 0;
    s.wiper_mode = next_mode;
}
void wipers_a_done() { wipers_done(s.wiper_ticks_a, 1); }
void wipers_b_done() { wipers_done(s.wiper_ticks_b, 0); }

int32_t *const kWiperStage = &s.wiper_stage;
// clang-format off
const TimedRow kWipersA[] = {
    // after until  stage var    needs condition action                stage after
    {40,   kOpen, kWiperStage, 0,    nullptr,  &open_lights,          1},
    {60,   kOpen, kWiperStage, 1,    nullptr,  &wipers_a_left_knob,   2},
    {90,   kOpen, kWiperStage, 2,    nullptr,  &wipers_a_right_knob,  3},
    {110,  kOpen, kWiperStage, 3,    nullptr,  &wipers_a_done,        kAny},
};
const TimedRow kWipersB[] = {
    {40,   kOpen, kWiperStage, 0,    nullptr,  &open_lights,          1},
    {60,   kOpen, kWiperStage, 1,    nullptr,  &wipers_b_left_knob,   2},
    {90,   kOpen, kWiperStage, 2,    nullptr,  &wipers_b_right_knob,  3},
    {110,  kOpen, kWiperStage, 3,    nullptr,  &wipers_b_done,        kAny},
};
// clang-format on

void wipers_tick() {
    if (s.wiper_mode == 0) frame::run_timed(*focomm_wp.ptr(), s.wiper_ticks_a, kWipersA);
    if (s.wiper_mode == 1) frame::run_timed(*focomm_wp.ptr(), s.wiper_ticks_b, kWipersB);
}

// ---- Gear follow-up ----------------------------------------------------------------------------
// Our choice: the GEAR button's request is carried out. Its counter passes 50 ticks, the gear
// goes down with event 66080, and the request, its counter and `focomm_g` are cleared, so the
// next press is a new request that sends the event again. A press while the counter runs changes
// nothing.
void gear_down() {
    frame::trigger_key_event(frame::event::gear_down, 0);
    s.gear_request = 0;
    s.gear_ticks = 0;
    focomm_g = 0;
}

// clang-format off
const TimedRow kGearFollowUp[] = {
    // after until  stage var needs condition action      stage after
    {50,   kOpen, nullptr,  kAny, nullptr,  &gear_down, kAny},
};
// clang-format on

void gear_tick() { frame::run_timed(s.gear_request, s.gear_ticks, kGearFollowUp); }

// ---- Own buttons: the first officer answers; none of them switches anything --------------------
using frame::is_left_click;

int32_t GAUGE_CALL gear_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    s.gear_request = 1;
    frame::play_file("fi", "geardown.wav");
    return 0;
}

// Keeps no state: the reply follows the switch as the simulator reads it.
int32_t GAUGE_CALL eai_voice(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) frame::play_file("foc", eai_switch.value() == 1.0 ? "eai_off.wav" : "eai_on.wav");
    return 0;
}

// The "on" reply, then the "off" reply at the next click, and so on.
void toggle_reply(int32_t &said_on, const char *on_file, const char *off_file) {
    if (said_on == 0) {
        said_on = 1;
        frame::play_file("foc", on_file);
    } else {
        said_on = 0;
        frame::play_file("foc", off_file);
    }
}

int32_t GAUGE_CALL wai_voice(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) toggle_reply(s.wing_voice_on, "wing_on.wav", "wing_off.wav");
    return 0;
}

int32_t GAUGE_CALL turb_voice(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) toggle_reply(s.turb_voice_on, "turbon.wav", "turboff.wav");
    return 0;
}

int32_t GAUGE_CALL wipers_voice(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) toggle_reply(s.wiper_voice_on, "wipers_on.wav", "wipers_off.wav");
    return 0;
}

int32_t GAUGE_CALL close_strip(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) frame::close_panel_window(kOwnWindow);
    return 0;
}

// ---- Service cycle -----------------------------------------------------------------------------
void reset_state() { s = State{}; }

constexpr frame::Services kServices{
    .bindings = kBindings, .tokens = kTokens, .update = &engine_anti_ice_tick, .reset = &reset_state};

// A hidden logic string with its own text box.
constexpr ELEMENT_STRING logic_box(GAUGEHDR *gauge, STRING_CALLBACK update, ELEMENT_HEADER **next_list, int32_t x,
                                   int32_t y, int32_t w, int32_t h) {
    ELEMENT_STRING e = frame::logic_string(gauge, update, next_list, x, y);
    e.box = PIXPOINT{w, h};
    return e;
}

extern GAUGEHDR gauge;
extern ELEMENT_STRING gear, wing, turbulence, wipers;

// clang-format off
ELEMENT_STATIC_IMAGE face = frame::static_image(&gauge, 4864, frame::next<gear>);
ELEMENT_STRING gear       = logic_box(&gauge, &frame::logic<gear_tick>,          frame::next<wing>,       1, 3, 56, 10);
ELEMENT_STRING wing       = logic_box(&gauge, &frame::logic<wing_anti_ice_tick>, frame::next<turbulence>, 3, 3, 54, 10);
ELEMENT_STRING turbulence = logic_box(&gauge, &frame::logic<turbulence_tick>,    frame::next<wipers>,     4, 6, 53, 10);
ELEMENT_STRING wipers     = logic_box(&gauge, &frame::logic<wipers_tick>,        nullptr,                 2, 3, 55, 10);
ELEMENT_HEADER *elements[] = {&face.header};

constexpr frame::MouseArea kAreas[] = {
    // name     x    y   w    h   wants             handler
    {"GEAR",    79,  38, 35,  32, MOUSE_LEFTSINGLE, &gear_button},
    {"EAI",     134, 38, 36,  34, MOUSE_LEFTSINGLE, &eai_voice},
    {"WAI",     191, 38, 34,  33, MOUSE_LEFTSINGLE, &wai_voice},
    {"TURB",    81,  98, 37,  33, MOUSE_LEFTSINGLE, &turb_voice},
    {"WIPERS",  140, 100, 37, 33, MOUSE_LEFTSINGLE, &wipers_voice},
    {"CLOSE",   2,   0,  304, 30, MOUSE_LEFTSINGLE, &close_strip},
};
// clang-format on
FRAME_MOUSE_AREAS(kAreas);

GAUGEHDR gauge = frame::panel_gauge("fopanel", elements, mouse_rects.data(), &frame::gauge_callback<kServices>);

}  // namespace

FRAME_PANEL_MODULE(gauge);
FRAME_EXPORT_MOUSE_AREA_NAMES(kAreas);
