// The rules every panel's elements share: lit face, lamps, logic strings, text, selectors.
#include "frame/elements.hpp"

#include <cstdio>

#include "frame/briefing.hpp"
#include "frame/host_ops.hpp"

namespace frame {

FLOAT64 GAUGE_CALL lit_face_position(ELEMENT_SLIDER *slider) {
    const bool lit = lightswitch.get() == 1;
    if (lit)
        show(&slider->header);
    else
        hide(&slider->header);
    set_bright(&slider->header, lit);
    // x and y share this callback; both sources are empty, so the face stays at (0, 0).
    return slider->source_x.var_value;
}

namespace {

// The image each lamp shows, by icon: module state, zero at load like the rest of it. The busiest
// panel has seven lamps; an icon beyond the table's room cannot keep an image, so it shows its
// rule's image for known values and image 0 otherwise.
struct LampMemory {
    const ELEMENT_ICON *icon;
    int32_t image;
};
constexpr int32_t kLampSlots = 64;
LampMemory lamp_memory[kLampSlots];

int32_t *remembered_image(const ELEMENT_ICON *icon) {
    for (LampMemory &m : lamp_memory) {
        if (m.icon == icon) return &m.image;
        if (m.icon == nullptr) {
            m.icon = icon;
            return &m.image;
        }
    }
    return nullptr;
}

}  // namespace

FLOAT64 lamp(ELEMENT_ICON *icon, int32_t on) {
    const int32_t night = lightswitch.get();
    set_bright(&icon->header, night == 1);
    int32_t *shown = remembered_image(icon);
    const bool known = (on == 0 || on == 1) && (night == 0 || night == 1);
    if (!shown) return known ? 2 * on + night : 0;
    if (known) *shown = 2 * on + night;
    return *shown;
}

void set_text(ELEMENT_STRING *e, const char *format, ...) {
    if (!e->string) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(e->string, static_cast<std::size_t>(e->max_string_length) + 1, format, args);
    va_end(args);
}

void finish_logic_string(ELEMENT_STRING *e, const char *format) {
    if (!e->string) return;
    std::snprintf(e->string, static_cast<std::size_t>(e->max_string_length) + 1, format, e->source[0].var_value);
}

int32_t step_selector(int32_t value, int32_t min, int32_t max, uint32_t event_flags) {
    if (event_flags == MOUSE_RIGHTSINGLE) return value < max ? value + 1 : value;
    if (event_flags == MOUSE_LEFTSINGLE) return value > min ? value - 1 : value;
    return value;
}

int32_t GAUGE_CALL close_popup_window(PIXPOINT *, uint32_t event_flags) {
    // A two-way area: exactly a left or a right click, nothing else (a repeat, a release).
    if (event_flags == MOUSE_LEFTSINGLE || event_flags == MOUSE_RIGHTSINGLE)
        trigger_key_event(event::close_window, static_cast<int32_t>(kPopupWindow));
    return 0;
}

}  // namespace frame

namespace frame {

void show_text(ELEMENT_STRING *e, const char *text) {
    set_bright(&e->header, true);
    if (text) set_text(e, "%s", text);
}

void show_number(ELEMENT_STRING *e, int32_t value) {
    set_bright(&e->header, true);
    set_text(e, "%d", value);
}

void show_unsigned(ELEMENT_STRING *e, uint32_t value) {
    set_bright(&e->header, true);
    set_text(e, "%u", value);
}

}  // namespace frame
