// What the panels write into their string elements. Each writer gives the element exactly the
// characters snprintf would, into the host's buffer of `max_string_length` characters and its
// terminator: as much as fits, always terminated. An element without a buffer is left alone.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "frame/gauge.h"

namespace frame {

// The text, as snprintf "%s" writes it. A null text leaves the element's text as it was.
void write_any_text(ELEMENT_STRING *e, const char *text);
template <typename Text>
requires std::convertible_to<Text, const char *>
void write_text(ELEMENT_STRING *e, Text text) { write_any_text(e, text); }
// A literal (or any terminated character array): its length is known where it is written, so a
// text that fits goes over at once. Its text is whatever comes before its first terminator, as
// for any other text. The overload above is a template so that an array takes this one.
template <std::size_t N>
void write_text(ELEMENT_STRING *e, const char (&text)[N]) {
    char *out = e->string;
    if (!out) return;
    if (N - 1 <= e->max_string_length) {
        std::memcpy(out, text, N - 1);
        out[N - 1] = '\0';
    } else {
        write_any_text(e, text);
    }
}

// Out of line: the prefix and any number.
void write_any_number(ELEMENT_STRING *e, int64_t value, std::string_view prefix);

// The prefix and the number after it, as snprintf "%s%lld" writes them. A shared variable read
// as signed or as unsigned (`var.u()`) fits either way. A number of one or two digits, the panels'
// usual counts, distances, angles and minutes, goes over at once after its prefix, whose length is
// known where the prefix is a literal.
inline void write_number(ELEMENT_STRING *e, int64_t value, std::string_view prefix = "") {
    char *out = e->string;
    if (value >= 0 && value <= 99 && out && prefix.size() + 2 <= e->max_string_length) {
        std::memcpy(out, prefix.data(), prefix.size());
        char *digits = out + prefix.size();
        const auto v = static_cast<uint32_t>(value);
        if (v < 10) {
            digits[0] = static_cast<char>('0' + v);
            digits[1] = '\0';
        } else {
            digits[0] = static_cast<char>('0' + v / 10);
            digits[1] = static_cast<char>('0' + v % 10);
            digits[2] = '\0';
        }
        return;
    }
    write_any_number(e, value, prefix);
}

// A display string of the briefing panels: its text or number at full brightness. With a null
// text the element stays bright and keeps the text it shows.
template <typename Text>
void show_text(ELEMENT_STRING *e, const Text &text) {
    e->header.image_flags |= IMAGE_USE_BRIGHT;
    write_text(e, text);
}
inline void show_number(ELEMENT_STRING *e, int64_t value) {
    e->header.image_flags |= IMAGE_USE_BRIGHT;
    write_number(e, value);
}

// Out of line: any value with any decimals.
void write_any_logic_value(ELEMENT_STRING *e, int decimals);

// A logic string's text: its first source value as snprintf "%.<decimals>f" writes it. The value
// is nearly always +0 (most logic strings have no source), whose "0" (or "0." and the zeros) is
// written at once when it fits.
inline void write_logic_value(ELEMENT_STRING *e, int decimals = 0) {
    char *out = e->string;
    const std::size_t length = decimals == 0 ? 1 : static_cast<std::size_t>(decimals) + 2;
    if (std::bit_cast<uint64_t>(e->source[0].var_value) == 0 && decimals >= 0 && decimals <= 9 && out &&
        length <= e->max_string_length) {
        std::memcpy(out, "0.000000000", length);
        out[length] = '\0';
        return;
    }
    write_any_logic_value(e, decimals);
}

// Logic-string rule: hide the element, write the source value with "%.0f" (or the decimals
// given) and run one tick of Tick. The tick never sees the element, so writing the value before it
// or after it gives the same text; before it, the element is done with when the tick starts.
template <void (*Tick)(), int Decimals = 0>
FLOAT64 GAUGE_CALL logic(ELEMENT_STRING *e) {
    e->header.image_flags |= IMAGE_HIDDEN;
    write_logic_value(e, Decimals);
    Tick();
    return 0.0;
}

}  // namespace frame
