#include "limiter.hpp"

#include <algorithm>
#include <cmath>

namespace crew::scenario {

// The gain each output sample gets is the mean, over the look-ahead window, of the lowest gain any
// sample of a window needs; every one of those windows holds the sample itself, so the mean is never
// above what the sample needs: no sample passes the ceiling, and the gain falls smoothly over 5 ms
// before a peak instead of in one step. It comes back up over about 80 ms.
Limiter::Limiter(int32_t sample_rate, float ceiling)
    : ceiling_(ceiling),
      window_(static_cast<std::size_t>(std::max(1, sample_rate / 200)) + 1),
      release_(1.0 - std::exp(-1.0 / (0.08 * std::max(1, sample_rate)))),
      delayed_(window_),
      minimum_(window_),
      lows_(window_, 1.0f) {
    lows_sum_ = static_cast<double>(window_);  // before the first sample, nothing needs turning down
}

void Limiter::step(float x, std::vector<float> &out) {
    const std::size_t n = taken_++;
    const float size = std::fabs(x);
    const float need = size > ceiling_ ? ceiling_ / size : 1.0f;
    // The lowest need of the last `window_` samples: drop the needs that this one undercuts or that
    // left the window, then it joins at the back.
    auto at = [&](std::size_t i) -> Need & { return minimum_[(first_ + i) % window_]; };
    while (count_ > 0 && at(count_ - 1).gain >= need) --count_;
    while (count_ > 0 && at(0).sample + window_ <= n) {
        first_ = (first_ + 1) % window_;
        --count_;
    }
    at(count_++) = Need{n, need};
    const float low = at(0).gain;
    float &slot = lows_[n % window_];
    lows_sum_ += static_cast<double>(low) - static_cast<double>(slot);
    slot = low;
    delayed_[n % window_] = x;
    if (n + 1 < window_) return;
    // Sample n + 1 - window_ gets the mean of the lows of the windows that hold it.
    const double mean = lows_sum_ / static_cast<double>(window_);
    gain_ = std::min(mean, gain_ + (1.0 - gain_) * release_);
    out.push_back(static_cast<float>(delayed_[(n + 1) % window_] * gain_));
    ++given_;
}

void Limiter::process(std::span<const float> in, std::vector<float> &out) {
    for (float x : in) step(x, out);
}

void Limiter::flush(std::vector<float> &out) {
    // Silence pushed in after the last sample carries the held-back ones out.
    const std::size_t taken = taken_;
    while (given_ < taken) step(0.0f, out);
}

}  // namespace crew::scenario
