// The frame writes the panels' texts, numbers and logic-string values itself; the text must be the
// one snprintf gives, truncation included, over the values where a hand-written formatter goes
// wrong, and nothing may be written past the element's room.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "frame/elements.hpp"
#include "frame/host_ops.hpp"
#include "frame/tables.hpp"
#include "frame/text.hpp"

// The frame is linked here without a module around it: no host has filled the import table.
GAUGE_IMPORT_TABLE ImportTable{};

namespace {

// A string element with a host buffer of `capacity` characters plus the terminator, filled with a
// marker so that a missing terminator or a write past the room shows.
struct StringElement {
    // The buffer holds capacity characters, one terminator and seven spare markers, and
    // element.string points straight into it. A copied or moved StringElement would still point at
    // the first one's buffer, so each test builds its own in place.
    explicit StringElement(uint16_t capacity) : buffer(capacity + 8, '#') {
        element.max_string_length = capacity;
        element.string = buffer.data();
    }
    // Reads up to the first null character, as the host would. If the frame writes no terminator,
    // the '#' markers run into the result and the comparison with printf's text fails.
    std::string text() const { return std::string(buffer.c_str()); }
    // The seven markers beyond the terminator's place. For capacity 5 the buffer has 13
    // characters, text and terminator may use 0 to 5, and 6 to 12 must still read "#######".
    std::string tail(uint16_t capacity) const { return buffer.substr(capacity + 1); }
    ELEMENT_STRING element{};
    std::string buffer;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
// The reference text: whatever snprintf leaves in a buffer of `room` characters. Room counts the
// terminator while an element's capacity does not, so callers pass capacity + 1. With a room of 1
// the result is the empty text.
template <typename... Args>
std::string printf_text(std::size_t room, const char *format, Args... args) {
    std::vector<char> out(room + 8, '#');
    std::snprintf(out.data(), room, format, args...);
    return std::string(out.data());
}
#pragma GCC diagnostic pop

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// clang-format off
const std::vector<double> kNumbers = {
    0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 1.5, 2.5, -2.5, 0.49999999999999994, 999.5, 1e-300, -1e-300,
    2147483647.0, -2147483648.0, 2147483648.0, 4294967295.0, 4294967296.0, 2147483647.5, -2147483648.5,
    9007199254740993.0, 9223372036854775807.0, -9223372036854775808.0, 1e19, -1e19, 1e300, DBL_MAX, -DBL_MAX,
    kInf, -kInf, kNaN, -kNaN, 124000.0, 37.0, -12.75,
    // where the digit count changes, and the wholes next to the 64-bit limits
    9.0, 10.0, -99.0, 100.0, 999999999.0, 1000000000.0, -9999999999.0, 1e15, 1e18, 9223372036854774784.0,
    -9223372036854774784.0, -9223372036854777856.0,
    // fractions: just off a half, a half next to 2^52, small negatives that round to minus zero
    0.5000000000000001, 1.4999999999999998, 0.1, -0.1, -0.9, 3.5, -3.5, 1234.5678, 4503599627370495.5,
    -4503599627370495.5, 4503599627370494.5, 2251799813685247.75, DBL_MIN, -DBL_TRUE_MIN};
// clang-format on
// Every place where the digit count changes, and the numbers next to it.
std::vector<int> ints() {
    // The smallest integer is here because its magnitude does not fit an int, so a formatter that
    // simply negates it goes wrong. At 11 characters it is also the longest "%d" text.
    std::vector<int> v = {0, 1, -1, 12345, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
    // Each power of ten brings its neighbours in both signs: 10 adds 9, 10, 11, -9 and -10. The
    // break after 1000000000 comes before the next multiplication, which would overflow an int.
    for (int p = 10; p <= 1000000000; p *= 10) {
        v.insert(v.end(), {p - 1, p, p + 1, -(p - 1), -p});
        if (p == 1000000000) break;
    }
    return v;
}
std::vector<unsigned> unsigned_numbers() {
    // Values above 2147483647 matter most here: taken as signed they would print with a minus, so
    // 4294967295 would read -1.
    std::vector<unsigned> v = {0u, 1u, 2147483647u, 2147483648u, UINT_MAX, UINT_MAX - 1};
    for (unsigned p = 10; p <= 1000000000u; p *= 10) {
        v.insert(v.end(), {p - 1, p, p + 1});
        if (p == 1000000000u) break;
    }
    return v;
}
const std::vector<int> kInts = ints();
const std::vector<unsigned> kUnsigned = unsigned_numbers();
// Characters of text, without the terminator. Capacity 0 leaves room for the terminator alone, 11
// just fits "-2147483648", and 16 and 17 lie on both sides of the length where the text copy
// changes its way.
const std::vector<uint16_t> kCapacities = {0, 1, 2, 3, 5, 11, 16, 17, 32, 63};

TEST(TextFormats, LogicValuesReadAsPrintfWritesThemWithAnyDecimals) {
    for (const uint16_t capacity : kCapacities) {
        for (const double v : kNumbers) {
            for (const int decimals : {0, 1, 2, 9, 10, -1}) {
                StringElement logic(capacity);
                logic.element.source[0].var_value = v;
                frame::write_logic_value(&logic.element, decimals);
                EXPECT_EQ(logic.text(), printf_text(capacity + 1, "%.*f", decimals, v))
                    << decimals << " decimals of " << v << " in " << capacity;
                EXPECT_EQ(logic.tail(capacity), "#######") << decimals << " decimals of " << v << " in " << capacity;
            }
        }
    }
}

// printf rounds a fraction in the current rounding mode; so must the frame.
TEST(TextFormats, FractionsRoundAsPrintfRoundsThemInEveryRoundingMode) {
    const int mode_at_start = std::fegetround();
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const double v : kNumbers) {
            for (const uint16_t capacity : {uint16_t{1}, uint16_t{2}, uint16_t{32}}) {
                StringElement logic(capacity);
                logic.element.source[0].var_value = v;
                frame::write_logic_value(&logic.element);
                EXPECT_EQ(logic.text(), printf_text(capacity + 1, "%.0f", v))
                    << v << " in " << capacity << ", mode " << mode;
            }
        }
    }
    std::fesetround(mode_at_start);
}

TEST(TextFormats, NumbersAfterAnyPrefixReadAsPrintfWritesThem) {
    std::vector<int64_t> values(kInts.begin(), kInts.end());
    values.insert(values.end(), kUnsigned.begin(), kUnsigned.end());
    values.insert(values.end(), {INT64_MAX, INT64_MIN, INT64_MIN + 1, 10000000000LL, -10000000000LL});
    for (const uint16_t capacity : kCapacities) {
        for (const int64_t v : values) {
            for (const char *prefix : {"", "+", "N", "FL", "SIXTEEN CHARS..."}) {
                StringElement written(capacity);
                frame::write_number(&written.element, v, prefix);
                const std::string format = std::string(prefix) + "%lld";
                const auto expected = printf_text(capacity + 1, format.c_str(), static_cast<long long>(v));
                EXPECT_EQ(written.text(), expected) << format << " " << v << " in " << capacity;
                EXPECT_EQ(written.tail(capacity), "#######") << format << " " << v << " in " << capacity;
            }
            StringElement shown(capacity);
            frame::show_number(&shown.element, v);
            EXPECT_EQ(shown.text(), printf_text(capacity + 1, "%lld", static_cast<long long>(v))) << v;
            EXPECT_EQ(shown.tail(capacity), "#######") << v << " in " << capacity;
            EXPECT_NE(shown.element.header.image_flags & IMAGE_USE_BRIGHT, 0u);
        }
    }
}

// A shared variable read as signed and as unsigned writes what "%d" and "%u" give.
TEST(TextFormats, ASharedVariableReadsAsSignedOrUnsignedAsPrintfWritesIt) {
    for (const int v : kInts) {
        StringElement as_signed(32), as_unsigned(32);
        frame::write_number(&as_signed.element, v);
        frame::write_number(&as_unsigned.element, static_cast<uint32_t>(v));
        EXPECT_EQ(as_signed.text(), printf_text(33, "%d", v));
        EXPECT_EQ(as_unsigned.text(), printf_text(33, "%u", static_cast<unsigned>(v)));
    }
}

// Around 16 characters, and past the capacity.
const char *const kTexts[] = {"",
                              "A",
                              "TAXI",
                              "FIFTEEN CHARS..",
                              "SIXTEEN CHARS...",
                              "SEVENTEEN CHARS..",
                              "BEFORE TAKEOFF - FO",
                              "0123456789abcdefghijklmnopqrstuvwxyz0123",
                              "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};

TEST(TextFormats, TextsReadAsPrintfWritesThem) {
    for (const uint16_t capacity : kCapacities) {
        for (const char *v : kTexts) {
            StringElement written(capacity);
            frame::write_text(&written.element, v);
            EXPECT_EQ(written.text(), printf_text(capacity + 1, "%s", v)) << v << " in " << capacity;
            EXPECT_EQ(written.tail(capacity), "#######");
            StringElement shown(capacity);
            frame::show_text(&shown.element, v);
            EXPECT_EQ(shown.text(), printf_text(capacity + 1, "%s", v)) << v << " in " << capacity;
            EXPECT_EQ(shown.tail(capacity), "#######");
            EXPECT_NE(shown.element.header.image_flags & IMAGE_USE_BRIGHT, 0u);
        }
    }
}

// A literal at the call, as most panel texts are, whose length the compiler knows: written in
// place when it fits and by the frame's copy when it does not, the same text either way. Either of
// a choice of two literals likewise.
#define EXPECT_LITERAL_AS_PRINTF(capacity, literal)                                          \
    do {                                                                                     \
        StringElement written(capacity);                                                     \
        frame::write_text(&written.element, literal);                                        \
        EXPECT_EQ(written.text(), printf_text((capacity) + 1, "%s", literal)) << (capacity); \
        EXPECT_EQ(written.tail(capacity), "#######") << (capacity);                          \
        for (const bool first : {true, false}) {                                             \
            StringElement chosen(capacity);                                                  \
            if (first)                                                                       \
                frame::write_text(&chosen.element, first ? literal : "OTHER");               \
            else                                                                             \
                frame::write_text(&chosen.element, first ? "OTHER" : literal);               \
            EXPECT_EQ(chosen.text(), written.text()) << (capacity) << " " << first;          \
            EXPECT_EQ(chosen.tail(capacity), "#######") << (capacity) << " " << first;       \
        }                                                                                    \
        StringElement shown(capacity);                                                       \
        frame::show_text(&shown.element, literal);                                           \
        EXPECT_EQ(shown.text(), written.text()) << (capacity);                               \
        EXPECT_EQ(shown.tail(capacity), "#######") << (capacity);                            \
    } while (false)

TEST(TextFormats, LiteralTextsReadAsPrintfWritesThemInEveryRoom) {
    for (const uint16_t capacity : kCapacities) {
        EXPECT_LITERAL_AS_PRINTF(capacity, "");
        EXPECT_LITERAL_AS_PRINTF(capacity, "A");
        EXPECT_LITERAL_AS_PRINTF(capacity, "NA");
        EXPECT_LITERAL_AS_PRINTF(capacity, "-----");
        EXPECT_LITERAL_AS_PRINTF(capacity, "COLD-DARK");
        EXPECT_LITERAL_AS_PRINTF(capacity, "SIXTEEN CHARS...");
        EXPECT_LITERAL_AS_PRINTF(capacity, "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    }
}

// A table's text held in its row, picked by the row or by its value, reads as printf writes it,
// in a room too small for the whole row too, and whatever follows the text's terminator in the
// row; a value outside the table finds no row.
constexpr frame::RowText kRows[] = {"", "NA", "FIFTEEN CHARS..", "SHORT\0HIDDEN"};
constexpr frame::TextRow kNamed[] = {{4, "DRY"}, {-1, "FIFTEEN CHARS.."}, {4, "SECOND FOUR"}, {INT_MIN, "LOW"}};

TEST(TextFormats, ATablesTextByItsRowOrValueReadsAsPrintfWritesIt) {
    struct Case {
        int32_t value;
        const char *indexed;  // null: no row at that index
        const char *matched;  // null: no row holds that value
    };
    // clang-format off
    const Case kCases[] = {
        {0,       "",                 nullptr},
        {1,       "NA",               nullptr},
        {2,       "FIFTEEN CHARS..",  nullptr},
        {3,       "SHORT",            nullptr},
        {4,       nullptr,            "DRY"},  // the first row holding it
        {-1,      nullptr,            "FIFTEEN CHARS.."},
        {INT_MIN, nullptr,            "LOW"},
        {INT_MAX, nullptr,            nullptr},
    };
    // clang-format on
    for (const uint16_t capacity : kCapacities) {
        for (const Case &c : kCases) {
            const auto expect = [&](StringElement &s, const char *text, const char *how) {
                EXPECT_EQ(s.text(), printf_text(capacity + 1, "%s", text ? text : "KEPT"))
                    << how << " " << c.value << " in " << capacity;
                EXPECT_EQ(s.tail(capacity), "#######") << how << " " << c.value << " in " << capacity;
            };
            StringElement by_row(capacity), shown_by_value(capacity);
            for (StringElement *s : {&by_row, &shown_by_value}) frame::write_text(&s->element, "KEPT");
            const frame::RowText *indexed = frame::row_at(kRows, c.value);
            if (indexed) frame::write_text(&by_row.element, *indexed);
            expect(by_row, c.indexed, "row");
            EXPECT_EQ(indexed != nullptr, c.indexed != nullptr) << c.value;
            const frame::TextRow *matched = frame::row_with(kNamed, c.value);
            if (matched) frame::show_text(&shown_by_value.element, matched->text);
            expect(shown_by_value, c.matched, "shown value");
            EXPECT_EQ(matched != nullptr, c.matched != nullptr) << c.value;
        }
    }
}

TEST(TextFormats, AnElementWithoutABufferIsLeftAloneAndShowingLightsIt) {
    ELEMENT_STRING e{};
    e.max_string_length = 16;
    const char *const long_text = kTexts[8];
    frame::write_text(&e, "TAXI");
    frame::write_text(&e, long_text);
    frame::write_number(&e, 5, "+");
    frame::write_logic_value(&e, 2);
    EXPECT_EQ(e.header.image_flags & IMAGE_USE_BRIGHT, 0u);
    frame::show_text(&e, "TAXI");
    EXPECT_NE(e.header.image_flags & IMAGE_USE_BRIGHT, 0u);
    ELEMENT_STRING n{};
    frame::show_number(&n, 5);
    EXPECT_NE(n.header.image_flags & IMAGE_USE_BRIGHT, 0u);
}

TEST(TextFormats, NoTextLeavesTheTextAsItWas) {
    StringElement s(16);
    frame::write_text(&s.element, "KEPT");
    frame::write_text(&s.element, nullptr);
    EXPECT_EQ(s.text(), "KEPT");
    frame::show_text(&s.element, nullptr);
    EXPECT_EQ(s.text(), "KEPT");
    EXPECT_NE(s.element.header.image_flags & IMAGE_USE_BRIGHT, 0u);
}

}  // namespace
