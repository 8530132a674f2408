/*
 * Turns the embedded flight files into parser sources, copying each name and text.
 */
#include "flight.hpp"

namespace crew::scenario {

std::vector<Source> default_flight() {
    std::vector<Source> out;
    for (const EmbeddedFile &f : default_flight_files()) out.push_back({std::string(f.name), std::string(f.text), {}});
    return out;
}

}  // namespace crew::scenario
