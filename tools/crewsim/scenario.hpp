// The scenario format: what a scenario file (or the files of a flight, in name order) says to do
// to the replacement host, parsed and checked in full before anything runs. A scenario that parses
// can still name a gauge, area or variable the loaded panel does not have; the runner reports those.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "crew/sim.hpp"

namespace crew::scenario {

// A position in a scenario file, for every message about it.
struct Where {
    std::string file;
    int64_t line = 0;
    int64_t column = 0;
    std::string str() const;  // "file:line" (or "file" when the line is unknown)
};

// A scenario that cannot be run as written: bad TOML, unknown key, wrong type, bad value.
struct ScenarioError : std::runtime_error {
    ScenarioError(Where w, const std::string &what_wrong);
    Where where;
    std::string problem;  // the message without the position
};

// One scenario file's text; `name` is how messages refer to it, `dir` anchors relative paths.
struct Source {
    std::string name;
    std::string text;
    std::filesystem::path dir;
};

struct Tick {
    int count = 1;
};

// A click on a named mouse area ("deckbar.GREEN") or at a point of a gauge, `times` times.
struct Click {
    std::string gauge;
    std::string area;  // empty: a click at (x, y)
    int x = 0, y = 0;
    uint32_t flags = Sim::kLeft;
    int times = 1;
};

template <typename T>
struct Named {
    std::string name;
    T value;
    Where where;
};

struct SetVars {
    std::vector<Named<int32_t>> values;
};
struct SetTokens {
    std::vector<std::pair<int, double>> values;
};
struct SetSim {
    std::vector<std::pair<std::string, std::variant<double, std::string>>> values;
};

// The user opens or closes a system panel window.
struct Window {
    uint32_t ident = 0;
    bool open = true;
};

// Updates until a condition holds, at most `max` of them (or `within_s` simulated seconds).
struct Wait {
    // A token condition waits on a reading (the aircraft's altitude, the clock's second, ...).
    enum class Until { VarEquals, SoundPlayed, GroupPlayed, TokenAbove, TokenBelow, TokenEquals };
    Until until = Until::VarEquals;
    std::string name;  // variable name, sound path or group name
    int32_t equals = 0;
    int token = 0;       // token conditions: the token's id
    double value = 0.0;  // and the value it is compared with
    int max = 1000;
    std::optional<double> within_s;  // the step's `within`, in place of `max`
};

// A bound on one of the aircraft's quantities (kQuantities): "height_ft_below = 1000".
struct AircraftBound {
    std::size_t quantity = 0;  // index into kQuantities
    bool above = false;        // above the value, or below it
    double value = 0.0;
};

// Updates until every condition given holds, at most `within_s` simulated seconds; what a pilot
// waits for: the crew's phase, shared variables, the aircraft, the crew falling silent.
struct Until {
    static constexpr double kDefaultWithin = 120.0;
    // Quiet: no voice plays. Answer: a voice starts (one playing counts), then none plays.
    enum class Voices { Any, Quiet, Answer };
    Voices voices = Voices::Any;
    std::optional<int32_t> phase;  // `checklist`
    std::vector<Named<int32_t>> vars;
    std::vector<AircraftBound> aircraft;
    std::optional<bool> on_ground;
    double within_s = kDefaultWithin;
    bool only_voices() const { return !phase && vars.empty() && aircraft.empty() && !on_ground; }
};

// The captain's own pause: simulated seconds, run as whole updates.
struct Pause {
    double seconds = 0.0;
};

struct Reload {
    std::string gauge;
};

// The captain's own hands on the aircraft (`[host] aircraft = true`): a simulator command as his
// keyboard sends it, one of the add-on's keyboard commands, or a click on a switch of the add-on's
// panels by its name; `times` times.
struct AircraftInput {
    enum class Kind { Event, Keys, Switch };
    Kind kind = Kind::Event;
    uint32_t event = 0;
    int32_t value = 0;
    std::string text;  // Keys: "Shift+Ctrl+6"; Switch: its name, "APU POWER"
    int times = 1;
};

// The values of some kinds of `expect` (the table of kinds in expect.cpp names each kind's type).
struct GroupPlayed {
    std::string group;
    std::optional<std::vector<std::string>> files;  // absent: any files
};
struct MouseSeen {  // fields left out match anything
    std::optional<std::string> window;
    std::optional<int64_t> message;
    std::optional<int64_t> x, y;
};
// One lamp or face as an `expect` wants it now: an image index, or "hidden", "shown" or "bright".
struct ImageExpect {
    std::string gauge, name;
    std::optional<int64_t> image;
    std::string state;  // empty when an image index is given
    Where where;
};

struct ExpectKind;  // a row of the table of kinds (expect.cpp)

// One kind as one `expect` writes it: its row, its value (of the kind's own type) and its place.
struct ExpectEntry {
    const ExpectKind *kind = nullptr;
    std::any value;
    Where where;
};

// What `expect` checks: the kinds it names, each once, in the table's order (the order they are
// checked in); `partial` loosens every list kind but `overlaps`.
struct Expect {
    bool partial = false;
    std::vector<ExpectEntry> entries;

    const std::any *find(std::string_view key) const;  // null: the kind is not named
    template <typename T>
    const T *get(std::string_view key) const {
        const std::any *value = find(key);
        return value ? std::any_cast<T>(value) : nullptr;
    }
    // Names a kind with its value, in its place by the table (replacing the kind's value if it is
    // named already); std::invalid_argument for a key no kind has or a value of another type.
    void set(std::string_view key, std::any value, Where where = {});
};

using Action =
    std::variant<Tick, Click, SetVars, SetTokens, SetSim, Window, Wait, Until, Pause, Reload, AircraftInput, Expect>;

struct Step {
    int number = 0;  // 1-based over the whole scenario (all files of a flight)
    Where where;
    std::string note;
    Action action;
};

struct Scenario {
    Options options;
    // Where each settings table and key was written ("host", "host.open", "addon.windows", ...), so
    // that a setting the host refuses is reported at its line.
    std::map<std::string, Where> settings_where;
    std::vector<Named<int32_t>> vars;  // [vars]: written after initialise, before the first update
    std::vector<Step> steps;
    std::vector<std::string> files;  // the names of the files it was read from, in order
};

// Parses one scenario file. Throws ScenarioError.
Scenario parse(const Source &source);
// Parses a flight: the first file may hold every table, the later ones only [[step]] entries.
// Steps are numbered on through the files.
Scenario parse(const std::vector<Source> &sources);

// Reads a scenario file, or every *.toml of a folder in name order. Throws ScenarioError.
std::vector<Source> read_sources(const std::filesystem::path &path);

// A short description of a step's action, for the transcript and messages ("click deckbar.GREEN").
std::string describe(const Action &action);

}  // namespace crew::scenario
