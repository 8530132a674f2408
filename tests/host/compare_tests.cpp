// The host's compare of shared integers after every callback: a watch of spans, over many lengths
// and a difference at every place.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "sim_impl.hpp"

namespace {

// A watch of one, two or three spans of many lengths, in either order: every integer of every span
// is seen.
TEST(WatchCompare, SeesAChangeOfAnyIntegerOfAnySpanOfTheWatch) {
    const uint32_t others[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 33, 64, 65};
    for (uint32_t n = 1; n <= 72; ++n) {
        for (uint32_t m : others) {
            for (uint32_t third : {0u, 3u}) {
                const uint32_t sizes[] = {n, m, third};
                std::vector<std::vector<int32_t>> now, last;
                for (uint32_t size : sizes) {
                    // A size of 0 leaves its span out: m = 0 with third = 0 gives a watch of one
                    // span, and 72, 65, 3 a watch of three.
                    if (size == 0) continue;
                    std::vector<int32_t> v(size);
                    // The multiplication wraps in 32 bits and its factor is odd, so the integers
                    // of one span all differ from each other.
                    for (uint32_t i = 0; i < size; ++i) v[i] = static_cast<int32_t>((i + size) * 2654435761u);
                    now.push_back(v);
                    last.push_back(v);
                }
                for (bool reversed : {false, true}) {
                    std::vector<crew::detail::VarSpan> spans;
                    for (std::size_t k = 0; k < now.size(); ++k) {
                        const std::size_t s = reversed ? now.size() - 1 - k : k;
                        // The spans point into now and last, so neither may be resized while the
                        // watch is in use.
                        spans.push_back({now[s].data(), last[s].data(), 0, static_cast<uint32_t>(now[s].size())});
                    }
                    crew::detail::VarWatch watch;
                    EXPECT_FALSE(watch.same()) << "a watch never made";
                    watch.make(spans, 7);
                    EXPECT_EQ(watch.generation(), 7u);
                    EXPECT_TRUE(watch.same()) << n << " " << m << " " << third;
                    for (auto &span : now) {
                        for (auto &v : span) {
                            for (int32_t by : {1, INT32_MIN}) {
                                const int32_t was = v;
                                // Unsigned addition wraps instead of overflowing. Adding 1 flips
                                // the lowest bit and INT32_MIN the top bit alone, so 5 becomes
                                // 0x80000005.
                                v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(by));
                                EXPECT_FALSE(watch.same())
                                    << n << " " << m << " " << third << " at " << (&v - span.data());
                                // Put back before the next place is tried: a difference left
                                // standing would make every later check pass whatever the watch
                                // sees.
                                v = was;
                            }
                        }
                    }
                    // All values are restored by now, so the spans are equal again and only forget
                    // can turn the answer to false.
                    watch.forget();
                    EXPECT_FALSE(watch.same()) << "a watch forgotten";
                }
            }
        }
    }
}

}  // namespace
