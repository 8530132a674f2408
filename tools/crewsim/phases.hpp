// The crew's phases (the shared `checklist`) as a user names them: the texts the crew bar shows for
// each, and the short label of the phase's band in the timeline. One table, read by the scenario
// reader (`until = { phase = "AFTER LANDING" }`), the timeline and the practice check.
#pragma once

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "frame/crew_phase.hpp"

namespace crew::scenario {

struct PhaseName {
    int32_t phase;
    std::string_view bar;    // what the crew bar shows on entering the phase
    std::string_view later;  // what it shows once the phase is under way ("" when the same)
    std::string_view band;   // the timeline's label (the descent phase also covers the cruise)
};

// clang-format off
inline constexpr PhaseName kPhaseNames[] = {
    {frame::phase::final_cockpit_prep, "FINAL COCKPIT PREP", "",               "COCKPIT PREP"},
    {frame::phase::before_start,       "BEFORE START FLOW",  "BEFORE START",   "BEFORE START"},
    {frame::phase::engine_start,       "ENGINE START",       "",               "ENGINE START"},
    {frame::phase::after_start_flow,   "AFTER START FLOW",   "WAIT",           "AFTER START FLOW"},
    {frame::phase::after_start,        "AFTER START",        "",               "AFTER START"},
    {frame::phase::controls_check,     "CLEAR LEFT",         "CONTROLS CHECK", "CONTROLS CHECK"},
    {frame::phase::taxi,               "TAXI",               "",               "TAXI"},
    {frame::phase::before_takeoff,     "BEFORE TAKEOFF",     "",               "BEFORE TAKEOFF"},
    {frame::phase::takeoff,            "TAKEOFF ROLL - CA",  "TAKEOFF - FO",   "TAKEOFF"},
    {frame::phase::climb,              "CLIMB AND CLEAN UP", "",               "CLIMB AND CLEAN UP"},
    {frame::phase::after_takeoff,      "AFTER TAKEOFF",      "TRANS ALT",      "AFTER TAKEOFF"},
    {frame::phase::descent,            "DESCENT",            "",               "CRUISE"},
    {frame::phase::approach,           "APPROACH",           "",               "APPROACH"},
    {frame::phase::final_approach,     "SLATS-FLAPS",        "FINAL",          "FINAL"},
    {frame::phase::decision,           "DECISION",           "",               "DECISION"},
    {frame::phase::rollout,            "ROLL OUT",           "",               "ROLL OUT"},
    {frame::phase::after_landing,      "AFTER LANDING",      "",               "AFTER LANDING"},
    {frame::phase::parking,            "PARKING",            "",               "PARKING"},
    {frame::phase::leaving,            "LEAVING",            "",               "LEAVING"},
    {frame::phase::go_around,          "GO AROUND",          "",               "GO AROUND"},
    {frame::phase::rejected_takeoff,   "REJECT TO",          "",               "REJECT TO"},
};
// clang-format on

inline const PhaseName *find_phase(int32_t phase) {
    for (const PhaseName &p : kPhaseNames)
        if (p.phase == phase) return &p;
    return nullptr;
}

// A phase by either of its bar texts, in any letter case ("after landing" is phase 16).
inline std::optional<int32_t> phase_by_text(std::string_view text) {
    auto same = [&](std::string_view name) {
        if (name.empty() || name.size() != text.size()) return false;
        for (std::size_t i = 0; i < name.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(name[i])) return false;
        return true;
    };
    for (const PhaseName &p : kPhaseNames)
        if (same(p.bar) || same(p.later)) return p.phase;
    return std::nullopt;
}

// The crew bar's first text of a phase ("AFTER LANDING"), or "PHASE n" for a number it has none for.
inline std::string phase_text(int32_t phase) {
    const PhaseName *p = find_phase(phase);
    return p ? std::string(p->bar) : "PHASE " + std::to_string(phase);
}

}  // namespace crew::scenario
