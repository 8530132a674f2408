// The key events the crew bar sends, named once in the crew's words, beside the frame's shared
// ones. What each does in the aircraft belongs to the simulator and the add-on; the crew only
// sends them, at the steps of its flows (noted beside each).
#pragma once

#include <cstdint>

#include "frame/key_events.hpp"

namespace deckbar::key {

using frame::event::door;
using frame::event::gear_down;

// clang-format off
inline constexpr uint32_t strobe_lights  = 65560;  // line-up, after landing
inline constexpr uint32_t spoilers_arm   = 65595;  // after-start flow, slats call, after landing
inline constexpr uint32_t thrust_up      = 65600;  // first officer's takeoff thrust
inline constexpr uint32_t ailerons_left  = 65611;  // controls check
inline constexpr uint32_t ailerons_right = 65613;  // controls check
inline constexpr uint32_t rudder_check   = 65686;  // controls check
inline constexpr uint32_t elevator       = 65694;  // value: the elevator position (controls check, pitch)
inline constexpr uint32_t landing_lights = 65751;  // line-up, positive climb, after landing
inline constexpr uint32_t flaps_extend   = 65758;  // one step, after each flap call
inline constexpr uint32_t flaps_retract  = 65759;  // one step, after each flap retraction call
inline constexpr uint32_t runway_lights  = 65853;  // line-up, landing checklist
inline constexpr uint32_t taxi_lights    = 66067;  // line-up, after takeoff, landing checklist, after landing
inline constexpr uint32_t gear_up        = 66079;  // positive climb
inline constexpr uint32_t autobrake_up   = 66298;  // after takeoff, after landing
inline constexpr uint32_t autobrake_down = 66299;  // cockpit preparation, after takeoff, after landing
// clang-format on

}  // namespace deckbar::key
