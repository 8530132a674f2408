// Reading an `expect` table: every kind the table of kinds has, each parsed by its own row.
#pragma once

#include "scenario.hpp"
#include "toml_reader.hpp"

namespace crew::scenario {

Expect parse_expect(const toml_reading::Reader &r, const toml::node &node);

}  // namespace crew::scenario
