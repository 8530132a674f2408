// Conversions of simulator readings to the 32-bit integers the crew works with.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace frame {

// Truncation toward zero into a 32-bit integer. A reading outside that range is held at its end and
// one that is not a number gives 0, so no simulator value makes the conversion undefined.
inline int32_t truncate(double v) {
    // Inside the open range every value truncates to a 32-bit integer; not a number fails both tests.
    if (v > -2147483649.0 && v < 2147483648.0) return static_cast<int32_t>(v);
    if (std::isnan(v)) return 0;
    return v > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

}  // namespace frame
