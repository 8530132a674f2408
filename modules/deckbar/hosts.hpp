// The phase-logic hosts of the crew bar, in element-list order. Each is one tick of one phase's
// logic, run by a hidden logic string every update whatever the phase; a host may rely on the
// hosts before it having run in the same tick.
#pragma once

namespace deckbar {

void final_cockpit_prep_tick();     // cockpit_prep.cpp
void before_start_tick();           // cockpit_prep.cpp
void engine_start_tick();           // engine_start.cpp (engine start and after-start flow)
void after_start_checklist_tick();  // engine_start.cpp
// (the stabiliser-trim reading host comes here: stab_trim_reading in bar.hpp, engine_start.cpp)
void controls_check_tick();  // taxi.cpp
void taxi_tick();            // taxi.cpp (taxi and before takeoff)
void takeoff_climb_tick();   // takeoff.cpp
void descent_tick();         // descent.cpp
void approach_tick();        // descent.cpp
void final_approach_tick();  // final_approach.cpp
void rollout_tick();         // final_approach.cpp
void after_landing_tick();   // arrival.cpp
void go_around_tick();       // final_approach.cpp
void parking_tick();         // arrival.cpp
void leaving_tick();         // arrival.cpp
void fo_takeoff_tick();      // takeoff.cpp
void housekeeping_tick();    // bar.cpp

}  // namespace deckbar
