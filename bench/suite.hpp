// The whole suite as the benchmark and the allocation check load it: every gauge of the default
// panel configuration, its windows open, warmed up past the first draw.
#pragma once

#include <memory>

#include "crew/sim.hpp"

namespace crew::bench {
// recording false: the host records and compares nothing (the gauges' own cost). aircraft: the
// reacting aircraft answers the crew, as in the default flight.
std::unique_ptr<Sim> loaded_suite(bool recording = true, bool aircraft = false);
}  // namespace crew::bench
