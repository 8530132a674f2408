// Fails when a steady-state update of the whole suite allocates on the heap.
#include <cstdio>

#include "alloc_counter.hpp"
#include "suite.hpp"

int main() {
    auto sim = crew::bench::loaded_suite();
    constexpr int kUpdates = 2000;
    const auto before = crew::bench::allocations();
    sim->tick(kUpdates);
    const auto allocated = crew::bench::allocations() - before;
    std::printf("%zu gauges, %d updates: %llu heap allocations\n", sim->loaded().size(), kUpdates,
                static_cast<unsigned long long>(allocated));
    return allocated == 0 ? 0 : 1;
}
