// Final cockpit preparation (phase 0) and before start (phase 1), with the pushback hand-off.
#include "hosts.hpp"
#include "phase.hpp"

namespace deckbar {

void final_cockpit_prep_tick() {}
void before_start_tick() {}

}  // namespace deckbar
