// pushstart: the ground crew's panel for leaving the gate. The captain sets up the pushback here
// (how far the tug pushes straight back, to which side it then turns the aircraft and by how many
// degrees, metres or feet), calls the ground crew and has the tug disconnected at the end. The
// gauge drives the tug through the simulator's pushback toggle while a ground crew voice of the
// operating region talks the crew through it.
//
// Reads every tick: `tugconnect` (the crew bar's order to connect the tug), `pushbackreq`,
// `region`, `lightswitch`; tokens 832 (movement), 81 (heading), 323 (the parking brake)
// and 60 (ground panels usable).
// Writes: `tugconnect` (0 once the tug is connected); key events 66483 (pushback), 65752 (parking
// brake, with the call), 65538 and 65539 (the tug's turns), 66508 (close window 32000).
#include <cstdint>
#include <limits>

#include "frame/frame.hpp"

namespace {

// ---------------------------------------------------------------------------------------------
// Key events, named for what the simulator does with them.

constexpr uint32_t kPushbackToggle = 66483;  // starts or stops the pushback
constexpr uint32_t kParkingBrakes = 65752;   // sets or releases the parking brake: set with the call
constexpr uint32_t kTugTurnLeft = 65538;     // "select 1": during a pushback, the tug turns one way
constexpr uint32_t kTugTurnRight = 65539;    // "select 2": the other way

void key_event(uint32_t id) { frame::trigger_key_event(id, 0); }
// A double toggle: the pushback event twice in the same tick.
void double_toggle() {
    key_event(kPushbackToggle);
    key_event(kPushbackToggle);
}

// ---------------------------------------------------------------------------------------------
// State.

enum Direction : int32_t { kRight = 0, kStraight = 1, kLeft = 2 };
enum Units : int32_t { kMetres = 0, kFeet = 1 };

struct Settings {
    int32_t push_direction;  // Direction
    int32_t turn_angle;      // degrees, 10 to 90 in steps of 10; 0 while straight
    int32_t push_ticks;      // length of the straight push, 18 to 900 in steps of 18
    int32_t distance_units;  // Units
};

// clang-format off
//                                    direction  angle  ticks  units
constexpr Settings kSettingsAtLoad       {kRight,  90,    504,   kMetres};
constexpr Settings kSettingsAfterPushback{kRight,  90,    252,   kMetres};
// clang-format on

constexpr int32_t kPushTicksMax = 900;
constexpr int32_t kPushTicksStep = 18;

// Everything a pushback run holds; all 0 at load, at the first draw and after a completed run.
struct Run {
    int32_t tug_wait_count;  // ticks since the crew bar asked for the tug
    int32_t tug_event_sent;
    int32_t tug_hold;  // 1: the tug holds the aircraft (a double toggle every tick)
    int32_t push_requested;
    int32_t heading_frozen;  // 1 from the call until the tug is disconnected
    int32_t call2_done;
    frame::Timer tug_call;  // call 2 to the start of the straight push; stage 1 once tug.wav played
    int32_t push_on, push_count;
    int32_t turn_started;
    int32_t push_stopped;
    int32_t settle_on, settle_count;
    int32_t hold_again;
    int32_t call3_done;
    int32_t call4_done;
    int32_t call5_on, call5_count;
    int32_t call5_done;
    int32_t disconnect_on, disconnect_count;
    int32_t pushback_done;
    int32_t current_heading;  // token 81, truncated
    int32_t raw_target;       // the heading after the turn before the north wrap
    int32_t target_heading;   // the heading at which the turn stops
};

Settings settings = kSettingsAtLoad;
Run run;
// The distance the distance field shows: the one computed at the previous tick. Starts as the load
// setting shows, so a first shown tick has no 0 in the field.
int32_t shown_distance = 42;

frame::SharedVar region{"region"};
frame::SharedVar pushbackreq{"pushbackreq"};
frame::SharedVar tugconnect{"tugconnect"};
frame::SharedVar *const kBindings[] = {&frame::lightswitch, &region, &pushbackreq, &tugconnect};

frame::TokenVar movement{{832}};
frame::TokenVar heading{{81}};
frame::TokenVar t323{{323}};  // compared with 0 only
frame::TokenVar ground_panels{{60}};
frame::TokenVar *const kTokens[] = {&movement, &heading, &t323, &ground_panels};

bool panels_usable() { return ground_panels.value() == 1.0; }
bool t323_clear() { return t323.value() == 0.0; }
// A reading that is not a number counts as moving (it is not 0) and never as slowed down (it is
// not below 0.1): the tug connects on it, and call 3 waits for a real reading.
bool moving() { return movement.value() != 0.0; }
bool slowed_down() { return movement.value() < 0.1; }

// ---------------------------------------------------------------------------------------------
// Voices: the ground crew's own files in the voice set of `region`, and two common to all sets.

// clang-format off
constexpr const char *kVoiceSets[] = {
    /* 0 */ "startcrew\\us",
    /* 1 */ "startcrew\\es",
    /* 2 */ "startcrew\\uk",
    /* 3 */ "startcrew\\fr",
    /* 4 */ "startcrew\\de",
};
// clang-format on
constexpr int32_t kVoiceSetCount = static_cast<int32_t>(sizeof kVoiceSets / sizeof kVoiceSets[0]);

// Any other region has no ground crew voice: the step still acts, silently.
void say(const char *file) {
    const int32_t set = region;
    if (set >= 0 && set < kVoiceSetCount) frame::play_file(kVoiceSets[set], file);
}
void tug_sound() { frame::play_file("startcrew", "tug.wav"); }
void pushback_sound() { frame::play_file("startcrew", "pb.wav"); }

// ---------------------------------------------------------------------------------------------
// Target heading: where the aircraft points once the turn is done. Frozen from the call until the
// tug is disconnected; kept off the north crossing, where a whole-degree heading that steps from
// 359 to 0 could skip the one value the stop compares with.

// A reading far outside a heading must not overflow the turn's arithmetic.
int32_t offset_heading(int32_t from, int32_t by) {
    const int64_t sum = static_cast<int64_t>(from) + by;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

void target_heading_tick() {
    const int32_t h = frame::truncate(heading.value());
    run.current_heading = h;
    if (run.heading_frozen == 0) {
        switch (settings.push_direction) {
        case kRight:
            run.raw_target = offset_heading(h, -settings.turn_angle);
            run.target_heading = run.raw_target < 0 ? run.raw_target + 360 : run.raw_target;
            break;
        case kStraight: run.target_heading = h; break;
        case kLeft:
            run.raw_target = offset_heading(h, settings.turn_angle);
            run.target_heading = run.raw_target > 359 ? run.raw_target - 360 : run.raw_target;
            break;
        default: break;
        }
    }
    const int32_t t = run.target_heading;
    if (settings.push_direction == kRight && (t == 0 || t == 1 || t == 2)) run.target_heading = 3;
    if (settings.push_direction == kLeft && (t == 0 || t == 358 || t == 359)) run.target_heading = 357;
}

// ---------------------------------------------------------------------------------------------
// The pushback run, ten steps in this order every tick. Each step waits on its own flags, so a
// trigger that comes early advances its own step at once.

using frame::kAnyStage;
using frame::kOpen;
using frame::TimedRow;

// 1. Tug connection: 150 ticks after the crew bar's order the tug is toggled on once; it holds the
// aircraft once the aircraft moves.
void tug_connection() {
    if (tugconnect == 1) frame::count_tick(run.tug_wait_count);
    if (run.tug_wait_count > 150 && run.tug_event_sent == 0) {
        key_event(kPushbackToggle);
        run.tug_event_sent = 1;
    }
    if (run.tug_wait_count > 150 && run.tug_event_sent == 1 && moving()) {
        tugconnect = 0;
        run.tug_wait_count = 0;
        run.tug_event_sent = 0;
        run.tug_hold = 1;
        pushback_sound();
    }
}

// 2. Hold.
void hold() {
    if (run.tug_hold == 1) double_toggle();
}

// 3. Call 2, which leads to the push.
void call_2() {
    if (run.push_requested == 1 && run.call2_done == 0 && t323_clear()) {
        say("2.wav");
        run.call2_done = 1;
        run.tug_call.on = 1;
    }
}

// 4. Tug call, then the straight push starts.
void start_straight_push() {
    run.tug_hold = 0;
    double_toggle();
    frame::end_timer(run.tug_call);
    run.push_on = 1;
    pushback_sound();
}

int32_t *const kTugCallStage = &run.tug_call.stage;
// clang-format off
const TimedRow kTugCall[] = {
    // after until  stage var      needs condition action                stage after
    {30,   kOpen, kTugCallStage, 0,    nullptr,  &tug_sound,            1},
    {70,   kOpen, kTugCallStage, 1,    nullptr,  &start_straight_push,  kAnyStage},
};
// clang-format on

// 5. Straight push for `push_ticks` ticks, then the turn. The push counter runs on.
bool pushed_far_enough() { return run.push_count > settings.push_ticks; }
void begin_turn() {
    double_toggle();
    if (settings.push_direction == kRight) key_event(kTugTurnRight);
    if (settings.push_direction == kLeft) key_event(kTugTurnLeft);
    pushback_sound();
}

// clang-format off
const TimedRow kPush[] = {
    // after until  stage var          needs condition           action       stage after
    {0,    kOpen, &run.turn_started, 0,    &pushed_far_enough, &begin_turn, 1},
};
// clang-format on

// 6. End of the turn at the target heading; a straight push stops at once.
void end_of_turn() {
    if (run.turn_started != 1 || run.push_stopped != 0) return;
    const bool turned = settings.push_direction == kStraight || run.target_heading == run.current_heading;
    if (!turned) return;
    double_toggle();
    run.push_stopped = 1;
    run.settle_on = 1;
    pushback_sound();
}

// 7. Settle: the tug holds again after 100 ticks, and call 3 comes once the aircraft has stopped.
void hold_aircraft_again() { run.tug_hold = 1; }
void call_3() {
    say("3.wav");
    pushback_sound();
}

// clang-format off
const TimedRow kSettle[] = {
    // after until  stage var        needs condition      action                stage after
    {100,  kOpen, &run.hold_again, 0,    nullptr,       &hold_aircraft_again, 1},
    {100,  kOpen, &run.call3_done, 0,    &slowed_down,  &call_3,              1},
};
// clang-format on

// 8. Call 4, once token 323 is set.
void call_4() {
    if (run.call3_done == 1 && run.call4_done == 0 && !t323_clear()) {
        say("4.wav");
        run.call4_done = 1;
        run.call5_on = 1;
    }
}

// 9. Call 5: the side the ground crew walks off to.
void call_5() { say(settings.push_direction == kLeft ? "5right.wav" : "5left.wav"); }

// clang-format off
const TimedRow kCall5[] = {
    // after until  stage var        needs condition action    stage after
    {100,  kOpen, &run.call5_done, 0,    nullptr,  &call_5,   1},
};
// clang-format on

// 10. Disconnect, 60 ticks after the button.
void disconnect_tug() {
    run.tug_hold = 0;
    key_event(kPushbackToggle);
    run.disconnect_on = 0;
    run.disconnect_count = 0;
    run.heading_frozen = 0;
    run.pushback_done = 1;
}

// clang-format off
const TimedRow kDisconnect[] = {
    // after until  stage var  needs      condition action           stage after
    {60,   kOpen, nullptr,   kAnyStage, nullptr,  &disconnect_tug,  kAnyStage},
};
// clang-format on

void pushback_run_tick() {
    tug_connection();                                                        // 1
    hold();                                                                  // 2
    call_2();                                                                // 3
    frame::run_timed(run.tug_call, kTugCall);                                // 4
    frame::run_timed(run.push_on, run.push_count, kPush);                    // 5
    end_of_turn();                                                           // 6
    frame::run_timed(run.settle_on, run.settle_count, kSettle);              // 7
    call_4();                                                                // 8
    frame::run_timed(run.call5_on, run.call5_count, kCall5);                 // 9
    frame::run_timed(run.disconnect_on, run.disconnect_count, kDisconnect);  // 10
}

// A completed pushback leaves the panel ready for the next departure, with a shorter push. The
// shared variables stay as they are.
void completion_reset_tick() {
    if (run.pushback_done != 1) return;
    run = Run{};
    settings = kSettingsAfterPushback;
}

// ---------------------------------------------------------------------------------------------
// Display strings. The four setting fields show only while a pushback can be set up; the
// placeholders stand in exactly when it cannot.

bool settings_shown() { return pushbackreq == 1 && panels_usable(); }
bool placeholders_shown() { return pushbackreq == 0 || ground_panels.value() == 0.0; }

void show_if(ELEMENT_STRING *e, bool shown) {
    frame::set_bright(&e->header, true);
    if (shown)
        frame::show(&e->header);
    else
        frame::hide(&e->header);
}

// Shows the distance computed at the previous tick, then computes it for the next.
FLOAT64 GAUGE_CALL distance_text(ELEMENT_STRING *e) {
    show_if(e, settings_shown());
    frame::write_number(e, shown_distance);
    const int32_t steps = settings.push_ticks / kPushTicksStep;
    shown_distance = frame::truncate(steps * (settings.distance_units == kMetres ? 1.5 : 4.92));
    return 0.0;
}

// A value outside the table leaves the text as it was.
// clang-format off
constexpr frame::TextRow kUnitTexts[] = {
    {kMetres, "METERS"},
    {kFeet,   "FEET"},
};
constexpr frame::TextRow kDirectionTexts[] = {
    {kRight,    "RIGHT"},
    {kStraight, "STRAIGHT"},
    {kLeft,     "LEFT"},
};
// clang-format on

FLOAT64 GAUGE_CALL units_text(ELEMENT_STRING *e) {
    show_if(e, settings_shown());
    if (const frame::TextRow *row = frame::row_with(kUnitTexts, settings.distance_units))
        frame::write_text(e, row->text);
    return 0.0;
}

FLOAT64 GAUGE_CALL direction_text(ELEMENT_STRING *e) {
    show_if(e, settings_shown());
    if (const frame::TextRow *row = frame::row_with(kDirectionTexts, settings.push_direction))
        frame::write_text(e, row->text);
    return 0.0;
}

FLOAT64 GAUGE_CALL angle_text(ELEMENT_STRING *e) {
    show_if(e, settings_shown());
    frame::write_number(e, settings.turn_angle);
    return 0.0;
}

FLOAT64 GAUGE_CALL placeholder_text(ELEMENT_STRING *e) {
    show_if(e, placeholders_shown());
    frame::write_text(e, "-----");
    return 0.0;
}

FLOAT64 GAUGE_CALL availability_text(ELEMENT_STRING *e) {
    show_if(e, true);
    if (ground_panels.value() == 0.0)
        frame::write_text(e, "NA");
    else
        frame::write_text(e, " ");
    return 0.0;
}

// ---------------------------------------------------------------------------------------------
// Mouse areas. The four setting areas also ask for the held-button bit; an event that is neither
// exactly a left nor exactly a right click sets the units to metres and resets the turn angle.

using frame::is_left_click;
using frame::is_right_click;

int32_t GAUGE_CALL distance_area(PIXPOINT *, uint32_t flags) {
    // Down only while above 32: the push settings are multiples of 18, so 36 is the last that steps.
    if (is_left_click(flags) && settings.push_ticks > 32) settings.push_ticks -= kPushTicksStep;
    if (is_right_click(flags) && settings.push_ticks < kPushTicksMax) settings.push_ticks += kPushTicksStep;
    return 0;
}

int32_t GAUGE_CALL units_area(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags) || is_right_click(flags))
        settings.distance_units = settings.distance_units == kMetres ? kFeet : kMetres;
    else
        settings.distance_units = kMetres;
    return 0;
}

int32_t GAUGE_CALL direction_area(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags) && settings.push_direction > kRight) settings.push_direction -= 1;
    if (is_right_click(flags) && settings.push_direction <= kStraight) settings.push_direction += 1;
    settings.turn_angle = settings.push_direction == kStraight ? 0 : 90;
    return 0;
}

int32_t GAUGE_CALL angle_area(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags) && settings.turn_angle >= 20) settings.turn_angle -= 10;
    if (is_right_click(flags) && settings.turn_angle <= 80) settings.turn_angle += 10;
    return 0;
}

int32_t GAUGE_CALL call_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    if (t323_clear()) key_event(kParkingBrakes);  // the brake is set before the ground crew comes
    if (pushbackreq == 1 && panels_usable()) {
        say("1.wav");
        run.push_requested = 1;
        run.heading_frozen = 1;
    }
    if (pushbackreq == 0 && panels_usable()) say("nongate.wav");
    return 0;
}

int32_t GAUGE_CALL disconnect_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    if (pushbackreq == 1) {
        say("6.wav");
        run.disconnect_on = 1;
    }
    if (pushbackreq == 0) say("disconnect.wav");
    return 0;
}

// Ends the hold and toggles once; every other step stays as it was.
int32_t GAUGE_CALL stop_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    run.tug_hold = 0;
    key_event(kPushbackToggle);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Service cycle.

void reset_state() {
    settings = kSettingsAtLoad;
    run = Run{};
}

constexpr frame::Services kServices{.bindings = kBindings, .tokens = kTokens, .reset = &reset_state};

extern GAUGEHDR gauge;
extern ELEMENT_SLIDER lit;
extern ELEMENT_STRING pushback_run, distance, units, direction, angle, target_heading, completion_reset,
    distance_placeholder, units_placeholder, direction_placeholder, angle_placeholder, availability;

constexpr frame::TextStyle kText{};

// clang-format off
ELEMENT_STATIC_IMAGE face            = frame::static_image(&gauge, 5120, frame::next<lit>);
ELEMENT_SLIDER lit                   = frame::lit_face(&gauge, 5376, frame::next<pushback_run>);
ELEMENT_STRING pushback_run          = frame::logic_string(&gauge, &frame::logic<pushback_run_tick>,     frame::next<distance>, 314, 39);
ELEMENT_STRING distance              = frame::display_string(&gauge, 120, 85,  kText, &distance_text,    frame::next<units>);
ELEMENT_STRING units                 = frame::display_string(&gauge, 120, 121, kText, &units_text,       frame::next<direction>);
ELEMENT_STRING direction             = frame::display_string(&gauge, 348, 85,  kText, &direction_text,   frame::next<angle>);
ELEMENT_STRING angle                 = frame::display_string(&gauge, 348, 121, kText, &angle_text,       frame::next<target_heading>);
ELEMENT_STRING target_heading        = frame::logic_string(&gauge, &frame::logic<target_heading_tick>,   frame::next<completion_reset>, 315, 56);
ELEMENT_STRING completion_reset      = frame::logic_string(&gauge, &frame::logic<completion_reset_tick>, frame::next<distance_placeholder>, 314, 23);
ELEMENT_STRING distance_placeholder  = frame::display_string(&gauge, 120, 85,  kText, &placeholder_text, frame::next<units_placeholder>);
ELEMENT_STRING units_placeholder     = frame::display_string(&gauge, 120, 121, kText, &placeholder_text, frame::next<direction_placeholder>);
ELEMENT_STRING direction_placeholder = frame::display_string(&gauge, 348, 85,  kText, &placeholder_text, frame::next<angle_placeholder>);
ELEMENT_STRING angle_placeholder     = frame::display_string(&gauge, 348, 121, kText, &placeholder_text, frame::next<availability>);
ELEMENT_STRING availability          = frame::display_string(&gauge, 75,  36,  kText, &availability_text, nullptr);
ELEMENT_HEADER *elements[] = {&face.header};

constexpr frame::MouseArea kAreas[] = {
    // name          x    y    w    h   wants                 handler
    {"DISTANCE",     110, 81,  115, 24, MOUSE_SELECTOR,       &distance_area},
    {"UNITS",        111, 113, 113, 29, MOUSE_SELECTOR,       &units_area},
    {"DIRECTION",    340, 80,  115, 24, MOUSE_SELECTOR,       &direction_area},
    {"ANGLE",        339, 116, 116, 27, MOUSE_SELECTOR,       &angle_area},
    {"CALL",         68,  26,  36,  35, MOUSE_LEFTSINGLE,     &call_button},
    {"DISCONNECT",   69,  166, 34,  33, MOUSE_LEFTSINGLE,     &disconnect_button},
    {"STOP",         288, 166, 38,  35, MOUSE_LEFTSINGLE,     &stop_button},
    {"CLOSE",        28,  2,   31,  23, MOUSE_TWO_WAY,        &frame::close_popup_window},
};
// clang-format on
FRAME_MOUSE_AREAS(kAreas);

GAUGEHDR gauge = frame::panel_gauge("pushstart", elements, mouse_rects.data(), &frame::gauge_callback<kServices>);

}  // namespace

FRAME_PANEL_MODULE(gauge);
FRAME_EXPORT_MOUSE_AREA_NAMES(kAreas);
