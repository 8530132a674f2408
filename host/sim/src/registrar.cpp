#include "crew/registrar.hpp"

#include <array>

namespace crew {
namespace {

// clang-format off
constexpr std::array<std::string_view, 55> kNames = {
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
};
// clang-format on

}  // namespace

std::span<const std::string_view> outside_registrar_names() { return kNames; }

}  // namespace crew
