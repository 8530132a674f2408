// deckbar: the gauge record of the crew control bar. The element chain runs every phase host once
// per tick in the crew's order (a host may rely on the hosts before it), then the key lamps, the
// hints and the button lamps; the mouse rectangles are the bar's buttons.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "bar.hpp"
#include "flight_hints.hpp"
#include "frame/frame.hpp"
#include "hosts.hpp"
#include "phase.hpp"
#include "state.hpp"
#include "vars.hpp"

namespace deckbar {

// The single object behind the phase hosts' shared state: engine_start.cpp and descent.cpp bind
// references to it and their tables hold the addresses of its members, so it has to keep static
// storage and one fixed address.
State state;

// The flight half's hint callbacks, declared from their list.
#define DECKBAR_DECLARE_HINT(callback, x, y, style) FLOAT64 GAUGE_CALL callback(ELEMENT_STRING *);
// Only the callback name is used in this expansion; the position and style go into the rows below,
// so one list entry yields both the declaration and the row and the two cannot drift apart.
DECKBAR_FLIGHT_HINTS(DECKBAR_DECLARE_HINT)
#undef DECKBAR_DECLARE_HINT

namespace {

// Bitmap resources of the bar: day face, lit face, then four images per lamp.
constexpr int32_t kFace = 5120;
constexpr int32_t kLitFace = 5376;
// The bases lie 4 apart, so the red lamp owns 5636 to 5639; a fifth image for it would take 5640,
// the PA lamp's first.
constexpr int32_t kGreenLamp = 5632, kRedLamp = 5636, kPaLamp = 5640, kPnlLamp = 5644, kPsrLamp = 5648, kEngLamp = 5652,
                  kGaLamp = 5656;

constexpr frame::TextStyle kPhaseText{frame::kDisplayFont, 20, 400, frame::kPaleYellow, 230};

struct HintRow {
    STRING_CALLBACK update;
    int32_t x, y;
    frame::TextStyle style;
};
#define DECKBAR_HINT_ROW(callback, x, y, style) HintRow{&(callback), (x), (y), (style)},
// The null row at the end keeps the array legal when the list is empty, since C++ has no
// zero-length arrays; it never becomes an element.
constexpr HintRow kFlightHints[] = {DECKBAR_FLIGHT_HINTS(DECKBAR_HINT_ROW) HintRow{nullptr, 0, 0, {}}};
#undef DECKBAR_HINT_ROW
// Leaves out the null row: an empty list gives 1 - 1 = 0, and the OPS hint then links straight to
// the PA lamp.
constexpr std::size_t kFlightHintCount = std::size(kFlightHints) - 1;

// Declared ahead because the references are circular: the elements take the address of the gauge,
// and the gauge takes the element list.
extern GAUGEHDR gauge;
// An element names its successor, which is defined further down, so the names must exist before
// the first definition.
extern ELEMENT_STRING display, h_fcp, h_before_start, h_engine_start, h_after_start, h_trim, h_controls, h_taxi,
    h_takeoff, h_descent, h_approach, h_final, h_rollout, h_after_landing, h_go_around, h_parking, h_leaving,
    h_fo_takeoff, h_housekeeping, engine_hint, ops;
extern ELEMENT_ICON green_key_lamp, red_key_lamp, pa, pnl, psr, eng, ga;

// The flight hints hang between the OPS hint and the PA lamp, one element per row of their list.
template <std::size_t I>
struct FlightHint {
    static ELEMENT_STRING element;
};
template <std::size_t I>
constexpr ELEMENT_HEADER **after_flight_hint() {
    // With three hints, 0 links to 1, 1 to 2, and 2 to the PA lamp. The test must be `if
    // constexpr`: a plain `if` would still instantiate the next FlightHint and run past the last
    // row.
    if constexpr (I + 1 < kFlightHintCount) {
        return frame::next<FlightHint<I + 1>::element>;
    } else {
        return frame::next<pa>;
    }
}
template <std::size_t I>
ELEMENT_STRING FlightHint<I>::element = frame::display_string(&gauge, kFlightHints[I].x, kFlightHints[I].y,
                                                              kFlightHints[I].style, kFlightHints[I].update,
                                                              after_flight_hint<I>());
// Names every flight hint once in a function body, which makes the compiler define each of them.
template <std::size_t... I>
void define_flight_hints(std::index_sequence<I...>) {
    // Taking the addresses is what counts as a use of the elements; the closing null keeps the
    // array from being empty when there are no hints.
    static ELEMENT_STRING *const all[] = {&FlightHint<I>::element..., nullptr};
    (void)all;
}
// Passed below as the `initialize` service, which gets the template instantiated; running it
// changes no element.
void define_all_flight_hints() { define_flight_hints(std::make_index_sequence<kFlightHintCount>{}); }
constexpr ELEMENT_HEADER **after_ops() {
    if constexpr (kFlightHintCount > 0) {
        return frame::next<FlightHint<0>::element>;
    } else {
        return frame::next<pa>;
    }
}

// A logic string that formats a token variable instead of 0.
constexpr ELEMENT_STRING with_source(ELEMENT_STRING e, int32_t token_id) {
    // `e` is a copy, so the change reaches the element only through the return value. Slot 0 is
    // the one stab_trim_reading() looks up again.
    e.source[0].id = token_id;
    return e;
}

// clang-format off
FRAME_FACES(gauge, kFace, kLitFace, display);
ELEMENT_STRING display      = frame::display_string(&gauge, 63, 20, kPhaseText, &phase_display, frame::next<h_fcp>);
ELEMENT_STRING h_fcp           = frame::logic_string(&gauge, &final_cockpit_prep_host,    frame::next<h_before_start>);
// This host must run in the later phases too, because it also counts the pushback hand-off, which
// outlives the before-start checklist.
ELEMENT_STRING h_before_start  = frame::logic_string(&gauge, &before_start_host,          frame::next<h_engine_start>);
ELEMENT_STRING h_engine_start  = frame::logic_string(&gauge, &engine_start_host,          frame::next<h_after_start>);
ELEMENT_STRING h_after_start   = frame::logic_string(&gauge, &after_start_checklist_host, frame::next<h_trim>);
// Stands after the after-start checklist host, so that checklist picks its trim call from the
// reading stored on the tick before. A source value of 0.05 is stored as about 500, which is above
// 449 but not 624, and so selects "p3up.wav".
ELEMENT_STRING h_trim          = with_source(frame::logic_string(&gauge, &stab_trim_reading,            frame::next<h_controls>), 783);
ELEMENT_STRING h_controls      = frame::logic_string(&gauge, &controls_check_host,        frame::next<h_taxi>);
ELEMENT_STRING h_taxi          = frame::logic_string(&gauge, &taxi_host,                  frame::next<h_takeoff>);
ELEMENT_STRING h_takeoff       = frame::logic_string(&gauge, &takeoff_climb_host,         frame::next<h_descent>);
// Ahead of the approach host, so on the ground the cabin-ready report is cleared before the
// approach checklist can read it in that tick.
ELEMENT_STRING h_descent       = frame::logic_string(&gauge, &descent_host,               frame::next<h_approach>);
ELEMENT_STRING h_approach      = frame::logic_string(&gauge, &approach_host,              frame::next<h_final>);
ELEMENT_STRING h_final         = frame::logic_string(&gauge, &final_approach_host,        frame::next<h_rollout>);
ELEMENT_STRING h_rollout       = frame::logic_string(&gauge, &rollout_host,               frame::next<h_after_landing>);
ELEMENT_STRING h_after_landing = frame::logic_string(&gauge, &after_landing_host,         frame::next<h_go_around>);
ELEMENT_STRING h_go_around     = frame::logic_string(&gauge, &go_around_host,             frame::next<h_parking>);
ELEMENT_STRING h_parking       = frame::logic_string(&gauge, &parking_host,               frame::next<h_leaving>);
ELEMENT_STRING h_leaving       = frame::logic_string(&gauge, &leaving_host,               frame::next<h_fo_takeoff>);
ELEMENT_STRING h_fo_takeoff    = frame::logic_string(&gauge, &fo_takeoff_host,            frame::next<h_housekeeping>);
ELEMENT_STRING h_housekeeping  = frame::logic_string(&gauge, &housekeeping_host,          frame::next<green_key_lamp>);
ELEMENT_ICON green_key_lamp = frame::icon(&gauge, kGreenLamp, 357, 11, &green_lamp, frame::next<red_key_lamp>);
ELEMENT_ICON red_key_lamp   = frame::icon(&gauge, kRedLamp,   403, 11, &red_lamp,   frame::next<engine_hint>);
// Drawn inside the GREEN rectangle: during engine start, `green` at 0, 1 and 2 shows 3, 1 and 2,
// the engine the next press orders.
ELEMENT_STRING engine_hint  = frame::display_string(&gauge, 368, 31, kHintStyle, &engine_start_hint, frame::next<ops>);
ELEMENT_STRING ops          = frame::display_string(&gauge, 410, 31, kHintStyle, &ops_hint, after_ops());
// From here the chain order is not the left-to-right order on the bar. The positions are separate
// from the mouse rectangles below, so moving a lamp means moving its rectangle as well.
ELEMENT_ICON pa             = frame::icon(&gauge, kPaLamp,  858, 24, &pa_lamp,  frame::next<pnl>);
ELEMENT_ICON pnl            = frame::icon(&gauge, kPnlLamp, 905, 24, &pnl_lamp, frame::next<psr>);
ELEMENT_ICON psr            = frame::icon(&gauge, kPsrLamp, 461, 24, &psr_lamp, frame::next<eng>);
ELEMENT_ICON eng            = frame::icon(&gauge, kEngLamp, 506, 24, &eng_lamp, frame::next<ga>);
// The null link ends the chain; an element added after this one must be linked here or it is not
// reached.
ELEMENT_ICON ga             = frame::icon(&gauge, kGaLamp,  550, 24, &ga_lamp,  nullptr);
// Only the face is listed; the other elements hang from it through their links, starting with the
// display.
ELEMENT_HEADER *elements[] = {&face.header};

// A handler with this mask is called for the press and again for the release, so it must tell the
// two apart by `flags`.
constexpr uint32_t kClickAndRelease = MOUSE_LEFTSINGLE | MOUSE_LEFTRELEASE;                      // 0x20020000
constexpr uint32_t kTwoWayAndRelease = MOUSE_LEFTSINGLE | MOUSE_RIGHTSINGLE | MOUSE_LEFTRELEASE;  // 0xA0020000

// The rectangles do not overlap, so the row order does not decide who gets a click: DISPLAY covers
// x 57 to 287 and RIGHT begins at 294.
constexpr frame::MouseArea kAreas[] = {
    // name      x    y   w    h   wants              handler
    {"LEFT",     6,   10, 45,  33, MOUSE_LEFTSINGLE,  &left_arrow},
    {"RIGHT",    294, 10, 47,  35, MOUSE_LEFTSINGLE,  &right_arrow},
    {"GREEN",    362, 13, 32,  32, kTwoWayAndRelease, &green_key},
    {"RED",      404, 17, 36,  28, kClickAndRelease,  &red_key},
    {"PNL",      905, 24, 33,  20, kClickAndRelease,  &pnl_button},
    {"PSR",      464, 22, 33,  21, MOUSE_LEFTSINGLE,  &psr_button},
    {"ENG",      509, 22, 35,  23, MOUSE_LEFTSINGLE,  &eng_button},
    {"EAI",      664, 23, 36,  22, MOUSE_LEFTSINGLE,  &eai_button},
    {"WAI",      715, 22, 28,  22, MOUSE_LEFTSINGLE,  &wai_button},
    {"SB",       760, 23, 29,  20, MOUSE_LEFTSINGLE,  &sb_button},
    {"WP",       804, 22, 33,  23, MOUSE_LEFTSINGLE,  &wp_button},
    {"PA",       859, 22, 32,  25, MOUSE_LEFTSINGLE,  &pa_button},
    {"CALL_ENG", 612, 19, 33,  29, MOUSE_LEFTSINGLE,  &call_eng_button},
    {"GA",       554, 21, 33,  26, MOUSE_LEFTSINGLE,  &ga_button},
    {"DISPLAY",  57,  14, 230, 27, MOUSE_TWO_WAY,     &display_area},
};
// clang-format on
FRAME_MOUSE_AREAS(kAreas);

// Must be constexpr, as it is a template argument of the gauge callback; the designated members
// must stay in the order in which the struct declares them.
constexpr frame::Services kServices{.bindings = kBindings,
                                    .tokens = token::kRefreshOrder,
                                    .initialize = &define_all_flight_hints,
                                    .update = &update,
                                    .reset = &reset_state};

GAUGEHDR gauge = frame::panel_gauge("deckbar", elements, mouse_rects.data(), &frame::gauge_callback<kServices>);

}  // namespace
}  // namespace deckbar

// The gauge and the area table have internal linkage, so both macros must stay in this source
// file.
FRAME_PANEL_MODULE(deckbar::gauge);
FRAME_EXPORT_MOUSE_AREA_NAMES(deckbar::kAreas);
