// Simulator key events that more than one module sends, each named once in the crew's words.
// Events only one module sends are named at the top of that module.
#pragma once

#include <cstdint>

namespace frame::event {

inline constexpr uint32_t gear_down = 66080;     // landing gear down (the crew bar, the first officer's panel)
inline constexpr uint32_t open_window = 66507;   // value: the panel window's ident (frame::open_panel_window)
inline constexpr uint32_t close_window = 66508;  // value: the panel window's ident (frame::close_panel_window)
inline constexpr uint32_t door = 66695;          // the cabin door (the crew bar, the purser, the ramp desk)

}  // namespace frame::event
