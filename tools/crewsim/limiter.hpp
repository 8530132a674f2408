// The run's mix goes through a look-ahead peak limiter before it is written: voices that start
// together add up past full scale, and the limiter turns the whole mix down just before such a
// peak and back up after it, so every voice stays audible and no sample is clipped. A mix whose
// peaks stay below the ceiling passes unchanged (only delayed by the look-ahead, which the caller
// takes back by flushing at the end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace crew::scenario {

class Limiter {
public:
    // -1.1 dBFS: the day's peak stays at or below -1 dBFS after the 16-bit rounding too.
    static constexpr float kCeiling = 0.881f;

    explicit Limiter(int32_t sample_rate, float ceiling = kCeiling);

    // Takes the next samples; appends to `out` the ones that are ready, `lookahead()` behind.
    void process(std::span<const float> in, std::vector<float> &out);
    // Appends the samples still held back, so that out has as many samples as went in; the last call.
    void flush(std::vector<float> &out);

    std::size_t lookahead() const { return window_ - 1; }

private:
    void step(float x, std::vector<float> &out);

    // Rings of `window_` slots, allocated once, so that a long day allocates nothing per sample.
    float ceiling_;
    std::size_t window_;  // look-ahead samples + 1: the gain ramps down over this many
    double release_;      // how fast the gain comes back up, per sample
    std::size_t taken_ = 0;
    std::size_t given_ = 0;
    std::vector<float> delayed_;  // the input, until its gain is known (sample n in slot n % window_)
    struct Need {
        std::size_t sample;
        float gain;  // the gain the sample needs to stay under the ceiling
    };
    std::vector<Need> minimum_;  // the window's needs in increasing order of gain, a ring from `first_`
    std::size_t first_ = 0, count_ = 0;
    std::vector<float> lows_;  // the lowest need of each sample's window (slot n % window_)
    double lows_sum_ = 0;
    double gain_ = 1.0;
};

}  // namespace crew::scenario
