// Placeholder until the flight phases land.
#include "hosts.hpp"

namespace deckbar {
void final_approach_tick() {}
void rollout_tick() {}
void go_around_tick() {}
}  // namespace deckbar
