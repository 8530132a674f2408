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
      release_(1.0 - std::exp(-1.0 / (0.08 * std::max(1, sample_rate)))) {}

void Limiter::step(float x, std::vector<float> &out) {
    const std::size_t n = taken_++;
    const float size = std::fabs(x);
    const float need = size > ceiling_ ? ceiling_ / size : 1.0f;
    while (!minimum_.empty() && minimum_.back().second >= need) minimum_.pop_back();
    minimum_.emplace_back(n, need);
    while (minimum_.front().first + window_ <= n) minimum_.pop_front();
    const float low = minimum_.front().second;
    lows_.push_back(low);
    lows_sum_ += low;
    if (lows_.size() > window_) {
        lows_sum_ -= lows_.front();
        lows_.pop_front();
    }
    delayed_.push_back(x);
    if (delayed_.size() < window_) return;
    const double mean = lows_sum_ / static_cast<double>(window_);
    gain_ = std::min(mean, gain_ + (1.0 - gain_) * release_);
    out.push_back(static_cast<float>(delayed_.front() * gain_));
    delayed_.pop_front();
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
