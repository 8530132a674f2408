// Placeholder until the flight phases land.
#include "hosts.hpp"

namespace deckbar {
void descent_tick() {}
void approach_tick() {}
}  // namespace deckbar
