// A panel's clickable areas as one table of name and rectangle, from which the frame builds both
// the mouse rectangle list the host walks and the exported `MouseAreaNames` that test beds read,
// so the two can never drift apart:
//
//   constexpr frame::MouseArea kAreas[] = {
//       // name     x    y   w    h   wants           handler
//       {"STAR",    80,  25, 115, 26, MOUSE_SELECTOR, &star_selector},
//       {"CLOSE",   21,  0,  35,  25, MOUSE_TWO_WAY,  &frame::close_popup_window},
//   };
//   FRAME_MOUSE_AREAS(kAreas);   // defines mouse_rects (for frame::panel_gauge) and MouseAreaNames
//
// Handlers that act on a click test the flags with the exact predicates below: a handler that
// wants left and right clicks is called with other flag combinations too, and those change nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/gauge.h"

namespace frame {

struct MouseArea {
    const char *name;  // the area's name in MouseAreaNames: upper case, unique in the gauge
    int32_t x, y, w, h;
    uint32_t flags;  // the events the area wants (MOUSE_*)
    MOUSE_FUNCTION handler;
};

// Exactly this event and nothing else.
constexpr bool is_left_click(uint32_t flags) { return flags == MOUSE_LEFTSINGLE; }
constexpr bool is_right_click(uint32_t flags) { return flags == MOUSE_RIGHTSINGLE; }
constexpr bool is_left_release(uint32_t flags) { return flags == MOUSE_LEFTRELEASE; }

constexpr MOUSERECT mouse_parent() {
    return MOUSERECT{MOUSE_RECT_PARENT, PIXBOX{0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr};
}
constexpr MOUSERECT mouse_child(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags, MOUSE_FUNCTION handler) {
    return MOUSERECT{MOUSE_RECT_CHILD, PIXBOX{x, y, w, h}, CURSOR_HAND, 0, flags, 0, handler, nullptr};
}
constexpr MOUSERECT mouse_end_parent() {
    return MOUSERECT{MOUSE_RECT_END_PARENT, PIXBOX{0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr};
}
constexpr MOUSERECT mouse_end() {
    return MOUSERECT{MOUSE_RECT_EOL, PIXBOX{0, 0, 0, 0}, CURSOR_NONE, 0, 0, 0, nullptr, nullptr};
}

// The rectangle list of a gauge: the opening parent, one child per area in table order, the end of
// the parent and the end of the list.
template <std::size_t N>
constexpr std::array<MOUSERECT, N + 3> mouse_rects(const MouseArea (&areas)[N]) {
    std::array<MOUSERECT, N + 3> rects{};
    rects[0] = mouse_parent();
    for (std::size_t i = 0; i < N; ++i) {
        const MouseArea &a = areas[i];
        rects[i + 1] = mouse_child(a.x, a.y, a.w, a.h, a.flags, a.handler);
    }
    rects[N + 1] = mouse_end_parent();
    rects[N + 2] = mouse_end();
    return rects;
}

// The names in table order, null-terminated.
template <std::size_t N>
constexpr std::array<const char *, N + 1> mouse_area_names(const MouseArea (&areas)[N]) {
    std::array<const char *, N + 1> names{};
    for (std::size_t i = 0; i < N; ++i) names[i] = areas[i].name;
    names[N] = nullptr;
    return names;
}

// A gauge without clickable areas (the background modules).
inline constexpr std::array<MOUSERECT, 3> kNoMouseAreas{mouse_parent(), mouse_end_parent(), mouse_end()};

}  // namespace frame

// In the module's namespace, before its gauge header: defines `mouse_rects`, the rectangle list
// that frame::panel_gauge takes (as `mouse_rects.data()`).
#define FRAME_MOUSE_AREAS(areas) constinit std::array mouse_rects = frame::mouse_rects(areas)

// At global scope, after the module records: exports `MouseAreaNames` from the same table.
#define FRAME_EXPORT_MOUSE_AREA_NAMES(areas)                                                                        \
    extern "C" {                                                                                                    \
    GAUGE_EXPORT extern const std::array<const char *, std::size(areas) + 1> MouseAreaNames;                        \
    constinit const std::array<const char *, std::size(areas) + 1> MouseAreaNames = frame::mouse_area_names(areas); \
    }                                                                                                               \
    static_assert(true, "")

// At global scope, for a gauge without clickable areas: exports an empty `MouseAreaNames`.
#define FRAME_EXPORT_NO_MOUSE_AREA_NAMES()                    \
    extern "C" {                                              \
    GAUGE_EXPORT extern const char *const MouseAreaNames[];   \
    constinit const char *const MouseAreaNames[] = {nullptr}; \
    }                                                         \
    static_assert(true, "")
