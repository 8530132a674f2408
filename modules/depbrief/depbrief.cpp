// depbrief: the departure briefing panel. The captain steps the takeoff data here (who flies, flaps,
// thrust, anti-ice, weight, departure airport, transition altitude, pushback, aircraft type and
// the four speeds); BRIEF composes the spoken takeoff briefing into the sound group "dbrief" and
// plays it in one update.
//
// Reads every tick: `fotakeoff`, `toflap`, `precip`, `eai`, `wai`, `transalt`, `pushbackreq`,
// `freightyes`, the V-speeds, `lightswitch` and token 60 (on the ground).
// Writes: `transalt` (floored at 3000), `pushbackreq` (its default once per stay on the ground),
// `eai` and `wai` (from the anti-ice selector), `brief` (1 at every click on BRIEF) and the stepped
// and toggled settings.
#include <cstddef>
#include <cstdint>
#include <limits>

#include "frame/frame.hpp"

namespace {

struct State {
    int32_t thrust_full;         // 0 reduced, 1 full takeoff thrust
    int32_t antiice_sel;         // 0 none, 1 engines, 2 engines and wings
    int32_t over_weight;         // 0 under, 1 over the weight limit of the briefing
    int32_t sid_index;           // departure airport, 0 to 19 (kAirports)
    int32_t brief_requested;     // asked for and not yet played
    int32_t brief_step;          // parts appended so far; 8 = played
    int32_t brief_cancel;        // a right click on BRIEF waits to re-arm a played briefing
    int32_t pushback_defaulted;  // `pushbackreq` has had its default for this stay on the ground
};
State s;

frame::SharedVar fotakeoff{"fotakeoff"};
frame::SharedVar toflap{"toflap"};
frame::SharedVar flex{"flex"};  // bound, not used here
frame::SharedVar precip{"precip"};
frame::SharedVar eai{"eai"};
frame::SharedVar wai{"wai"};
frame::SharedVar transalt{"transalt"};
frame::SharedVar region{"region"};  // bound, not used here
frame::SharedVar pushbackreq{"pushbackreq"};
frame::SharedVar freightyes{"freightyes"};
frame::SharedVar brief{"brief"};
frame::SharedVar v1{"v1"};
frame::SharedVar vr{"vr"};
frame::SharedVar v2{"v2"};
frame::SharedVar v3{"v3"};

frame::SharedVar *const kBindings[] = {
    &fotakeoff,          &toflap, &flex, &precip, &eai, &wai, &transalt, &region, &pushbackreq, &freightyes,
    &frame::lightswitch, &brief,  &v1,   &vr,     &v2,  &v3};

frame::TokenVar on_ground{{60}};
frame::TokenVar *const kTokens[] = {&on_ground};

bool in_the_air() { return on_ground.value() == 0.0; }

constexpr const char *kGroup = "dbrief";

// A value of a field with the file it briefs.
struct Choice {
    int32_t value;
    const char *file;
};

template <std::size_t N>
const char *choose(int32_t value, const Choice (&rows)[N]) {
    const Choice *row = frame::row_with(rows, value);
    return row ? row->file : nullptr;
}

// A row's text at full brightness; with no row the text stays as it was.
template <typename Row>
void show_row(ELEMENT_STRING *e, const Row *row) {
    frame::set_bright(&e->header, true);
    if (row) frame::write_text(e, row->text);
}

// ---------------------------------------------------------------------------------------------
// What the fields show and brief.

// The departure airports: the airports both briefing panels share that have a departure briefing.
constexpr auto kAirports = frame::airport_choices<frame::Briefed::departure>({
    // files in "sid"
    {"GENERIC", "generic.wav"},
});
constexpr int32_t kLastAirport = frame::last_row(kAirports);

// clang-format off

constexpr frame::TextRow kRunwayTexts[] = {{2, "DRY"},        {4, "WET"},        {8, "CONT"}};
const Choice kRunwayFiles[] = {{2, "rwydry.wav"}, {4, "rwywet.wav"}, {8, "rwycont.wav"}};

const Choice kPilotFiles[]     = {{0, "catakeoff.wav"},     {1, "fotakeoff.wav"}};
const Choice kThrustFiles[]    = {{0, "thrustreduced.wav"}, {1, "thrustfull.wav"}};
const Choice kEmergencyFiles[] = {{0, "emergunder.wav"},    {1, "emergover.wav"}};
constexpr frame::TextRow kAircraftTexts[]  = {{0, "PAX"},               {1, "FREIGHTER"}};

const Choice kFlapFiles[] = {
    {10, "flap10.wav"}, {11, "flap11.wav"}, {12, "flap12.wav"}, {13, "flap13.wav"},
    {14, "flap14.wav"}, {15, "flap15.wav"}, {16, "flap16.wav"}, {17, "flap17.wav"},
    {18, "flap18.wav"}, {19, "flap19.wav"}, {20, "flap20.wav"}, {21, "flap21.wav"},
    {22, "flap22.wav"}, {23, "flap23.wav"}, {24, "flap24.wav"}, {25, "flap25.wav"},
};

// The anti-ice selector sets both planned anti-ice variables.
struct AntiIce {
    int32_t eai, wai;
};
const AntiIce kAntiIce[] = {
    /* 0 none            */ {0, 0},
    /* 1 engines         */ {1, 0},
    /* 2 engines, wings  */ {1, 1},
};
// clang-format on
constexpr int32_t kLastAntiIce = static_cast<int32_t>(sizeof kAntiIce / sizeof kAntiIce[0]) - 1;

const char *anti_ice_file() {
    if (eai == 0 && wai == 0) return "eainr.wav";
    if (eai == 1 && wai == 0) return "eaireq.wav";
    if (wai == 1) return "eaiwai.wav";
    return nullptr;
}

const char *airport_file() {
    const frame::BriefingChoice *airport = frame::row_at(kAirports, s.sid_index);
    return airport ? airport->file : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Takeoff briefing: part n is appended when `brief_step` is n - 1 and the current choice names a
// file; a choice that matches no row names none, and the briefing waits at that part until it
// does. With every choice valid all seven parts and the play happen in one tick.

// clang-format off
const frame::BriefingPart kTakeoffBriefing[] = {
    /* 1 */ {"tobrief", [] { return choose(fotakeoff, kPilotFiles); }},
    /* 2 */ {"tobrief", [] { return choose(toflap, kFlapFiles); }},
    /* 3 */ {"tobrief", [] { return choose(s.thrust_full, kThrustFiles); }},
    /* 4 */ {"tobrief", [] { return choose(precip, kRunwayFiles); }},
    /* 5 */ {"tobrief", &anti_ice_file},
    /* 6 */ {"tobrief", [] { return choose(s.over_weight, kEmergencyFiles); }},
    /* 7 */ {"sid",     &airport_file},
};
// clang-format on
constexpr int32_t kPlayed = frame::briefing_played(kTakeoffBriefing);

void rearm() {
    frame::group_delete(kGroup);
    s.brief_requested = 0;
    s.brief_step = 0;
}

void briefing_tick() {
    if (s.brief_requested == 1 && frame::compose_briefing(kGroup, kTakeoffBriefing, s.brief_step)) {
        s.brief_requested = 0;
    }
    // Leaving the ground re-arms a played briefing, and so does a right click on BRIEF, even one
    // given before it was played.
    if (s.brief_step == kPlayed && in_the_air()) rearm();
    if (s.brief_step == kPlayed && s.brief_cancel == 1) {
        rearm();
        s.brief_cancel = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Display strings. Each shows at full brightness; a value with no text leaves the text as it was.

// The panel shows its numbers as unsigned values.
template <frame::SharedVar &Var>
FLOAT64 GAUGE_CALL number_text(ELEMENT_STRING *e) {
    frame::show_number(e, Var.u());
    return 0.0;
}

FLOAT64 GAUGE_CALL pilot_text(ELEMENT_STRING *e) {
    if (fotakeoff != 0)
        frame::show_text(e, "FO");
    else
        frame::show_text(e, "CAPT");
    return 0.0;
}

FLOAT64 GAUGE_CALL thrust_text(ELEMENT_STRING *e) {
    if (s.thrust_full != 0)
        frame::show_text(e, "FULL");
    else
        frame::show_text(e, "REDUCED");
    return 0.0;
}

FLOAT64 GAUGE_CALL runway_text(ELEMENT_STRING *e) {
    show_row(e, frame::row_with(kRunwayTexts, precip));
    return 0.0;
}

FLOAT64 GAUGE_CALL anti_ice_display(ELEMENT_STRING *e) {
    // Planned wing anti-ice shows as "EAI + WAI" whatever `eai` holds, as the briefing's row for it
    // does; an `eai` other than 0 and 1 without it leaves the text as it was.
    if (wai == 1)
        frame::show_text(e, "EAI + WAI");
    else if (eai == 1)
        frame::show_text(e, "EAI");
    else if (eai == 0)
        frame::show_text(e, "NOT REQ");
    else
        frame::show_text(e, nullptr);
    return 0.0;
}

FLOAT64 GAUGE_CALL weight_text(ELEMENT_STRING *e) {
    if (s.over_weight != 0)
        frame::show_text(e, "OVER WT");
    else
        frame::show_text(e, "UNDER WT");
    return 0.0;
}

FLOAT64 GAUGE_CALL airport_text(ELEMENT_STRING *e) {
    show_row(e, frame::row_at(kAirports, s.sid_index));
    return 0.0;
}

// Transition altitude floor: a value below 3000 is shown for this one run, then raised to 3000.
FLOAT64 GAUGE_CALL transalt_text(ELEMENT_STRING *e) {
    const uint32_t read = transalt.u();
    if (read <= 2999) transalt = 3000;
    frame::show_number(e, read);
    return 0.0;
}

// Pushback default: once per stay on the ground a freighter starts with no pushback and a
// passenger aircraft with one; after that the captain's toggles stand. In the air the default is
// taken again at every run, so after landing the variable starts from it.
FLOAT64 GAUGE_CALL pushback_text(ELEMENT_STRING *e) {
    if (s.pushback_defaulted == 0 && freightyes == 1) {
        pushbackreq = 0;
        s.pushback_defaulted = 1;
    }
    if (s.pushback_defaulted == 0 && freightyes == 0) {
        pushbackreq = 1;
        s.pushback_defaulted = 1;
    }
    if (pushbackreq != 0)
        frame::show_text(e, "YES");
    else
        frame::show_text(e, "NO");
    if (in_the_air() && s.pushback_defaulted == 1) s.pushback_defaulted = 0;
    return 0.0;
}

FLOAT64 GAUGE_CALL aircraft_text(ELEMENT_STRING *e) {
    show_row(e, frame::row_with(kAircraftTexts, freightyes));
    return 0.0;
}

// ---------------------------------------------------------------------------------------------
// Mouse areas.

using frame::is_left_click;
using frame::is_right_click;

int32_t flip(int32_t value) { return value == 0 ? 1 : 0; }

template <frame::SharedVar &Var>
int32_t GAUGE_CALL toggle_shared(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags) || is_right_click(flags)) Var = flip(Var);
    return 0;
}

template <int32_t State::*Field>
int32_t GAUGE_CALL toggle_state(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags) || is_right_click(flags)) s.*Field = flip(s.*Field);
    return 0;
}

// Flap and speed selectors compare their variables as unsigned numbers, so a negative value
// written by another gauge counts as a very large one.
template <frame::SharedVar &Var, uint32_t Min, uint32_t Max>
int32_t GAUGE_CALL unsigned_selector(PIXPOINT *, uint32_t flags) {
    const uint32_t value = Var.u();
    if (is_right_click(flags) && value < Max) Var = static_cast<int32_t>(value + 1);
    if (is_left_click(flags) && value > Min) Var = static_cast<int32_t>(value - 1);
    return 0;
}

int32_t GAUGE_CALL airport_selector(PIXPOINT *, uint32_t flags) {
    s.sid_index = frame::step_selector(s.sid_index, 0, kLastAirport, flags);
    return 0;
}

int32_t GAUGE_CALL anti_ice_selector(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags) && s.antiice_sel > 0) --s.antiice_sel;
    if (is_right_click(flags) && s.antiice_sel <= 1) ++s.antiice_sel;
    // Whatever the button, the planned anti-ice follows the selector.
    if (s.antiice_sel >= 0 && s.antiice_sel <= kLastAntiIce) {
        eai = kAntiIce[s.antiice_sel].eai;
        wai = kAntiIce[s.antiice_sel].wai;
    }
    return 0;
}

// Steps of 500 while above 1000 and no upper limit, except that a step that would leave 32 bits
// is not taken (it would wrap to a negative altitude).
int32_t GAUGE_CALL transalt_selector(PIXPOINT *, uint32_t flags) {
    constexpr int32_t kStep = 500;
    if (transalt <= 1000) return 0;
    if (is_left_click(flags)) transalt -= kStep;
    if (is_right_click(flags) && transalt > 1000 && transalt <= std::numeric_limits<int32_t>::max() - kStep) {
        transalt += kStep;
    }
    return 0;
}

int32_t GAUGE_CALL brief_button(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) s.brief_requested = 1;
    if (is_right_click(flags)) s.brief_cancel = 1;
    if (is_left_click(flags) || is_right_click(flags)) brief = 1;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Service cycle.

void reset_state() { s = State{}; }

constexpr frame::Services kServices{.bindings = kBindings, .tokens = kTokens, .reset = &reset_state};

extern GAUGEHDR gauge;
extern ELEMENT_STRING pilot, flaps, thrust, runway, anti_ice, weight, airport, altitude, briefing, pushback, aircraft,
    v1_text, vr_text, v2_text, v3_text;

constexpr frame::TextStyle kText{};

// clang-format off
FRAME_FACES(gauge, 5120, 5376, pilot);
ELEMENT_STRING pilot      = frame::display_string(&gauge, 120, 49,  kText, &pilot_text,          frame::next<flaps>);
ELEMENT_STRING flaps      = frame::display_string(&gauge, 120, 85,  kText, &number_text<toflap>,  frame::next<thrust>);
ELEMENT_STRING thrust     = frame::display_string(&gauge, 120, 120, kText, &thrust_text,         frame::next<runway>);
ELEMENT_STRING runway     = frame::display_string(&gauge, 349, 50,  kText, &runway_text,         frame::next<anti_ice>);
ELEMENT_STRING anti_ice   = frame::display_string(&gauge, 349, 86,  kText, &anti_ice_display,    frame::next<weight>);
ELEMENT_STRING weight     = frame::display_string(&gauge, 349, 121, kText, &weight_text,         frame::next<airport>);
ELEMENT_STRING airport    = frame::display_string(&gauge, 349, 155, kText, &airport_text,        frame::next<altitude>);
ELEMENT_STRING altitude   = frame::display_string(&gauge, 349, 236, kText, &transalt_text,       frame::next<briefing>);
ELEMENT_STRING briefing   = frame::logic_string(&gauge, &frame::logic<briefing_tick>,            frame::next<pushback>, 40, 210);
ELEMENT_STRING pushback   = frame::display_string(&gauge, 349, 271, kText, &pushback_text,       frame::next<aircraft>);
ELEMENT_STRING aircraft   = frame::display_string(&gauge, 349, 307, kText, &aircraft_text,       frame::next<v1_text>);
ELEMENT_STRING v1_text    = frame::display_string(&gauge, 97,  248, kText, &number_text<v1>,     frame::next<vr_text>);
ELEMENT_STRING vr_text    = frame::display_string(&gauge, 97,  285, kText, &number_text<vr>,     frame::next<v2_text>);
ELEMENT_STRING v2_text    = frame::display_string(&gauge, 190, 248, kText, &number_text<v2>,     frame::next<v3_text>);
ELEMENT_STRING v3_text    = frame::display_string(&gauge, 190, 285, kText, &number_text<v3>,     nullptr);
ELEMENT_HEADER *elements[] = {&face.header};

constexpr frame::MouseArea kAreas[] = {
    // name      x    y    w    h   wants           handler
    {"PILOT",     111, 45,  116, 26, MOUSE_TWO_WAY,  &toggle_shared<fotakeoff>},
    {"FLAPS",     110, 80,  116, 26, MOUSE_SELECTOR, &unsigned_selector<toflap, 10, 25>},
    {"THRUST",    111, 115, 115, 26, MOUSE_TWO_WAY,  &toggle_state<&State::thrust_full>},
    {"ANTI_ICE",  341, 80,  115, 27, MOUSE_TWO_WAY,  &anti_ice_selector},
    {"WEIGHT",    340, 116, 116, 25, MOUSE_TWO_WAY,  &toggle_state<&State::over_weight>},
    {"TRANSALT",  338, 229, 117, 28, MOUSE_SELECTOR, &transalt_selector},
    {"BRIEF",     111, 168, 117, 30, MOUSE_TWO_WAY,  &brief_button},
    {"PUSHBACK",  340, 264, 115, 27, MOUSE_TWO_WAY,  &toggle_shared<pushbackreq>},
    {"FREIGHTER", 340, 302, 113, 26, MOUSE_TWO_WAY,  &toggle_shared<freightyes>},
    {"SID",       342, 150, 113, 27, MOUSE_SELECTOR, &airport_selector},
    {"V1",        90,  246, 56,  25, MOUSE_SELECTOR, &unsigned_selector<v1, 100, 200>},
    {"VR",        89,  282, 58,  22, MOUSE_SELECTOR, &unsigned_selector<vr, 100, 200>},
    {"CLOSE",     33,  2,   25,  21, MOUSE_TWO_WAY,  &frame::close_popup_window},
    {"V2",        184, 244, 53,  27, MOUSE_SELECTOR, &unsigned_selector<v2, 100, 300>},
    {"V3",        185, 281, 56,  25, MOUSE_SELECTOR, &unsigned_selector<v3, 100, 300>},
};
// clang-format on
FRAME_MOUSE_AREAS(kAreas);

GAUGEHDR gauge = frame::panel_gauge("depbrief", elements, mouse_rects.data(), &frame::gauge_callback<kServices>);

}  // namespace

FRAME_PANEL_MODULE(gauge);
FRAME_EXPORT_MOUSE_AREA_NAMES(kAreas);
