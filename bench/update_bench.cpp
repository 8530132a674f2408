// One panel update of the whole loaded suite: every gauge's update service and element callbacks,
// and the draw service of the gauges whose windows are open. Once on the recording host (with its
// change records after every callback), once on a host that records nothing, which leaves the
// gauges' own work and the services they call: what an update costs them in the simulator.
#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "suite.hpp"

namespace {

void run(benchmark::State &state, bool recording) {
    auto sim = crew::bench::loaded_suite(recording);
    if (sim->loaded().empty()) {
        state.SkipWithError("no gauge loaded: the gauges folder is empty");
        return;
    }
    const auto before = crew::bench::allocations();
    for (auto _ : state) sim->tick(1);
    state.counters["allocs_per_update"] = benchmark::Counter(static_cast<double>(crew::bench::allocations() - before) /
                                                             static_cast<double>(state.iterations()));
    state.counters["gauges"] = static_cast<double>(sim->loaded().size());
}

void PanelUpdate_WholeSuite(benchmark::State &state) { run(state, true); }
BENCHMARK(PanelUpdate_WholeSuite);

void PanelUpdate_GaugesOwnWork(benchmark::State &state) { run(state, false); }
BENCHMARK(PanelUpdate_GaugesOwnWork);

}  // namespace

BENCHMARK_MAIN();
