// What the briefing panels share: the spoken briefing composed part by part into a sound group,
// and the display strings that show a choice at full brightness.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/elements.hpp"
#include "frame/gauge.h"
#include "frame/sound.hpp"

namespace frame {

// One part of a spoken briefing: its folder and the file the current choices name (null: none).
struct BriefingPart {
    const char *folder;
    const char *(*file)();
};

// `step` counts the parts appended; once the group has played it holds this value.
template <std::size_t N>
constexpr int32_t briefing_played(const BriefingPart (&)[N]) {
    return static_cast<int32_t>(N) + 1;
}

// One tick of composing: part n is appended when `step` is n - 1 and the part names a file; a part
// that names none waits, and the parts after it with it. With every part named, all of them and
// the play happen in one tick. Returns whether the group played in this tick. Out of line: it runs
// only while a briefing is requested, and inlined it would make every tick of its caller save
// the registers its loop needs.
template <std::size_t N>
[[gnu::noinline]] bool compose_briefing(const char *group, const BriefingPart (&parts)[N], int32_t &step) {
    constexpr auto kComposed = static_cast<int32_t>(N);
    for (int32_t i = 0; i < kComposed; ++i) {
        if (step != i) continue;
        if (const char *file = parts[i].file()) {
            group_add_file(group, parts[i].folder, file);
            step = i + 1;
        }
    }
    if (step != kComposed) return false;
    group_play(group);
    step = kComposed + 1;
    return true;
}

// The text part of show_text, out of line: a null text leaves the text as it was.
void show_any_text(ELEMENT_STRING *e, const char *text);

// A display string's text at full brightness; a null text leaves the text as it was.
[[gnu::always_inline]] inline void show_text(ELEMENT_STRING *e, const char *text) {
    set_bright(&e->header, true);
    if (!write_known_text(e, text)) show_any_text(e, text);
}
// A choice of two texts at full brightness, each written as the literal it is.
template <std::size_t A, std::size_t B>
[[gnu::always_inline]] inline void show_either(ELEMENT_STRING *e, bool first, const char (&a)[A], const char (&b)[B]) {
    set_bright(&e->header, true);
    write_either(e, first, a, b);
}
// A table's text by its row, at full brightness (see write_row_text); a row that is not there
// leaves the text as it was.
template <const auto &Rows>
inline void show_row_text(ELEMENT_STRING *e, int32_t index) {
    set_bright(&e->header, true);
    write_row_text<Rows>(e, index);
}
template <const auto &Rows>
inline void show_matching_text(ELEMENT_STRING *e, int32_t value) {
    set_bright(&e->header, true);
    write_matching_text<Rows>(e, value);
}
inline void show_number(ELEMENT_STRING *e, int32_t value) {  // as the signed value it is
    set_bright(&e->header, true);
    if (!put_digit(e, static_cast<uint32_t>(value))) put_number(e, value);
}
inline void show_unsigned(ELEMENT_STRING *e, uint32_t value) {  // taken as unsigned
    set_bright(&e->header, true);
    if (!put_digit(e, value)) put_unsigned_number(e, value);
}

}  // namespace frame
