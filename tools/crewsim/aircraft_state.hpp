// The aircraft's state as the trace's `aircraft.state` record carries it, and the quantities of it
// that a scenario's `until` and the practice check read, each by the record's own name for it.
#pragma once

#include <cstddef>
#include <string_view>

namespace crew::scenario {

struct AircraftState {
    double altitude_ft = 0.0;  // above sea level
    double height_ft = 0.0;    // above the field
    double ias_kt = 0.0;
    double gs_kt = 0.0;
    double vs_fpm = 0.0;
    double heading_deg = 0.0;
    bool on_ground = true;
};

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
