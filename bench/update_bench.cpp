// One panel update of the whole loaded suite: every gauge's update service and element callbacks,
// and the draw service of the gauges whose windows are open.
#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "suite.hpp"

namespace {

void PanelUpdate_WholeSuite(benchmark::State &state) {
    auto sim = crew::bench::loaded_suite();
    const auto before = crew::bench::allocations();
    for (auto _ : state) sim->tick(1);
    state.counters["allocs_per_update"] = benchmark::Counter(
        static_cast<double>(crew::bench::allocations() - before) / static_cast<double>(state.iterations()));
    state.counters["gauges"] = static_cast<double>(sim->loaded().size());
}
BENCHMARK(PanelUpdate_WholeSuite);

}  // namespace

BENCHMARK_MAIN();
