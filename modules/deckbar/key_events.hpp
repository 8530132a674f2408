// The key events the crew bar sends, beside the frame's shared ones, each named for what the
// simulator does with it. The crew only sends them, at the steps of its flows noted beside each.
#pragma once

#include <cstdint>

#include "frame/key_events.hpp"

namespace deckbar::key {

using frame::event::door;
using frame::event::gear_down;

// clang-format off
inline constexpr uint32_t strobe_lights       = 65560;  // toggles the strobes: line-up, after landing
inline constexpr uint32_t flaps_up            = 65595;  // flap handle fully up: after-start flow (before its
                                                        // two steps out), slats call, after landing
inline constexpr uint32_t throttles_step_up   = 65600;  // every throttle a small step: first officer's takeoff
inline constexpr uint32_t ailerons_left       = 65611;  // controls check
inline constexpr uint32_t ailerons_right      = 65613;  // controls check
inline constexpr uint32_t ailerons_centre     = 65686;  // controls check
inline constexpr uint32_t elevator_set        = 65694;  // value: the elevator position (controls check, pitch)
inline constexpr uint32_t landing_lights      = 65751;  // toggles them: line-up, positive climb, after landing
inline constexpr uint32_t flaps_extend        = 65758;  // one step, after each flap call
inline constexpr uint32_t flaps_retract       = 65759;  // one step, after each flap retraction call
inline constexpr uint32_t spoilers_arm_toggle = 65853;  // after spoilers_arm_off it arms them: line-up, landing checklist
inline constexpr uint32_t spoilers_arm_off    = 66067;  // line-up, after takeoff, landing checklist, after landing
inline constexpr uint32_t gear_up             = 66079;  // positive climb
inline constexpr uint32_t autobrake_up        = 66298;  // selector one step up: after takeoff, after landing
inline constexpr uint32_t autobrake_down      = 66299;  // one step down: cockpit preparation, after takeoff, after landing
// clang-format on

}  // namespace deckbar::key
