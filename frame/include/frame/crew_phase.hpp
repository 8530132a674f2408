// The crew's phases: the values of the shared `checklist`, named as the crew bar shows them.
// Every module that reads or writes the phase uses these names, never the bare numbers.
#pragma once

#include <cstdint>

namespace frame::phase {

inline constexpr int32_t final_cockpit_prep = 0;  // "FINAL COCKPIT PREP"
inline constexpr int32_t before_start = 1;        // "BEFORE START FLOW" / "BEFORE START"
inline constexpr int32_t engine_start = 2;        // "ENGINE START"
inline constexpr int32_t after_start_flow = 3;    // "AFTER START FLOW" / "WAIT"
inline constexpr int32_t after_start = 4;         // "AFTER START"
inline constexpr int32_t controls_check = 5;      // "CLEAR LEFT" / "CONTROLS CHECK"
inline constexpr int32_t taxi = 6;                // "TAXI"
inline constexpr int32_t before_takeoff = 7;      // "BEFORE TAKEOFF"
inline constexpr int32_t takeoff = 8;             // "TAKEOFF ROLL - CA" / "TAKEOFF - FO"
inline constexpr int32_t climb = 9;               // "CLIMB AND CLEAN UP"
inline constexpr int32_t after_takeoff = 10;      // "AFTER TAKEOFF" / "TRANS ALT"
inline constexpr int32_t descent = 11;            // "DESCENT"
inline constexpr int32_t approach = 12;           // "APPROACH"
inline constexpr int32_t final_approach = 13;     // "SLATS-FLAPS" / "FINAL"
inline constexpr int32_t decision = 14;           // "DECISION"
inline constexpr int32_t rollout = 15;            // "ROLL OUT"
inline constexpr int32_t after_landing = 16;      // "AFTER LANDING"
inline constexpr int32_t parking = 17;            // "PARKING"
inline constexpr int32_t leaving = 18;            // "LEAVING"
inline constexpr int32_t go_around = 100;         // "GO AROUND"
inline constexpr int32_t rejected_takeoff = 110;  // "REJECT TO"

}  // namespace frame::phase
