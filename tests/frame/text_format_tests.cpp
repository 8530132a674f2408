// The frame writes the panels' usual formats itself; the text must be the one snprintf gives,
// truncation included, over the values where a hand-written formatter goes wrong.
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "frame/briefing.hpp"
#include "frame/elements.hpp"
#include "frame/host_ops.hpp"

// The frame is linked here without a module around it: no host has filled the import table.
GAUGE_IMPORT_TABLE ImportTable{};

namespace {

// A string element with a host buffer of `capacity` characters plus the terminator, filled with a
// marker so that a missing terminator or a write past the room shows.
struct StringElement {
    explicit StringElement(uint16_t capacity) : buffer(capacity + 8, '#') {
        element.max_string_length = capacity;
        element.string = buffer.data();
    }
    std::string text() const { return std::string(buffer.c_str()); }
    std::string tail(uint16_t capacity) const { return buffer.substr(capacity + 1); }
    ELEMENT_STRING element{};
    std::string buffer;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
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
    std::vector<int> v = {0, 1, -1, 12345, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
    for (int p = 10; p <= 1000000000; p *= 10) {
        v.insert(v.end(), {p - 1, p, p + 1, -(p - 1), -p});
        if (p == 1000000000) break;
    }
    return v;
}
std::vector<unsigned> unsigned_numbers() {
    std::vector<unsigned> v = {0u, 1u, 2147483647u, 2147483648u, UINT_MAX, UINT_MAX - 1};
    for (unsigned p = 10; p <= 1000000000u; p *= 10) {
        v.insert(v.end(), {p - 1, p, p + 1});
        if (p == 1000000000u) break;
    }
    return v;
}
const std::vector<int> kInts = ints();
const std::vector<unsigned> kUnsigned = unsigned_numbers();
const std::vector<uint16_t> kCapacities = {0, 1, 2, 3, 5, 11, 16, 17, 32, 63};

TEST(TextFormats, WholeNumbersFractionsLimitsAndNonNumbersReadAsPrintfWritesThem) {
    for (const uint16_t capacity : kCapacities) {
        for (const double v : kNumbers) {
            for (const char *format : {"%.0f", "+%.0f", "%.0f KG", "%.1f", "%.2f", "%.9f", "%.10f", "%.0f%%"}) {
                StringElement s(capacity);
                frame::set_text(&s.element, format, v);
                EXPECT_EQ(s.text(), printf_text(capacity + 1, format, v)) << format << " " << v << " in " << capacity;
                EXPECT_EQ(s.tail(capacity), "#######") << format << " " << v << " in " << capacity;

                StringElement logic(capacity);
                logic.element.source[0].var_value = v;
                frame::finish_logic_string(&logic.element, format);
                EXPECT_EQ(logic.text(), printf_text(capacity + 1, format, v))
                    << format << " " << v << " in " << capacity;
            }
            for (const int decimals : {0, 1, 2, 9, 10, -1}) {
                StringElement fixed(capacity);
                fixed.element.source[0].var_value = v;
                frame::finish_logic_fixed(&fixed.element, decimals);
                EXPECT_EQ(fixed.text(), printf_text(capacity + 1, "%.*f", decimals, v))
                    << decimals << " decimals of " << v << " in " << capacity;
                EXPECT_EQ(fixed.tail(capacity), "#######") << decimals << " decimals of " << v << " in " << capacity;
            }
            StringElement logic(capacity);  // the logic strings' own format, "%.0f"
            logic.element.source[0].var_value = v;
            frame::finish_logic_string(&logic.element);
            EXPECT_EQ(logic.text(), printf_text(capacity + 1, "%.0f", v)) << v << " in " << capacity;
            EXPECT_EQ(logic.tail(capacity), "#######") << v << " in " << capacity;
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
                frame::finish_logic_string(&logic.element);
                const std::string expected = printf_text(capacity + 1, "%.0f", v);
                EXPECT_EQ(logic.text(), expected) << v << " in " << capacity << ", mode " << mode;

                StringElement s(capacity);
                frame::set_text(&s.element, "%.0f KG", v);
                EXPECT_EQ(s.text(), printf_text(capacity + 1, "%.0f KG", v)) << v << " in " << capacity;
            }
        }
    }
    std::fesetround(mode_at_start);
}

TEST(TextFormats, IntegersAndTextsReadAsPrintfWritesThem) {
    for (const uint16_t capacity : kCapacities) {
        for (const int v : kInts) {
            for (const char *format : {"%d", "FL%d", "%d FT", "%03d", "%d%%"}) {
                StringElement s(capacity);
                frame::set_text(&s.element, format, v);
                EXPECT_EQ(s.text(), printf_text(capacity + 1, format, v)) << format << " " << v << " in " << capacity;
                EXPECT_EQ(s.tail(capacity), "#######");
            }
            StringElement shown(capacity);
            frame::show_number(&shown.element, v);
            EXPECT_EQ(shown.text(), printf_text(capacity + 1, "%d", v)) << v << " in " << capacity;
            EXPECT_EQ(shown.tail(capacity), "#######");
            StringElement written(capacity);
            frame::write_number(&written.element, v);
            EXPECT_EQ(written.text(), printf_text(capacity + 1, "%d", v)) << v << " in " << capacity;
            EXPECT_EQ(written.tail(capacity), "#######");
            for (const char *prefix : {"", "+", "FL", "SIXTEEN CHARS..."}) {
                StringElement prefixed(capacity);
                frame::write_number(&prefixed.element, prefix, v);
                const std::string format = std::string(prefix) + "%d";
                EXPECT_EQ(prefixed.text(), printf_text(capacity + 1, format.c_str(), v))
                    << format << " " << v << " in " << capacity;
                EXPECT_EQ(prefixed.tail(capacity), "#######");
            }
        }
        for (const unsigned v : kUnsigned) {
            for (const char *format : {"%u", "#%u"}) {
                StringElement s(capacity);
                frame::set_text(&s.element, format, v);
                EXPECT_EQ(s.text(), printf_text(capacity + 1, format, v)) << format << " " << v << " in " << capacity;
            }
            StringElement shown(capacity);
            frame::show_unsigned(&shown.element, v);
            EXPECT_EQ(shown.text(), printf_text(capacity + 1, "%u", v)) << v << " in " << capacity;
            EXPECT_EQ(shown.tail(capacity), "#######");
        }
        // Around 16 characters, where a long text's copy changes hands, and past the capacity.
        for (const char *v : {"", "A", "TAXI", "FIFTEEN CHARS..", "SIXTEEN CHARS...", "SEVENTEEN CHARS..",
                              "BEFORE TAKEOFF - FO", "0123456789abcdefghijklmnopqrstuvwxyz0123",
                              "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"}) {
            for (const char *format : {"%s", "[%s]", "%-8s"}) {
                StringElement s(capacity);
                frame::set_text(&s.element, format, v);
                EXPECT_EQ(s.text(), printf_text(capacity + 1, format, v)) << format << " " << v << " in " << capacity;
                EXPECT_EQ(s.tail(capacity), "#######");
            }
            StringElement written(capacity);
            frame::write_text(&written.element, v);
            EXPECT_EQ(written.text(), printf_text(capacity + 1, "%s", v)) << v << " in " << capacity;
            EXPECT_EQ(written.tail(capacity), "#######");
            StringElement shown(capacity);
            frame::show_text(&shown.element, v);
            EXPECT_EQ(shown.text(), printf_text(capacity + 1, "%s", v)) << v << " in " << capacity;
            EXPECT_EQ(shown.tail(capacity), "#######");
        }
        for (const char *format : {"", "FEET", "-----", "METERS AND MORE THAN SIXTEEN"}) {
            StringElement s(capacity);
            frame::set_text(&s.element, format);
            EXPECT_EQ(s.text(), printf_text(capacity + 1, format)) << format << " in " << capacity;
            EXPECT_EQ(s.tail(capacity), "#######");
        }
    }
}

// A literal at the call, as most panel texts are, is written in the caller when it fits and by the
// frame's copy when it does not: the same text either way, and nothing past the room. Either of a
// choice of two literals likewise.
#define EXPECT_LITERAL_AS_PRINTF(capacity, literal)                                          \
    do {                                                                                     \
        StringElement written(capacity);                                                     \
        frame::write_text(&written.element, literal);                                        \
        EXPECT_EQ(written.text(), printf_text((capacity) + 1, "%s", literal)) << (capacity); \
        EXPECT_EQ(written.tail(capacity), "#######") << (capacity);                          \
        StringElement shown(capacity);                                                       \
        frame::show_text(&shown.element, literal);                                           \
        EXPECT_EQ(shown.text(), printf_text((capacity) + 1, "%s", literal)) << (capacity);   \
        EXPECT_EQ(shown.tail(capacity), "#######") << (capacity);                            \
        EXPECT_NE(shown.element.header.image_flags &IMAGE_USE_BRIGHT, 0u);                   \
        StringElement first(capacity), second(capacity), shown_first(capacity);              \
        frame::write_either(&first.element, true, literal, "OTHER");                         \
        frame::write_either(&second.element, false, "OTHER", literal);                       \
        frame::show_either(&shown_first.element, true, literal, "OTHER");                    \
        for (const StringElement *s : {&first, &second, &shown_first}) {                     \
            EXPECT_EQ(s->text(), written.text()) << (capacity);                              \
            EXPECT_EQ(s->tail(capacity), "#######") << (capacity);                           \
        }                                                                                    \
        EXPECT_NE(shown_first.element.header.image_flags &IMAGE_USE_BRIGHT, 0u);             \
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

// A literal prefix before a number, likewise written in the caller when it fits.
#define EXPECT_PREFIXED_AS_PRINTF(capacity, literal, value)                                                          \
    do {                                                                                                             \
        StringElement written(capacity);                                                                             \
        frame::write_number(&written.element, literal, value);                                                       \
        EXPECT_EQ(written.text(), printf_text((capacity) + 1, literal "%d", value)) << (capacity) << " " << (value); \
        EXPECT_EQ(written.tail(capacity), "#######") << (capacity);                                                  \
    } while (false)

TEST(TextFormats, NumbersAfterALiteralPrefixReadAsPrintfWritesThemInEveryRoom) {
    for (const uint16_t capacity : kCapacities) {
        for (const int v : kInts) {
            EXPECT_PREFIXED_AS_PRINTF(capacity, "", v);
            EXPECT_PREFIXED_AS_PRINTF(capacity, "+", v);
            EXPECT_PREFIXED_AS_PRINTF(capacity, "FL", v);
            EXPECT_PREFIXED_AS_PRINTF(capacity, "SIXTEEN CHARS...", v);
        }
    }
}

// A table's text picked by its row is written as that row's literal would be; a row that is not
// there leaves the text as it was, and the show_ forms light the element either way.
constexpr const char *kTexts[] = {"", "NA", "SIXTEEN CHARS...",
                                  "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
constexpr frame::TextRow kNamed[] = {{4, "DRY"}, {-1, "SIXTEEN CHARS..."}, {4, "SECOND FOUR"}, {INT_MIN, "LOW"}};

TEST(TextFormats, ATablesTextByItsRowReadsAsPrintfWritesIt) {
    struct Case {
        int32_t value;
        const char *indexed;  // null: no row at that index
        const char *matched;  // null: no row holds that value
    };
    // clang-format off
    const Case kCases[] = {
        {0,       "",                 nullptr},
        {1,       "NA",               nullptr},
        {2,       "SIXTEEN CHARS...", nullptr},
        {3,       kTexts[3],          nullptr},
        {4,       nullptr,            "DRY"},  // the first row holding it
        {-1,      nullptr,            "SIXTEEN CHARS..."},
        {INT_MIN, nullptr,            "LOW"},
        {INT_MAX, nullptr,            nullptr},
    };
    // clang-format on
    for (const uint16_t capacity : kCapacities) {
        for (const Case &c : kCases) {
            const auto expect = [&](StringElement &s, const char *text, const char *how) {
                EXPECT_EQ(s.text(), text ? printf_text(capacity + 1, "%s", text) : printf_text(capacity + 1, "KEPT"))
                    << how << " " << c.value << " in " << capacity;
                EXPECT_EQ(s.tail(capacity), "#######") << how << " " << c.value << " in " << capacity;
            };
            StringElement by_row(capacity), shown_by_row(capacity), by_value(capacity), shown_by_value(capacity);
            for (StringElement *s : {&by_row, &shown_by_row, &by_value, &shown_by_value})
                frame::set_text(&s->element, "KEPT");
            frame::write_row_text<kTexts>(&by_row.element, c.value);
            expect(by_row, c.indexed, "row");
            frame::show_row_text<kTexts>(&shown_by_row.element, c.value);
            expect(shown_by_row, c.indexed, "shown row");
            EXPECT_NE(shown_by_row.element.header.image_flags & IMAGE_USE_BRIGHT, 0u);
            frame::write_matching_text<kNamed>(&by_value.element, c.value);
            expect(by_value, c.matched, "value");
            frame::show_matching_text<kNamed>(&shown_by_value.element, c.value);
            expect(shown_by_value, c.matched, "shown value");
            EXPECT_NE(shown_by_value.element.header.image_flags & IMAGE_USE_BRIGHT, 0u);
        }
    }
}

TEST(TextFormats, ALiteralTextAndANullTextReadAsPrintfWritesThem) {
    StringElement s(16);
    frame::set_text(&s.element, "FEET");
    EXPECT_EQ(s.text(), "FEET");
    const char *volatile none = nullptr;  // hidden from the compiler's own format checks
    const char *volatile format = "%s";
    frame::set_text(&s.element, format, none);
    EXPECT_EQ(s.text(), printf_text(17, format, none));
    frame::set_text(&s.element, "FEET");
    frame::write_text(&s.element, none);
    EXPECT_EQ(s.text(), printf_text(17, format, none));
    const char *volatile framed = "<%s>";
    frame::set_text(&s.element, framed, none);
    EXPECT_EQ(s.text(), printf_text(17, framed, none));

    frame::show_text(&s.element, "KEPT");
    frame::show_text(&s.element, none);  // no text: the element keeps the one it shows
    EXPECT_EQ(s.text(), "KEPT");
}

TEST(TextFormats, AnElementWithoutABufferIsLeftAlone) {
    ELEMENT_STRING e{};
    e.max_string_length = 16;
    frame::set_text(&e, "%s", "TAXI");
    frame::set_text(&e, "%d", 5);
    frame::set_text(&e, "%.0f KG", 5.0);
    frame::write_text(&e, "TAXI");
    frame::write_number(&e, 5);
    frame::write_number(&e, "+", 5);
    frame::show_text(&e, "TAXI");
    frame::show_number(&e, 5);
    frame::show_unsigned(&e, 5u);
    frame::finish_logic_string(&e);
    frame::finish_logic_string(&e, "%.2f");
    frame::finish_logic_fixed(&e, 2);
    EXPECT_NE(e.header.image_flags & IMAGE_USE_BRIGHT, 0u);  // the show_ rules still light it
}

}  // namespace
