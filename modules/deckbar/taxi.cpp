// Controls check (phase 5), taxi checklist (phase 6) and before-takeoff checklist (phase 7).
#include "hosts.hpp"
#include "phase.hpp"

namespace deckbar {

void controls_check_tick() {}
void taxi_tick() {}

}  // namespace deckbar
