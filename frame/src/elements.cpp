// The rules every panel's elements share: lit face, lamps, logic strings, text, selectors.
#include "frame/elements.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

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

namespace {

// The panels format a text or a whole number into every string element at every update. These
// formats are written here directly, with exactly the characters and the truncation snprintf
// gives: literal text around one of "%s", "%d", "%u", or "%.0f" to "%.9f" of a whole number (its
// digits, then the point and that many zeros: a whole double is exact). Anything else (another
// conversion, a fraction, a number beyond the 64-bit integers, NaN, an infinity, a null text) is
// left to snprintf itself.

// One conversion between literal texts, neither of which holds a '%'.
struct Format {
    const char *prefix;
    std::size_t prefix_length;
    char conversion;  // 's', 'd', 'u' or 'f' (for "%.Nf")
    int decimals;     // 'f': N
    const char *suffix;
    std::size_t suffix_length;
};

bool plain_format(const char *format, Format &out) {
    const char *p = format;
    while (*p && *p != '%') ++p;
    if (!*p) return false;
    const char *percent = p;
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
    out.prefix = format;
    out.prefix_length = static_cast<std::size_t>(percent - format);
    out.suffix_length = static_cast<std::size_t>(p - out.suffix);
    return true;
}

// Appends like snprintf: at most room - 1 characters in all, always terminated.
class Writer {
public:
    Writer(char *out, std::size_t room) : out_(out), room_(room) {}
    // The texts are a few characters long: a plain loop is cheaper than a library call.
    void add(const char *text, std::size_t length) {
        if (room_ == 0) return;
        const std::size_t left = room_ - 1 - used_;
        if (length > left) length = left;
        for (std::size_t i = 0; i < length; ++i) out_[used_ + i] = text[i];
        used_ += length;
    }
    void add(const char *text) {  // up to its terminator, or as much as there is room for
        if (room_ == 0) return;
        while (*text && used_ < room_ - 1) out_[used_++] = *text++;
    }
    template <typename Integer>
    void add_integer(Integer value) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        add(digits, static_cast<std::size_t>(end - digits));
    }
    void finish() {
        if (room_ > 0) out_[used_] = '\0';
    }

private:
    char *out_;
    std::size_t room_;
    std::size_t used_ = 0;
};

// "%.Nf" of a whole number within the 64-bit integers is that integer, then the point and N
// zeros; minus zero keeps its sign.
bool is_whole(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    return value > -kLimit && value < kLimit && std::trunc(value) == value;
}
void add_whole(Writer &w, double value, int decimals) {
    if (value == 0.0 && std::signbit(value))
        w.add("-0", 2);
    else
        w.add_integer(static_cast<long long>(value));
    if (decimals > 0) w.add(".000000000", static_cast<std::size_t>(decimals) + 1);
}

void format_number(char *out, std::size_t room, const char *format, double value) {
    Format f{};
    if (plain_format(format, f) && f.conversion == 'f' && is_whole(value)) {
        Writer w(out, room);
        w.add(f.prefix, f.prefix_length);
        add_whole(w, value, f.decimals);
        w.add(f.suffix, f.suffix_length);
        w.finish();
        return;
    }
    std::snprintf(out, room, format, value);
}

}  // namespace

void set_text(ELEMENT_STRING *e, const char *format, ...) {
    if (!e->string) return;
    char *out = e->string;
    const std::size_t room = static_cast<std::size_t>(e->max_string_length) + 1;
    va_list args;
    va_start(args, format);
    Format f{};
    if (!plain_format(format, f)) {
        std::vsnprintf(out, room, format, args);
        va_end(args);
        return;
    }
    Writer w(out, room);
    w.add(f.prefix, f.prefix_length);
    switch (f.conversion) {
    case 's': {
        const char *text = va_arg(args, const char *);
        if (!text) {
            va_end(args);
            std::snprintf(out, room, format, text);
            return;
        }
        w.add(text);
        break;
    }
    case 'd': w.add_integer(va_arg(args, int)); break;
    case 'u': w.add_integer(va_arg(args, unsigned)); break;
    default: {
        const double value = va_arg(args, double);
        if (!is_whole(value)) {
            va_end(args);
            std::snprintf(out, room, format, value);
            return;
        }
        add_whole(w, value, f.decimals);
        break;
    }
    }
    va_end(args);
    w.add(f.suffix, f.suffix_length);
    w.finish();
}

void finish_logic_string(ELEMENT_STRING *e, const char *format) {
    if (!e->string) return;
    format_number(e->string, static_cast<std::size_t>(e->max_string_length) + 1, format, e->source[0].var_value);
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
