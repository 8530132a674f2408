// The outside registrar: the gauge of the aircraft's panel that registers the 55 crew variables
// which the system's modules only bind. The replacement host registers them as 32-bit integers
// (0 unless Options::crew_vars sets them) before any module installs, and keeps them for as long
// as the modules run.
#pragma once

#include <span>
#include <string_view>

namespace crew {

// The 55 names, in the order of the crew-variable directory.
std::span<const std::string_view> outside_registrar_names();

}  // namespace crew
