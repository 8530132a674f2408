// The rules every panel's elements share: lit face, lamps, logic strings, text, selectors.
#include "frame/elements.hpp"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "frame/briefing.hpp"
#include "frame/host_ops.hpp"

namespace frame {

FLOAT64 GAUGE_CALL lit_face_position(ELEMENT_SLIDER *slider) {
    // Shown and bright, or hidden and dim: both flags in one write.
    const uint32_t flags = slider->header.image_flags & ~(IMAGE_HIDDEN | IMAGE_USE_BRIGHT);
    slider->header.image_flags = lightswitch.get() == 1 ? flags | IMAGE_USE_BRIGHT : flags | IMAGE_HIDDEN;
    // x and y share this callback; both sources are empty, so the face stays at (0, 0).
    return slider->source_x.var_value;
}

FLOAT64 lamp(ELEMENT_ICON *icon, Lamp &shown, int32_t on) {
    const int32_t night = lightswitch.get();
    set_bright(&icon->header, night == 1);
    if ((on == 0 || on == 1) && (night == 0 || night == 1)) shown.image = 2 * on + night;
    return shown.image;
}

namespace {

// The panels write a text or a number into every string element at every update, so the usual
// formats are written here directly, with exactly the characters and the truncation snprintf
// gives: literal text, alone or around one of "%s", "%d", "%u", "%.0f" of a number within the
// 64-bit integers, or "%.1f" to "%.9f" of a whole one (its digits, then the point and that many
// zeros: a whole double is exact). Anything else (another conversion, a fraction with decimals,
// a number beyond the 64-bit integers, NaN, an infinity, a null text) is left to snprintf itself. The format is read
// afresh at every call: the common ones are two or three characters, so reading them costs less than any cache keyed by
// their address would, and a format in a caller's buffer can never be answered from a stale parse.

// Literal text, or one conversion between literal texts, neither of which holds a '%'.
struct Format {
    const char *prefix;
    std::size_t prefix_length;
    char conversion;  // 0 (literal text only), 's', 'd', 'u' or 'f' (for "%.Nf")
    int decimals;     // 'f': N
    const char *suffix;
    std::size_t suffix_length;
};

bool plain_format(const char *format, Format &out) {
    const char *p = format;
    while (*p && *p != '%') ++p;
    out.prefix = format;
    out.prefix_length = static_cast<std::size_t>(p - format);
    if (!*p) {
        out.conversion = 0;
        out.suffix = p;
        out.suffix_length = 0;
        return true;
    }
    if (p[1] == 's' || p[1] == 'd' || p[1] == 'u') {
        out.conversion = p[1];
        p += 2;
    } else if (p[1] == '.' && p[2] >= '0' && p[2] <= '9' && p[3] == 'f') {
        out.conversion = 'f';
        out.decimals = p[2] - '0';
        p += 4;
    } else {
        return false;
    }
    out.suffix = p;
    while (*p && *p != '%') ++p;
    if (*p) return false;
    out.suffix_length = static_cast<std::size_t>(p - out.suffix);
    return true;
}

// The room of an element's buffer: its capacity and the terminator, so never 0.
std::size_t room_of(const ELEMENT_STRING *e) { return static_cast<std::size_t>(e->max_string_length) + 1; }

// Appends like snprintf into room bytes (room >= 1): at most room - 1 characters in all, always
// terminated by finish().
class Writer {
public:
    Writer(char *out, std::size_t room) : at_(out), last_(out + room - 1) {}
    // A literal part of a format: a few characters, none of them a terminator. The loop stops at
    // one anyway, which keeps the compiler from making it a memcpy call that costs more.
    void add(const char *text, std::size_t length) {
        const std::size_t left = this->left();
        if (length > left) length = left;
        std::size_t i = 0;
        for (; i < length && text[i] != '\0'; ++i) at_[i] = text[i];
        at_ += i;
    }
    void add(char c) {
        if (at_ < last_) *at_++ = c;
    }
    // A text up to its terminator, or as much as there is room for; never read further. Most
    // panel texts are a few characters: those go byte by byte, a long one's rest to the library.
    void add_text(const char *text) {
        constexpr std::size_t kQuick = 16;
        std::size_t left = this->left();
        std::size_t i = 0;
        if (left >= kQuick) {
            // Room for all of the quick part: each character goes over with no bound to test, a
            // terminator too (finish() writes it there again).
            for (; i < kQuick; ++i) {
                const char c = text[i];
                at_[i] = c;
                if (c == '\0') {
                    at_ += i;
                    return;
                }
            }
        } else {
            for (; i < left; ++i) {
                const char c = text[i];
                if (c == '\0') break;
                at_[i] = c;
            }
            at_ += i;
            return;
        }
        at_ += i;
        left -= i;
        const std::size_t rest = strnlen(text + i, left);
        std::memcpy(at_, text + i, rest);
        at_ += rest;
    }
    // The digits go straight into the buffer when they fit, as they nearly always do.
    void add_unsigned(uint64_t value) {
        const std::size_t n = digit_count(value);
        if (n <= left()) {
            if (value <= UINT32_MAX)
                put_digits(at_, static_cast<uint32_t>(value), n);
            else
                write_digits(at_ + n, value);
            at_ += n;
            return;
        }
        char digits[20];
        write_digits(digits + n, value);
        const std::size_t fit = left();
        std::memcpy(at_, digits, fit);
        at_ += fit;
    }
    void add_signed(int64_t value) {
        if (value < 0) {
            add('-');
            add_unsigned(uint64_t{0} - static_cast<uint64_t>(value));  // INT64_MIN too
        } else {
            add_unsigned(static_cast<uint64_t>(value));
        }
    }
    // A number of one or two digits with room for both, the panels' usual count and minutes,
    // written at once; false (nothing written) for any other.
    bool add_small(uint32_t v) {
        if (v >= 100 || left() < 2) return false;
        if (v < 10) {
            *at_++ = static_cast<char>('0' + v);
        } else {
            std::memcpy(at_, kPairs + 2 * v, 2);
            at_ += 2;
        }
        return true;
    }
    void finish() { *at_ = '\0'; }

private:
    std::size_t left() const { return static_cast<std::size_t>(last_ - at_); }
    static std::size_t digit_count(uint64_t value) {
        if (value < 10) return 1;  // the panels' usual number, at once
        if (value <= UINT32_MAX) {
            // From the bit width w: t = floor(w log10 2) (1233 / 4096 is log10 2 closely enough
            // for w <= 32), and a number of w bits has t digits, or t + 1 from 10^t on.
            static constexpr uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                                   100000, 1000000, 10000000, 100000000, 1000000000};
            const auto v = static_cast<uint32_t>(value);
            const auto t = static_cast<std::size_t>((std::bit_width(v) * 1233) >> 12);
            return t + (v >= kPowers[t] ? 1 : 0);
        }
        std::size_t n = 1;
        // The limit wraps once past 10^19, but only after n reached 20 and the loop ended.
        for (uint64_t limit = 10; n < 20 && value >= limit; limit *= 10) ++n;
        return n;
    }
    // The last two of the first `at` + 2 digits of value at out + at; value keeps the rest.
    [[gnu::always_inline]] static void put_pair(char *out, uint32_t &value) {
        const uint32_t rest = value / 100;
        std::memcpy(out, kPairs + 2 * (value - 100 * rest), 2);
        value = rest;
    }
    // The n digits of a 32-bit value (n its digit count) from out on: by the count, a pair at a
    // time from the last, with no loop to test.
    static void put_digits(char *out, uint32_t v, std::size_t n) {
        switch (n) {
        case 10: put_pair(out + 8, v); [[fallthrough]];
        case 8: put_pair(out + 6, v); [[fallthrough]];
        case 6: put_pair(out + 4, v); [[fallthrough]];
        case 4: put_pair(out + 2, v); [[fallthrough]];
        case 2: std::memcpy(out, kPairs + 2 * v, 2); return;
        case 9: put_pair(out + 7, v); [[fallthrough]];
        case 7: put_pair(out + 5, v); [[fallthrough]];
        case 5: put_pair(out + 3, v); [[fallthrough]];
        case 3: put_pair(out + 1, v); [[fallthrough]];
        default: out[0] = static_cast<char>('0' + v); return;
        }
    }
    // The digits of value, backwards, ending just before end.
    static void write_digits(char *end, uint64_t value) {
        // 32-bit division where it suffices: on a 32-bit target 64-bit division is a library call.
        while (value > UINT32_MAX) {
            *--end = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        auto v = static_cast<uint32_t>(value);
        for (; v >= 100; v /= 100) {
            end -= 2;
            std::memcpy(end, kPairs + 2 * (v % 100), 2);
        }
        if (v >= 10) {
            end -= 2;
            std::memcpy(end, kPairs + 2 * v, 2);
        } else {
            *--end = static_cast<char>('0' + v);
        }
    }
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";

    char *at_;
    char *last_;  // where the terminator goes when the room is full
};

// "%.Nf" of a whole number within the 64-bit integers is that integer, then the point and N
// zeros; minus zero keeps its sign. Within (-2^63, 2^63) the conversion is defined, and it gives
// the value back exactly when the value is whole (beyond 2^53 every double is whole).
//
// "%.0f" of a fraction (which is below 2^52 in size) is the whole number glibc's printf rounds
// the exact binary value to in the current rounding mode: ties to even by default. nearbyint
// rounds the same value the same way in every mode, so the digits are the same, and a fraction
// that rounds to zero keeps its sign ("-0"), as in printf. Other C libraries round in their own
// ways (some ties away from zero), so there a fraction is left to snprintf.
constexpr double kWholeLimit = 9223372036854775808.0;  // 2^63
bool add_fixed(Writer &w, double value, int decimals) {
    if (!(value > -kWholeLimit && value < kWholeLimit)) return false;  // NaN too
    auto whole = static_cast<int64_t>(value);
    if (static_cast<double>(whole) != value) {
#if defined(__GLIBC__)
        if (decimals != 0) return false;
        value = std::nearbyint(value);
        whole = static_cast<int64_t>(value);
#else
        return false;
#endif
    }
    if (whole == 0 && std::signbit(value)) w.add('-');
    w.add_signed(whole);
    if (decimals > 0) w.add(".000000000", static_cast<std::size_t>(decimals) + 1);
    return true;
}

void format_number(char *out, std::size_t room, const char *format, double value) {
    Format f{};
    if (plain_format(format, f) && f.conversion == 'f') {
        Writer w(out, room);
        w.add(f.prefix, f.prefix_length);
        if (add_fixed(w, value, f.decimals)) {
            w.add(f.suffix, f.suffix_length);
            w.finish();
            return;
        }
    }
    std::snprintf(out, room, format, value);
}

// A text into room bytes (room >= 1), as snprintf "%s" writes it.
[[gnu::noinline]] void copy_any_text(char *out, std::size_t room, const char *text) {
    Writer w(out, room);
    w.add_text(text);
    w.finish();
}

// Written in place by write_text and show_text, the panels' busiest callers. A text of up to 16
// characters in a room for them, as nearly every panel text is, goes over byte by byte with no
// bound to test and no call made, so the callers need no stack frame of their own; the rest of a
// longer one, and a text in a smaller room, goes to the general copy.
[[gnu::always_inline]] inline void copy_text(ELEMENT_STRING *e, const char *text) {
    constexpr std::size_t kQuick = 16;
    char *out = e->string;
    const std::size_t room = room_of(e);
    if (room <= kQuick) {
        copy_any_text(out, room, text);
        return;
    }
    for (std::size_t i = 0; i < kQuick; ++i) {
        const char c = text[i];
        out[i] = c;
        if (c == '\0') return;
    }
    copy_any_text(out + kQuick, room - kQuick, text + kQuick);
}

// Out of line, so that set_text itself stays a thin dispatcher.
[[gnu::noinline]] void put_text(ELEMENT_STRING *e, const char *text) { copy_text(e, text); }

// Every format but the bare "%s" and "%d".
[[gnu::noinline]] void put_formatted(ELEMENT_STRING *e, const char *format, va_list args) {
    char *out = e->string;
    const std::size_t room = room_of(e);
    Format f{};
    if (!plain_format(format, f)) {
        std::vsnprintf(out, room, format, args);
        return;
    }
    Writer w(out, room);
    w.add(f.prefix, f.prefix_length);
    switch (f.conversion) {
    case 0: break;
    case 's': {
        const char *text = va_arg(args, const char *);
        if (!text) {
            std::snprintf(out, room, format, text);  // the library's own text for a null
            return;
        }
        w.add_text(text);
        break;
    }
    case 'd': w.add_signed(va_arg(args, int)); break;
    case 'u': w.add_unsigned(va_arg(args, unsigned)); break;
    default: {
        const double value = va_arg(args, double);
        if (!add_fixed(w, value, f.decimals)) {
            std::snprintf(out, room, format, value);
            return;
        }
        break;
    }
    }
    w.add(f.suffix, f.suffix_length);
    w.finish();
}

}  // namespace

void set_text(ELEMENT_STRING *e, const char *format, ...) {
    if (!e->string) return;
    va_list args;
    va_start(args, format);
    // The panels' most common formats, a bare text or number, before any general reading.
    if (format[0] == '%' && format[1] == 's' && format[2] == '\0') {
        const char *text = va_arg(args, const char *);
        va_end(args);
        if (text)
            put_text(e, text);
        else
            std::snprintf(e->string, room_of(e), format, text);  // the library's own text for a null
        return;
    }
    if (format[0] == '%' && format[1] == 'd' && format[2] == '\0') {
        const int value = va_arg(args, int);
        va_end(args);
        put_number(e, value);
        return;
    }
    put_formatted(e, format, args);
    va_end(args);
}

void write_any_text(ELEMENT_STRING *e, const char *text) {
    if (!e->string) return;
    if (text) {
        copy_text(e, text);
        return;
    }
    // The library's own text for a null, as set_text gives it. Through a variable the compiler
    // cannot follow: it rightly warns of a null it can see going to "%s".
    const char *volatile none = text;
    std::snprintf(e->string, room_of(e), "%s", none);
}

void write_prefixed_number(ELEMENT_STRING *e, const char *prefix, int32_t value) {
    if (!e->string) return;
    Writer w(e->string, room_of(e));
    w.add_text(prefix);
    w.add_signed(value);
    w.finish();
}

void put_number_after(ELEMENT_STRING *e, std::size_t at, int32_t value) {
    Writer w(e->string + at, room_of(e) - at);
    if (!w.add_small(static_cast<uint32_t>(value))) w.add_signed(value);
    w.finish();
}

void finish_logic_value(ELEMENT_STRING *e) {
    if (!e->string) return;
    const double value = e->source[0].var_value;
    if (value == 0.0) {  // the usual value, by far: "0" (or "-0"), as much of it as fits
        char *out = e->string;
        const std::size_t capacity = e->max_string_length;
        std::size_t n = 0;
        if (std::signbit(value) && n < capacity) out[n++] = '-';
        if (n < capacity) out[n++] = '0';
        out[n] = '\0';
        return;
    }
    Writer w(e->string, room_of(e));
    if (add_fixed(w, value, 0)) {
        w.finish();
        return;
    }
    std::snprintf(e->string, room_of(e), "%.0f", value);
}

void finish_logic_string(ELEMENT_STRING *e, const char *format) {
    if (!e->string) return;
    format_number(e->string, room_of(e), format, e->source[0].var_value);
}

void finish_logic_fixed_value(ELEMENT_STRING *e, int decimals) {
    if (!e->string) return;
    const double value = e->source[0].var_value;
    if (decimals >= 0 && decimals <= 9) {  // the zeros there are to write
        Writer w(e->string, room_of(e));
        if (std::bit_cast<uint64_t>(value) == 0) {  // +0, the usual value: its digit and zeros
            w.add('0');
            if (decimals > 0) w.add(".000000000", static_cast<std::size_t>(decimals) + 1);
            w.finish();
            return;
        }
        if (add_fixed(w, value, decimals)) {
            w.finish();
            return;
        }
    }
    std::snprintf(e->string, room_of(e), "%.*f", decimals, value);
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

void show_any_text(ELEMENT_STRING *e, const char *text) {
    if (text && e->string) copy_text(e, text);
}

void put_number(ELEMENT_STRING *e, int32_t value) {
    if (!e->string) return;
    Writer w(e->string, room_of(e));
    if (!w.add_small(static_cast<uint32_t>(value))) w.add_signed(value);
    w.finish();
}

void put_unsigned_number(ELEMENT_STRING *e, uint32_t value) {
    if (!e->string) return;
    Writer w(e->string, room_of(e));
    w.add_unsigned(value);
    w.finish();
}

}  // namespace frame
