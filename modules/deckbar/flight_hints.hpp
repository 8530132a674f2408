// Hint elements of the flight phases in the GREEN and RED hint slots, in element-list order.
// X(callback, x, y, style): callback is a FLOAT64(ELEMENT_STRING *) defined in flight_hints.cpp;
// style is the hint style of phase.hpp: white, except the RED-slot "RTO" and "GA", pale yellow.
#pragma once

#include "frame/gauge.h"

// clang-format off
#define DECKBAR_FLIGHT_HINTS(X)                                  \
    X(hint_takeoff_green,       366, 31, kHintStyle)  /* AT, the first officer's takeoff calls, climb */ \
    X(hint_rto,                 410, 31, kHintYellowStyle) /* RTO */  \
    X(hint_autoflight,          413, 31, kHintStyle)  /* AF */   \
    X(hint_transition_altitude, 413, 31, kHintStyle)  /* TA */   \
    X(hint_transition_level,    413, 31, kHintStyle)  /* TL */   \
    X(hint_final_green,         370, 31, kHintStyle)  /* S 15 28 G 35 50 */ \
    X(hint_land,                370, 31, kHintStyle)  /* L */    \
    X(hint_go_around,           413, 31, kHintYellowStyle) /* GA */   \
    X(hint_go_around_flaps,     366, 31, kHintStyle)  /* 15 */
// clang-format on

namespace deckbar {
#define DECKBAR_DECLARE_FLIGHT_HINT(callback, x, y, style) FLOAT64 GAUGE_CALL callback(ELEMENT_STRING *e);
DECKBAR_FLIGHT_HINTS(DECKBAR_DECLARE_FLIGHT_HINT)
#undef DECKBAR_DECLARE_FLIGHT_HINT
}  // namespace deckbar
