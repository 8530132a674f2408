// The outside registrar: the gauge of the aircraft's panel that registers the 55 crew variables
// which the system's modules only bind. The replacement host registers them as 32-bit integers
// (0 unless Options::crew_vars sets them) before any module installs, and keeps them for as long
// as the modules run.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace crew {

// The 55 names, in the order of the crew-variable directory. Their count is this table's size.
// clang-format off
inline constexpr auto kOutsideRegistrarNames = std::to_array<std::string_view>({
    "acca",       "alttran1",     "alttran2",     "alttran3",    "alttran4",
    "aptev",      "arrh",         "arrm",         "brief",       "cabinann",
    "checklist",  "eai",          "engtalk",      "exit1x",      "extpower",
    "faissuenum", "flex",         "focomm_e",     "focomm_w",    "focomm_t",
    "focomm_wp",  "focomm_g",     "fotakeoff",    "freightyes",  "gateagent",
    "green",      "red",          "hdgtran1",     "hdgtran2",    "hdgtran3",
    "isthruflight", "landingbrake", "landingflap", "lightson",   "lightswitch",
    "open_main",  "padest",       "panelstate",   "pfa",         "pursertalk",
    "pushbackreq", "region",      "resetpf",      "toflap",      "transalt",
    "translevel", "tugconnect",   "tugrepeat",    "unitskg",     "v1",
    "vr",         "v2",           "v3",           "vatsim",      "wai",
});
// clang-format on

std::span<const std::string_view> outside_registrar_names();

}  // namespace crew
