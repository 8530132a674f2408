// The quantities of the aircraft's state (the trace's `aircraft.state` record) that a scenario's
// `until` and the practice check read, each by the record's own name for it.
#pragma once

#include <cstddef>
#include <string_view>

#include "crew/trace.hpp"

namespace crew::scenario {

using crew::AircraftState;

struct Quantity {
    std::string_view name;  // as the record writes it
    std::string_view what;  // for messages
    double AircraftState::*value;
};

// clang-format off
inline constexpr Quantity kQuantities[] = {
    {"height_ft",   "height above the field", &AircraftState::height_ft},
    {"altitude_ft", "altitude",               &AircraftState::altitude_ft},
    {"ias_kt",      "indicated airspeed",     &AircraftState::ias_kt},
    {"gs_kt",       "ground speed",           &AircraftState::gs_kt},
    {"vs_fpm",      "vertical speed",         &AircraftState::vs_fpm},
};
// clang-format on

}  // namespace crew::scenario
