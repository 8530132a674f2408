// Engine start (phase 2), the after-start flow (phase 3), the after-start checklist (phase 4) and
// the stabiliser-trim reading.
#include "bar.hpp"
#include "frame/frame.hpp"
#include "hosts.hpp"
#include "phase.hpp"

namespace deckbar {

void engine_start_tick() {}
void after_start_checklist_tick() {}

FLOAT64 stab_trim_reading(ELEMENT_STRING *e) {
    frame::hide(&e->header);
    frame::finish_logic_string(e);
    return 0.0;
}

FLOAT64 engine_start_hint(ELEMENT_STRING *e) {
    frame::set_text(e, "%s", " ");
    return 0.0;
}

}  // namespace deckbar
