// Element records and the rules every panel shares: lit face, lamps and icons, logic strings,
// display strings, value selectors and the close box.
//
// A module's element tree is one chain. Declare the elements first (extern), then define each
// with the factory below, giving it `frame::next<child>` (or nullptr for the last):
//
//   extern ELEMENT_SLIDER lit;  extern ELEMENT_STRING display;
//   ELEMENT_STATIC_IMAGE face = frame::static_image(&gauge, 5120, frame::next<lit>);
//   ELEMENT_SLIDER lit = frame::lit_face(&gauge, 5376, frame::next<display>);
#pragma once

#include <cstdarg>
#include <cstdint>

#include "frame/gauge.h"
#include "frame/mouse_areas.hpp"
#include "frame/shared_vars.hpp"

namespace frame {

// The one-child list of an element: {&child.header, nullptr}.
template <auto &Child>
inline ELEMENT_HEADER *next[2] = {&Child.header, nullptr};

inline constexpr uint32_t kPaleYellow = 0x0080FFFFu;  // red 255, green 255, blue 128
inline constexpr uint32_t kWhite = 0x00FFFFFFu;
inline constexpr const char *kDisplayFont = "Bitstream Vera Sans Mono SZ";
inline constexpr const char *kLogicFont = "Courier New";
inline constexpr uint32_t kTextCapacity = 63;  // characters a string element may hold

constexpr ELEMENT_HEADER element_header(int32_t type, int32_t resource, int32_t x, int32_t y, GAUGEHDR *gauge,
                                        ELEMENT_HEADER **next_list) {
    return ELEMENT_HEADER{type, resource, PIXPOINT{x, y}, gauge, next_list, IMAGE_FLAGS_AT_LOAD};
}

// The day face (the root element), at (0, 0).
constexpr ELEMENT_STATIC_IMAGE static_image(GAUGEHDR *gauge, int32_t resource, ELEMENT_HEADER **next_list) {
    return ELEMENT_STATIC_IMAGE{element_header(ELEMENT_TYPE_STATIC_IMAGE, resource, 0, 0, gauge, next_list)};
}

// Lit-face rule: shown at full brightness while `lightswitch` is 1, hidden otherwise; never moves.
FLOAT64 lit_face_position(ELEMENT_SLIDER *slider);

constexpr ELEMENT_SLIDER lit_face(GAUGEHDR *gauge, int32_t resource, ELEMENT_HEADER **next_list) {
    return ELEMENT_SLIDER{element_header(ELEMENT_TYPE_SLIDER, resource, 0, 0, gauge, next_list),
                          MODULE_VAR{}, MODULE_VAR{}, &lit_face_position, &lit_face_position};
}

// A hidden string that runs logic once per tick: at (1, 1) unless given, "Courier New" 10/100.
constexpr ELEMENT_STRING logic_string(GAUGEHDR *gauge, FLOAT64 (*update)(ELEMENT_STRING *),
                                      ELEMENT_HEADER **next_list, int32_t x = 1, int32_t y = 1) {
    return ELEMENT_STRING{element_header(ELEMENT_TYPE_STRING, -1, x, y, gauge, next_list),
                          {},
                          PIXPOINT{10, 10},
                          kWhite,
                          kLogicFont,
                          10,
                          100,
                          0,
                          kTextCapacity,
                          nullptr,
                          update};
}

struct TextStyle {
    const char *font = kDisplayFont;
    int32_t height = 20;
    int32_t weight = 400;
    uint32_t colour = kPaleYellow;
    int32_t box_width = 200;
};

// A shown string whose callback composes its text.
constexpr ELEMENT_STRING display_string(GAUGEHDR *gauge, int32_t x, int32_t y, TextStyle style,
                                        FLOAT64 (*update)(ELEMENT_STRING *), ELEMENT_HEADER **next_list) {
    return ELEMENT_STRING{element_header(ELEMENT_TYPE_STRING, -1, x, y, gauge, next_list),
                          {},
                          PIXPOINT{style.box_width, style.height},
                          style.colour,
                          style.font,
                          style.height,
                          style.weight,
                          0,
                          kTextCapacity,
                          nullptr,
                          update};
}

// An icon of `count` consecutive images starting at `resource` (4 for a lamp).
constexpr ELEMENT_ICON icon(GAUGEHDR *gauge, int32_t resource, int32_t x, int32_t y, FLOAT64 (*update)(ELEMENT_ICON *),
                            ELEMENT_HEADER **next_list, int32_t count = 4) {
    return ELEMENT_ICON{element_header(ELEMENT_TYPE_ICON, resource, x, y, gauge, next_list), count, 0, update};
}

// Icon rule for a lamp: image 2 x on + night, night meaning `lightswitch` = 1, with
// IMAGE_USE_BRIGHT set exactly at night. With `on` or `lightswitch` at a value other than 0 and 1
// the lamp keeps the image it shows. Returns the image index.
FLOAT64 lamp(ELEMENT_ICON *icon, int32_t on);

// Image flag helpers.
inline void hide(ELEMENT_HEADER *e) { e->image_flags |= IMAGE_HIDDEN; }
inline void show(ELEMENT_HEADER *e) { e->image_flags &= ~IMAGE_HIDDEN; }
inline void set_bright(ELEMENT_HEADER *e, bool bright) {
    e->image_flags = bright ? (e->image_flags | IMAGE_USE_BRIGHT) : (e->image_flags & ~IMAGE_USE_BRIGHT);
}

// Writes formatted text into the element's host-provided buffer, never past its capacity.
void set_text(ELEMENT_STRING *e, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Logic-string rule: hide the element, run one tick of Tick, then format source[0] with "%.0f".
void finish_logic_string(ELEMENT_STRING *e, const char *format = "%.0f");
template <void (*Tick)()>
FLOAT64 logic(ELEMENT_STRING *e) {
    hide(&e->header);
    Tick();
    finish_logic_string(e);
    return 0.0;
}

// Value selector: exactly a right click steps up unless at max, exactly a left click steps down
// unless at min; any other flags change nothing. Returns the new value.
int32_t step_selector(int32_t value, int32_t min, int32_t max, uint32_t event_flags);
inline void step_selector(SharedVar &var, int32_t min, int32_t max, uint32_t event_flags) {
    var = step_selector(var.get(), min, max, event_flags);
}

// Close box of the pop-up panels: an exact left or right click closes window 32000 and changes
// nothing else.
int32_t close_popup_window(PIXPOINT *point, uint32_t event_flags);
inline constexpr uint32_t kPopupWindow = 32000;

}  // namespace frame
