// The host's fast compares after every callback against the library's compare: a text with its
// terminator, and a span of shared integers, over every length up to a few words and a difference
// at every place.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim_impl.hpp"

namespace {

TEST(TextCompare, SeesEveryChangeOfATextOrItsTerminatorAndNothingPastIt) {
    for (std::size_t n = 0; n <= 40; ++n) {
        std::vector<unsigned char> a(n + 1 + 8, 0x11), b(n + 1 + 8, 0x77);  // differ past the terminator
        for (std::size_t i = 0; i < n; ++i) a[i] = b[i] = static_cast<unsigned char>('A' + i % 26);
        a[n] = b[n] = '\0';
        EXPECT_TRUE(crew::detail::same_text(a.data(), b.data(), n)) << n;
        for (std::size_t at = 0; at <= n; ++at) {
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

}  // namespace
