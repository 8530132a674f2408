// Engine start (phase 2, "ENGINE START") with the first officer's start callouts, the after-start
// flow (phase 3, "AFTER START FLOW" / "WAIT"), the after-start checklist (phase 4, "AFTER START")
// with its trim table, and the stabiliser-trim reading.
//
// Reads: `checklist`, `green`, `eai`, `wai`, `open_pa`, `freightyes`; tokens 642/661/680 (start
// progress), 130/165/200 (light-off), 905, 783 (the trim element's source).
// Writes: `checklist`, `green`, `focomm_w`; key events 66507/66508 (1008, 1004), 65595, 65758;
// clicks on the "Anti-Ice Panel" and the "Air Panel"; keystroke Shift+Ctrl+5.
#include <cstddef>
#include <cstdint>

#include "bar.hpp"
#include "frame/frame.hpp"
#include "hosts.hpp"
#include "phase.hpp"

namespace deckbar {
namespace {

State &s = state;

// ---- Engine start: the captain orders 3, 1, 2 --------------------------------------------------
void order_engine_2() {
    to_phase(phase::after_start_flow);
    s.eng2_armed = 1;
}

// clang-format off
constexpr auto kEngineStart = numbered({
    // item condition folder    file          pick     then             flow after
    {kItem, nullptr,  "engine", "start3.wav", nullptr, nullptr},
    {kItem, nullptr,  "engine", "start1.wav", nullptr, nullptr},
    {kItem, nullptr,  "engine", "start2.wav", nullptr, &order_engine_2, kDone},
});
// clang-format on

// ---- Start callouts ---------------------------------------------------------------------------
bool green_pressed() { return green != 0; }
bool engine_2_ordered() { return s.eng2_armed == 1; }
bool always() { return true; }

// Engines 1 and 3 are called in ENGINE START once the captain has ordered a start; engine 2 in the
// after-start flow.
struct Engine {
    int32_t *stage;  // 1 after the 15 % call, 2 after the 45 % call
    int32_t *fuel_called;
    frame::TokenVar *start_progress;
    frame::TokenVar *light_off;
    int32_t phase;
    bool (*ordered)();     // for the 15 % and fuel-on calls
    bool (*ordered_45)();  // for the 45 % call (engine 3 has no GREEN condition there)
};

// clang-format off
const Engine kEngines[] = {
    {&s.eng1_stage, &s.eng1_fuel_called, &token::eng1_start_progress, &token::eng1_light_off, phase::engine_start,     &green_pressed,    &green_pressed},
    {&s.eng2_stage, &s.eng2_fuel_called, &token::eng2_start_progress, &token::eng2_light_off, phase::after_start_flow, &engine_2_ordered, &engine_2_ordered},
    {&s.eng3_stage, &s.eng3_fuel_called, &token::eng3_start_progress, &token::eng3_light_off, phase::engine_start,     &green_pressed,    &always},
};
// clang-format on

void start_callouts() {
    for (const Engine &e : kEngines) {
        if (checklist == e.phase && *e.stage == 0 && truncate(e.start_progress->value() * 1000.0) > 570 &&
            e.ordered()) {
            frame::play_file("engine", "15percent.wav");
            *e.stage = 1;
        }
    }
    for (const Engine &e : kEngines) {
        if (checklist == e.phase && *e.fuel_called == 0 && truncate(e.light_off->value()) > 16000 && e.ordered()) {
            frame::play_file("engine", "fuelon.wav");
            *e.fuel_called = 1;
            s.start_timer_on = 1;
        }
    }
    // One timer for all engines: a later fuel-on call does not restart it.
    if (s.start_timer_on == 1) count_tick(s.start_ticks);
    for (const Engine &e : kEngines) {
        if (checklist == e.phase && *e.stage == 1 && s.start_ticks > 342 && e.ordered_45()) {
            frame::play_file("engine", "45percent.wav");
            *e.stage = 2;
            s.stab_timer_on = 1;
            s.start_timer_on = 0;
            s.start_ticks = 0;
        }
    }
    if (s.stab_timer_on == 1) {
        count_tick(s.stab_ticks);
        if (s.stab_ticks > 320) {
            frame::play_file("engine", "stab.wav");
            s.stab_timer_on = 0;
            s.stab_ticks = 0;
        }
    }
}

// ---- After-start flow --------------------------------------------------------------------------
void begin_after_start_flow() { s.after_start_running = 1; }

// clang-format off
constexpr auto kAfterStartFlow = numbered({
    // item condition folder    file              pick     then
    {kItem, nullptr,  "engine", "afterstart.wav", nullptr, &begin_after_start_flow},
});
// clang-format on

constexpr const frame::AircraftPanel &kAntiIce = frame::panel::anti_ice;
constexpr const frame::AircraftPanel &kAir = frame::panel::air;

bool eai_planned() { return eai == 1; }
bool eai_not_planned() { return eai == 0; }
bool wing_anti_ice_order_due() { return wai == 1 && token::t905.value() == 0.0; }
bool pa_closed() { return open_pa == 0; }
bool pa_open() { return open_pa == 1; }

void skip_anti_ice() { s.after_start_ticks = 130; }
void open_anti_ice() { frame::open_panel_window(kAntiIce.ident); }
void click_anti_ice_1() { frame::left_click(kAntiIce, 59.0f, 44.0f); }
void click_anti_ice_2() { frame::left_click(kAntiIce, 107.0f, 44.0f); }
void click_anti_ice_3() { frame::left_click(kAntiIce, 157.0f, 44.0f); }
void close_anti_ice() { frame::close_panel_window(kAntiIce.ident); }
void order_wing_anti_ice() { focomm_w = 1; }
void open_air() { frame::open_panel_window(kAir.ident); }
void click_air() { frame::left_click(kAir, 409.0f, 162.0f); }
void close_air() { frame::close_panel_window(kAir.ident); }
void air_keystroke() { frame::send_keystroke('5', true, true); }
void flaps_up() { frame::trigger_key_event(key::flaps_up, 0); }
void flaps_up_taxi_announcement() {
    frame::trigger_key_event(key::flaps_up, 0);
    frame::play_file("facabin", "taxi.wav");
}
void end_after_start_flow() {
    frame::trigger_key_event(key::flaps_extend, 0);
    frame::trigger_key_event(key::flaps_extend, 0);
    s.after_start_ticks = 0;
    s.after_start_running = 0;
    s.anti_ice_stage = 0;
    s.air_stage = 0;
    s.eng1_stage = s.eng2_stage = s.eng3_stage = 0;
    s.eng1_fuel_called = s.eng2_fuel_called = s.eng3_fuel_called = 0;
    to_phase(phase::after_start);
    s.eng2_armed = 1;
}

// clang-format off
const TimedRow kAfterStartRows[] = {
    // after until stage var              needs condition                  action                          stage after
    {50,  kOpen, &s.anti_ice_stage,      0,    &eai_not_planned,          &skip_anti_ice,                 1},
    {50,  130,   nullptr,                kAny, &eai_planned,              &open_anti_ice,                 kAny},  // every tick
    {70,  kOpen, &s.anti_ice_stage,      0,    &eai_planned,              &click_anti_ice_1,              1},
    {90,  kOpen, &s.anti_ice_stage,      1,    &eai_planned,              &click_anti_ice_2,              2},
    {110, kOpen, &s.anti_ice_stage,      2,    &eai_planned,              &click_anti_ice_3,              3},
    {130, kOpen, &s.anti_ice_stage,      3,    &eai_planned,              &close_anti_ice,                4},
    {100, kOpen, &s.wing_ai_commanded,   0,    &wing_anti_ice_order_due,  &order_wing_anti_ice,           1},
    {200, kOpen, &s.air_stage,           0,    nullptr,                   &open_air,                      1},
    {220, kOpen, &s.air_stage,           1,    nullptr,                   &click_air,                     2},
    {240, kOpen, &s.air_stage,           2,    nullptr,                   &close_air,                     2},  // every tick until the next row
    {270, kOpen, &s.air_stage,           2,    nullptr,                   &air_keystroke,                 3},
    {310, kOpen, &s.air_stage,           3,    &pa_closed,                &flaps_up,                      4},
    {310, kOpen, &s.air_stage,           3,    &pa_open,                  &flaps_up_taxi_announcement,    4},
    {330, kOpen, &s.air_stage,           4,    nullptr,                   &end_after_start_flow,          kAny},
};
// clang-format on

// ---- After-start checklist ---------------------------------------------------------------------
bool eai_switch_off() { return s.eai_switch_value == 0; }
bool eai_switch_on() { return s.eai_switch_value == 1; }
void skip_item_five() { green = 5; }

struct TrimRow {
    int32_t above;  // the reading must be strictly greater
    const char *file;
};
// clang-format off
const TrimRow kTrim[] = {
    {2558, "p15up.wav"}, {2374, "p14up.wav"}, {2195, "p13up.wav"}, {2020, "p12up.wav"},
    {1850, "p11up.wav"}, {1676, "p10up.wav"}, {1497, "p9up.wav"},  {1322, "p8up.wav"},
    {1148, "p7up.wav"},  {985,  "p6up.wav"},  {803,  "p5up.wav"},  {624,  "p4up.wav"},
    {449,  "p3up.wav"},  {275,  "p2up.wav"},  {110,  "p1up.wav"},
    {-73,  "p0up.wav"},   // >= -72
    {-201, "p1down.wav"}, // >= -200; below that nothing fits and the item waits
};
// clang-format on
const char *trim_setting() {
    for (const TrimRow &r : kTrim) {
        if (s.stab_trim_reading > r.above) return r.file;
    }
    return nullptr;
}

// clang-format off
constexpr auto kAfterStartChecklist = numbered({
    // item condition        folder file      pick           then                             flow after
    {kItem, nullptr,         "as",  "1.wav",  nullptr,       nullptr},
    {kItem, &eai_switch_off, "as",  "2.wav",  nullptr,       nullptr},
    {kOr,   &eai_switch_on,  "as",  "2a.wav", nullptr,       nullptr},
    {kItem, nullptr,         "as",  nullptr,  &trim_setting, nullptr},
    {kItem, &passenger,      "as",  "3.wav",  nullptr,       nullptr},
    {kOr,   &freighter,      "as",  "3f.wav", nullptr,       &skip_item_five,                 5},
    {kItem, nullptr,         "as",  "4.wav",  nullptr,       nullptr},
    {kItem, nullptr,         "as",  "5.wav",  nullptr,       &move_to<phase::controls_check>, kDone},
});
// clang-format on

void engine_start_tick() {
    run_checklist(phase::engine_start, kEngineStart);
    start_callouts();
    run_checklist(phase::after_start_flow, kAfterStartFlow);
    // Leaving phase 3 early freezes the flow where it is; it goes on when the phase is entered again.
    if (checklist == phase::after_start_flow) run_timed(s.after_start_running, s.after_start_ticks, kAfterStartRows);
}

void after_start_checklist_tick() { run_checklist(phase::after_start, kAfterStartChecklist); }

}  // namespace

FLOAT64 GAUGE_CALL engine_start_host(ELEMENT_STRING *e) { return frame::logic<engine_start_tick>(e); }
FLOAT64 GAUGE_CALL after_start_checklist_host(ELEMENT_STRING *e) { return frame::logic<after_start_checklist_tick>(e); }

// Its source is token 783; refreshed here so the reading is this tick's whatever the host does
// with element sources.
FLOAT64 GAUGE_CALL stab_trim_reading(ELEMENT_STRING *e) {
    frame::hide(&e->header);
    if (PANELS *p = frame::panels(); p != nullptr && p->lookup_var != nullptr) p->lookup_var(&e->source[0]);
    const float trim = static_cast<float>(e->source[0].var_value);
    s.stab_trim_reading = truncate(static_cast<double>(trim * 10000.0f));
    frame::write_logic_value(e);
    return 0.0;
}

// The engine to start next, in the order 3, 1, 2; the blank outside the start.
FLOAT64 GAUGE_CALL engine_start_hint(ELEMENT_STRING *e) {
    const int32_t press = checklist == phase::engine_start ? green.get() : -1;
    switch (press) {
    case 0: write_text(e, "3"); break;
    case 1: write_text(e, "1"); break;
    case 2: write_text(e, "2"); break;
    default: write_text(e, " "); break;
    }
    return 0.0;
}

}  // namespace deckbar
