// Placeholder until the flight phases land.
#include "hosts.hpp"

namespace deckbar {
void after_landing_tick() {}
void parking_tick() {}
void leaving_tick() {}
}  // namespace deckbar
