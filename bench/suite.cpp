/*
 * Builds a parked simulator from fixed options and hands it to the caller already run for 50
 * updates.
 */
#include "suite.hpp"

namespace crew::bench {

std::unique_ptr<Sim> loaded_suite(bool recording, bool aircraft) {
    Options options;
    options.open = {30000, 32000, 40000};
    options.sim["EMPTY WEIGHT"] = 124000.0;
    options.sim["ATC FLIGHT NUMBER"] = std::string("1234");
    options.tokens[60] = 1.0;  // on the ground, parked
    options.record = recording;
    options.aircraft = aircraft;
    auto sim = std::make_unique<Sim>(options);
    // Start-up allocations made here fall before the callers take their baseline count.
    sim->tick(50);
    return sim;
}

}  // namespace crew::bench
