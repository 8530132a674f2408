// Operating the add-on's panel windows: open and close by ident, scaled clicks, keystrokes.
#include "frame/aircraft_panels.hpp"

#include <cmath>
#include <cstdint>

#include "frame/host_ops.hpp"
#include "frame/numbers.hpp"
#include "frame/platform.h"

namespace frame {
namespace {

constexpr const char *kMainClass = "FS98MAIN";
constexpr const char *kFloatClass = "FS98FLOAT";
constexpr const char *kChildClass = "FS98CHILD";

PlatWindow find_docked(const char *title) {
    return plat_find_window_ex(plat_find_window(kMainClass, nullptr), nullptr, nullptr, title);
}

PlatWindow find_floating(const char *title) {
    return plat_find_window_ex(plat_find_window(kFloatClass, title), nullptr, kChildClass, title);
}

PlatWindow find_as(bool docked, const char *title) { return docked ? find_docked(title) : find_floating(title); }

// Pixels per millimetre; a screen that reports no size gives 1, since the factor cancels anyway.
float pixels_per_mm(int32_t pixels, int32_t mm) {
    const float f = static_cast<float>(pixels) / static_cast<float>(mm);
    return std::isfinite(f) && f > 0.0f ? f : 1.0f;
}

}  // namespace

void open_panel_window(uint32_t ident) { trigger_key_event(event::open_window, static_cast<int32_t>(ident)); }
void close_panel_window(uint32_t ident) { trigger_key_event(event::close_window, static_cast<int32_t>(ident)); }

void post_panel_mouse(const char *title, float w, float h, float x, float y, uint32_t message) {
    // 1. Screen metrics, in this order: width mm, height mm, width px, height px.
    PlatScreen screen = plat_get_screen_dc();
    const int32_t width_mm = plat_get_device_caps(screen, PLAT_HORZSIZE);
    const int32_t height_mm = plat_get_device_caps(screen, PLAT_VERTSIZE);
    const int32_t width_px = plat_get_device_caps(screen, PLAT_HORZRES);
    const int32_t height_px = plat_get_device_caps(screen, PLAT_VERTRES);
    plat_release_screen_dc(screen);
    const float px = pixels_per_mm(width_px, width_mm);
    const float py = pixels_per_mm(height_px, height_mm);

    // 2. Docked or floating, decided once for this posting.
    const bool docked = find_docked(title) != nullptr;

    // 3. Measure the window's outer rectangle.
    PlatWindow window = find_as(docked, title);
    if (!window) {
        plat_note_skipped_post(title, message);
        return;
    }
    PlatRect rect{};
    plat_get_window_rect(window, &rect);
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;

    // 4. Scale the design point by the window's size over the design size.
    const float sx = (static_cast<float>(width) / (px * w)) * (px * x);
    const float sy = (static_cast<float>(height) / (py * h)) * (py * y);

    // 5. and 6. Find the window again and post.
    const intptr_t lparam = point_lparam(frame::truncate(sx), frame::truncate(sy));
    window = find_as(docked, title);
    if (!window) {
        plat_note_skipped_post(title, message);
        return;
    }
    plat_post_message(window, message, 1, lparam);
}

void left_click(const AircraftPanel &p, float x, float y) {
    post_panel_mouse(p, x, y, kLeftDown);
    post_panel_mouse(p, x, y, kLeftUp);
}

void right_click(const AircraftPanel &p, float x, float y) {
    post_panel_mouse(p, x, y, kRightDown);
    post_panel_mouse(p, x, y, kRightUp);
}

void send_keystroke(uint8_t key, bool shift, bool ctrl) {
    if (shift) plat_keybd_event(kKeyShift, 0, PLAT_KEY_DOWN, 0);
    if (ctrl) plat_keybd_event(kKeyCtrl, 0, PLAT_KEY_DOWN, 0);
    plat_keybd_event(key, 0, PLAT_KEY_DOWN, 0);
    plat_keybd_event(key, 0, PLAT_KEY_UP, 0);
    if (ctrl) plat_keybd_event(kKeyCtrl, 0, PLAT_KEY_UP, 0);
    if (shift) plat_keybd_event(kKeyShift, 0, PLAT_KEY_UP, 0);
}

}  // namespace frame
