// State of the flight phases (takeoff to leaving the aircraft). Plain integers, all cleared by the
// first-draw reset except where a default initialiser says otherwise.
#pragma once

#include <cstdint>

namespace deckbar {

struct FlightState {
    int32_t unused = 0;  // placeholder until the flight phases land
};

}  // namespace deckbar
