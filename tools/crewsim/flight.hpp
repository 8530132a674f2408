// The built-in default flight: the files of scenarios/fly, embedded into the executable at build
// time so that `crewsim fly` works from any directory.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "embedded.hpp"
#include "scenario.hpp"

namespace crew::scenario {

// The flight's files in name order (generated from the folder by embed_files.cmake).
std::span<const EmbeddedFile> default_flight_files();

// The same, as parser sources; relative paths in them are taken from the current directory.
std::vector<Source> default_flight();

}  // namespace crew::scenario
