// The panels' text writers: texts, numbers and logic-string values, with exactly the characters
// and the truncation snprintf gives (text_format_tests holds them to it).
#include "frame/text.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

namespace frame {
namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The digits of `value` ending just before `end`, two at a time from the last; returns where they
// begin. 32 bits, whose division needs no library call on a 32-bit target.
char *put_digits(char *end, uint32_t value) {
    for (; value >= 100; value /= 100) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (value % 100), 2);
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * value, 2);
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

// How many digits `value` has. Unrolled, each test is a compare with a constant.
std::size_t digit_count(uint32_t value) {
    static constexpr uint32_t kPowersOfTen[] = {10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};
    std::size_t n = 1;
#pragma GCC unroll 9
    for (const uint32_t power : kPowersOfTen) {
        if (value < power) break;
        ++n;
    }
    return n;
}

// Appends as snprintf does into `room` bytes (room >= 1): at most room - 1 characters, then the
// terminator that finish() writes.
class Writer {
public:
    Writer(char *out, std::size_t room) : at_(out), last_(out + room - 1) {}

    void add(char c) {
        if (at_ < last_) *at_++ = c;
    }
    void add(std::string_view text) {
        for (std::size_t i = 0; i < text.size() && at_ < last_; ++i) *at_++ = text[i];
    }
    void add_number(int64_t value) {
        if (value < 0) add('-');
        // The magnitude as unsigned, which holds that of INT64_MIN too.
        uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        // The panels' numbers fit 32 bits and their room: their digits go straight in.
        if (magnitude <= UINT32_MAX) {
            const auto small = static_cast<uint32_t>(magnitude);
            const std::size_t length = digit_count(small);
            if (length <= left()) {
                at_ += length;
                put_digits(at_, small);
                return;
            }
        }
        // Any other: the digits into a buffer, then as many as fit.
        char digits[20];
        char *first = std::end(digits);
        for (; magnitude > UINT32_MAX; magnitude /= 10) *--first = static_cast<char>('0' + magnitude % 10);
        for (first = put_digits(first, static_cast<uint32_t>(magnitude)); first != std::end(digits); ++first)
            add(*first);
    }
    void finish() { *at_ = '\0'; }

private:
    std::size_t left() const { return static_cast<std::size_t>(last_ - at_); }

    char *at_;
    char *last_;  // where the terminator goes when the room is full
};

std::size_t room_of(const ELEMENT_STRING *e) { return static_cast<std::size_t>(e->max_string_length) + 1; }

// "%.<decimals>f" of a whole number within the 64-bit integers is that integer, then the point and
// the zeros; minus zero keeps its sign. In (-2^63, 2^63) the conversion to an integer is defined,
// and it gives the value back exactly when the value is whole.
//
// "%.0f" of a fraction is the whole number glibc's printf rounds the exact binary value to in the
// current rounding mode; nearbyint rounds the same value the same way in every mode. Other C
// libraries round in their own ways, so there a fraction is left to snprintf. False when the
// value is left to snprintf.
bool add_fixed(Writer &w, double value, int decimals) {
    constexpr double kWholeLimit = 9223372036854775808.0;              // 2^63
    if (!(value > -kWholeLimit && value < kWholeLimit)) return false;  // NaN too
    if (decimals < 0 || decimals > 9) return false;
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
    w.add_number(whole);
    if (decimals > 0) {
        w.add('.');
        for (int i = 0; i < decimals; ++i) w.add('0');
    }
    return true;
}

}  // namespace

void write_any_text(ELEMENT_STRING *e, const char *text) {
    if (!text || !e->string) return;
    char *out = e->string;
    const std::size_t capacity = e->max_string_length;
    std::size_t n = 0;
    for (; n < capacity && text[n] != '\0'; ++n) out[n] = text[n];
    out[n] = '\0';
}

void write_any_number(ELEMENT_STRING *e, int64_t value, std::string_view prefix) {
    if (!e->string) return;
    Writer w(e->string, room_of(e));
    w.add(prefix);
    w.add_number(value);
    w.finish();
}

void write_any_logic_value(ELEMENT_STRING *e, int decimals) {
    if (!e->string) return;
    const double value = e->source[0].var_value;
    Writer w(e->string, room_of(e));
    if (add_fixed(w, value, decimals))
        w.finish();
    else
        std::snprintf(e->string, room_of(e), "%.*f", decimals, value);
}

}  // namespace frame
