// Conversions of simulator readings to the 32-bit integers the crew works with.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace frame {

// Truncation toward zero into a 32-bit integer. A reading outside that range is held at its end and
// one that is not a number gives 0, so no simulator value makes the conversion undefined.
inline int32_t truncate(double v) {
#if defined(__SSE2__)
    // The processor's truncation gives the lowest integer for every value it cannot convert (not a
    // number, or out of range), and for that value itself: only then are the rules below asked.
    const int32_t converted = _mm_cvttsd_si32(_mm_set_sd(v));
    if (converted != std::numeric_limits<int32_t>::min()) [[likely]]
        return converted;
#endif
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace frame
