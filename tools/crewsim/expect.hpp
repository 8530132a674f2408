// `expect`: the kinds of expectation, one table of them (expect.cpp), and matching an `expect`
// step against the trace since the previous one and the current state.
//
// The value each kind holds (Expect::get<T>(key), Expect::set(key, T)):
//   sounds, keys, problems, overlaps   std::vector<std::string>
//   groups                             std::vector<GroupPlayed>
//   events                             std::vector<std::pair<int64_t, int64_t>>   [id, value]
//   clicks                             std::vector<MouseSeen>
//   texts, shown, added                std::vector<Named<std::vector<std::string>>>   gauge or group -> list
//   vars                               std::vector<Named<int32_t>>
//   windows                            std::vector<std::pair<uint32_t, bool>>   ident -> open
//   images                             std::vector<ImageExpect>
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
    // The gauges loaded, in load order, and whether the panel defines a window.
    virtual std::vector<std::string> gauges() const { return {}; }
    virtual bool window_defined(uint32_t) const { return true; }
    // The voices that started over another one, or a file again too soon, since the previous
    // expect, each as the run describes it ("'a.wav' over 'b.wav'", "'a.wav' again").
    virtual std::vector<std::string> overlaps() const { return {}; }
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

// The kinds are checked in the table's order (sounds, groups, added, events, keys, clicks, texts,
// problems, vars, shown, windows, images, overlaps); the first that fails is returned.
std::optional<Mismatch> check(const Expect &e, std::span<const Record> since, const World &world);

// A variable, gauge or window an expectation names that the loaded panel does not have.
struct UnknownName {
    Where where;  // where the kind is written
    std::string message;
};
std::optional<UnknownName> unknown_name(const Expect &e, const World &world);

// The expectation reads the voices (World::overlaps), which the runner then follows.
bool reads_voices(const Expect &e);

// What check() sees in `since` for the kinds a recorded session writes down: sounds, groups with
// their files, events, keys, clicks, and for every gauge whose texts changed the texts that
// appeared and those shown now. check() of the result against the same records and world holds.
Expect observed(std::span<const Record> since, const World &world);
// An expectation's kinds as the lines of a `[step.expect]` table: keys first, then sub-tables.
std::string written(const Expect &e);

// A text as the scenario would write it: 'literal' when it can be, else "escaped".
std::string quote(std::string_view s);

}  // namespace crew::scenario
