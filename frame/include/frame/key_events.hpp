// Simulator key events that more than one module sends, each named once in the crew's words.
// Events only one module sends are named at the top of that module.
#pragma once

#include <cstdint>

namespace frame::event {

inline constexpr uint32_t gear_down = 66080;  // landing gear down (the crew bar, the first officer's panel)

}  // namespace frame::event
