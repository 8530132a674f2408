// What the flight phases share: the simulator readings by the crew's names for them, the integer
// conversions their comparisons use, and the start and end of their timed sequences. Every token
// reading is a FLOAT64 refreshed at this update.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/frame.hpp"
#include "phase.hpp"
#include "state.hpp"
#include "vars.hpp"

namespace deckbar::flight {

inline double airspeed() { return token::airspeed; }      // indicated airspeed, knots
inline double altitude() { return token::altitude; }      // feet
inline double ground_flag() { return token::on_ground; }  // 1 = on the ground
inline bool on_ground() { return ground_flag() == 1.0; }
inline double climb_rate_test() { return token::climb_test; }  // positive climb strictly between 10 and 25
inline double thrust_reading() { return token::thrust_reading; }
inline double pitch_reading() { return token::pitch; }          // negative is nose up
inline double flap_handle() { return token::flap_handle; }      // 0 = retracted
inline double gear_position() { return token::gear_position; }  // 0 = up
inline double clean_up_test() { return token::clean_up_test; }  // tested for 1 and 0
inline bool clean_up_test_clear() { return clean_up_test() == 1.0 || clean_up_test() == 0.0; }
inline double park_test() { return token::t323; }  // compared with 0
inline double glideslope() { return token::glideslope; }
inline double localiser() { return token::localiser; }
inline double reverser() { return token::reverser; }
inline bool engines_shut_down() {  // all three below 300
    return token::engine1_shutdown < 300 && token::engine2_shutdown < 300 && token::engine3_shutdown < 300;
}

// A shared integer taken as unsigned, for the comparisons that read it so.
inline double as_unsigned(int32_t v) { return static_cast<double>(static_cast<uint32_t>(v)); }

// A signed 32-bit sum formed as the crew's integers are, wrapping instead of overflowing.
inline int32_t sum32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline void play(const char *folder, const char *file) { frame::play_file(folder, file); }

// Keystrokes of the add-on's keyboard commands (virtual keys: letters and digits as ASCII).
inline void key_shift_ctrl(char key) { frame::send_keystroke(static_cast<uint8_t>(key), true, true); }
inline void key_shift(char key) { frame::send_keystroke(static_cast<uint8_t>(key), true, false); }

inline void start(FlightTimer &t) { t.on = 1; }
inline void end(FlightTimer &t) { t = FlightTimer{}; }

}  // namespace deckbar::flight
