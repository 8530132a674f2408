// Matching an `expect` step against the trace since the previous one and the current state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crew/sim.hpp"
#include "crew/trace.hpp"
#include "scenario.hpp"

namespace crew::scenario {

// The current state an expectation reads: what the harness can answer now.
class World {
public:
    virtual ~World() = default;
    virtual std::optional<int32_t> var(std::string_view name) const = 0;
    virtual std::vector<std::string> shown(std::string_view gauge) const = 0;
    virtual bool window_open(uint32_t ident) const = 0;
    virtual std::vector<ImageView> images(std::string_view) const { return {}; }
};

// The first expectation that did not hold.
struct Mismatch {
    std::string kind;      // "sounds", "vars.checklist", "shown.deckbar", ...
    std::string expected;  // as written in the scenario ("['a.wav', 'b.wav']")
    std::string seen;      // what the trace or state holds, in the same form
    std::string detail;    // where the lists part ("item 2 differs"), may be empty
    // For list kinds, the items of `expected` and `seen` one by one (for printing long lists).
    std::vector<std::string> expected_items, seen_items;
    bool is_list = false;
};

// Kinds are checked in the order sounds, groups, added, events, keys, clicks, texts, problems,
// vars, shown, windows, images; the first that fails is returned.
std::optional<Mismatch> check(const Expect &e, std::span<const Record> since, const World &world);

// What check() sees in `since` for the kinds a recorded session writes down: sounds, groups with
// their files, events, keys, clicks, and for every gauge in `gauges` whose texts changed, the texts
// that appeared and those shown now. check() of the result against the same records and world holds.
Expect observed(std::span<const Record> since, const World &world, const std::vector<std::string> &gauges);

// A text as the scenario would write it: 'literal' when it can be, else "escaped".
std::string quote(std::string_view s);

}  // namespace crew::scenario
