// probe: a small panel gauge that exercises every rule of the frame, for the frame's own tests.
// Built twice from this source (as "probe" and "probe_twin") to show two modules never share state.
//
// Each update it counts `updates`; its logic string runs one tick sequence; its display string shows
// "T<updates> V<setting> U<unbound>"; its lamp follows `brief` = 1 under `lightswitch`.
#include <cstdint>
#include <cstdio>

#include "frame/frame.hpp"

#ifndef PROBE_NAME
#define PROBE_NAME "probe"
#endif

namespace {

struct State {
    int32_t updates;
    int32_t setting = 1;  // a non-zero initial value, restored by the first-draw reset
    frame::Timer seq;
    frame::Timer skipping;
};
State s;

frame::SharedVar brief{"brief"};
frame::SharedVar unbound{"probe_private"};  // registered by nobody: falls back to a private integer
frame::SharedVar *const kBindings[] = {&frame::lightswitch, &brief, &unbound};

frame::TokenVar on_ground{{60}};
frame::TokenVar *const kTokens[] = {&on_ground};

bool on_the_ground() { return on_ground.value() == 1.0; }
void play_a() { frame::play_file("probe", "a.wav"); }
void play_b() { frame::play_file("probe", "b.wav"); }
void play_c_and_end() {
    frame::play_file("probe", "c.wav");
    frame::end_timer(s.seq);
}

// clang-format off
const frame::TimedRow kSequence[] = {
    // after until        stage var      stage cond            action           stage after
    {2,      frame::kOpen, &s.seq.stage, 0,    nullptr,        &play_a,         1},
    {3,      frame::kOpen, &s.seq.stage, 1,    &on_the_ground, &play_b,         2},
    {5,      frame::kOpen, &s.seq.stage, 2,    nullptr,        &play_c_and_end, frame::kAnyStage},
};
// clang-format on

void sequence_tick() { frame::run_timed(s.seq, kSequence); }

// A sequence whose first row never holds: the rows after it, and the last, go on without it; the
// middle row fires on the one tick of its range.
bool never() { return false; }
void play_never() { frame::play_file("probe", "never.wav"); }
void play_d() { frame::play_file("probe", "d.wav"); }
void play_e_and_end() {
    frame::play_file("probe", "e.wav");
    frame::end_timer(s.skipping);
}

// clang-format off
const frame::TimedRow kSkipping[] = {
    // after until        stage var          stage             cond     action           stage after
    {0,      frame::kOpen, nullptr,           frame::kAnyStage, &never,  &play_never,     frame::kAnyStage},
    {1,      3,            nullptr,           frame::kAnyStage, nullptr, &play_d,         frame::kAnyStage},
    {2,      frame::kOpen, &s.skipping.stage, 0,                nullptr, &play_e_and_end, frame::kAnyStage},
};
// clang-format on

void skipping_tick() { frame::run_timed(s.skipping, kSkipping); }

FLOAT64 GAUGE_CALL show_counters(ELEMENT_STRING *e) {
    if (e->string)
        std::snprintf(e->string, e->max_string_length + 1u, "T%d V%d U%d", s.updates, s.setting, unbound.get());
    return 0.0;
}

frame::Lamp lamp_shown;
FLOAT64 GAUGE_CALL lamp_image(ELEMENT_ICON *e) { return frame::lamp(e, lamp_shown, brief.get()); }

int32_t GAUGE_CALL on_start(PIXPOINT *, uint32_t) {
    frame::play_file("misc", "click.wav");
    s.seq = frame::Timer{1, 0, 0};
    return 0;
}
int32_t GAUGE_CALL on_start_skipping(PIXPOINT *, uint32_t) {
    s.skipping = frame::Timer{1, 0, 0};
    return 0;
}
int32_t GAUGE_CALL on_select(PIXPOINT *, uint32_t flags) {
    s.setting = frame::step_selector(s.setting, 0, 3, flags);
    return 0;
}
int32_t GAUGE_CALL on_click_electrical(PIXPOINT *, uint32_t) {
    frame::left_click(frame::panel::electrical, 46.0f, 159.0f);
    return 0;
}
int32_t GAUGE_CALL on_right_click_electrical(PIXPOINT *, uint32_t) {
    frame::right_click(frame::panel::electrical, 703.0f, 250.0f);
    return 0;
}
int32_t GAUGE_CALL on_keys(PIXPOINT *, uint32_t) {
    frame::send_keystroke('8', true, true);
    frame::send_keystroke('0', true, false);
    return 0;
}
int32_t GAUGE_CALL on_group(PIXPOINT *, uint32_t) {
    frame::group_add_file("probe", "numca", "1.wav");
    frame::group_add_file("probe", "numfo", "2.wav");
    frame::group_play("probe");
    return 0;
}
int32_t GAUGE_CALL on_unbound(PIXPOINT *, uint32_t) {
    ++unbound;
    return 0;
}
int32_t GAUGE_CALL on_open_electrical(PIXPOINT *, uint32_t) {
    frame::open_panel_window(frame::panel::electrical.ident);
    return 0;
}

void update() { ++s.updates; }
void reset_state() { s = State{}; }

constexpr frame::Services kServices{.bindings = kBindings, .tokens = kTokens, .update = &update, .reset = &reset_state};

extern GAUGEHDR gauge;
extern ELEMENT_SLIDER lit;
extern ELEMENT_STRING counters;
extern ELEMENT_STRING logic;
extern ELEMENT_ICON lamp;
extern ELEMENT_STRING skipping_logic;

ELEMENT_STATIC_IMAGE face = frame::static_image(&gauge, 100, frame::next<lit>);
ELEMENT_SLIDER lit = frame::lit_face(&gauge, 101, frame::next<counters>);
ELEMENT_STRING counters = frame::display_string(&gauge, 10, 10, {}, &show_counters, frame::next<logic>);
ELEMENT_STRING logic = frame::logic_string(&gauge, &frame::logic<sequence_tick>, frame::next<lamp>);
ELEMENT_ICON lamp = frame::icon(&gauge, 110, 50, 10, &lamp_image, frame::next<skipping_logic>);
ELEMENT_STRING skipping_logic = frame::logic_string(&gauge, &frame::logic<skipping_tick>, nullptr);
ELEMENT_HEADER *elements[] = {&face.header};

// clang-format off
constexpr frame::MouseArea kAreas[] = {
    {"CLOSE",                  0,   0,   10,  10, MOUSE_TWO_WAY,    &frame::close_popup_window},
    {"START",                  10,  0,   10,  10, MOUSE_LEFTSINGLE, &on_start},
    {"SELECT",                 20,  0,   10,  10, MOUSE_SELECTOR,   &on_select},
    {"CLICK_ELECTRICAL",       30,  0,   10,  10, MOUSE_LEFTSINGLE, &on_click_electrical},
    {"RIGHT_CLICK_ELECTRICAL", 40,  0,   10,  10, MOUSE_LEFTSINGLE, &on_right_click_electrical},
    {"KEYS",                   50,  0,   10,  10, MOUSE_LEFTSINGLE, &on_keys},
    {"GROUP",                  60,  0,   10,  10, MOUSE_LEFTSINGLE, &on_group},
    {"UNBOUND",                70,  0,   10,  10, MOUSE_LEFTSINGLE, &on_unbound},
    {"OPEN_ELECTRICAL",        80,  0,   10,  10, MOUSE_LEFTSINGLE, &on_open_electrical},
    {"START_SKIPPING",         90,  0,   10,  10, MOUSE_LEFTSINGLE, &on_start_skipping},
};
// clang-format on
FRAME_MOUSE_AREAS(kAreas);

GAUGEHDR gauge = frame::panel_gauge(PROBE_NAME, elements, mouse_rects.data(), &frame::gauge_callback<kServices>);

}  // namespace

FRAME_PANEL_MODULE(gauge);
FRAME_EXPORT_MOUSE_AREA_NAMES(kAreas);
