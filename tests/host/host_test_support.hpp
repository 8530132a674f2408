// Helpers shared by the host's tests: the fixture gauges and their panel configuration.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crew/sim.hpp"

namespace host_test {

// fx_a in the bar's window 30000, fx_b in the pop-up window 32000, fx_early and fx_sticky in the
// always-open main window.
inline const char *kFixturePanel = R"(; fixtures
[Window Titles]
Window01=Bar
Window02=Pop-up

[Window00]
ident=MAIN_PANEL
size_mm=1600,1200
gauge00=fx_early!fx_early, 0, 0
gauge01=fx_sticky!fx_sticky, 0, 0

[Window01]
ident=30000
size_mm=944,56
gauge00=fx_a!fx_a, 0, 0

[Window02]
ident=32000
size_mm=500,500
gauge00=fx_b!fx_b, 0, 0
)";

// A fresh scratch folder of this process (tests run in parallel, also from other build folders).
inline std::filesystem::path scratch_dir(const std::string &name) {
    const auto dir = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline crew::Options fixtures(std::vector<std::string> modules) {
    crew::Options o;
    o.gauges_dir = HOST_FIXTURES_DIR;
    o.panel_config = kFixturePanel;
    o.modules = std::move(modules);
    return o;
}

// The fixture's commands (see fixtures/fixture_gauge.cpp).
enum Command {
    kOpenWindow = 1,
    kCloseWindow = 2,
    kNotRootList = 3,
    kRegisterAgain = 4,
    kBindNobody = 5,
    kUnterminated = 6,
    kOverrun = 7,
    kPlay = 8,
    kGroupAdd = 9,
    kGroupPlay = 10,
    kCalcText = 11,
    kCalcInt = 12,
    kVisible = 13,
    kToken = 14,
    kGroupDelete = 15,
    kKeystroke = 16,
    kPost = 17,
    kCalcFloat = 18,
    kText = 19,
    kCalcRewritten = 20,
    kWriteBound = 21,
};

// Gives a fixture a command and runs the update that carries it out.
inline void command(crew::Sim &sim, const std::string &gauge, int cmd, int32_t arg = 0) {
    sim.set_var(gauge + "_arg", arg);
    sim.set_var(gauge + "_cmd", cmd);
    sim.tick(1);
}

inline std::vector<crew::Record> of_kind(const crew::Sim &sim, crew::Kind kind, std::size_t from = 0) {
    return sim.records(kind, from);
}

inline std::vector<std::string> problems(const crew::Sim &sim, std::size_t from = 0) {
    std::vector<std::string> out;
    for (const auto &r : sim.records(crew::Kind::Problem, from)) out.push_back(r.module + ": " + r.text);
    return out;
}

// What the host read and left alone: "file:line: what".
inline std::vector<std::string> notes(const crew::Sim &sim, std::size_t from = 0) {
    std::vector<std::string> out;
    for (const auto &r : sim.records(crew::Kind::Note, from)) out.push_back(r.text);
    return out;
}

// The message of the LoadError a host with these options refuses to start with, or "(loaded)".
inline std::string load_error(const crew::Options &options) {
    try {
        crew::Sim sim(options);
    } catch (const crew::LoadError &e) {
        return e.what();
    }
    return "(loaded)";
}

}  // namespace host_test
