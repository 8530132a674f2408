// The phase-logic hosts of the crew bar, in element-list order. Each is the callback of a hidden
// logic string that runs one tick of one phase's logic every update whatever the phase; a host may
// rely on the hosts before it having run in the same tick. Each is defined beside its tick, which
// is then inlined into it.
#pragma once

#include "frame/gauge.h"

namespace deckbar {

FLOAT64 GAUGE_CALL final_cockpit_prep_host(ELEMENT_STRING *e);  // cockpit_prep.cpp
FLOAT64 GAUGE_CALL before_start_host(ELEMENT_STRING *e);        // cockpit_prep.cpp
FLOAT64 GAUGE_CALL engine_start_host(ELEMENT_STRING *e);        // engine_start.cpp (engine start and after-start flow)
FLOAT64 GAUGE_CALL after_start_checklist_host(ELEMENT_STRING *e);  // engine_start.cpp
// (the stabiliser-trim reading host comes here: stab_trim_reading in bar.hpp, engine_start.cpp)
FLOAT64 GAUGE_CALL controls_check_host(ELEMENT_STRING *e);  // taxi.cpp
FLOAT64 GAUGE_CALL taxi_host(ELEMENT_STRING *e);            // taxi.cpp (taxi and before takeoff)
FLOAT64 GAUGE_CALL takeoff_climb_host(ELEMENT_STRING *e);   // takeoff.cpp
FLOAT64 GAUGE_CALL descent_host(ELEMENT_STRING *e);         // descent.cpp
FLOAT64 GAUGE_CALL approach_host(ELEMENT_STRING *e);        // descent.cpp
FLOAT64 GAUGE_CALL final_approach_host(ELEMENT_STRING *e);  // final_approach.cpp
FLOAT64 GAUGE_CALL rollout_host(ELEMENT_STRING *e);         // final_approach.cpp
FLOAT64 GAUGE_CALL after_landing_host(ELEMENT_STRING *e);   // arrival.cpp
FLOAT64 GAUGE_CALL go_around_host(ELEMENT_STRING *e);       // final_approach.cpp
FLOAT64 GAUGE_CALL parking_host(ELEMENT_STRING *e);         // arrival.cpp
FLOAT64 GAUGE_CALL leaving_host(ELEMENT_STRING *e);         // arrival.cpp
FLOAT64 GAUGE_CALL fo_takeoff_host(ELEMENT_STRING *e);      // takeoff.cpp
FLOAT64 GAUGE_CALL housekeeping_host(ELEMENT_STRING *e);    // bar.cpp

}  // namespace deckbar
