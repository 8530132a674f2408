// arrbrief: the approach briefing panel. The captain steps the arrival here (arrival route and
// approach airport, runway condition, autobrake, landing flaps, transition level, airport
// elevation); BRIEF composes the spoken approach briefing into the sound group "abrief" and plays
// it in one update. In the air it stays played until a right click on BRIEF; on the ground it is
// cleared on the next tick.
//
// Reads every tick: `landingflap`, `translevel`, `aptev`, `lightswitch` and token 60 (on the
// ground); `region` at the first draw only.
// Writes: `landingbrake` (the autobrake choice, at every run of its display), `translevel` (at the
// first draw, from `region`), `brief` (2 at every click on BRIEF) and the stepped settings.
#include <cstddef>
#include <cstdint>

#include "frame/frame.hpp"

namespace {

struct State {
    int32_t star_index;        // arrival route airport, 0 to 20 (kArrivals)
    int32_t iap_index;         // approach, 0 to 21 (kApproaches)
    int32_t rwy_cond;          // 0 dry, 1 wet, 2 contaminated
    int32_t autobrake_sel;     // 0 off, 1 minimum, 2 medium, 3 maximum
    int32_t abrief_requested;  // asked for; stays 1 while played
    int32_t abrief_step;       // parts appended so far; 6 = played
    int32_t abrief_cancel;     // clear the briefing at the next run
};
State s;

frame::SharedVar landingflap{"landingflap"};
frame::SharedVar translevel{"translevel"};
frame::SharedVar region{"region"};
frame::SharedVar landingbrake{"landingbrake"};
frame::SharedVar brief{"brief"};
frame::SharedVar aptev{"aptev"};

frame::SharedVar *const kBindings[] = {&landingflap,        &translevel, &region, &landingbrake,
                                       &frame::lightswitch, &brief,      &aptev};

frame::TokenVar on_ground{{60}};
frame::TokenVar *const kTokens[] = {&on_ground};

constexpr const char *kGroup = "abrief";

// ---------------------------------------------------------------------------------------------
// What the fields show and brief.

using Option = frame::BriefingChoice;

// The option a module index selects, or null outside the table.
template <typename Rows>
const Option *option(const Rows &rows, int32_t index) {
    return frame::row_at(rows, index);
}

// The arrival routes and the approaches: the airports both briefing panels share.
constexpr auto kArrivals = frame::airport_choices<frame::Briefed::arrival>({
    // files in "star"
    {"GENERIC", "generic.wav"},
});
constexpr auto kApproaches = frame::airport_choices<frame::Briefed::arrival>({
    // files in "iap"
    {"GENERIC", "generic.wav"},
    {"VISUAL", "visual.wav"},
});

// clang-format off
constexpr Option kRunway[] = {     // files in "apbrief"
    {"DRY",  "dry.wav"},
    {"WET",  "wet.wav"},
    {"CONT", "cont.wav"},
};

constexpr Option kAutobrake[] = {  // files in "apbrief"
    {"OFF", "aboff.wav"},
    {"MIN", "abmin.wav"},
    {"MED", "abmed.wav"},
    {"MAX", "abmax.wav"},
};

// First transition level by operating region; any other region leaves `translevel` as it was.
struct RegionLevel {
    int32_t region, translevel;
};
const RegionLevel kFirstTransitionLevel[] = {
    {0, 18000},
    {1, 6000},
    {2, 6000},
    {3, 4000},
    {4, 5000},
};
// clang-format on

// ---------------------------------------------------------------------------------------------
// Approach briefing: part n is appended when `abrief_step` is n - 1 and the current choice names a
// file; a choice outside its table names none and the briefing waits there. With every choice in
// range all five parts and the play happen in one tick.

const char *file_of(const Option *o) { return o ? o->file : nullptr; }

// clang-format off
const frame::BriefingPart kApproachBriefing[] = {
    /* 1 */ {"star",    [] { return file_of(option(kArrivals, s.star_index)); }},
    /* 2 */ {"iap",     [] { return file_of(option(kApproaches, s.iap_index)); }},
    /* 3 */ {"apbrief", [] { return file_of(option(kRunway, s.rwy_cond)); }},
    /* 4 */ {"apbrief", [] { return file_of(option(kAutobrake, s.autobrake_sel)); }},
    /* 5 */ {"apbrief", [] { return landingflap == 0 ? "flap35.wav" : "flap50.wav"; }},
};
// clang-format on
void briefing_tick() {
    // Played, but still requested: a left click now changes nothing until it is cleared.
    if (s.abrief_requested == 1) frame::compose_briefing(kGroup, kApproachBriefing, s.abrief_step);
    if (s.abrief_cancel == 1) {
        frame::group_delete(kGroup);
        s.abrief_requested = 0;
        s.abrief_step = 0;
        s.abrief_cancel = 0;
    }
    // On the ground any briefing under way is cleared at the next run.
    if (on_ground.value() == 1.0 && s.abrief_step != 0) s.abrief_cancel = 1;
}

// ---------------------------------------------------------------------------------------------
// Display strings. Each shows at full brightness; a value with no text leaves the text as it was.

// An option's text; with none the text stays as it was.
void show_option(ELEMENT_STRING *e, const Option *o) {
    frame::set_bright(&e->header, true);
    if (o) frame::write_text(e, o->text);
}

// Numbers show as the signed values they are (only the selectors compare them unsigned).
FLOAT64 GAUGE_CALL arrival_text(ELEMENT_STRING *e) {
    show_option(e, option(kArrivals, s.star_index));
    return 0.0;
}

FLOAT64 GAUGE_CALL approach_text(ELEMENT_STRING *e) {
    show_option(e, option(kApproaches, s.iap_index));
    return 0.0;
}

FLOAT64 GAUGE_CALL runway_text(ELEMENT_STRING *e) {
    show_option(e, option(kRunway, s.rwy_cond));
    return 0.0;
}

// The crew bar reads the autobrake from `landingbrake`, copied here whatever the selector holds.
FLOAT64 GAUGE_CALL autobrake_text(ELEMENT_STRING *e) {
    show_option(e, option(kAutobrake, s.autobrake_sel));
    landingbrake = s.autobrake_sel;
    return 0.0;
}

FLOAT64 GAUGE_CALL flap_text(ELEMENT_STRING *e) {
    if (landingflap == 0)
        frame::show_text(e, "35");
    else
        frame::show_text(e, "50");
    return 0.0;
}

template <frame::SharedVar &Var>
FLOAT64 GAUGE_CALL number_text(ELEMENT_STRING *e) {
    frame::show_number(e, Var);
    return 0.0;
}

// ---------------------------------------------------------------------------------------------
// Mouse areas.

using frame::is_left_click;
using frame::is_right_click;

template <int32_t State::*Field, int32_t Max>
int32_t GAUGE_CALL index_selector(PIXPOINT *, uint32_t flags) {
    s.*Field = frame::step_selector(s.*Field, 0, Max, flags);
    return 0;
}

// Carries the selector flags but toggles, on either button.
int32_t GAUGE_CALL landing_flap_toggle(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags) || is_right_click(flags)) landingflap = landingflap == 0 ? 1 : 0;
    return 0;
}

// Transition level and elevation compare as unsigned numbers: a negative value written by another
// gauge counts as a very large one, which can be stepped down but not up.
template <frame::SharedVar &Var, uint32_t Step, uint32_t DownWhileAbove, uint32_t UpWhileAtMost>
int32_t GAUGE_CALL unsigned_stepper(PIXPOINT *, uint32_t flags) {
    static_assert(DownWhileAbove >= Step - 1, "stepping down must not wrap");
    const uint32_t value = Var.u();
    if (is_left_click(flags) && value > DownWhileAbove) Var = static_cast<int32_t>(value - Step);
    if (is_right_click(flags) && value <= UpWhileAtMost) Var = static_cast<int32_t>(value + Step);
    return 0;
}

int32_t GAUGE_CALL brief_button(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) s.abrief_requested = 1;
    if (is_right_click(flags)) s.abrief_cancel = 1;
    if (is_left_click(flags) || is_right_click(flags)) brief = 2;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Service cycle. The first-draw reset is the one in the system that also writes a shared
// variable: the first transition level of the operating region.

void reset_state() {
    s = State{};
    for (const RegionLevel &row : kFirstTransitionLevel) {
        if (row.region == region) translevel = row.translevel;
    }
}

constexpr frame::Services kServices{.bindings = kBindings, .tokens = kTokens, .reset = &reset_state};

extern GAUGEHDR gauge;
extern ELEMENT_STRING arrival, approach, runway, autobrake, flaps, level, briefing, elevation;

constexpr frame::TextStyle kText{};

// clang-format off
FRAME_FACES(gauge, 5120, 5376, arrival);
ELEMENT_STRING arrival    = frame::display_string(&gauge, 85,  30,  kText, &arrival_text,            frame::next<approach>);
ELEMENT_STRING approach   = frame::display_string(&gauge, 85,  64,  kText, &approach_text,           frame::next<runway>);
ELEMENT_STRING runway     = frame::display_string(&gauge, 85,  98,  kText, &runway_text,             frame::next<autobrake>);
ELEMENT_STRING autobrake  = frame::display_string(&gauge, 269, 30,  kText, &autobrake_text,          frame::next<flaps>);
ELEMENT_STRING flaps      = frame::display_string(&gauge, 269, 62,  kText, &flap_text,               frame::next<level>);
ELEMENT_STRING level      = frame::display_string(&gauge, 121, 137, kText, &number_text<translevel>, frame::next<briefing>);
ELEMENT_STRING briefing   = frame::logic_string(&gauge, &frame::logic<briefing_tick>,               frame::next<elevation>, 326, 137);
ELEMENT_STRING elevation  = frame::display_string(&gauge, 233, 137, kText, &number_text<aptev>,      nullptr);
ELEMENT_HEADER *elements[] = {&face.header};

constexpr frame::MouseArea kAreas[] = {
    // name        x    y    w    h   wants           handler
    {"STAR",       80,  25,  115, 26, MOUSE_SELECTOR, &index_selector<&State::star_index, frame::last_row(kArrivals)>},
    {"IAP",        81,  61,  111, 23, MOUSE_SELECTOR, &index_selector<&State::iap_index, frame::last_row(kApproaches)>},
    {"RUNWAY",     81,  93,  111, 25, MOUSE_SELECTOR, &index_selector<&State::rwy_cond, frame::last_row(kRunway)>},
    {"AUTOBRAKE",  259, 24,  115, 26, MOUSE_SELECTOR, &index_selector<&State::autobrake_sel, frame::last_row(kAutobrake)>},
    {"FLAPS",      259, 58,  116, 27, MOUSE_SELECTOR, &landing_flap_toggle},
    {"TRANSLEVEL", 115, 133, 68,  22, MOUSE_SELECTOR, &unsigned_stepper<translevel, 500, 3499, 17999>},
    {"BRIEF",      259, 90,  115, 29, MOUSE_TWO_WAY,  &brief_button},
    {"CLOSE",      21,  0,   35,  25, MOUSE_TWO_WAY,  &frame::close_popup_window},
    {"APTEV",      227, 133, 65,  25, MOUSE_SELECTOR, &unsigned_stepper<aptev, 100, 99, 98999>},
};
// clang-format on
FRAME_MOUSE_AREAS(kAreas);

GAUGEHDR gauge = frame::panel_gauge("arrbrief", elements, mouse_rects.data(), &frame::gauge_callback<kServices>);

}  // namespace

FRAME_PANEL_MODULE(gauge);
FRAME_EXPORT_MOUSE_AREA_NAMES(kAreas);
