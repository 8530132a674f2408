// Placeholder until the flight phases land.
#include "hosts.hpp"

namespace deckbar {
void takeoff_climb_tick() {}
void fo_takeoff_tick() {}
}  // namespace deckbar
