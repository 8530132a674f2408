// cabinpa: the captain's public-address panel. Fifteen buttons play his recorded cabin
// announcements; CRZ MSG composes the cruise message (greeting by the hour, destination, ride and
// arrival time, from the panel's selectors) into the sound group "crw" and plays it once; TOD is
// followed by two switch clicks on the add-on's "Anti-Ice Panel"; PREPARE and START EVAC TEST run
// the cabin drill, which ends with the purser's call-back through `pursertalk` and window 41000.
//
// Reads every tick: `padest` (the destination, stepped here too), `lightswitch` and token 3 (the
// hour of the day).
// Writes: `padest` (CITY), `pursertalk` (2 or 3, at the end of the drill); key events 66507 and
// 66508 (windows 1008, 41000, 32000); left clicks on the "Anti-Ice Panel".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <limits>
#include <utility>

#include "frame/frame.hpp"

namespace {

struct State {
    int32_t takeoff_seq;          // our number in the takeoff sequence, 1 to 5
    int32_t ride_bumpy;           // 0 smooth, 1 bumpy
    int32_t arrival_time;         // 0 on time, 1 early, 2 late
    int32_t msg_active;           // cruise message asked for; stays 1 while played
    int32_t msg_step;             // parts appended so far; 6 = played
    int32_t msg_hour;             // the hour as the previous run of the composer took it
    frame::Timer top_of_descent;  // tod_active, tod_ticks, tod_stage (0 to 3)
    int32_t evac_state;           // 0 idle, 1 drill prepared, 5 drill started
    int32_t evac_ticks;           // ticks since the first press
    int32_t evac_chime_done;      // the purser has chimed
};
State s;

void reset_state() {
    s = State{};
    s.takeoff_seq = 1;
}

frame::SharedVar padest{"padest"};
frame::SharedVar lightson{"lightson"};  // bound as the panel always has; nothing reads it
frame::SharedVar pursertalk{"pursertalk"};

frame::SharedVar *const kBindings[] = {&padest, &lightson, &frame::lightswitch, &pursertalk};

frame::TokenVar hour_of_day{MODULE_VAR{3}};
frame::TokenVar *const kTokens[] = {&hour_of_day};

constexpr const char *kCruiseMessage = "crw";
constexpr uint32_t kPurserWindow = 41000;
constexpr const frame::AircraftPanel &kAntiIce = frame::panel::anti_ice;

// Purser message codes the crew bar answers.
constexpr int32_t kDrillPrepared = 2;  // "emergready.wav"
constexpr int32_t kDrillComplete = 3;  // "evacomplete.wav"

// ---------------------------------------------------------------------------------------------
// Destinations. `padest` may hold anything another gauge wrote: only 0 to 71 name a city, and only
// those build a file name.

// clang-format off
constexpr frame::RowText kCities[] = {
    "AMSTERDAM", "ATHENS",    "ATLANTA",  "AUCKLAND", "BALI",     "BANGKOK",   "BERLIN",     "BOSTON",
    "BRISBANE",  "BRUSSELS",  "BUCHAREST", "BUENOS",  "CALGARY",  "CAPETOWN",  "CHICAGO",    "CHRISTCH",
    "CINCINN",   "COLOGNE",   "C-HAGEN",  "CURACAO",  "DENVER",   "FRANKFURT", "HAMBURG",    "HONG-K",
    "HONOLU",    "HOUSTON",   "ISTANBUL", "JOHANN-B", "K-LUMPOR", "L-VEGAS",   "LISBON",     "LONDON",
    "LA",        "LUXBOURG",  "MADRID",   "MANCHESTER", "MANILA", "MELBRNE",   "MEX CTY",    "MIAMI",
    "MONTREAL",  "MOSCOW",    "MUMBAI",   "MUNICH",   "N-DEHLI",  "N-YORK",    "OPORTO",     "OSAKA",
    "OSLO",      "PARIS",     "PLAIS",    "PORTLD",   "RECIFE",   "RENO",      "RIO",        "ROME",
    "ST DENIS",  "SFO",       "S-PAULO",  "SEATTLE",  "SEOUL",    "SINGPR",    "ST MARTN",   "STOCKH",
    "SYDNEY",    "TEL AV",    "TOKYO",    "TORONTO",  "VANCOUVER", "VIENNA",   "ZURICH",     "-----",
};
// clang-format on
constexpr int32_t kNoCity = static_cast<int32_t>(std::size(kCities)) - 1;  // "-----": no city named
static_assert(kNoCity == 71, "70 cities and the blank");

// The recording in "city" for a destination: "<index>.wav", the blank for "-----", null outside.
char city_file_name[8];  // "70.wav"
const char *city_file() {
    const int32_t index = padest;
    if (index == kNoCity) return "blank.wav";
    if (index < 0 || index > kNoCity) return nullptr;
    std::snprintf(city_file_name, sizeof city_file_name, "%d.wav", static_cast<int>(index));
    return city_file_name;
}

// ---------------------------------------------------------------------------------------------
// Cruise message: part n is appended when `msg_step` is n - 1 and the current settings name a
// file; a part that names none holds the message there, so with everything in range all five parts
// and the play happen in one run.

const char *greeting() {
    if (s.msg_hour > 17) return "1.wav";   // evening
    if (s.msg_hour >= 12) return "2.wav";  // afternoon
    return "3.wav";                        // morning
}
const char *schedule() { return padest != kNoCity ? "sched.wav" : "scheda.wav"; }
const char *ride() {
    if (s.ride_bumpy == 0) return "smooth.wav";
    if (s.ride_bumpy == 1) return "bumpy.wav";
    return nullptr;
}
const char *arrival() {
    constexpr const char *kFiles[] = {"1a.wav", "2a.wav", "3a.wav"};  // on time, early, late
    return s.arrival_time >= 0 && s.arrival_time <= 2 ? kFiles[s.arrival_time] : nullptr;
}

// clang-format off
const frame::BriefingPart kCruiseMessageParts[] = {
    /* 1 */ {"capa", &greeting},
    /* 2 */ {"capa", &schedule},
    /* 3 */ {"city", &city_file},
    /* 4 */ {"capa", &ride},
    /* 5 */ {"capa", &arrival},
};
// clang-format on

void cruise_message_tick() {
    if (s.msg_active == 1) frame::compose_briefing(kCruiseMessage, kCruiseMessageParts, s.msg_step);
    // Taken after the message, so a message greets by the hour the previous run saw.
    s.msg_hour = frame::truncate(hour_of_day.value());
}

// ---------------------------------------------------------------------------------------------
// Top of descent: after the announcement the first officer opens the anti-ice panel, works its
// two switches and closes it again.

void open_anti_ice_panel() { frame::open_panel_window(kAntiIce.ident); }
void first_anti_ice_switch() { frame::left_click(kAntiIce, 60.0f, 105.0f); }
void second_anti_ice_switch() { frame::left_click(kAntiIce, 146.0f, 97.0f); }
void close_anti_ice_panel() {
    frame::close_panel_window(kAntiIce.ident);
    frame::end_timer(s.top_of_descent);
}

using frame::kAnyStage;
using frame::kOpen;
int32_t *const kTodStage = &s.top_of_descent.stage;
// clang-format off
const frame::TimedRow kTopOfDescent[] = {
    // after until  stage var  needs condition action                   stage after
    {500,  kOpen, kTodStage, 0,    nullptr,  &open_anti_ice_panel,    1},
    {520,  kOpen, kTodStage, 1,    nullptr,  &first_anti_ice_switch,  2},
    {540,  kOpen, kTodStage, 2,    nullptr,  &second_anti_ice_switch, 3},
    {560,  kOpen, kTodStage, 3,    nullptr,  &close_anti_ice_panel,   kAnyStage},
};
// clang-format on

void top_of_descent_tick() { frame::run_timed(s.top_of_descent, kTopOfDescent); }

// ---------------------------------------------------------------------------------------------
// Evacuation drill: 600 ticks after the first press the purser chimes and leaves the code of the
// last press for the crew bar; 40 ticks later her call-back window opens. A press while the drill
// runs changes which code she leaves, not when.

constexpr int32_t kDrillIdle = 0, kDrillPrepare = 1, kDrillStart = 5;

bool prepared() { return s.evac_state == kDrillPrepare; }
bool started() { return s.evac_state == kDrillStart; }
void chime_drill_prepared() {
    frame::play_file("misc", "fachime.wav");
    pursertalk = kDrillPrepared;
}
void chime_drill_complete() {
    frame::play_file("misc", "fachime.wav");
    pursertalk = kDrillComplete;
}
void open_purser_window() {
    frame::open_panel_window(kPurserWindow);
    s.evac_state = kDrillIdle;
    s.evac_ticks = 0;
    s.evac_chime_done = 0;
}

int32_t *const kChimeDone = &s.evac_chime_done;
// clang-format off
const frame::TimedRow kEvacuationDrill[] = {
    // after until  stage var   needs condition   action                 stage after
    {600,  kOpen, kChimeDone, 0,    &prepared,  &chime_drill_prepared, 1},
    {600,  kOpen, kChimeDone, 0,    &started,   &chime_drill_complete, 1},
    {640,  kOpen, kChimeDone, 1,    nullptr,    &open_purser_window,   kAnyStage},
};
// clang-format on

void evacuation_drill_update() {
    // The drill counts while prepared or started; its state is only ever 0, 1 or 5, and at 0 its
    // counter and chime flag are 0 too, so no row is due then.
    int32_t counting = prepared() || started() ? 1 : 0;
    frame::run_timed(counting, s.evac_ticks, kEvacuationDrill);
}

// ---------------------------------------------------------------------------------------------
// Display strings: always shown at full brightness; a value with no text leaves the text as it was.

constexpr frame::RowText kArrivalTexts[] = {"ON TIME", "EARLY", "LATE"};  // by `arrival_time`

FLOAT64 GAUGE_CALL takeoff_seq_text(ELEMENT_STRING *e) {
    frame::set_bright(&e->header, true);
    frame::write_number(e, s.takeoff_seq);  // the same characters as "%.0f" of the whole number
    return 0.0;
}

FLOAT64 GAUGE_CALL ride_text(ELEMENT_STRING *e) {
    frame::set_bright(&e->header, true);
    if (s.ride_bumpy == 0)
        frame::write_text(e, "SMOOTH");
    else
        frame::write_text(e, "BUMPY");
    return 0.0;
}

FLOAT64 GAUGE_CALL arrival_text(ELEMENT_STRING *e) {
    frame::set_bright(&e->header, true);
    if (const frame::RowText *text = frame::row_at(kArrivalTexts, s.arrival_time)) frame::write_text(e, *text);
    return 0.0;
}

FLOAT64 GAUGE_CALL city_text(ELEMENT_STRING *e) {
    frame::set_bright(&e->header, true);
    if (const frame::RowText *text = frame::row_at(kCities, padest)) frame::write_text(e, *text);
    return 0.0;
}

FLOAT64 GAUGE_CALL cruise_message_logic(ELEMENT_STRING *e) { return frame::logic<cruise_message_tick>(e); }
FLOAT64 GAUGE_CALL top_of_descent_logic(ELEMENT_STRING *e) { return frame::logic<top_of_descent_tick>(e); }

// ---------------------------------------------------------------------------------------------
// Selectors and the other controls. Each compares the flags exactly: a right click steps up, a
// left click steps down, anything else does nothing.

using frame::is_left_click;
using frame::is_right_click;

int32_t GAUGE_CALL takeoff_seq_selector(PIXPOINT *, uint32_t flags) {
    s.takeoff_seq = frame::step_selector(s.takeoff_seq, 1, 5, flags);
    return 0;
}

int32_t GAUGE_CALL arrival_time_selector(PIXPOINT *, uint32_t flags) {
    s.arrival_time = frame::step_selector(s.arrival_time, 0, 2, flags);
    return 0;
}

// Up only from 70 or less, so a value written from outside above the table cannot climb; down from
// anything but 0, except that the lowest integer is held there rather than wrapped round.
int32_t GAUGE_CALL city_selector(PIXPOINT *, uint32_t flags) {
    const int32_t index = padest;
    if (is_right_click(flags) && index <= kNoCity - 1) padest = index + 1;
    if (is_left_click(flags) && index != 0 && index != std::numeric_limits<int32_t>::min()) padest = index - 1;
    return 0;
}

int32_t GAUGE_CALL ride_toggle(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags) || is_right_click(flags)) s.ride_bumpy = s.ride_bumpy == 0 ? 1 : 0;
    return 0;
}

int32_t GAUGE_CALL cruise_message_button(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) s.msg_active = 1;
    if (is_right_click(flags)) {
        frame::group_delete(kCruiseMessage);
        s.msg_active = 0;
        s.msg_step = 0;
    }
    return 0;
}

int32_t GAUGE_CALL close_box(PIXPOINT *point, uint32_t flags) { return frame::close_popup_window(point, flags); }

// ---------------------------------------------------------------------------------------------
// The panel: every area in face order, the announcement buttons with what they play and do.

const char *takeoff_seq_file() {
    constexpr const char *kFiles[] = {"no1.wav", "no2.wav", "no3.wav", "no4.wav", "no5.wav"};
    return s.takeoff_seq >= 1 && s.takeoff_seq <= 5 ? kFiles[s.takeoff_seq - 1] : nullptr;
}

void start_top_of_descent() { s.top_of_descent.on = 1; }
void prepare_drill() { s.evac_state = kDrillPrepare; }
void start_drill() { s.evac_state = kDrillStart; }

struct Area {
    const char *name;  // in MouseAreaNames
    int32_t x, y, w, h;
    uint32_t wants;
    const char *face_label;  // painted on the face
    // A plain button plays its recording (the file, or what `pick` names) and then does `then`.
    const char *folder;
    const char *file;
    const char *(*pick)();
    void (*then)();
    // Any other area is handled by its control.
    MOUSE_FUNCTION control;
};

struct Box {
    int32_t x, y, w, h;
};
struct Recording {
    const char *folder;
    const char *file;
    const char *(*pick)() = nullptr;
};
constexpr Recording capa(const char *file) { return {"capa", file}; }
constexpr Recording purser(const char *file) { return {"purser", file}; }

constexpr Area button(const char *name, Box b, const char *label, Recording r, void (*then)() = nullptr) {
    return {name, b.x, b.y, b.w, b.h, MOUSE_LEFTSINGLE, label, r.folder, r.file, r.pick, then, nullptr};
}
constexpr Area control(const char *name, Box b, const char *label, uint32_t wants, MOUSE_FUNCTION handler) {
    return {name, b.x, b.y, b.w, b.h, wants, label, nullptr, nullptr, nullptr, nullptr, handler};
}

// clang-format off
constexpr Area kPanel[] = {
    //       area             x    y    w    h     face label           on click
    button ("WELCOME",       {57,  45,  34,  30}, "WELCOME",           capa("welcome.wav")),
    button ("DEP_DELAY",     {152, 42,  36,  36}, "DEP DELAY",         capa("depdelayatc.wav")),
    button ("RAMP_HOLD",     {249, 42,  34,  37}, "RAMP HOLD",         capa("depdelay.wav")),
    button ("GATE_RTN",      {342, 42,  34,  35}, "GATE RTN",          capa("gatereturn.wav")),
    button ("TO_SEQ",        {47,  123, 37,  35}, "T/O SEQ",           {"capa", nullptr, &takeoff_seq_file}),
    control("TO_SEQ_WINDOW", {143, 131, 56,  23}, "T/O SEQ window",    MOUSE_SELECTOR, &takeoff_seq_selector),
    button ("RTO",           {237, 111, 35,  35}, "RTO",               capa("rejected.wav")),
    button ("RTO_CONT",      {331, 110, 37,  34}, "RTO CONT",          capa("rejectedcont.wav")),
    control("CRZ_MSG",       {51,  218, 35,  35}, "CRZ MSG",           MOUSE_TWO_WAY,  &cruise_message_button),
    control("CITY",          {235, 188, 116, 26}, "CITY window",       MOUSE_SELECTOR, &city_selector),
    control("RIDE",          {236, 222, 113, 27}, "RIDE window",       MOUSE_TWO_WAY,  &ride_toggle),
    control("TIME",          {235, 258, 115, 25}, "TIME window",       MOUSE_SELECTOR, &arrival_time_selector),
    button ("TOD",           {35,  308, 35,  33}, "TOD",               capa("tod.wav"), &start_top_of_descent),
    button ("MAP",           {87,  307, 33,  36}, "MAP",               capa("mapann.wav")),
    button ("NO_SMOKE",      {138, 306, 33,  34}, "NO SMOKE LAV",      capa("nosmoke.wav")),
    button ("TURB",          {187, 307, 37,  34}, "TURB",              capa("turb.wav")),
    button ("DIVERT_WX",     {48,  392, 36,  33}, "DIVERT (WX)",       capa("divertwx.wav")),
    button ("DIVERT_MECH",   {144, 391, 31,  35}, "DIVERT (MECH)",     capa("divertmech.wav")),
    button ("DIVERT_SICK",   {235, 389, 34,  36}, "DIVERT (SICK)",     capa("sickpax.wav")),
    button ("DIVERT_AR",     {327, 390, 38,  35}, "DIVERT (AR)",       capa("airrage.wav")),
    button ("PREPARE_EVAC",  {337, 303, 35,  29}, "PREPARE EVAC TEST", purser("emergpa.wav"), &prepare_drill),
    button ("START_EVAC",    {338, 343, 32,  26}, "START EVAC TEST",   purser("emergpa2.wav"), &start_drill),
    control("CLOSE",         {29,  12,  24,  22}, "close box",         MOUSE_TWO_WAY,  &close_box),
};
// clang-format on

// A plain button acts on the one event it asks the host for.
void press(const Area &a) {
    if (const char *file = a.pick ? a.pick() : a.file) frame::play_file(a.folder, file);
    if (a.then) a.then();
}
template <std::size_t I>
int32_t GAUGE_CALL announce(PIXPOINT *, uint32_t) {
    press(kPanel[I]);
    return 0;
}

// The mouse areas built from the panel table, so the two can never disagree.
struct Areas {
    frame::MouseArea rows[std::size(kPanel)];
};
constexpr frame::MouseArea mouse_area(const Area &a, MOUSE_FUNCTION plain_button) {
    return {a.name, a.x, a.y, a.w, a.h, a.wants, a.control != nullptr ? a.control : plain_button};
}
template <std::size_t... I>
constexpr Areas mouse_areas(std::index_sequence<I...>) {
    return {{mouse_area(kPanel[I], &announce<I>)...}};
}
constexpr Areas kAreaTable = mouse_areas(std::make_index_sequence<std::size(kPanel)>{});
constexpr const auto &kAreas = kAreaTable.rows;

// ---------------------------------------------------------------------------------------------
// Service cycle.

constexpr frame::Services kServices{
    .bindings = kBindings, .tokens = kTokens, .update = &evacuation_drill_update, .reset = &reset_state};

// A logic string at its place on the face, with its own box.
constexpr ELEMENT_STRING logic_box(ELEMENT_STRING e, int32_t w, int32_t h) {
    e.box = PIXPOINT{w, h};
    return e;
}
constexpr frame::TextStyle text(int32_t width) { return frame::TextStyle{.box_width = width}; }

extern GAUGEHDR gauge;
extern ELEMENT_SLIDER lit;
extern ELEMENT_STRING takeoff_seq, ride_window, time_window, cruise_message, city_window, top_of_descent;

// clang-format off
ELEMENT_STATIC_IMAGE face     = frame::static_image(&gauge, 6400, frame::next<lit>);
ELEMENT_SLIDER lit            = frame::lit_face(&gauge, 8192, frame::next<takeoff_seq>);
ELEMENT_STRING takeoff_seq    = frame::display_string(&gauge, 149, 133, text(301), &takeoff_seq_text, frame::next<ride_window>);
ELEMENT_STRING ride_window    = frame::display_string(&gauge, 245, 228, text(205), &ride_text,        frame::next<time_window>);
ELEMENT_STRING time_window    = frame::display_string(&gauge, 245, 262, text(205), &arrival_text,     frame::next<cruise_message>);
ELEMENT_STRING cruise_message = logic_box(frame::logic_string(&gauge, &cruise_message_logic, frame::next<city_window>, 390, 230), 60, 10);
ELEMENT_STRING city_window    = frame::display_string(&gauge, 245, 194, text(205), &city_text,        frame::next<top_of_descent>);
ELEMENT_STRING top_of_descent = logic_box(frame::logic_string(&gauge, &top_of_descent_logic, nullptr, 386, 208), 64, 10);
ELEMENT_HEADER *elements[] = {&face.header};
// clang-format on

FRAME_MOUSE_AREAS(kAreas);

GAUGEHDR gauge = frame::panel_gauge("cabinpa", elements, mouse_rects.data(), &frame::gauge_callback<kServices>);

}  // namespace

FRAME_PANEL_MODULE(gauge);
FRAME_EXPORT_MOUSE_AREA_NAMES(kAreas);
