// The rules every panel's elements share: lit face, lamps, logic strings, text, selectors.
#include "frame/elements.hpp"

#include <cstdio>

#include "frame/host_ops.hpp"

namespace frame {

FLOAT64 lit_face_position(ELEMENT_SLIDER *slider) {
    const bool lit = lightswitch.get() == 1;
    if (lit)
        show(&slider->header);
    else
        hide(&slider->header);
    set_bright(&slider->header, lit);
    // x and y share this callback; both sources are empty, so the face stays at (0, 0).
    return slider->source_x.var_value;
}

FLOAT64 lamp(ELEMENT_ICON *icon, int32_t on) {
    const int32_t night = lightswitch.get();
    set_bright(&icon->header, night == 1);
    if ((on == 0 || on == 1) && (night == 0 || night == 1)) icon->shown_image = 2 * on + night;
    return icon->shown_image;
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

int32_t close_popup_window(PIXPOINT *, uint32_t event_flags) {
    // A two-way area: exactly a left or a right click, nothing else (a repeat, a release).
    if (event_flags == MOUSE_LEFTSINGLE || event_flags == MOUSE_RIGHTSINGLE)
        trigger_key_event(event::close_window, static_cast<int32_t>(kPopupWindow));
    return 0;
}

}  // namespace frame
