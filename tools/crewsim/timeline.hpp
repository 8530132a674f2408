// The picture of a run a user would rather look at than read: altitude and speed over time, the
// crew's phase as bands behind them, and every voice as a mark on its speaker's lane, the voices
// that started over another one drawn as such. Written as one self-contained SVG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "crew/files.hpp"
#include "voices.hpp"

namespace crew::scenario {

struct TimelineSample {
    int64_t update = 0;
    double altitude = 0.0;  // feet (token 74)
    double speed = 0.0;     // knots: indicated airspeed (token 61), or ground speed on the ground
    int32_t phase = 0;      // `checklist`
};

class Timeline {
public:
    // One sample per update; a sample for an update already sampled replaces nothing. However long
    // the run, at most kMaxSamples are kept: past that every other one goes (a phase's first stays)
    // and later ones are kept half as often, so memory stays bounded and the picture, one point per
    // pixel column, looks the same.
    void add(const TimelineSample &s);
    static constexpr std::size_t kMaxSamples = 1 << 18;

    // The SVG text: `updates` long at `rate` updates per second.
    std::string svg(const VoiceLog &voices, int64_t updates, int rate) const;
    // Writes the SVG into `out` (open) and puts it in place; false with `error` when it cannot.
    bool write(files::OutputFile &out, const VoiceLog &voices, int64_t updates, int rate, std::string &error) const;

private:
    void thin();

    std::vector<TimelineSample> samples_;
    int64_t stride_ = 1;  // updates between kept samples
};

// The timeline's label of a phase ("TAXI", "CRUISE"), or its number.
std::string phase_name(int32_t phase);

}  // namespace crew::scenario
