// pursercall: the purser call panel. Twelve buttons play the captain's requests to the cabin;
// three of them also start the cabin's timed sequences: closing the doors (and arming the slides
// once the aircraft moves), disarming the slides at the gate, and the service call in cruise. Each
// ends with the purser's chime, her answer's code in `pursertalk` and the crew bar's window
// reopened, so the captain hears the answer from the bar's PSR button. The cabin's own
// announcements are heard only while the PA is on (`open_pa` = 1).
//
// Reads every tick: `open_pa`, `lightswitch`, tokens 60 (on the ground), 832 (speed, m/s) and
// 74 (altitude, ft); `pushbackreq` and token 5 (clock second, the service pick) at a click.
// Writes: `pursertalk` (4 doors closed and slides armed; 6, 7, 8 the service variants; 10 slides
// disarmed); keystrokes Shift+Ctrl+8 (doors), Shift+Ctrl+6 (arm slides), Shift+Ctrl+7 (disarm
// slides); key events 66695 (doors closed), 66507 30000 (the bar) and 66508 32000 (close box).
#include <cstddef>
#include <cstdint>

#include "frame/frame.hpp"

namespace {

struct State {
    // Doors: CLOSE DOORS to the door event; `doors_closed` then waits for the aircraft to move.
    int32_t door_active, door_ticks, door_sound_done, door_key_done, doors_closed;
    // Arming: `arm_sound_state` 0 waiting, 1 announced (or silent), 2 slides key sent.
    int32_t arm_started, arm_active, arm_ticks, arm_sound_state, arm_chime_done;
    int32_t disarm_active, disarm_ticks, disarm_sound_done, disarm_key_done, disarm_chime_done;
    // Cruise service: `service_pick` 0 to 3 chooses the variant; only the first-draw reset clears it.
    int32_t service_active, service_ticks, service_pick, service_chime_done;
};
State s;

frame::SharedVar pursertalk{"pursertalk"};
frame::SharedVar pushbackreq{"pushbackreq"};
frame::SharedVar open_pa{"open_pa"};

frame::SharedVar *const kBindings[] = {&frame::lightswitch, &pursertalk, &pushbackreq, &open_pa};

frame::TokenVar on_ground{{60}};
frame::TokenVar speed{{832}};
frame::TokenVar clock_second{{5}};
frame::TokenVar altitude{{74}};
frame::TokenVar *const kTokens[] = {&on_ground, &speed, &clock_second, &altitude};

// What the cabin is told to do (the door event is frame::event::door), and where it answers.
constexpr uint8_t kCloseDoorsKey = '8';    // with Shift and Ctrl
constexpr uint8_t kArmSlidesKey = '6';     // with Shift and Ctrl
constexpr uint8_t kDisarmSlidesKey = '7';  // with Shift and Ctrl
constexpr uint32_t kBarWindow = 30000;

// The purser's answers, voiced by the crew bar's PSR button.
constexpr int32_t kDoorsClosedReport = 4;
constexpr int32_t kSlidesDisarmedReport = 10;

using frame::kOpen;
using frame::TimedRow;
constexpr int32_t kAny = frame::kAnyStage;

bool cabin_hears_pa() { return open_pa == 1; }
bool cabin_pa_off() { return open_pa == 0; }
void cabin_key(uint8_t key) { frame::send_keystroke(key, true, true); }
void purser_chimes(int32_t report) {
    frame::play_file("misc", "fachime.wav");
    pursertalk = report;
}

// ---- Doors -------------------------------------------------------------------------------------
void announce_doors_closing() { frame::play_file("facabin", "close.wav"); }
void close_doors_key() { cabin_key(kCloseDoorsKey); }
void doors_are_closed() {
    frame::trigger_key_event(frame::event::door, 0);
    s.door_active = 0;
    s.door_ticks = 0;
    s.door_key_done = 0;
    s.door_sound_done = 0;
    s.doors_closed = 1;
}

// clang-format off
const TimedRow kDoors[] = {
    // after until  stage var           needs condition        action                   stage after
    {200,   kOpen, &s.door_sound_done, 0,    &cabin_hears_pa, &announce_doors_closing, 1},
    {400,   kOpen, &s.door_key_done,   0,    nullptr,         &close_doors_key,        1},
    {450,   kOpen, &s.door_key_done,   1,    nullptr,         &doors_are_closed,       kAny},
};
// clang-format on

// ---- Arming the slides, once the aircraft moves with the doors closed -------------------------
void announce_slides_armed() { frame::play_file("facabin", "armslides.wav"); }
void no_announcement() {}
void arm_slides_key() { cabin_key(kArmSlidesKey); }
void chime_doors_closed() { purser_chimes(kDoorsClosedReport); }
void slides_armed() {
    frame::open_panel_window(kBarWindow);
    s.doors_closed = 0;
    s.arm_ticks = 0;
    s.arm_chime_done = 0;
    s.arm_started = 0;
    s.arm_active = 0;
    s.arm_sound_state = 0;
}

// With `open_pa` at any value but 0 and 1 the announcement waits, and so does the slides key.
// clang-format off
const TimedRow kArming[] = {
    // after until  stage var           needs condition        action                  stage after
    {100,   kOpen, &s.arm_sound_state, 0,    &cabin_hears_pa, &announce_slides_armed, 1},
    {100,   kOpen, &s.arm_sound_state, 0,    &cabin_pa_off,   &no_announcement,       1},
    {300,   kOpen, &s.arm_sound_state, 1,    nullptr,         &arm_slides_key,        2},
    {400,   kOpen, &s.arm_chime_done,  0,    nullptr,         &chime_doors_closed,    1},
    {430,   kOpen, &s.arm_chime_done,  1,    nullptr,         &slides_armed,          kAny},
};
// clang-format on

// A speed that is not a number never exceeds 1.0, so it starts nothing.
void arming_update() {
    if (s.doors_closed == 1 && speed.value() > 1.0 && s.arm_started == 0) {
        s.arm_active = 1;
        s.arm_started = 1;
    }
    frame::run_timed(s.arm_active, s.arm_ticks, kArming);
}

void update() {
    frame::run_timed(s.door_active, s.door_ticks, kDoors);
    arming_update();
}

// ---- Disarming the slides ----------------------------------------------------------------------
void announce_slides_disarmed() { frame::play_file("facabin", "disarm.wav"); }
void disarm_slides_key() { cabin_key(kDisarmSlidesKey); }
void chime_slides_disarmed() { purser_chimes(kSlidesDisarmedReport); }
void slides_disarmed() {
    frame::open_panel_window(kBarWindow);
    s.disarm_active = 0;
    s.disarm_ticks = 0;
    s.disarm_chime_done = 0;
    s.disarm_sound_done = 0;
    s.disarm_key_done = 0;
}

// clang-format off
const TimedRow kDisarm[] = {
    // after until  stage var             needs condition        action                     stage after
    {220,   kOpen, &s.disarm_sound_done, 0,    &cabin_hears_pa, &announce_slides_disarmed, 1},
    {320,   kOpen, &s.disarm_key_done,   0,    nullptr,         &disarm_slides_key,        1},
    {400,   kOpen, &s.disarm_chime_done, 0,    nullptr,         &chime_slides_disarmed,    1},
    {420,   kOpen, &s.disarm_chime_done, 1,    nullptr,         &slides_disarmed,          kAny},
};
// clang-format on

void disarm_tick() { frame::run_timed(s.disarm_active, s.disarm_ticks, kDisarm); }

// ---- Cruise service ----------------------------------------------------------------------------
// The variant is picked at the CRZ click from the clock's second (read as its whole seconds);
// any other second keeps the last pick, so the first CRZ after load may pick none and never chime.
struct ServicePick {
    int32_t second, pick;
};
// Each variant chimes with its answer's code, then calls the bar 20 ticks later.
struct ServiceCall {
    int32_t pick, chime_after, report, call_back_after;
};

// clang-format off
const ServicePick kServicePicks[] = {
    {5,  1}, {10, 1},
    {25, 2}, {30, 2},
    {45, 3}, {50, 3},
};
const ServiceCall kServiceCalls[] = {
    // pick chime after report call back after
    {1,     30000,      6,     30020},
    {2,     40000,      7,     40020},
    {3,     50000,      8,     50020},
};
// clang-format on

void start_service() {
    const int32_t second = frame::truncate(clock_second.value());
    for (const ServicePick &row : kServicePicks) {
        if (row.second == second) s.service_pick = row.pick;
    }
    s.service_active = 1;
}

// The counter runs only above 15000 feet (an altitude that is not a number is not above it), but
// the stages are tested at every run, counting or not: a pick changed by CRZ below 15000 feet can
// chime at once. So this is a loop over its variants rather than a run_timed table.
void service_tick() {
    if (s.service_active == 1 && altitude.value() > 15000.0) frame::count_tick(s.service_ticks);
    for (const ServiceCall &row : kServiceCalls) {
        if (s.service_ticks > row.chime_after && s.service_chime_done == 0 && s.service_pick == row.pick) {
            purser_chimes(row.report);
            s.service_chime_done = 1;
        }
    }
    // A landing after the chime leaves it done: the next service calls back without one.
    for (const ServiceCall &row : kServiceCalls) {
        if (s.service_ticks > row.call_back_after && s.service_pick == row.pick && s.service_chime_done == 1) {
            frame::open_panel_window(kBarWindow);
            s.service_active = 0;
            s.service_ticks = 0;
            s.service_chime_done = 0;
        }
    }
    if (on_ground.value() == 1.0 && s.service_ticks != 0) {
        s.service_active = 0;
        s.service_ticks = 0;
    }
}

FLOAT64 GAUGE_CALL service_string(ELEMENT_STRING *e) { return frame::logic<service_tick>(e); }
FLOAT64 GAUGE_CALL disarm_string(ELEMENT_STRING *e) { return frame::logic<disarm_tick, 2>(e); }  // "%.2f"

// ---- Buttons -----------------------------------------------------------------------------------
// The captain's request: a recording under "purser", and for CLOSE DOORS a second one for a stand
// with no pushback (`pushbackreq` 0). A name too long to hold fails the build.
struct Recording {
    static constexpr std::size_t kCapacity = 32;
    char at_gate[kCapacity]{};
    char off_gate[kCapacity]{};

    static void name_too_long() {}  // not constexpr: reaching it stops the compilation
    static constexpr void copy(char (&to)[kCapacity], const char *from) {
        std::size_t i = 0;
        for (; from[i] != '\0'; ++i) {
            if (i + 1 >= kCapacity) name_too_long();
            to[i] = from[i];
        }
    }
    constexpr Recording(const char *file, const char *file_off_gate = "") {
        copy(at_gate, file);
        copy(off_gate, file_off_gate);
    }
    const char *file() const { return off_gate[0] != '\0' && pushbackreq == 0 ? off_gate : at_gate; }
};

// Every request plays on a left click; a click while its sequence runs only sets the enable flag
// that is already 1, so the sequence runs on as it was.
template <Recording Request, void (*Then)() = nullptr>
int32_t GAUGE_CALL request(PIXPOINT *, uint32_t flags) {
    if (!frame::is_left_click(flags)) return 0;
    frame::play_file("purser", Request.file());
    if constexpr (Then != nullptr) Then();
    return 0;
}

void start_doors() { s.door_active = 1; }
void start_disarm() { s.disarm_active = 1; }

// ---- Service cycle -----------------------------------------------------------------------------
void reset_state() { s = State{}; }

constexpr frame::Services kServices{.bindings = kBindings, .tokens = kTokens, .update = &update, .reset = &reset_state};

extern GAUGEHDR gauge;
extern ELEMENT_SLIDER lit;
extern ELEMENT_STRING service, disarm;

constexpr ELEMENT_STRING with_box(ELEMENT_STRING e, int32_t width) {
    e.box = PIXPOINT{width, 10};
    return e;
}

// clang-format off
ELEMENT_STATIC_IMAGE face = frame::static_image(&gauge, 5120, frame::next<lit>);
ELEMENT_SLIDER lit        = frame::lit_face(&gauge, 5376, frame::next<service>);
ELEMENT_STRING service    = with_box(frame::logic_string(&gauge, &service_string, frame::next<disarm>, 189, 6), 261);
ELEMENT_STRING disarm     = with_box(frame::logic_string(&gauge, &disarm_string, nullptr, 158, 88), 293);
ELEMENT_HEADER *elements[] = {&face.header};

// RSVD, second in the top row, has no area.
constexpr frame::MouseArea kAreas[] = {
    // name           x    y   w   h   wants             recording (under "purser")                         then
    {"CRZ",           71,  38, 31, 31, MOUSE_LEFTSINGLE, &request<"incruise.wav",                           &start_service>},
    {"NO_DSRB",       161, 37, 31, 30, MOUSE_LEFTSINGLE, &request<"nodist.wav">},
    {"TOD",           206, 38, 32, 30, MOUSE_LEFTSINGLE, &request<"descent.wav">},
    {"ARR_EARLY",     250, 37, 32, 32, MOUSE_LEFTSINGLE, &request<"arrearly.wav">},
    {"ARR_LATE",      72,  81, 30, 31, MOUSE_LEFTSINGLE, &request<"arrlate.wav">},
    {"HOLD",          116, 83, 31, 31, MOUSE_LEFTSINGLE, &request<"hold.wav">},
    {"DRINK",         160, 83, 31, 29, MOUSE_LEFTSINGLE, &request<"coffee.wav">},
    {"FOOD",          204, 81, 33, 32, MOUSE_LEFTSINGLE, &request<"food.wav">},
    {"DIVERT",        250, 83, 32, 30, MOUSE_LEFTSINGLE, &request<"divertmech.wav">},
    {"START_BOARD",   299, 37, 34, 32, MOUSE_LEFTSINGLE, &request<"startboarding.wav">},
    {"DISARM_SLIDES", 346, 39, 28, 29, MOUSE_LEFTSINGLE, &request<"disarm.wav",                             &start_disarm>},
    {"CLOSE_DOORS",   301, 83, 32, 28, MOUSE_LEFTSINGLE, &request<Recording("closedoorsgate.wav", "closedoorsnongate.wav"), &start_doors>},
    {"CLOSE",         29,  4,  22, 22, MOUSE_TWO_WAY,    &frame::close_popup_window},
};
// clang-format on
FRAME_MOUSE_AREAS(kAreas);

GAUGEHDR gauge = frame::panel_gauge("pursercall", elements, mouse_rects.data(), &frame::gauge_callback<kServices>);

}  // namespace

FRAME_PANEL_MODULE(gauge);
FRAME_EXPORT_MOUSE_AREA_NAMES(kAreas);
