// A file built into the executable (by embed_files.cmake).
#pragma once

#include <string_view>

namespace crew::scenario {

struct EmbeddedFile {
    std::string_view name;  // its path under the source tree ("scenarios/fly/00-setup.toml")
    std::string_view text;
};

}  // namespace crew::scenario
