// The viewer's page, built into the executable from tools/crewsim/web/.
#pragma once

#include <span>

#include "embedded.hpp"

namespace crew::scenario {

std::span<const EmbeddedFile> web_files();

}  // namespace crew::scenario
