// Scenario parser: every key is known, every value has its type and range checked, and every
// message names the file and line of the node it is about.
#include "scenario.hpp"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <string_view>

#include "aircraft_state.hpp"
#include "crew/aircraft.hpp"
#include "crew/files.hpp"
#include "crew/shipped_gauges.hpp"
#include "expect.hpp"
#include "expect_parse.hpp"
#include "phases.hpp"
#include "toml_reader.hpp"

namespace crew::scenario {

// A line of 0 or less stands for the file or folder as a whole, so the position is the bare name.
// Otherwise it reads like "flight.toml:12".
std::string Where::str() const {
    if (line <= 0) return file;
    return fmt::format("{}:{}", file, line);
}

// What a message quotes of the file is shown with its control bytes written out, so that a NUL in
// a key does not cut the message short.
ScenarioError::ScenarioError(Where w, const std::string &what_wrong)
    : std::runtime_error(fmt::format("{}: {}", w.str(), files::printable(what_wrong))),
      where(std::move(w)),
      problem(files::printable(what_wrong)) {}

namespace {

using namespace toml_reading;

// Notes where a table and each of its keys stand, under "table" and "table.key".
void note_where(const Reader &r, const toml::table &t, const std::string &table, std::map<std::string, Where> &where) {
    where[table] = r.at(t);
    // The position kept is that of the key, not of its value, so [host] with a rate gives the
    // entries "host" and "host.rate". Keys that are absent get no entry.
    for (auto &&[key, value] : t) where[table + "." + std::string(key.str())] = r.at(key.source());
}

// A list of gauge names, or "shipped": the gauges we ship, one build of each, in their panel order.
std::vector<std::string> parse_modules(const Reader &r, const toml::node &n) {
    // Only the word "shipped" may stand as a bare string. One gauge still has to be written as a
    // list of one, as modules = "deckbar" is refused below.
    if (!n.is_string()) return r.strings(n, "modules");
    const std::string word = r.string(n, "modules");
    if (word != "shipped") r.fail(n, fmt::format("modules '{}' is neither a list of gauges nor \"shipped\"", word));
    return {crew::kShippedGauges.begin(), crew::kShippedGauges.end()};
}

// Each key is optional, and an absent one leaves the field of Options as it came in. The key check
// runs before any value is read, so a misspelt key is reported even when other values are wrong
// too.
void parse_host(const Reader &r, const toml::node &node, Options &o, std::map<std::string, Where> &where) {
    const toml::table &t = r.table(node, "[host]");
    r.only_keys(t, "[host]",
                {"modules", "open", "rate", "sound_ticks", "sound_root", "screen", "crew", "window_answers", "panel",
                 "panel_file", "aircraft"});
    note_where(r, t, "host", where);
    if (const toml::node *n = t.get("modules")) o.modules = parse_modules(r, *n);
    if (const toml::node *n = t.get("open")) {
        // Windows are appended in the order they are written, and a number given twice is kept
        // twice.
        for (const toml::node &el : r.array(*n, "open")) o.open.push_back(r.uint32(el, "each window of open"));
    }
    // The range is checked on the wide integer before the cast, so narrowing to int cannot change
    // the value. The other casts after r.integer rely on the same order.
    if (const toml::node *n = t.get("rate")) o.rate = static_cast<int>(r.integer(*n, "rate", 1, 1000));
    if (const toml::node *n = t.get("sound_ticks"))
        o.sound_ticks = static_cast<int>(r.integer(*n, "sound_ticks", 0, 1000000));
    if (const toml::node *n = t.get("sound_root")) {
        const std::filesystem::path p = r.string(*n, "sound_root");
        if (p.empty()) r.fail(*n, "sound_root is empty (leave it out for no sound folder)");
        // A relative folder is taken from the folder of the scenario file, not from the working
        // directory: "sounds" in /flights/a.toml becomes /flights/sounds. An empty string is
        // refused first, because joined to the folder it would quietly mean the folder itself.
        o.sound_root = p.is_absolute() ? p : r.source().dir / p;
    }
    if (const toml::node *n = t.get("screen")) {
        const toml::table &s = r.table(*n, "screen");
        r.only_keys(s, "screen", {"width_mm", "height_mm", "width_px", "height_px"});
        // Sets one dimension if its key is there and leaves the default otherwise, so a scenario
        // can change width_px alone. The key doubles as the name shown in messages.
        auto dim = [&](const char *key, int &out) {
            if (const toml::node *d = s.get(key)) out = static_cast<int>(r.integer(*d, key, 1, 100000));
        };
        dim("width_mm", o.screen.width_mm);
        dim("height_mm", o.screen.height_mm);
        dim("width_px", o.screen.width_px);
        dim("height_px", o.screen.height_px);
    }
    if (const toml::node *n = t.get("crew")) {
        for (const auto &v : r.int32_map(*n, "crew")) o.crew_vars[v.name] = v.value;
    }
    if (const toml::node *n = t.get("panel")) {
        o.panel_config = r.string(*n, "panel");
        if (o.panel_config.empty()) r.fail(*n, "panel is empty (leave it out for the shipped panel configuration)");
    }
    if (const toml::node *n = t.get("panel_file")) {
        // The test is for the key's presence, not its text, and it points at panel_file. Without
        // it both fields would be filled, and this function sets no precedence between them.
        if (t.get("panel")) r.fail(*n, "give the panel as text (panel) or as a file (panel_file), not both");
        const std::filesystem::path p = r.string(*n, "panel_file");
        if (p.empty()) r.fail(*n, "panel_file is empty");
        o.panel_file = p.is_absolute() ? p : r.source().dir / p;
    }
    if (const toml::node *n = t.get("aircraft")) o.aircraft = r.boolean(*n, "aircraft");
    if (const toml::node *n = t.get("window_answers")) {
        for (auto &&[key, value] : r.table(*n, "window_answers")) {
            // TOML keys are text, so the window number is converted here. The bounds are those of
            // uint32_t, which is what makes the cast exact.
            const auto ident =
                static_cast<uint32_t>(r.numeric_key(key, "window", 0, std::numeric_limits<uint32_t>::max()));
            o.window_answers[ident] = r.int32(value, fmt::format("window_answers.{}", ident));
        }
    }
}

// Works as parse_host does: unknown keys first, then positions, then the optional values. The
// settings text is stored unread, so a mistake inside it is not noticed here.
void parse_addon(const Reader &r, const toml::node &node, Options &o, std::map<std::string, Where> &where) {
    const toml::table &t = r.table(node, "[addon]");
    r.only_keys(t, "[addon]", {"settings", "windows"});
    note_where(r, t, "addon", where);
    if (const toml::node *n = t.get("settings")) o.addon_settings = r.string(*n, "settings");
    if (const toml::node *n = t.get("windows")) {
        for (auto &&[title, value] : r.table(*n, "windows")) {
            const std::string what = fmt::format("window '{}'", title.str());
            const toml::table &w = r.table(value, what);
            r.only_keys(w, what, {"docked", "width", "height"});
            // Starts from the defaults of AddonWindow, so a window may give only its height. The
            // entry is stored after its keys have been checked, under the title exactly as
            // written.
            AddonWindow win;
            if (const toml::node *d = w.get("docked")) win.docked = r.boolean(*d, "docked");
            if (const toml::node *d = w.get("width")) win.width = static_cast<int>(r.integer(*d, "width", 0, 100000));
            if (const toml::node *d = w.get("height"))
                win.height = static_cast<int>(r.integer(*d, "height", 0, 100000));
            o.addon_windows[std::string(title.str())] = win;
        }
    }
}

// Shared by the [tokens] table and the token action; `what` only names the place in messages. The
// pairs come in the table's order, which is by key text and not by number: token "10" comes before
// token "9". The order in the file is lost.
std::vector<std::pair<int, double>> parse_tokens(const Reader &r, const toml::node &node, std::string_view what) {
    std::vector<std::pair<int, double>> out;
    for (auto &&[key, value] : r.table(node, what)) {
        const auto id = static_cast<int>(r.numeric_key(key, "token", 0, std::numeric_limits<int32_t>::max()));
        out.emplace_back(id, r.number(value, fmt::format("token {}", id)));
    }
    return out;
}

// The simulator variables the system's calculator expressions read, and whether each is a text.
// A module that reads a new one adds it here, so a scenario cannot set a misspelt name unnoticed.
struct SimVariable {
    // Compared exactly, capitals and spaces included.
    std::string_view name;
    // True: the scenario must give a string. False: it must give a number.
    bool text;
};
// clang-format off
constexpr SimVariable kSimVariables[] = {
    {"AMBIENT PRECIP STATE", false},
    {"AMBIENT VISIBILITY",   false},
    {"ATC FLIGHT NUMBER",    true},
    {"EMPTY WEIGHT",         false},
    {"MAX GROSS WEIGHT",     false},
    {"PRESSURE ALTITUDE",    false},
    {"SURFACE CONDITION",    false},
    {"TOTAL WEIGHT",         false},
};
// clang-format on

std::vector<std::pair<std::string, std::variant<double, std::string>>> parse_sim(const Reader &r,
                                                                                 const toml::node &node,
                                                                                 std::string_view what) {
    // Used for both the [sim] table and the sim action. The pairs follow the table's name order,
    // and each variant holds the type that kSimVariables asks for, so later code can rely on a
    // text variable being a string.
    std::vector<std::pair<std::string, std::variant<double, std::string>>> out;
    for (auto &&[key, value] : r.table(node, what)) {
        const std::string name(key.str());
        const auto known = std::find_if(std::begin(kSimVariables), std::end(kSimVariables),
                                        [&](const SimVariable &v) { return v.name == name; });
        // The list of known names is put together only on the way to the error, so it follows the
        // table above without a second list to keep up.
        if (known == std::end(kSimVariables)) {
            std::string names;
            for (const SimVariable &v : kSimVariables) names += (names.empty() ? "" : ", ") + std::string(v.name);
            r.fail(key.source(), fmt::format("unknown simulator variable '{}' (known: {})", name, names));
        }
        // The variable decides the type, not the way the value is written. "ATC FLIGHT NUMBER" =
        // 123 is refused and has to be "123", while a quoted number for "TOTAL WEIGHT" is handed
        // to r.number, which expects a numeric node.
        if (known->text) {
            if (!value.is_string()) r.fail(value, fmt::format("simulator value '{}' must be a string", name));
            out.emplace_back(name, value.as_string()->get());
        } else {
            out.emplace_back(name, r.number(value, fmt::format("simulator value '{}'", name)));
        }
    }
    return out;
}

// The match is exact, so "Left" is unknown. No return follows the last line because r.fail leaves
// by an exception; the other parsers here lean on that too.
uint32_t parse_button(const Reader &r, const toml::node &n) {
    const std::string b = r.string(n, "button");
    if (b == "left") return Sim::kLeft;
    if (b == "right") return Sim::kRight;
    if (b == "release") return Sim::kRelease;
    r.fail(n, fmt::format("unknown button '{}' (known: left, right, release; or give flags = 0x...)", b));
}

// "deckbar.GREEN" -> gauge and area.
void split_area(const Reader &r, const toml::node &n, const std::string &text, Click &c) {
    // The first dot divides the text, so "a.b.C" gives gauge "a" and area "b.C". A missing half,
    // as in ".GREEN" or "deckbar.", is refused, which lets callers count on both parts being
    // filled.
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size()) {
        r.fail(n, fmt::format("area '{}' must be written gauge.AREA, like 'deckbar.GREEN'", text));
    }
    c.gauge = text.substr(0, dot);
    c.area = text.substr(dot + 1);
}

// There are two forms. The string form names only gauge and area and leaves button and repeat
// count at the defaults of Click. The table form can set everything. A result with an empty area
// is a click at a point, and the Describer below tells the two apart by that.
Click parse_click(const Reader &r, const toml::node &node) {
    Click c;
    if (node.is_string()) {
        split_area(r, node, node.as_string()->get(), c);
        return c;
    }
    if (!node.is_table()) r.fail(node, fmt::format("click must be 'gauge.AREA' or a table, not {}", type_name(node)));
    const toml::table &t = *node.as_table();
    r.only_keys(t, "click", {"area", "gauge", "x", "y", "button", "flags", "times"});
    const toml::node *area = t.get("area");
    const toml::node *gauge = t.get("gauge");
    const toml::node *x = t.get("x");
    const toml::node *y = t.get("y");
    if (area && (x || y)) r.fail(node, "click takes either an area or a point (x, y), not both");
    if (area) {
        const std::string a = r.string(*area, "area");
        // With a separate gauge key the area is taken whole and may itself contain a dot. Without
        // one, the area text must carry the gauge in front, as in the string form.
        if (gauge) {
            c.gauge = r.string(*gauge, "gauge");
            c.area = a;
            if (c.area.empty()) r.fail(*area, "area must not be empty");
        } else {
            split_area(r, *area, a, c);
        }
    } else {
        if (!gauge || !x || !y) r.fail(node, "click needs an area, or a gauge with x and y");
        c.gauge = r.string(*gauge, "gauge");
        c.x = static_cast<int>(r.integer(*x, "x", -100000, 100000));
        c.y = static_cast<int>(r.integer(*y, "y", -100000, 100000));
    }
    // Only an explicit gauge key can be empty at this point, since split_area has refused an empty
    // half already. The fallback to the whole node keeps the null pointer of the string-area form
    // from being followed.
    if (c.gauge.empty()) r.fail(gauge ? *gauge : node, "gauge must not be empty");
    const toml::node *button = t.get("button");
    const toml::node *flags = t.get("flags");
    // Both would write the same field, so one would silently win. With neither, the default of
    // Click stays.
    if (button && flags) r.fail(*flags, "click takes either a button or flags, not both");
    if (button) c.flags = parse_button(r, *button);
    if (flags) c.flags = r.uint32(*flags, "flags");
    if (const toml::node *n = t.get("times")) c.times = static_cast<int>(r.integer(*n, "times", 1, 1000));
    return c;
}

// `within` is the step's, beside its wait or until, as it is the same for every form of them.
void within_belongs_to_the_step(const Reader &r, const toml::table &t, std::string_view action) {
    if (const toml::node *n = t.get("within"))
        r.fail(*n, fmt::format("within goes beside the {} in its [[step]], not inside it", action));
}

Wait parse_wait(const Reader &r, const toml::node &node) {
    const toml::table &t = r.table(node, "wait");
    // Asked before the general key check, which would otherwise call `within` an unknown key and
    // not say where it goes.
    within_belongs_to_the_step(r, t, "wait");
    r.only_keys(t, "wait", {"var", "equals", "sound", "group", "token", "above", "below", "max"});
    Wait w;
    const toml::node *var = t.get("var");
    const toml::node *equals = t.get("equals");
    const toml::node *sound = t.get("sound");
    const toml::node *group = t.get("group");
    const toml::node *token = t.get("token");
    // Counting the keys present catches none and several with one test. `equals` is left out of
    // the count because it is no condition by itself: it completes either a var or a token.
    const int conditions = (var ? 1 : 0) + (sound ? 1 : 0) + (group ? 1 : 0) + (token ? 1 : 0);
    if (conditions != 1)
        r.fail(node,
               "wait needs exactly one of var (with equals), sound, group or token (with above, below or equals)");
    // These two belong to tokens alone. A stray `equals` is caught further down instead, since a
    // var needs it and only sound and group refuse it.
    if (!token) {
        if (const toml::node *n = t.get("above")) r.fail(*n, "above goes with token");
        if (const toml::node *n = t.get("below")) r.fail(*n, "below goes with token");
    }
    if (token) {
        const toml::node *above = t.get("above"), *below = t.get("below");
        if ((above ? 1 : 0) + (below ? 1 : 0) + (equals ? 1 : 0) != 1)
            r.fail(node, "wait on a token needs exactly one of above, below or equals");
        w.token = static_cast<int>(r.integer(*token, "token", 0, std::numeric_limits<int32_t>::max()));
        const toml::node &v = above ? *above : below ? *below : *equals;
        if (!v.is_number()) r.fail(v, "the value a token is compared with must be a number");
        // Integers are widened so that each token comparison is between doubles: equals = 5 and
        // equals = 5.0 become the same wait.
        w.value = v.is_integer() ? static_cast<double>(v.as_integer()->get()) : v.as_floating_point()->get();
        w.until = above ? Wait::Until::TokenAbove : below ? Wait::Until::TokenBelow : Wait::Until::TokenEquals;
        // Gives token waits a name of their own, which also carries them past the check for an
        // empty name below. The description of the step uses the number, not this text.
        w.name = fmt::format("token {}", w.token);
    } else if (var) {
        if (!equals) r.fail(node, "wait on a var needs equals");
        w.until = Wait::Until::VarEquals;
        w.name = r.string(*var, "var");
        w.equals = r.int32(*equals, "equals");
    } else {
        // Only sound and group are left here, and exactly one of them is set, so testing `sound`
        // alone picks the right one.
        if (equals) r.fail(*equals, "equals goes with var");
        w.until = sound ? Wait::Until::SoundPlayed : Wait::Until::GroupPlayed;
        w.name = r.string(sound ? *sound : *group, sound ? "sound" : "group");
    }
    if (w.name.empty()) r.fail(node, "wait names an empty variable, sound or group");
    // Counted in updates, while `within` is in simulated seconds. parse_step refuses a table that
    // has `max` when the step has `within`.
    if (const toml::node *n = t.get("max")) w.max = static_cast<int>(r.integer(*n, "max", 1, 10000000));
    return w;
}

// A time in simulated seconds: `within` and `pause`. At most a day, and more than nothing.
double parse_seconds(const Reader &r, const toml::node &n, std::string_view what) {
    constexpr double kDay = 86400.0;
    const double v = r.number(n, what);
    // Written as a negated range so that NaN, which TOML allows, fails too: each comparison with
    // NaN is false, and the negation turns that into the error. 86400 itself is accepted, while 0
    // and infinity are not.
    if (!(v > 0.0 && v <= kDay))
        r.fail(n, fmt::format("{} is {}, outside 0 to {} seconds (more than 0)", what, v, kDay));
    return v;
}

// `wait = "quiet"` or `wait = "answer"`: the crew's voices.
Until parse_voice_wait(const Reader &r, const toml::node &node) {
    // The result is an Until, not a Wait, although the key is `wait`. Code that handles waits on
    // voices therefore has to look among the Until steps, and `within` is stored in the Until as
    // well.
    const std::string what = r.string(node, "wait");
    Until u;
    if (what == "quiet") {
        u.voices = Until::Voices::Quiet;
    } else if (what == "answer") {
        u.voices = Until::Voices::Answer;
    } else {
        r.fail(node,
               fmt::format("wait = \"{}\": a wait written as a text is \"quiet\" or \"answer\" (else a table)", what));
    }
    return u;
}

int32_t parse_phase(const Reader &r, const toml::node &n) {
    // Built up front because either form of the value can end in a message that lists it. Each
    // entry is the number followed by the bar's text.
    std::string known;
    for (const PhaseName &p : kPhaseNames) known += fmt::format("{}{} {}", known.empty() ? "" : ", ", p.phase, p.bar);
    if (n.is_integer()) {
        // A number is accepted only if the phase table holds it. Both forms return the number, so
        // nothing downstream needs to know which one was written.
        const auto v = static_cast<int32_t>(r.int32(n, "phase"));
        if (!find_phase(v)) r.fail(n, fmt::format("phase {} is no crew phase (known: {})", v, known));
        return v;
    }
    if (!n.is_string()) r.fail(n, fmt::format("phase must be the crew bar's text or a number, not {}", type_name(n)));
    const std::string text = n.as_string()->get();
    const std::optional<int32_t> v = phase_by_text(text);
    if (!v) r.fail(n, fmt::format("phase '{}' is no crew phase (known: {})", text, known));
    return *v;
}

// Each key is a quantity's name with "_above" or "_below" added, compared against names built from
// kQuantities. A new entry in that table becomes a key here, and appears in the error text,
// without a change to this function. on_ground is the one yes-or-no key, so it is taken first.
void parse_aircraft_bounds(const Reader &r, const toml::node &node, Until &u) {
    for (auto &&[key, value] : r.table(node, "until.aircraft")) {
        const std::string name(key.str());
        if (name == "on_ground") {
            u.on_ground = r.boolean(value, "on_ground");
            continue;
        }
        bool found = false;
        for (std::size_t i = 0; i < std::size(kQuantities) && !found; ++i) {
            for (const bool above : {true, false}) {
                if (name != fmt::format("{}_{}", kQuantities[i].name, above ? "above" : "below")) continue;
                // The bound stores the index into kQuantities, not the name, and the Describer
                // indexes the table with it again. Giving both the _above and the _below key of
                // one quantity adds two separate bounds.
                u.aircraft.push_back({i, above, r.number(value, name)});
                found = true;
            }
        }
        if (!found) {
            std::string known;
            for (const Quantity &q : kQuantities) known += fmt::format("{}_above, {}_below, ", q.name, q.name);
            r.fail(key.source(), fmt::format("unknown key '{}' in until.aircraft (known: {}on_ground)", name, known));
        }
    }
}

Until parse_until(const Reader &r, const toml::node &node) {
    const toml::table &t = r.table(node, "until");
    within_belongs_to_the_step(r, t, "until");
    r.only_keys(t, "until", {"phase", "vars", "aircraft", "quiet"});
    // Catches until = {} only. A table whose keys are present but hold nothing is caught at the
    // end, once they have been read.
    if (t.empty()) r.fail(node, "until needs a condition: phase, vars, aircraft or quiet");
    Until u;
    if (const toml::node *n = t.get("phase")) u.phase = parse_phase(r, *n);
    if (const toml::node *n = t.get("vars")) u.vars = r.int32_map(*n, "until.vars");
    if (const toml::node *n = t.get("aircraft")) parse_aircraft_bounds(r, *n, u);
    if (const toml::node *n = t.get("quiet")) {
        if (!r.boolean(*n, "quiet")) r.fail(*n, "quiet = false waits for nothing; leave it out");
        u.voices = Until::Voices::Quiet;
    }
    // A key can be present and still add nothing: aircraft = {} passes the first check but leaves
    // no bound. The question is therefore asked again of the finished result.
    if (u.only_voices() && u.voices == Until::Voices::Any)
        r.fail(node, "until needs a condition: phase, vars, aircraft or quiet");
    return u;
}

// The captain's hand on the aircraft: `{ event = 66298, value = 0 }`, `{ keys = "Shift+Ctrl+6" }` or
// `{ switch = "APU POWER" }`, each with `times`.
AircraftInput parse_aircraft_input(const Reader &r, const toml::node &node) {
    const toml::table &t = r.table(node, "aircraft");
    r.only_keys(t, "aircraft", {"event", "value", "keys", "switch", "times"});
    const toml::node *event = t.get("event");
    const toml::node *keys = t.get("keys");
    const toml::node *name = t.get("switch");
    // The three forms exclude one another, and this count lets the branches below treat the last
    // one as a switch without asking.
    if ((event ? 1 : 0) + (keys ? 1 : 0) + (name ? 1 : 0) != 1)
        r.fail(node, "aircraft takes one of event (a key event), keys (a keystroke) or switch (a switch's name)");
    AircraftInput in;
    // Optional even with an event, where leaving it out keeps the default. With keys or a switch
    // it would have no effect, so it is refused instead of ignored.
    if (const toml::node *v = t.get("value")) {
        if (!event) r.fail(*v, "value belongs to an event");
        in.value = r.int32(*v, "value");
    }
    if (event) {
        in.kind = AircraftInput::Kind::Event;
        // The bounds are 65536 to 131071, and 66298 (0x102FA) lies between them. An id written
        // without its high part, such as 762, is refused.
        in.event = static_cast<uint32_t>(r.integer(*event, "event", 0x10000, 0x1FFFF));  // the simulator's key ids
    } else if (keys) {
        in.kind = AircraftInput::Kind::Keys;
        in.text = r.string(*keys, "keys");
        // As the trace writes a keystroke: Shift and Ctrl first, then one key.
        std::string_view rest = in.text;
        // Each modifier is tried once, in this order. "Shift+Ctrl+6" is cut down to "6" and
        // passes; "Ctrl+Shift+6" loses only "Ctrl+", and the "Shift+6" that remains is refused.
        // One keystroke thus has one spelling. Only the view is shortened, and in.text keeps the
        // full text.
        for (std::string_view modifier : {"Shift+", "Ctrl+"})
            if (rest.starts_with(modifier)) rest.remove_prefix(modifier.size());
        // The cast matters: the character functions are undefined for negative values, which a
        // plain char can hold for bytes outside ASCII. Lower-case letters do not pass.
        const bool one_key = rest.size() == 1 && (std::isupper(static_cast<unsigned char>(rest[0])) ||
                                                  std::isdigit(static_cast<unsigned char>(rest[0])));
        if (!one_key && rest != "Up" && rest != "Down")
            r.fail(*keys, fmt::format("keys '{}' is not a keystroke: Shift+, Ctrl+, then a capital letter, a digit, Up "
                                      "or Down (\"Shift+Ctrl+6\")",
                                      in.text));
    } else {
        in.kind = AircraftInput::Kind::Switch;
        in.text = r.string(*name, "switch");
        const std::vector<std::string_view> names = aircraft::Aircraft::switch_names();
        // The names come from the aircraft itself, so a switch added there is accepted here at
        // once. The match is exact, and the message lists the names that would have worked.
        if (std::find(names.begin(), names.end(), in.text) == names.end())
            r.fail(*name, fmt::format("the aircraft has no switch '{}' (switches: {})", in.text, join(names)));
    }
    if (const toml::node *n = t.get("times")) in.times = static_cast<int>(r.integer(*n, "times", 1, 100));
    return in;
}

// Both the list of permitted keys and the text of the error messages. An action added here also
// needs a branch in parse_step, as a name without one falls through to the last branch and is read
// as an expect. The array's size has to grow with it.
constexpr std::array<std::string_view, 13> kActions = {"tick", "click", "set",   "token",  "sim",    "open",    "close",
                                                       "wait", "until", "pause", "expect", "reload", "aircraft"};

// Works in two passes. The loop finds the single action among the keys and sets `note` and
// `within` aside; then the action's name chooses its parser. `within` is applied last because its
// meaning depends on the type the parser produced.
Step parse_step(const Reader &r, const toml::node &node, int number) {
    const toml::table &t = r.table(node, "each [[step]]");
    Step s;
    s.number = number;
    s.where = r.at(node);
    const toml::key *action_key = nullptr;
    const toml::node *action = nullptr;
    // True when a is written after b in the file, by line and then by column, so two keys of one
    // inline table are ordered too.
    auto later = [](const toml::key &a, const toml::key &b) {
        const auto &pa = a.source().begin;
        const auto &pb = b.source().begin;
        return pa.line != pb.line ? pa.line > pb.line : pa.column > pb.column;
    };
    const toml::node *within = nullptr;
    for (auto &&[key, value] : t) {
        if (key.str() == "note") {
            s.note = r.string(value, "note");
            continue;
        }
        if (key.str() == "within") {
            // Only remembered here, since whether it is allowed depends on the action.
            within = &value;
            continue;
        }
        if (std::find(kActions.begin(), kActions.end(), key.str()) == kActions.end()) {
            r.fail(key.source(),
                   fmt::format("unknown key '{}' (actions: {}; and note, within)", key.str(), join(kActions)));
        }
        if (action) {
            // Keys come in name order; point at whichever of the two was written second.
            const toml::key &second = later(key, *action_key) ? key : *action_key;
            r.fail(second.source(),
                   fmt::format("two actions, '{}' and '{}'; give each its own [[step]]", action_key->str(), key.str()));
        }
        // Both point into the table being read, which the caller keeps alive until the step is
        // finished.
        action_key = &key;
        action = &value;
    }
    if (!action) r.fail(node, fmt::format("no action (one of: {})", join(kActions)));
    const std::string_view name = action_key->str();
    if (name == "tick") {
        s.action = Tick{static_cast<int>(r.integer(*action, "tick", 1, 10000000))};
    } else if (name == "click") {
        s.action = parse_click(r, *action);
    } else if (name == "set") {
        s.action = SetVars{r.int32_map(*action, "set")};
    } else if (name == "token") {
        s.action = SetTokens{parse_tokens(r, *action, "token")};
    } else if (name == "sim") {
        s.action = SetSim{parse_sim(r, *action, "sim")};
    } else if (name == "open" || name == "close") {
        s.action = Window{r.uint32(*action, name), name == "open"};
    } else if (name == "wait") {
        // The string form is about voices and yields an Until, and the table form yields a Wait.
        // The code for `within` below handles both.
        if (action->is_string())
            s.action = parse_voice_wait(r, *action);
        else
            s.action = parse_wait(r, *action);
    } else if (name == "until") {
        s.action = parse_until(r, *action);
    } else if (name == "pause") {
        s.action = Pause{parse_seconds(r, *action, "pause")};
    } else if (name == "reload") {
        s.action = Reload{r.string(*action, "reload")};
    } else if (name == "aircraft") {
        s.action = parse_aircraft_input(r, *action);
    } else {
        // The key check in the loop and the branches above leave "expect" as the only name that
        // arrives here.
        s.action = parse_expect(r, *action);
    }
    if (within) {
        const double seconds = parse_seconds(r, *within, "within");
        if (Until *u = std::get_if<Until>(&s.action)) {
            u->within_s = seconds;
        } else if (Wait *w = std::get_if<Wait>(&s.action)) {
            // A step that holds a Wait was written as a table, since the string form became an
            // Until and took the branch above. as_table() therefore cannot be null here.
            if (action->as_table()->get("max"))
                r.fail(*within, "give the wait max (updates) or within (seconds), not both");
            w->within_s = seconds;
        } else {
            r.fail(*within, fmt::format("within is the time a wait or until may take; '{}' takes none", name));
        }
    }
    return s;
}

// `again = { from = "10-a.toml", to = "60-b.toml" }` in a segment runs the steps of those earlier
// segments (by file name, both included) once more, here: a second leg that must fly as the first.
void repeat_segments(const Reader &r, const toml::node &node, Scenario &sc) {
    const toml::table &t = r.table(node, "again");
    r.only_keys(t, "again", {"from", "to"});
    const toml::node *from_node = t.get("from");
    const toml::node *to_node = t.get("to");
    if (!from_node || !to_node) r.fail(node, "again needs from and to: the first and last segment to repeat");
    // Compares file names without their folders and returns the index of the first match. A
    // segment is added to sc.files only after it has been parsed, so it cannot name itself or a
    // later one.
    auto index_of = [&](const toml::node &n, const char *what) {
        const std::string name = r.string(n, what);
        for (std::size_t i = 0; i < sc.files.size(); ++i)
            if (std::filesystem::path(sc.files[i]).filename() == name) return i;
        r.fail(n, fmt::format("again.{}: no earlier segment is named '{}'", what, name));
    };
    const std::size_t from = index_of(*from_node, "from"), to = index_of(*to_node, "to");
    // Equal ends are fine and repeat a single segment.
    if (to < from) r.fail(node, "again: 'to' comes before 'from'");
    // A copy, because the loop appends to sc.steps: growing the vector could invalidate the
    // references being walked, and the loop would also meet the steps it had just added.
    const std::vector<Step> earlier = sc.steps;
    for (std::size_t f = from; f <= to; ++f) {
        for (const Step &step : earlier) {
            // Steps belong to a segment by the file in their position. Copies made by an earlier
            // `again` carry the suffix added below and do not match, so repeating a segment that
            // itself has an `again` brings back only its own steps.
            if (step.where.file != sc.files[f]) continue;
            Step copy = step;
            // Copies are numbered on from the end: after 12 steps the first copy is step 13. With
            // the suffix on the file name, a failure in the second leg can be told from one in the
            // first.
            copy.number = static_cast<int>(sc.steps.size()) + 1;
            copy.where.file += " (again)";
            sc.steps.push_back(std::move(copy));
        }
    }
}

// Adds one file to the scenario built so far. `settings_allowed` is true for the first file only;
// the others may hold steps and `again`, so the lookups of the settings tables below find nothing
// in them.
void parse_into(const Source &source, bool settings_allowed, Scenario &sc) {
    const Reader r(source);
    const toml::table doc = r.document();
    if (settings_allowed) {
        r.only_keys(doc, "a scenario", {"host", "vars", "tokens", "sim", "addon", "step"});
    } else {
        for (auto &&[key, value] : doc) {
            if (key.str() != "step" && key.str() != "again") {
                r.fail(key.source(), fmt::format("a flight segment holds only [[step]] entries; '{}' belongs in the "
                                                 "flight's first file",
                                                 key.str()));
            }
        }
    }
    if (const toml::node *n = doc.get("host")) parse_host(r, *n, sc.options, sc.settings_where);
    if (const toml::node *n = doc.get("vars")) sc.vars = r.int32_map(*n, "[vars]");
    if (const toml::node *n = doc.get("tokens")) {
        for (const auto &[id, value] : parse_tokens(r, *n, "[tokens]")) sc.options.tokens[id] = value;
    }
    if (const toml::node *n = doc.get("sim")) {
        for (auto &[name, value] : parse_sim(r, *n, "[sim]")) sc.options.sim[name] = value;
    }
    if (const toml::node *n = doc.get("addon")) parse_addon(r, *n, sc.options, sc.settings_where);
    // Handled before the file's own steps, wherever the key stands in the file, so the repeated
    // steps run first and the numbers of the new ones continue after them.
    if (const toml::node *n = doc.get("again")) {
        if (settings_allowed)
            r.fail(*n, "again repeats earlier segments of a flight; the first file has none before it");
        repeat_segments(r, *n, sc);
    }
    if (const toml::node *n = doc.get("step")) {
        for (const toml::node &el : r.array(*n, "step (write [[step]])")) {
            // Counts over the whole flight and includes repeated steps, so a number is unique
            // across files.
            const int number = static_cast<int>(sc.steps.size()) + 1;
            try {
                sc.steps.push_back(parse_step(r, el, number));
            } catch (const ScenarioError &e) {
                // Rebuilt from the bare problem and not from what(), which already begins with the
                // position and would show it twice. The result reads like "a.toml:12: step 3:
                // ...", with the exact position of the inner error kept.
                throw ScenarioError(e.where, fmt::format("step {}: {}", number, e.problem));
            }
        }
    }
}

}  // namespace

Scenario parse(const Source &source) { return parse(std::vector<Source>{source}); }

Scenario parse(const std::vector<Source> &sources) {
    Scenario sc;
    // Order matters: the first source alone may set options, and each `again` sees only the files
    // before it. The name is pushed after the parse for that reason.
    for (std::size_t i = 0; i < sources.size(); ++i) {
        parse_into(sources[i], i == 0, sc);
        sc.files.push_back(sources[i].name);
    }
    // The captain's hands need an aircraft to work on; [host] may come after the steps.
    for (const Step &step : sc.steps) {
        // Checked once all files are in, when the options are final. Steps added by `again` are
        // covered as well.
        if (std::holds_alternative<AircraftInput>(step.action) && !sc.options.aircraft)
            throw ScenarioError(step.where,
                                fmt::format("step {}: the aircraft action needs [host] aircraft = true", step.number));
    }
    return sc;
}

std::vector<Source> read_sources(const std::filesystem::path &path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> files;
    // The form with an error code does not throw for a path that does not exist. It gives false,
    // and the path is then treated as a single file, so that reading it reports the failure.
    if (fs::is_directory(path, ec)) {
        for (const auto &entry : fs::directory_iterator(path, ec)) {
            // Subfolders are not searched, and the extension must be exactly ".toml" in lower
            // case.
            if (entry.path().extension() == ".toml") files.push_back(entry.path());
        }
        // A folder is listed in no promised order, so the names decide, and with them which file
        // holds the settings and how the steps follow. They compare as text: "10-b.toml" comes
        // before "9-a.toml", so numbers need the same count of digits.
        std::sort(files.begin(), files.end(),
                  [](const fs::path &a, const fs::path &b) { return a.filename().string() < b.filename().string(); });
        if (files.empty()) throw ScenarioError(Where{path.string()}, "the folder holds no .toml file");
    } else {
        files.push_back(path);
    }
    // A flight is held to the limit of one scenario as a whole, file by file as it is read.
    std::vector<Source> out;
    std::uintmax_t total = 0;
    for (const auto &file : files) {
        std::string text, why;
        // The limit is given for each file as well, so one oversized file is refused here. The sum
        // below catches a flight of many small files.
        if (!files::read_input(file, files::kScenarioLimit, text, why)) throw ScenarioError(Where{file.string()}, why);
        total += text.size();
        // A total equal to the limit still passes. The message names the file at which the sum
        // went over, and the shift by 20 turns bytes into units of 1048576.
        if (total > files::kScenarioLimit)
            throw ScenarioError(Where{path.string()},
                                fmt::format("the flight's files up to {} hold {} bytes, over the limit of {} MB "
                                            "for a flight",
                                            file.filename().string(), total, files::kScenarioLimit >> 20));
        // The folder is made absolute now, so relative paths inside the scenario resolve the same
        // way even if the working directory changes later. The file name stays as found, and
        // messages show it that way.
        out.push_back({file.string(), std::move(text), std::filesystem::absolute(file, ec).parent_path()});
    }
    return out;
}

namespace {

// One overload for each kind of action. std::visit needs a match for every alternative, so a new
// kind of action without an overload here does not compile.
struct Describer {
    std::string operator()(const Tick &t) const { return fmt::format("tick {}", t.count); }
    std::string operator()(const Click &c) const {
        // An empty area marks a click at a point: "deckbar at (10, 20)" as against
        // "deckbar.GREEN".
        std::string where = c.area.empty() ? fmt::format("{} at ({}, {})", c.gauge, c.x, c.y) : c.gauge + "." + c.area;
        std::string how;
        // A left click is the ordinary case and is not mentioned. Flags without a name are shown
        // as eight hexadecimal digits, so 0x10 prints as 0x00000010.
        if (c.flags == Sim::kRight) {
            how = " right";
        } else if (c.flags == Sim::kRelease) {
            how = " release";
        } else if (c.flags != Sim::kLeft) {
            how = fmt::format(" flags 0x{:08X}", c.flags);
        }
        return fmt::format("click {}{}{}", where, how, c.times > 1 ? fmt::format(" x{}", c.times) : "");
    }
    std::string operator()(const SetVars &s) const {
        std::string out = "set";
        for (const auto &v : s.values) out += fmt::format(" {}={}", v.name, v.value);
        return out;
    }
    std::string operator()(const SetTokens &s) const {
        std::string out = "token";
        for (const auto &[id, v] : s.values) out += fmt::format(" {}={}", id, v);
        return out;
    }
    std::string operator()(const SetSim &s) const {
        std::string out = "sim";
        for (const auto &[name, v] : s.values) {
            // Text values are quoted and numbers are not, so the string "5" and the number 5 look
            // different in the transcript.
            out += std::holds_alternative<double>(v) ? fmt::format(" '{}'={}", name, std::get<double>(v))
                                                     : fmt::format(" '{}'='{}'", name, std::get<std::string>(v));
        }
        return out;
    }
    std::string operator()(const Window &w) const { return fmt::format("{} {}", w.open ? "open" : "close", w.ident); }
    std::string operator()(const Wait &w) const {
        // Shows the limit that was set for the step: seconds when `within` was given, otherwise
        // the number of updates.
        const std::string max = w.within_s ? fmt::format("within {} s", *w.within_s) : fmt::format("max {}", w.max);
        switch (w.until) {
        case Wait::Until::VarEquals: return fmt::format("wait {} == {} ({})", w.name, w.equals, max);
        case Wait::Until::SoundPlayed: return fmt::format("wait sound '{}' ({})", w.name, max);
        case Wait::Until::GroupPlayed: return fmt::format("wait group '{}' ({})", w.name, max);
        case Wait::Until::TokenAbove: return fmt::format("wait token {} > {} ({})", w.token, w.value, max);
        case Wait::Until::TokenBelow: return fmt::format("wait token {} < {} ({})", w.token, w.value, max);
        case Wait::Until::TokenEquals: return fmt::format("wait token {} == {} ({})", w.token, w.value, max);
        }
        return "wait";
    }
    std::string operator()(const Until &u) const {
        std::vector<std::string> parts;
        if (u.phase) parts.push_back(fmt::format("phase {}", phase_text(*u.phase)));
        for (const auto &v : u.vars) parts.push_back(fmt::format("{} == {}", v.name, v.value));
        for (const AircraftBound &b : u.aircraft)
            parts.push_back(fmt::format("{} {} {}", kQuantities[b.quantity].name, b.above ? ">" : "<", b.value));
        // The outer test asks whether the condition was given at all, the inner one which way.
        // on_ground = false is a real condition and prints "in the air".
        if (u.on_ground) parts.push_back(*u.on_ground ? "on the ground" : "in the air");
        if (u.voices == Until::Voices::Quiet) parts.push_back("quiet");
        if (u.voices == Until::Voices::Answer) parts.push_back("an answer");
        // Steps about voices alone are called "wait" whichever way they were written: wait =
        // "quiet" and until = { quiet = true } get the same description.
        return fmt::format("{} {} (within {} s)", u.only_voices() ? "wait" : "until", join(parts), u.within_s);
    }
    std::string operator()(const Pause &p) const { return fmt::format("pause {} s", p.seconds); }
    std::string operator()(const Reload &r) const { return "reload " + r.gauge; }
    std::string operator()(const AircraftInput &a) const {
        const std::string times = a.times > 1 ? fmt::format(" x{}", a.times) : "";
        switch (a.kind) {
        case AircraftInput::Kind::Event: return fmt::format("aircraft event {} = {}{}", a.event, a.value, times);
        case AircraftInput::Kind::Keys: return fmt::format("aircraft keys {}{}", a.text, times);
        case AircraftInput::Kind::Switch: return fmt::format("aircraft switch {}{}", a.text, times);
        }
        return "aircraft";
    }
    // Gives only the word; what is expected is not spelled out.
    std::string operator()(const Expect &) const { return "expect"; }
};

}  // namespace

std::string describe(const Action &action) { return std::visit(Describer{}, action); }

}  // namespace crew::scenario
