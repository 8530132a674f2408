// Hint elements of the flight phases: two- and three-letter prompts in the GREEN and RED hint
// slots, each printing " " when it has nothing to say. Two of them also arm what the RED key does
// next: "AF" arms the transition-altitude exchange and "GA" the go-around; the hosts, which run
// before the hints in each tick, act on that at the following tick.
#include "flight_hints.hpp"

#include <cstddef>
#include <iterator>

#include "flight_inputs.hpp"

namespace deckbar {
namespace {

using namespace flight;

FlightState &f = state.flight;

FLOAT64 print(ELEMENT_STRING *e, const char *text) {
    write_text(e, text);
    return 0.0;
}

// A hint with one text: it while `shown`, else the blank.
template <std::size_t N>
FLOAT64 hint(ELEMENT_STRING *e, bool shown, const char (&text)[N]) {
    if (shown)
        write_text(e, text);
    else
        write_text(e, " ");
    return 0.0;
}

// clang-format off
const char *const kFoTakeoffHints[] = {"CN", "AE", "TS", "80", "V1", "VR", "PC", "GR", "F", "S", "CN"};  // by `green`
const char *const kClimbModeHints[] = {"PN", "HDG", "--"};  // by `climb_mode_choice`
// clang-format on

const char *takeoff_green_hint() {
    if (checklist == phase::takeoff && fotakeoff == 0) return green == 0 ? "AT" : " ";
    if (checklist == phase::takeoff && fotakeoff == 1) {
        const uint32_t n = green.u();
        return n < std::size(kFoTakeoffHints) ? kFoTakeoffHints[n] : " ";
    }
    if (checklist == phase::climb) {
        if (green == 0) {
            const uint32_t mode = static_cast<uint32_t>(state.climb_mode_choice);
            return mode < std::size(kClimbModeHints) ? kClimbModeHints[mode] : " ";
        }
        if (green == 1) return "F";
        if (green == 2) return "S";
    }
    return " ";
}

// The "TA" reference is the field of the latest takeoff: the first officer's control call records
// it too, so after his takeoff the hint does not measure 20000 feet from an older field.
bool transition_altitude_pending() {
    return checklist >= phase::takeoff && checklist <= phase::descent && f.transition_armed == 1 &&
           altitude() > as_unsigned(transalt) && altitude() < sum32(f.ca_field_altitude, 20000) &&
           f.transition_level_pending != 1;
}

const char *final_green_hint() {
    if (checklist != phase::final_approach) return " ";
    const int32_t stage = state.final_flap_stage;
    const char *hint = stage == 0 ? "S" : " ";
    if (stage == 1) hint = "15";
    if (stage == 2) hint = "28";
    if (green == 3 && gear_position() == 0.0) hint = "G";
    if (green == 3 && gear_position() != 0.0) hint = " ";
    if (green == 4) hint = "35";
    if (green == 5 && landingflap != 0) hint = "50";
    return hint;
}

}  // namespace

FLOAT64 GAUGE_CALL hint_takeoff_green(ELEMENT_STRING *e) { return print(e, takeoff_green_hint()); }

FLOAT64 GAUGE_CALL hint_rto(ELEMENT_STRING *e) { return hint(e, checklist == phase::takeoff && on_ground(), "RTO"); }

FLOAT64 GAUGE_CALL hint_autoflight(ELEMENT_STRING *e) {
    const bool offer = (checklist == phase::climb || checklist == phase::after_takeoff) && f.autoflight_done == 0 &&
                       as_unsigned(sum32(transalt, -500)) > altitude() && fotakeoff != 1;
    if (offer) f.transition_armed = 1;
    return hint(e, offer, "AF");
}

FLOAT64 GAUGE_CALL hint_transition_altitude(ELEMENT_STRING *e) { return hint(e, transition_altitude_pending(), "TA"); }

FLOAT64 GAUGE_CALL hint_transition_level(ELEMENT_STRING *e) { return hint(e, f.transition_level_pending == 1, "TL"); }

FLOAT64 GAUGE_CALL hint_final_green(ELEMENT_STRING *e) { return print(e, final_green_hint()); }

FLOAT64 GAUGE_CALL hint_land(ELEMENT_STRING *e) { return hint(e, checklist == phase::decision && green == 0, "L"); }

FLOAT64 GAUGE_CALL hint_go_around(ELEMENT_STRING *e) {
    const bool armed = (checklist == phase::final_approach || checklist == phase::decision) && flap_handle() > 12288 &&
                       gear_position() != 0.0;
    f.go_around_armed = armed ? 1 : 0;
    return hint(e, armed, "GA");
}

FLOAT64 GAUGE_CALL hint_go_around_flaps(ELEMENT_STRING *e) {
    return hint(e, checklist == phase::go_around && green == 0, "15");
}

}  // namespace deckbar
