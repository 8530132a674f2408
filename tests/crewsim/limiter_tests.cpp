// The mix's limiter: a quiet mix passes untouched, a loud one never passes the ceiling, two voices
// summed past full scale both stay audible in their own proportion, the gain comes back after a
// peak, and how the mix is cut into blocks changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "limiter.hpp"

namespace {

using crew::scenario::Limiter;

constexpr int kRate = 22050;

std::vector<float> make(double seconds, const std::function<double(double)> &at) {
    std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(at(static_cast<double>(i) / kRate));
    return s;
}

double sine(double hz, double t) { return std::sin(2.0 * std::numbers::pi * hz * t); }

std::vector<float> limit(const std::vector<float> &in, std::size_t block = 4096) {
    Limiter l(kRate);
    std::vector<float> out;
    for (std::size_t i = 0; i < in.size(); i += block)
        l.process(std::span<const float>(in).subspan(i, std::min(block, in.size() - i)), out);
    l.flush(out);
    return out;
}

float peak(const std::vector<float> &s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

// The strength of one frequency in a stretch of samples (a single bin of a Fourier transform).
double strength(const std::vector<float> &s, double hz, std::size_t from, std::size_t to) {
    double re = 0, im = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double a = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        re += s[i] * std::cos(a);
        im += s[i] * std::sin(a);
    }
    return std::hypot(re, im) / static_cast<double>(to - from);
}

TEST(Limiter, AMixBelowTheCeilingPassesUntouchedAndAsLongAsItCame) {
    struct Case {
        const char *name;
        std::vector<float> mix;
    };
    const Case cases[] = {
        {"silence", make(0.5, [](double) { return 0.0; })},
        {"a voice at -3 dBFS", make(1.0, [](double t) { return 0.707 * sine(440, t); })},
        {"just under the ceiling", make(0.2, [](double t) { return 0.88 * sine(1000, t); })},
        {"shorter than the look-ahead", std::vector<float>{0.1f, -0.2f, 0.3f}},
        {"nothing", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(limit(c.mix), c.mix);
    }
}

TEST(Limiter, NoSampleOfALoudMixPassesTheCeiling) {
    struct Case {
        const char *name;
        std::vector<float> mix;
    };
    const Case cases[] = {
        {"two full-scale voices at once", make(1.0, [](double t) { return sine(300, t) + sine(470, t); })},
        {"one sample far past full scale",
         make(0.3, [](double t) { return std::fabs(t - 0.1) < 0.5 / kRate ? 4.0 : 0.2 * sine(200, t); })},
        {"a square wave at 1.5", make(0.5, [](double t) { return sine(50, t) >= 0 ? 1.5 : -1.5; })},
        {"five voices starting together", make(0.5,
                                               [](double t) {
                                                   return t < 0.2 ? 0.0
                                                                  : 0.7 * (sine(220, t) + sine(330, t) + sine(440, t) +
                                                                           sine(550, t) + sine(660, t));
                                               })},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = limit(c.mix);
        ASSERT_EQ(out.size(), c.mix.size());
        EXPECT_LE(peak(out), Limiter::kCeiling * 1.000001f);
        EXPECT_GT(peak(out), 0.5f) << "limited far more than needed";
    }
    // -1 dBFS, after the rounding to 16 bits.
    EXPECT_LE(std::round(Limiter::kCeiling * 32767.0f) / 32768.0f, std::pow(10.0f, -1.0f / 20.0f));
}

TEST(Limiter, TwoVoicesSummedPastFullScaleBothStayAudibleInTheirProportion) {
    // One voice at full scale, another at half of it, over each other for a second.
    const auto mix = make(1.0, [](double t) { return 0.9 * sine(300, t) + 0.45 * sine(1100, t); });
    const auto out = limit(mix);
    const std::size_t from = kRate / 4, to = kRate * 3 / 4;  // well inside the overlap
    const double loud = strength(out, 300, from, to), soft = strength(out, 1100, from, to);
    EXPECT_GT(soft, 0.1) << "the quieter voice is lost";
    EXPECT_NEAR(soft / loud, 0.5, 0.05) << "the limiter changed how the voices stand to each other";
}

TEST(Limiter, TheGainComesBackAfterAPeak) {
    // A loud burst of a tenth of a second, then a quiet voice.
    const auto mix = make(1.5, [](double t) { return t < 0.1 ? 3.0 * sine(500, t) : 0.3 * sine(500, t); });
    const auto out = limit(mix);
    EXPECT_LE(peak(out, 0, kRate / 10), Limiter::kCeiling * 1.000001f);
    // Half a second after the burst the quiet voice is back at its own level.
    EXPECT_NEAR(peak(out, kRate * 6 / 10, kRate), 0.3f, 0.005f);
}

TEST(Limiter, HowTheMixIsCutIntoBlocksChangesNothing) {
    const auto mix = make(0.7, [](double t) { return 1.6 * sine(330, t) * sine(3, t); });
    const auto whole = limit(mix, mix.size());
    for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{110}, std::size_t{65536}}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(limit(mix, block), whole);
    }
}

}  // namespace
