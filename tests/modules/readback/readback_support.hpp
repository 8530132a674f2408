// Helpers for the read-back tests: start the host with `simvars` and `readback`, give `pfa` a
// command for one update, and read readback's two groups, kPf and kVspeed, back out of the trace
// with the shared readers (added, played, deletes).
//
// Recordings are written as the path after "sound\jumpseat\md11\" with forward slashes
// ("pf/altim.wav"), and digit runs through ca("2992") and fo("_430"), where '_' is the voice's blank.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "crew/sim.hpp"
#include "crew_test.hpp"

namespace readback_test {

using crew_test::added;
using crew_test::deletes;
using crew_test::Files;
using crew_test::played;
using crew_test::problems;

inline constexpr crew_test::Group kPf{"readback", "pf"};
inline constexpr crew_test::Group kVspeed{"readback", "vspeed"};

// Setting 29.92 and 430.7 feet, in a phase that resets nothing.
inline crew::Options options() {
    crew::Options o;
    o.modules = {"simvars", "readback"};
    o.crew_vars = {{"alttran1", 2},  {"alttran2", 9}, {"alttran3", 9},      {"alttran4", 2},
                   {"checklist", 3}, {"green", 0},    {"v1", 145},          {"vr", 150},
                   {"v2", 160},      {"v3", 180},     {"translevel", 18000}};
    o.tokens = {{74, 430.7}};
    return o;
}

// The host, one update in: readback's window is open, so that update ends with its first draw,
// which would otherwise clear counters under a test's feet.
inline std::unique_ptr<crew::Sim> start(crew::Options o = options()) {
    auto sim = std::make_unique<crew::Sim>(std::move(o));
    sim->tick(1);
    return sim;
}

// Writes the command and runs one update; returns the trace position before that update.
inline std::size_t command(crew::Sim &sim, int32_t pfa, int updates = 1) {
    const std::size_t mark = sim.mark();
    sim.set_var("pfa", pfa);
    sim.tick(updates);
    return mark;
}

inline Files digits(const char *folder, std::string_view run) {
    Files out;
    for (char c : run)
        out.push_back(std::string(folder) + "/" + (c == '_' ? std::string("blank") : std::string(1, c)) + ".wav");
    return out;
}
inline Files ca(std::string_view run) { return digits("numca", run); }
inline Files fo(std::string_view run) { return digits("numfo", run); }

inline Files join(std::initializer_list<Files> parts) {
    Files out;
    for (const Files &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The altimeter read-back with every setting digit in range and the altitude read.
inline Files altimeter_exchange(std::string_view setting, std::string_view reading) {
    return join({{"pf/altim.wav"},
                 ca(setting),
                 {"pf/reading.wav"},
                 ca(reading),
                 {"pf/foaltim.wav"},
                 fo(setting),
                 {"pf/onstandby.wav"},
                 fo(setting),
                 {"pf/readingfo.wav"},
                 fo(reading),
                 {"pf/ftxchecked.wav"}});
}

}  // namespace readback_test
