// Fails when a steady-state update of the whole suite allocates on the heap: the suite alone, and
// with the reacting aircraft of the default flight, which flies at every update.
#include <cstdio>

#include "alloc_counter.hpp"
#include "suite.hpp"

int main() {
    int rc = 0;
    for (const bool aircraft : {false, true}) {
        auto sim = crew::bench::loaded_suite(true, aircraft);
        constexpr int kUpdates = 2000;
        const auto before = crew::bench::allocations();
        sim->tick(kUpdates);
        const auto allocated = crew::bench::allocations() - before;
        std::printf("%zu gauges%s, %d updates: %llu heap allocations\n", sim->loaded().size(),
                    aircraft ? " and the aircraft" : "", kUpdates, static_cast<unsigned long long>(allocated));
        if (allocated != 0) rc = 1;
        if (sim->loaded().empty()) {
            std::printf("no gauge loaded: an update of nothing allocates nothing\n");
            rc = 1;
        }
    }
    return rc;
}
