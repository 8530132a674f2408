// Helpers for the read-back tests: start the host with `simvars` and `readback`, give `pfa` a
// command for one update, and read the groups back out of the trace.
//
// Recordings are written as the path after "sound\jumpseat\md11\" with forward slashes
// ("pf/altim.wav"), and digit runs through ca("2992") and fo("_430"), where '_' is the voice's blank.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "crew/sim.hpp"

namespace readback_test {

using Files = std::vector<std::string>;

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

inline std::string short_name(const std::string &path) {
    constexpr std::string_view kRoot = "sound\\jumpseat\\md11\\";
    std::string out = path;
    if (out.compare(0, kRoot.size(), kRoot) == 0) {
        out.erase(0, kRoot.size());
    } else {
        ADD_FAILURE() << "recording outside the sound folder: " << path;
    }
    for (char &c : out)
        if (c == '\\') c = '/';
    return out;
}

inline std::vector<crew::Record> records(const crew::Sim &sim, crew::Kind kind, std::string_view group,
                                         std::size_t from) {
    std::vector<crew::Record> out;
    const crew::Trace &t = sim.trace();
    for (std::size_t i = from; i < t.size(); ++i)
        if (t[i].kind == kind && t[i].module == "readback" && t[i].group == group) out.push_back(t[i]);
    return out;
}

// The files readback appended to a group since `from`.
inline Files added(const crew::Sim &sim, std::string_view group, std::size_t from = 0) {
    Files out;
    for (const auto &r : records(sim, crew::Kind::GroupAdd, group, from)) out.push_back(short_name(r.text));
    return out;
}

// Each play of a group since `from`, with the files it played.
inline std::vector<Files> played(const crew::Sim &sim, std::string_view group, std::size_t from = 0) {
    std::vector<Files> out;
    for (const auto &r : records(sim, crew::Kind::GroupPlay, group, from)) {
        Files files;
        for (const auto &f : r.files) files.push_back(short_name(f));
        out.push_back(files);
    }
    return out;
}

inline std::size_t deleted(const crew::Sim &sim, std::string_view group, std::size_t from = 0) {
    return records(sim, crew::Kind::GroupDelete, group, from).size();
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

// What the host noticed going wrong (a call before initialise, an unregistered name, ...).
inline std::vector<std::string> problems(const crew::Sim &sim) {
    std::vector<std::string> out;
    for (const auto &r : sim.trace())
        if (r.kind == crew::Kind::Problem) out.push_back(r.module + ": " + r.text);
    return out;
}

}  // namespace readback_test
