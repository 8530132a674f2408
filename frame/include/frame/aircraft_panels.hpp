// Operating the aircraft add-on's own cockpit like a user: open and close its panel windows by
// ident, post mouse messages at design points scaled to the window's current size, and type its
// keyboard commands. Nothing is cached: every posting finds and measures its window afresh, and a
// click on a panel that is not open is skipped.
#pragma once

#include <cstdint>

namespace frame {

struct AircraftPanel {
    const char *title;  // window title, matched exactly
    uint32_t ident;     // 0 for the main view, which is never opened or closed
    float width;        // design size in pixels
    float height;
};

namespace panel {
inline constexpr AircraftPanel electrical{"Electrical Panel", 1003, 703.0f, 250.0f};
inline constexpr AircraftPanel air{"Air Panel", 1004, 703.0f, 204.0f};
inline constexpr AircraftPanel lights{"Lights Panel", 1005, 1600.0f, 207.0f};
inline constexpr AircraftPanel inertial{"Inertial Reference System Panel", 1006, 323.0f, 128.0f};
inline constexpr AircraftPanel fuel_used{"Fuel Used Reset Panel", 1007, 323.0f, 105.0f};
inline constexpr AircraftPanel anti_ice{"Anti-Ice Panel", 1008, 324.0f, 139.0f};
inline constexpr AircraftPanel apu{"APU Panel", 1011, 324.0f, 178.0f};
inline constexpr AircraftPanel gpws{"Ground Proximity Warning System Panel", 1014, 156.0f, 214.0f};
inline constexpr AircraftPanel communications{"Communications Panel", 2004, 399.0f, 588.0f};
inline constexpr AircraftPanel main_view{"MAIN VIEW CAPTAIN SIDE", 0, 1600.0f, 1200.0f};
inline constexpr AircraftPanel main_view_wide{"MAIN VIEW CAPTAIN SIDE", 0, 1920.0f, 1440.0f};
}  // namespace panel

// Mouse messages (wParam is 1 for all four).
inline constexpr uint32_t kLeftDown = 0x201;
inline constexpr uint32_t kLeftUp = 0x202;
inline constexpr uint32_t kRightDown = 0x204;
inline constexpr uint32_t kRightUp = 0x205;

// Virtual keys.
inline constexpr uint8_t kKeyShift = 0x10;
inline constexpr uint8_t kKeyCtrl = 0x11;
inline constexpr uint8_t kKeyUp = 0x26;
inline constexpr uint8_t kKeyDown = 0x28;

void open_panel_window(uint32_t ident);   // key event 66507 with the ident
void close_panel_window(uint32_t ident);  // key event 66508 with the ident

// One posting of `message` at design point (x, y) of a panel of design size w x h.
void post_panel_mouse(const char *title, float w, float h, float x, float y, uint32_t message);
inline void post_panel_mouse(const AircraftPanel &p, float x, float y, uint32_t message) {
    post_panel_mouse(p.title, p.width, p.height, x, y, message);
}

// A click: button down then button up at the same point, in the same tick.
void left_click(const AircraftPanel &p, float x, float y);
void right_click(const AircraftPanel &p, float x, float y);

// The lParam of a scaled point: y shifted left by 16 (unmasked), or x masked to 16 bits.
constexpr intptr_t point_lparam(int32_t sx, int32_t sy) {
    return static_cast<intptr_t>(
        static_cast<int32_t>((static_cast<uint32_t>(sy) << 16) | (static_cast<uint32_t>(sx) & 0xFFFFu)));
}

// One keystroke: Shift down, Ctrl down (as held), the key down and up, Ctrl up, Shift up.
void send_keystroke(uint8_t key, bool shift, bool ctrl);

}  // namespace frame
