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

#include <cstddef>
#include <cstdint>

#include "frame/gauge.h"
#include "frame/mouse_areas.hpp"
#include "frame/shared_vars.hpp"
#include "frame/text.hpp"

namespace frame {

// The one-child list of an element: {&child.header, nullptr}.
template <auto &Child>
inline ELEMENT_HEADER *next[2] = {&Child.header, nullptr};

inline constexpr uint32_t kPaleYellow = 0x0080FFFFu;  // red 255, green 255, blue 128
inline constexpr uint32_t kWhite = 0x00FFFFFFu;
// The face every shown text asks the simulator for. Lucida Console is on every Windows, so the
// texts look the same on any machine without a font to install; like the panels' intended
// "Bitstream Vera Sans Mono SZ" (not on a stock Windows, and a missing face becomes whatever the
// system substitutes) it is monospaced at 0.6 em, so every text keeps the width its window was
// drawn for.
inline constexpr const char *kDisplayFont = "Lucida Console";
inline constexpr const char *kLogicFont = "Courier New";
inline constexpr uint16_t kTextCapacity = 63;  // characters a string element may hold

constexpr ELEMENT_HEADER element_header(int32_t type, int32_t resource, int32_t x, int32_t y, GAUGEHDR *gauge,
                                        ELEMENT_HEADER **next_list) {
    ELEMENT_HEADER h{};
    h.element_type = type;
    h.resource_id = resource;
    h.position = PIXPOINT{x, y};
    h.gauge_header = gauge;
    h.next_element = next_list;
    h.image_flags = IMAGE_FLAGS_AT_LOAD;
    return h;
}

// The day face (the root element), at (0, 0).
constexpr ELEMENT_STATIC_IMAGE static_image(GAUGEHDR *gauge, int32_t resource, ELEMENT_HEADER **next_list) {
    ELEMENT_STATIC_IMAGE e{};
    e.header = element_header(ELEMENT_TYPE_STATIC_IMAGE, resource, 0, 0, gauge, next_list);
    return e;
}

// Lit-face rule: shown at full brightness while `lightswitch` is 1, hidden otherwise; never moves.
FLOAT64 GAUGE_CALL lit_face_position(ELEMENT_SLIDER *slider);

// A slider at (0, 0) with empty sources. Its scales are 1: the position is what the callbacks return.
constexpr ELEMENT_SLIDER slider(GAUGEHDR *gauge, int32_t resource, SLIDER_CALLBACK update_x, SLIDER_CALLBACK update_y,
                                ELEMENT_HEADER **next_list) {
    ELEMENT_SLIDER e{};
    e.header = element_header(ELEMENT_TYPE_SLIDER, resource, 0, 0, gauge, next_list);
    e.scale_x = 1.0;
    e.scale_y = 1.0;
    e.update_x = update_x;
    e.update_y = update_y;
    return e;
}

constexpr ELEMENT_SLIDER lit_face(GAUGEHDR *gauge, int32_t resource, ELEMENT_HEADER **next_list) {
    return slider(gauge, resource, &lit_face_position, &lit_face_position, next_list);
}

struct TextStyle {
    const char *font = kDisplayFont;  // at most 31 characters: the record holds the name inline
    int32_t height = 20;
    int32_t weight = 400;
    uint32_t colour = kPaleYellow;
    int32_t box_width = 200;
};

// The font's length in characters, or kNoFont when it does not fit the record's inline name.
inline constexpr std::size_t kNoFont = ~std::size_t{0};
constexpr std::size_t font_name_length(const char *font) {
    std::size_t n = 0;
    while (font[n] != '\0') {
        if (++n >= STRING_FONT_NAME_SIZE) return kNoFont;
    }
    return n;
}

// A string element at (x, y) in the given style. The font name is copied into the record; a name
// too long for it leaves the name empty, which the host reports (a silently cut name would select
// some other face).
constexpr ELEMENT_STRING string_element(GAUGEHDR *gauge, int32_t x, int32_t y, TextStyle style, STRING_CALLBACK update,
                                        ELEMENT_HEADER **next_list) {
    ELEMENT_STRING e{};
    e.header = element_header(ELEMENT_TYPE_STRING, -1, x, y, gauge, next_list);
    e.box = PIXPOINT{style.box_width, style.height};
    e.fg_color = style.colour;
    if (const std::size_t n = font_name_length(style.font); n != kNoFont)
        for (std::size_t i = 0; i < n; ++i) e.font_name[i] = style.font[i];
    e.font_weight = style.weight;
    e.max_string_length = kTextCapacity;
    e.font_height = style.height;
    e.update = update;
    return e;
}

// The head of a panel's element chain: the day face (the root, `face`) and the lit face after it
// (`lit`), then `first`. The gauge's element list is `{&face.header}`.
//
//   FRAME_FACES(gauge, 5120, 5376, arrival);
#define FRAME_FACES(gauge, day_resource, lit_resource, first)                                    \
    extern ELEMENT_SLIDER lit;                                                                   \
    ELEMENT_STATIC_IMAGE face = frame::static_image(&(gauge), (day_resource), frame::next<lit>); \
    ELEMENT_SLIDER lit = frame::lit_face(&(gauge), (lit_resource), frame::next<first>)

// A hidden string that runs logic once per tick: at (1, 1) unless given, "Courier New" 10/100,
// in a 10 x 10 box.
constexpr ELEMENT_STRING logic_string(GAUGEHDR *gauge, STRING_CALLBACK update, ELEMENT_HEADER **next_list,
                                      int32_t x = 1, int32_t y = 1) {
    return string_element(gauge, x, y, TextStyle{kLogicFont, 10, 100, kWhite, 10}, update, next_list);
}

// A shown string whose callback composes its text.
constexpr ELEMENT_STRING display_string(GAUGEHDR *gauge, int32_t x, int32_t y, TextStyle style, STRING_CALLBACK update,
                                        ELEMENT_HEADER **next_list) {
    return string_element(gauge, x, y, style, update, next_list);
}

// An icon of `count` consecutive images starting at `resource` (4 for a lamp); the callback's value
// is the image index.
constexpr ELEMENT_ICON icon(GAUGEHDR *gauge, int32_t resource, int32_t x, int32_t y, ICON_CALLBACK update,
                            ELEMENT_HEADER **next_list, int32_t count = 4) {
    ELEMENT_ICON e{};
    e.header = element_header(ELEMENT_TYPE_ICON, resource, x, y, gauge, next_list);
    e.switch_type = ICON_SWITCH_TYPE_SET_CUR_ICON;
    e.scale = 1.0;
    e.offset = 0;
    e.image_count = count;
    e.update = update;
    return e;
}

// The image a lamp shows, kept by the module for each of its lamps: the simulator's icon record
// has no field the module owns. Zero at load, as all module state is.
struct Lamp {
    int32_t image = 0;
};

// Image flag helpers.
inline void hide(ELEMENT_HEADER *e) { e->image_flags |= IMAGE_HIDDEN; }
inline void show(ELEMENT_HEADER *e) { e->image_flags &= ~IMAGE_HIDDEN; }
inline void set_bright(ELEMENT_HEADER *e, bool bright) {
    e->image_flags = bright ? (e->image_flags | IMAGE_USE_BRIGHT) : (e->image_flags & ~IMAGE_USE_BRIGHT);
}

// Icon rule for a lamp: image 2 x on + night, night meaning `lightswitch` = 1, with
// IMAGE_USE_BRIGHT set exactly at night. With `on` or `lightswitch` at a value other than 0 and 1
// the lamp keeps the image it shows. Returns the image index.
inline FLOAT64 lamp(ELEMENT_ICON *icon, Lamp &shown, int32_t on) {
    const int32_t night = lightswitch.get();
    set_bright(&icon->header, night == 1);
    if ((on == 0 || on == 1) && (night == 0 || night == 1)) shown.image = 2 * on + night;
    return shown.image;
}

// Value selector: exactly a right click steps up unless at max, exactly a left click steps down
// unless at min; any other flags change nothing. Returns the new value.
int32_t step_selector(int32_t value, int32_t min, int32_t max, uint32_t event_flags);
inline void step_selector(SharedVar &var, int32_t min, int32_t max, uint32_t event_flags) {
    var = step_selector(var.get(), min, max, event_flags);
}

// Close box of the pop-up panels: an exact left or right click closes window 32000 and changes
// nothing else.
int32_t GAUGE_CALL close_popup_window(PIXPOINT *point, uint32_t event_flags);
inline constexpr uint32_t kPopupWindow = 32000;

}  // namespace frame
