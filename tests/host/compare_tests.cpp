// The host's fast compares after every callback against the library's compare: a text with its
// terminator, and a span of shared integers, over every length up to a few words and a difference
// at every place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "sim_impl.hpp"

namespace {

// The buffers agree on the text and its terminator but hold 0x11 and 0x77 in the eight bytes
// behind it, so a compare that lets those bytes count fails the first check.
TEST(TextCompare, SeesEveryChangeOfATextOrItsTerminatorAndNothingPastIt) {
    for (std::size_t n = 0; n <= 40; ++n) {
        std::vector<unsigned char> a(n + 1 + 8, 0x11), b(n + 1 + 8, 0x77);  // differ past the terminator
        for (std::size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<unsigned char>('A' + i % 26);
        a[n] = b[n] = '\0';
        EXPECT_TRUE(crew::detail::same_text(a.data(), b.data(), n)) << n;
        for (std::size_t at = 0; at <= n; ++at) {
            // memcmp over n + 1 bytes sets the expected answer. The text is all capitals, so only
            // '\0' written at place n changes nothing and must still compare as same; 'z' and 0x80
            // differ at every place.
            for (unsigned char to : {static_cast<unsigned char>('\0'), static_cast<unsigned char>('z'),
                                     static_cast<unsigned char>(0x80)}) {
                std::vector<unsigned char> c = a;
                c[at] = to;
                const bool same = std::memcmp(c.data(), b.data(), n + 1) == 0;
                EXPECT_EQ(crew::detail::same_text(c.data(), b.data(), n), same) << n << " at " << at;
                EXPECT_EQ(crew::detail::same_text(b.data(), c.data(), n), same) << n << " at " << at;
            }
        }
    }
}

TEST(SpanCompare, SeesAChangeOfAnyIntegerOfAnyLengthOfSpan) {
    for (uint32_t n = 1; n <= 80; ++n) {
        std::vector<int32_t> now(n), last(n);
        // The product wraps in unsigned arithmetic, and the odd factor keeps all the integers of a
        // span distinct: 0 for i = 0, then -1640531535 for i = 1.
        for (uint32_t i = 0; i < n; ++i) now[i] = last[i] = static_cast<int32_t>(i * 2654435761u);
        EXPECT_TRUE(crew::detail::VarSnapshot::same(now.data(), last.data(), n)) << n;
        // all_same over several spans: this one between two that are the same.
        const auto all_same = [&](const std::vector<int32_t> &a) {
            const int32_t fixed[5] = {1, 2, 3, 4, 5};
            // The outer spans compare fixed with itself, so only the middle one can make the
            // result false, and a walk that stops after the first span or looks only at the last
            // is caught. The const_cast merely fits the field's type.
            const crew::detail::VarSpan spans[] = {{fixed, const_cast<int32_t *>(fixed), 0, 5},
                                                   {a.data(), last.data(), 0, n},
                                                   {fixed, const_cast<int32_t *>(fixed), 0, 2}};
            return crew::detail::VarSnapshot::all_same(std::begin(spans), std::end(spans));
        };
        EXPECT_TRUE(all_same(now)) << n;
        // same_wide is called directly only from eight integers up and with wide_ set; otherwise
        // only the calls to same and all_same test this length.
        if (n >= 8 && crew::detail::VarSnapshot::wide_) {
            EXPECT_TRUE(crew::detail::VarSnapshot::same_wide(now.data(), last.data(), n)) << n;
        }
        for (uint32_t at = 0; at < n; ++at) {
            for (int32_t by : {1, -1, INT32_MIN}) {
                std::vector<int32_t> changed = now;
                // Adding as unsigned avoids signed overflow. None of the three steps is zero
                // modulo 2^32, so the integer always changes and the checks need no exception;
                // INT32_MIN flips just the top bit.
                changed[at] = static_cast<int32_t>(static_cast<uint32_t>(changed[at]) + static_cast<uint32_t>(by));
                EXPECT_FALSE(crew::detail::VarSnapshot::same(changed.data(), last.data(), n)) << n << " at " << at;
                EXPECT_FALSE(all_same(changed)) << n << " at " << at;
                if (n >= 8 && crew::detail::VarSnapshot::wide_) {
                    EXPECT_FALSE(crew::detail::VarSnapshot::same_wide(changed.data(), last.data(), n))
                        << n << " at " << at;
                }
            }
        }
    }
}

}  // namespace
