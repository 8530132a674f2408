// The rules every panel's elements share: lit face, lamps, logic strings, text, selectors.
#include "frame/elements.hpp"

#include "frame/host_ops.hpp"

namespace frame {

FLOAT64 GAUGE_CALL lit_face_position(ELEMENT_SLIDER *slider) {
    // Shown and bright, or hidden and dim: both flags in one write.
    const uint32_t flags = slider->header.image_flags & ~(IMAGE_HIDDEN | IMAGE_USE_BRIGHT);
    slider->header.image_flags = lightswitch.get() == 1 ? flags | IMAGE_USE_BRIGHT : flags | IMAGE_HIDDEN;
    // x and y share this callback; both sources are empty, so the face stays at (0, 0).
    return slider->source_x.var_value;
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
