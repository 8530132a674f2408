// Steady panel updates of the whole loaded suite, for a tool that measures them from outside:
// scripts/measure.sh runs this under callgrind and counts only what runs inside
// crew_measured_updates, so the suite's loading and its first updates are left out.
//   crew_updates [--own] [--aircraft] [UPDATES]     (default 1000)
// --own: a host that records and compares nothing, which leaves the gauges' own work and the
// services they call; --aircraft: the reacting aircraft of the default flight answers the crew.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "suite.hpp"

// Not inlined, so that the measuring tool finds it by its name.
extern "C" [[gnu::noinline]] void crew_measured_updates(crew::Sim &sim, int updates) { sim.tick(updates); }

int main(int argc, char **argv) {
    bool recording = true, aircraft = false;
    int updates = 1000;
    for (int i = 1; i < argc; ++i) {
        char *end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (std::strcmp(argv[i], "--own") == 0) {
            recording = false;
        } else if (std::strcmp(argv[i], "--aircraft") == 0) {
            aircraft = true;
        } else if (*argv[i] != '\0' && *end == '\0' && n > 0 && n <= 100'000'000) {
            updates = static_cast<int>(n);
        } else {
            std::fprintf(stderr, "usage: crew_updates [--own] [--aircraft] [UPDATES]\n");
            return 2;
        }
    }
    auto sim = crew::bench::loaded_suite(recording, aircraft);
    if (sim->loaded().empty()) {
        std::fprintf(stderr, "crew_updates: no gauge loaded: the gauges folder is empty\n");
        return 1;
    }
    crew_measured_updates(*sim, updates);
    std::printf("%zu gauges, %d updates\n", sim->loaded().size(), updates);
    return 0;
}
