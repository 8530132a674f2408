// The rules of airline practice (kRules) and what they read. Every record updates one picture of
// the flight (Flight: the aircraft's last state, its switches and states, the crew's phase, the
// engines running, the crew voices playing), then every rule looks at the record against it.
// A rule that must hold over a stretch of time (a speed, a switch) reports each stretch it is
// broken once, where the stretch begins, with how long it lasted.
//
// The trace tells the aircraft's states by the names the aircraft substitute gives them
// (docs/trace-schema.json, its notes): each starts as kStates says until a record changes it.
#include "practice.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <type_traits>

#include "crew/sim.hpp"
#include "crew/trace.hpp"
#include "crew_voice.hpp"
#include "phases.hpp"

namespace crew::practice {

namespace {

namespace phase = frame::phase;
using scenario::is_crew_voice;
using scenario::phase_text;
using scenario::short_path;

// ---------------------------------------------------------------------------------------------
// What a pilot's figures are

// The flap placards, by the flap handle's detent (docs/trace-schema.json: 0 up, 1 slats extended,
// 2 flaps 15, 3 flaps 28, 4 flaps 35, 5 flaps 50), and the gear's, in knots indicated.
struct Placard {
    const char *setting;
    double kt;
};
// clang-format off
constexpr Placard kFlapPlacards[] = {
    {"flaps up",       0},    // no limit of its own
    {"slats extended", 280},
    {"flaps 15",       240},
    {"flaps 28",       220},
    {"flaps 35",       190},
    {"flaps 50",       175},
};
// clang-format on
constexpr double kGearPlacardKt = 270.0;  // gear down, or on its way
constexpr double kSpeedLimitKt = 250.0;   // below 10,000 ft
constexpr double kSpeedLimitAltitudeFt = 10000.0;
constexpr double kGearUpHeightFt = 35.0;  // and a positive rate
constexpr double kGearDownHeightFt = 1000.0;
constexpr double kRunwaySpeedKt = 80.0;  // on the ground at this speed: a takeoff or landing roll
constexpr double kAfterLandingFlowKt = 30.0;
constexpr double kMovingKt = 1.0;       // the aircraft moves: pushback, taxi
constexpr double kItemsApartS = 1.5;    // checklist items, from one's start to the next
constexpr double kSilenceS = 300.0;     // the most the crew is silent in flight below 10,000 ft
constexpr double kDefaultVoiceS = 2.0;  // a voice whose record has no length_s (older traces)

// The autobrake selector's positions, and the `landingbrake` briefing's (0 off to 3 max) on it.
constexpr const char *kAutobrake[] = {"T/O", "OFF", "MIN", "MED", "MAX"};
constexpr int64_t kAutobrakeOff = 1, kAutobrakeMax = 4;

// The states the rules read, by their names in aircraft.change records, and how each starts.
struct StateStart {
    std::string_view name;
    int64_t starts;
};
// clang-format off
constexpr StateStart kStates[] = {
    {"GEAR HANDLE",     1},  // 1 down
    {"FLAP HANDLE",     0},  // detent
    {"SPOILERS ARMED",  0},
    {"LANDING LIGHTS",  0},
    {"AUTOBRAKE",       1},  // OFF
    {"SLIDES ARMED",    0},
    {"FORWARD DOOR",    0},  // 1 open
    {"BATTERY",         0},
    {"EXTERNAL POWER",  0},
    {"APU POWER",       0},
};
// clang-format on

// ---------------------------------------------------------------------------------------------
// One record, as the rules read it

enum class What { State, Change, Var, Click, Voice, Terminate, Other };

struct Event {
    What what = What::Other;
    double t = 0.0;
    int64_t update = -1;
    std::string module;
    std::string name;  // Change: the state; Var: the variable; Click: the area
    int64_t value = 0;
    int64_t before = 0;  // Change, Var: the value before
    int64_t flags = 0;   // Click
    // Voice: a crew recording, or a group's recordings in turn.
    std::string path;  // its (first) file
    double length_s = 0.0;
    crew::AircraftState air;  // State
    bool was_on_ground = true;
};

struct Voice {
    double start, end;
    std::string path, module;
};

// The flight as the records so far tell it.
struct Flight {
    double t = 0.0;
    bool have_air = false;
    crew::AircraftState air;
    std::map<std::string, int64_t, std::less<>> states;
    int32_t phase = phase::final_cockpit_prep;
    int leg = 1;
    std::optional<int64_t> landingbrake;
    std::set<int> engines;       // running, by number
    std::vector<Voice> playing;  // crew voices that may still play

    int64_t state(std::string_view name) const {
        if (auto it = states.find(name); it != states.end()) return it->second;
        for (const StateStart &s : kStates)
            if (s.name == name) return s.starts;
        return 0;
    }
    bool airborne() const { return have_air && !air.on_ground; }
    bool below_10000() const { return airborne() && air.altitude_ft < kSpeedLimitAltitudeFt; }
    // The crew voices still playing at the event's time, the one starting now left out.
    std::vector<const Voice *> still_playing(double at, const Voice *besides = nullptr) const {
        std::vector<const Voice *> out;
        for (const Voice &v : playing)
            if (&v != besides && v.end > at + 1e-6) out.push_back(&v);
        return out;
    }
};

// The engine an "ENGINE n START" or "ENGINE n CUTOFF" change is about; 0 for any other change.
int engine_of(std::string_view name, std::string_view what) {
    constexpr std::string_view kEngine = "ENGINE ";
    if (!name.starts_with(kEngine) || !name.ends_with(what)) return 0;
    const std::string_view n = name.substr(kEngine.size(), name.size() - kEngine.size() - what.size());
    return n.size() == 1 && n[0] >= '1' && n[0] <= '9' ? n[0] - '0' : 0;
}

std::string engines_text(const std::set<int> &engines) {
    std::vector<std::string> n;
    for (int e : engines) n.push_back(std::to_string(e));
    if (n.size() == 1) return "engine " + n[0];
    std::string out = "engines ";
    for (std::size_t i = 0; i < n.size(); ++i) out += (i == 0 ? "" : i + 1 == n.size() ? " and " : ", ") + n[i];
    return out;
}

std::string autobrake_text(int64_t position) {
    return position >= 0 && position <= kAutobrakeMax ? kAutobrake[position] : fmt::format("position {}", position);
}

// ---------------------------------------------------------------------------------------------
// The rules

struct Sink {
    std::vector<Breach> &out;
    std::string_view rule;
    void breach(double t, std::string why) const { out.push_back({t, std::string(rule), std::move(why)}); }
};

// A stretch of time in which a rule is broken: reported once, at its start, with its length and,
// for a quantity, the worst value.
struct Stretch {
    bool on = false;
    double since = 0.0, worst = 0.0;
    std::string why, unit;

    template <typename Why>
    void at(double t, bool broken, double value, const Sink &out, Why &&why_now, std::string_view value_unit = {}) {
        if (broken && !on) {
            on = true;
            since = t;
            worst = value;
            why = why_now();
            unit = value_unit;
        } else if (broken) {
            worst = std::max(worst, value);
        } else if (on) {
            end(t, out);
        }
    }
    void end(double t, const Sink &out) {
        if (!on) return;
        on = false;
        std::string how = fmt::format(" for {:.0f} s", t - since);
        if (!unit.empty()) how += fmt::format(", up to {:.0f} {}", worst, unit);
        out.breach(since, why + how);
    }
};

// What a rule keeps between records.
struct Memo {
    Stretch stretch;
    double mark = -1.0;        // a time the rule keeps (an item's start, a silence's start, a report)
    double heard_until = -1;   // crew-silence: when the last voice ends
    int64_t press = -1;        // checklist-pace: the update of the captain's last GREEN
    int leg = 0;               // a rule that looks once a leg: the leg it looked in
    std::set<int> engines;     // shutdown-power: the engines of the shutdown it reported,
    std::size_t reported = 0;  // and where its breach is
};

using RuleFn = void (*)(const Event &, const Flight &, Memo &, const Sink &);
using EndFn = void (*)(const Flight &, Memo &, const Sink &);

struct Rule {
    RuleInfo info;
    RuleFn on_record;
    EndFn at_end = nullptr;  // nullptr: a stretch still open is closed at the end
};

bool is_state(const Event &e) { return e.what == What::State; }
bool changed(const Event &e, std::string_view name) { return e.what == What::Change && e.name == name; }
bool lift_off(const Event &e) { return is_state(e) && e.was_on_ground && !e.air.on_ground; }
bool touchdown(const Event &e) { return is_state(e) && !e.was_on_ground && e.air.on_ground; }
bool green_press(const Event &e) {
    return e.what == What::Click && e.module == "deckbar" && e.name == "GREEN" && e.flags == crew::Sim::kLeft;
}

void flap_placard(const Event &, const Flight &f, Memo &m, const Sink &out) {
    const int64_t detent = std::clamp<int64_t>(f.state("FLAP HANDLE"), 0, std::size(kFlapPlacards) - 1);
    const Placard &p = kFlapPlacards[detent];
    const bool broken = f.have_air && detent > 0 && f.air.ias_kt > p.kt;
    m.stretch.at(
        f.t, broken, f.air.ias_kt, out,
        [&] { return fmt::format("{} at {:.0f} kt (placard {:.0f} kt)", p.setting, f.air.ias_kt, p.kt); }, "kt");
}

void gear_placard(const Event &, const Flight &f, Memo &m, const Sink &out) {
    const bool broken = f.airborne() && f.state("GEAR HANDLE") == 1 && f.air.ias_kt > kGearPlacardKt;
    m.stretch.at(
        f.t, broken, f.air.ias_kt, out,
        [&] { return fmt::format("gear down at {:.0f} kt (placard {:.0f} kt)", f.air.ias_kt, kGearPlacardKt); }, "kt");
}

void speed_below_10000(const Event &, const Flight &f, Memo &m, const Sink &out) {
    const bool broken = f.below_10000() && f.air.ias_kt > kSpeedLimitKt;
    m.stretch.at(
        f.t, broken, f.air.ias_kt, out,
        [&] { return fmt::format("{:.0f} kt at {:.0f} ft", f.air.ias_kt, f.air.altitude_ft); }, "kt");
}

void gear_up_positive_rate(const Event &e, const Flight &f, Memo &, const Sink &out) {
    // Without a state yet the trace does not say where the aircraft is.
    if (!changed(e, "GEAR HANDLE") || e.value != 0 || e.before == 0 || !f.have_air) return;
    if (!f.airborne()) return out.breach(f.t, "gear up on the ground");
    if (f.air.vs_fpm > 0.0 && f.air.height_ft > kGearUpHeightFt) return;
    out.breach(f.t, fmt::format("gear up at {:.0f} ft and {:.0f} fpm (after a positive rate, above {:.0f} ft)",
                                f.air.height_ft, f.air.vs_fpm, kGearUpHeightFt));
}

void gear_down_by_1000(const Event &, const Flight &f, Memo &m, const Sink &out) {
    const bool broken =
        f.airborne() && f.air.vs_fpm < 0.0 && f.air.height_ft < kGearDownHeightFt && f.state("GEAR HANDLE") == 0;
    m.stretch.at(f.t, broken, 0.0, out,
                 [&] { return fmt::format("descending through {:.0f} ft with the gear up", f.air.height_ft); });
}

void landing_lights(const Event &, const Flight &f, Memo &m, const Sink &out) {
    const bool rolling = f.have_air && f.air.on_ground && f.air.ias_kt >= kRunwaySpeedKt;
    const bool broken = f.state("LANDING LIGHTS") == 0 && (f.below_10000() || rolling);
    m.stretch.at(f.t, broken, 0.0, out, [&] {
        return rolling ? fmt::format("landing lights off on the runway at {:.0f} kt", f.air.ias_kt)
                       : fmt::format("landing lights off at {:.0f} ft", f.air.altitude_ft);
    });
}

void spoilers_armed(const Event &e, const Flight &f, Memo &, const Sink &out) {
    if (!lift_off(e) && !touchdown(e)) return;
    if (f.state("SPOILERS ARMED") != 1)
        out.breach(f.t, fmt::format("spoilers not armed at {}", lift_off(e) ? "lift-off" : "touchdown"));
}

void spoilers_disarmed_at_gate(const Event &e, const Flight &f, Memo &, const Sink &out) {
    // The gate: the last engine shut down.
    if (e.what != What::Change || !engine_of(e.name, " CUTOFF") || !f.engines.empty()) return;
    if (f.state("SPOILERS ARMED") != 0) out.breach(f.t, "spoilers still armed when the engines are shut down");
}

void autobrake_for_landing(const Event &e, const Flight &f, Memo &, const Sink &out) {
    if (!touchdown(e)) return;
    const int64_t set = f.state("AUTOBRAKE");
    const bool landing_setting = set > kAutobrakeOff && set <= kAutobrakeMax;
    const std::optional<int64_t> briefed = f.landingbrake && *f.landingbrake >= 1 && *f.landingbrake <= 3
                                               ? std::optional(*f.landingbrake + kAutobrakeOff)
                                               : std::nullopt;
    if (!landing_setting)
        out.breach(f.t, fmt::format("autobrake {} at touchdown", autobrake_text(set)));
    else if (briefed && *briefed != set)
        out.breach(f.t,
                   fmt::format("autobrake {} at touchdown, briefed {}", autobrake_text(set), autobrake_text(*briefed)));
}

void after_landing_flow(const Event &e, const Flight &f, Memo &m, const Sink &out) {
    if (!green_press(e) || f.phase != phase::after_landing || m.leg == f.leg) return;
    m.leg = f.leg;  // the flow's first press
    if (f.have_air && (!f.air.on_ground || f.air.gs_kt >= kAfterLandingFlowKt))
        out.breach(f.t, fmt::format("the after-landing flow begun at {:.0f} kt{}", f.air.gs_kt,
                                    f.air.on_ground ? "" : ", in the air"));
}

void shutdown_power(const Event &e, const Flight &f, Memo &m, const Sink &out) {
    const int engine = e.what == What::Change ? engine_of(e.name, " CUTOFF") : 0;
    if (!engine) return;
    const bool power = f.state("APU POWER") == 1 || f.state("EXTERNAL POWER") == 1;
    const bool battery = f.state("BATTERY") == 1;
    if (power && battery) return;
    // The engines shut down together are one shutdown, one breach naming them all.
    if (m.mark != f.t) m.engines.clear();
    m.engines.insert(engine);
    const std::string why = fmt::format("{} shut down with {}", engines_text(m.engines),
                                        !power && !battery ? "neither APU nor external power on, and the battery off"
                                        : !power           ? "neither APU nor external power on"
                                                           : "the battery off");
    if (m.mark == f.t) {
        out.out[m.reported].why = why;
    } else {
        m.reported = out.out.size();
        out.breach(f.t, why);
    }
    m.mark = f.t;
}

void battery_while_running(const Event &, const Flight &f, Memo &m, const Sink &out) {
    const bool broken = !f.engines.empty() && f.state("BATTERY") == 0;
    m.stretch.at(f.t, broken, 0.0, out,
                 [&] { return fmt::format("battery off with {} running", engines_text(f.engines)); });
}

void slides_armed_moving(const Event &, const Flight &f, Memo &m, const Sink &out) {
    const bool broken = f.have_air && f.air.gs_kt >= kMovingKt && f.state("SLIDES ARMED") == 0;
    m.stretch.at(f.t, broken, 0.0, out,
                 [&] { return fmt::format("moving at {:.1f} kt with the slides disarmed", f.air.gs_kt); });
}

void door_slides_disarmed(const Event &e, const Flight &f, Memo &, const Sink &out) {
    if (changed(e, "FORWARD DOOR") && e.value == 1 && f.state("SLIDES ARMED") != 0)
        out.breach(f.t, "the door opened with the slides armed");
}

void one_voice(const Event &e, const Flight &f, Memo &, const Sink &out) {
    if (e.what != What::Voice) return;
    const Voice *self = &f.playing.back();
    const std::vector<const Voice *> others = f.still_playing(f.t, self);
    if (others.empty()) return;
    const Voice &o = *others.front();
    out.breach(f.t, fmt::format("'{}' ({}) starts while '{}' ({}) still plays, {:.1f} s more", short_path(e.path),
                                e.module, short_path(o.path), o.module, o.end - f.t));
}

// A checklist item: the crew bar's voice that answers the captain's GREEN, in the update the press
// is answered in.
void checklist_pace(const Event &e, const Flight &f, Memo &m, const Sink &out) {
    if (green_press(e)) m.press = e.update;
    if (e.what != What::Voice || e.module != "deckbar" || e.update != m.press) return;
    m.press = -1;
    if (m.mark >= 0.0 && f.t - m.mark < kItemsApartS - 1e-6)
        out.breach(f.t,
                   fmt::format("'{}' {:.2f} s after the item before it started", short_path(e.path), f.t - m.mark));
    m.mark = f.t;
}

// Silence: airborne below 10,000 ft with no crew voice playing. `mark` is when the aircraft was
// came into that band (-1 while out of it), `heard_until` when the last voice ends.
void silence_ends(double t, const Memo &m, const Sink &out) {
    const double since = std::max(m.mark, m.heard_until);
    if (m.mark >= 0.0 && t - since > kSilenceS)
        out.breach(since, fmt::format("no crew voice for {:.0f} s in flight below 10,000 ft", t - since));
}

void crew_silence(const Event &e, const Flight &f, Memo &m, const Sink &out) {
    if (e.what == What::Voice) {
        if (m.mark >= 0.0) silence_ends(f.t, m, out);
        m.heard_until = std::max(m.heard_until, f.t + e.length_s);
    }
    if (e.what == What::Terminate) m.heard_until = std::min(m.heard_until, f.t);
    if (!is_state(e)) return;
    if (f.below_10000() && m.mark < 0.0) m.mark = f.t;
    if (!f.below_10000() && m.mark >= 0.0) {
        silence_ends(f.t, m, out);
        m.mark = -1.0;
    }
}

void crew_silence_end(const Flight &f, Memo &m, const Sink &out) { silence_ends(f.t, m, out); }

// The moves the crew's cycle makes: each phase to the next, leaving to the next leg's first, and
// the go-around and the rejected takeoff out of the cycle and back into it.
bool in_order(int64_t from, int64_t to) {
    if (from == phase::leaving) return to == phase::final_cockpit_prep;
    if (from == phase::go_around) return to == phase::climb;
    if (from == phase::rejected_takeoff) return to == phase::before_takeoff;
    if (to == phase::go_around) return from == phase::final_approach || from == phase::decision;
    if (to == phase::rejected_takeoff) return from == phase::takeoff;
    return from >= phase::final_cockpit_prep && from < phase::leaving && to == from + 1;
}

std::string phase_named(int64_t p) { return fmt::format("{} ({})", phase_text(static_cast<int32_t>(p)), p); }

void phases_in_order(const Event &e, const Flight &f, Memo &, const Sink &out) {
    if (e.what != What::Var || e.name != "checklist" || in_order(e.before, e.value)) return;
    std::string why = fmt::format("from {} to {}", phase_named(e.before), phase_named(e.value));
    if (e.value > e.before && e.before >= 0 && e.value <= phase::leaving) {
        std::vector<std::string> skipped;
        for (int64_t p = e.before + 1; p < e.value; ++p) skipped.push_back(phase_text(static_cast<int32_t>(p)));
        why += fmt::format(": {} skipped", fmt::join(skipped, ", "));
    } else if (e.value < e.before) {
        why = "back " + why;
    }
    out.breach(f.t, why);
}

void phases_end(const Flight &f, Memo &, const Sink &out) {
    if (f.phase != phase::final_cockpit_prep && f.phase != phase::leaving)
        out.breach(f.t, fmt::format("the trace ends in {}, before the leg's end", phase_named(f.phase)));
}

// clang-format off
const Rule kRules[] = {
    {{"flap-placard",        "each flap setting below its placard speed",                                 "aircraft.state ias_kt; FLAP HANDLE"}, flap_placard},
    {{"gear-placard",        "the gear down only below 270 kt",                                           "aircraft.state; GEAR HANDLE"},        gear_placard},
    {{"250-below-10000",     "250 kt or less below 10,000 ft",                                            "aircraft.state altitude_ft, ias_kt"}, speed_below_10000},
    {{"gear-up-positive-rate", "the gear up only in the air, climbing, above 35 ft",                      "GEAR HANDLE; the aircraft.state before"}, gear_up_positive_rate},
    {{"gear-down-by-1000",   "the gear down before descending through 1,000 ft",                          "aircraft.state height_ft, vs_fpm; GEAR HANDLE"}, gear_down_by_1000},
    {{"landing-lights",      "landing lights on below 10,000 ft in flight and on the runway from 80 kt",  "aircraft.state; LANDING LIGHTS"},     landing_lights},
    {{"spoilers-armed",      "ground spoilers armed at lift-off and at touchdown",                        "aircraft.state on_ground; SPOILERS ARMED"}, spoilers_armed},
    {{"spoilers-disarmed-at-gate", "ground spoilers disarmed when the engines are shut down",             "ENGINE n CUTOFF; SPOILERS ARMED"},    spoilers_disarmed_at_gate},
    {{"autobrake-for-landing", "autobrake MIN, MED or MAX at touchdown, the one briefed (landingbrake)",   "aircraft.state on_ground; AUTOBRAKE; var landingbrake"}, autobrake_for_landing},
    {{"after-landing-flow",  "the after-landing flow begun on the ground below 30 kt",                    "click deckbar GREEN in AFTER LANDING; aircraft.state gs_kt"}, after_landing_flow},
    {{"shutdown-power",      "engines shut down only with APU or external power on and the battery on",  "ENGINE n CUTOFF; APU POWER, EXTERNAL POWER, BATTERY"}, shutdown_power},
    {{"battery-while-running", "the battery on while an engine runs",                                     "ENGINE n START, CUTOFF; BATTERY"},    battery_while_running},
    {{"slides-armed-moving", "the aircraft moving only with the slides armed",                            "aircraft.state gs_kt; SLIDES ARMED"}, slides_armed_moving},
    {{"door-slides-disarmed", "the door opened only with the slides disarmed",                            "FORWARD DOOR; SLIDES ARMED"},         door_slides_disarmed},
    {{"one-voice-at-a-time", "no crew voice starting while another plays (a group's files in turn are one voice)",
                             "sound.play, group.play with length_s; sound.terminate"},                    one_voice},
    {{"checklist-pace",      "each checklist item starting at least 1.5 s after the one before",          "click deckbar GREEN; the crew bar's sound.play in its update"}, checklist_pace},
    {{"crew-silence",        "no crew silence over 5 minutes in flight below 10,000 ft",                  "aircraft.state; sound.play, group.play, sound.terminate"}, crew_silence, crew_silence_end},
    {{"phases-in-order",     "every phase in its order in each leg, the leg flown to its end",            "var checklist"},                      phases_in_order, phases_end},
};
// clang-format on

// ---------------------------------------------------------------------------------------------
// Reading a record

template <typename T>
T field(const nlohmann::json &j, const char *key, T fallback) {
    const auto it = j.find(key);
    if (it == j.end()) return fallback;
    // A whole number is written as one: a float taken as an integer could lie outside its range.
    const bool fits = !std::is_integral_v<T> || std::is_same_v<T, bool> || it->is_number_integer();
    try {
        if (fits) return it->get<T>();
    } catch (const nlohmann::json::exception &) {
    }
    throw std::invalid_argument(fmt::format("\"{}\" is {}", key, it->dump()));
}

}  // namespace

std::vector<RuleInfo> rules() {
    std::vector<RuleInfo> out;
    for (const Rule &r : kRules) out.push_back(r.info);
    return out;
}

struct Check::State {
    Flight flight;
    std::vector<Memo> memos = std::vector<Memo>(std::size(kRules));
    std::vector<Breach> breaches;

    void apply(Event &e) {
        Flight &f = flight;
        f.t = e.t;
        switch (e.what) {
        case What::State:
            e.was_on_ground = f.have_air ? f.air.on_ground : e.air.on_ground;
            f.air = e.air;
            f.have_air = true;
            break;
        case What::Change: {
            e.before = f.state(e.name);
            f.states[e.name] = e.value;
            if (const int n = engine_of(e.name, " START")) f.engines.insert(n);
            if (const int n = engine_of(e.name, " CUTOFF")) f.engines.erase(n);
            break;
        }
        case What::Var:
            if (e.name == "checklist") {
                if (e.before == phase::leaving && e.value == phase::final_cockpit_prep) ++f.leg;
                f.phase = static_cast<int32_t>(e.value);
            }
            if (e.name == "landingbrake") f.landingbrake = e.value;
            break;
        case What::Voice:
            std::erase_if(f.playing, [&](const Voice &v) { return v.end <= e.t; });
            f.playing.push_back({e.t, e.t + e.length_s, e.path, e.module});
            break;
        case What::Terminate:
            for (Voice &v : f.playing) v.end = std::min(v.end, e.t);
            break;
        default: break;
        }
    }
};

Check::Check() : state_(std::make_unique<State>()) {}
Check::~Check() = default;

void Check::add(const nlohmann::json &j) {
    if (!j.is_object()) throw std::invalid_argument("a record is a JSON object");
    Event e;
    const std::string kind = field<std::string>(j, "kind", "");
    e.t = field<double>(j, "time", state_->flight.t);
    e.update = field<int64_t>(j, "update", -1);
    e.module = field<std::string>(j, "module", "");
    if (kind == "aircraft.state") {
        e.what = What::State;
        e.air = {field<double>(j, "altitude_ft", 0.0), field<double>(j, "height_ft", 0.0),
                 field<double>(j, "ias_kt", 0.0),      field<double>(j, "gs_kt", 0.0),
                 field<double>(j, "vs_fpm", 0.0),      field<double>(j, "heading_deg", 0.0),
                 field<bool>(j, "on_ground", true)};
    } else if (kind == "aircraft.change") {
        e.what = What::Change;
        e.name = field<std::string>(j, "name", "");
        e.value = field<int64_t>(j, "value", 0);
    } else if (kind == "var.change") {
        e.what = What::Var;
        e.name = field<std::string>(j, "name", "");
        e.before = field<int64_t>(j, "old", 0);
        e.value = field<int64_t>(j, "new", 0);
    } else if (kind == "click") {
        e.what = What::Click;
        e.name = field<std::string>(j, "area", "");
        e.flags = field<int64_t>(j, "flags", 0);
    } else if (kind == "sound.play" || kind == "group.play") {
        if (kind == "sound.play") {
            e.path = field<std::string>(j, "path", "");
        } else {
            const auto files = field<std::vector<std::string>>(j, "files", {});
            if (!files.empty()) e.path = files.front();
        }
        // Only the crew speaks here: the aircraft's own sounds and an empty group are no voice.
        if (is_crew_voice(e.path)) e.what = What::Voice;
        e.length_s = std::max(0.0, field<double>(j, "length_s", kDefaultVoiceS));
    } else if (kind == "sound.terminate") {
        e.what = What::Terminate;
    }
    if (e.what == What::Other) return;
    state_->apply(e);
    for (std::size_t i = 0; i < std::size(kRules); ++i)
        kRules[i].on_record(e, state_->flight, state_->memos[i], Sink{state_->breaches, kRules[i].info.name});
}

std::vector<Breach> Check::finish() {
    for (std::size_t i = 0; i < std::size(kRules); ++i) {
        const Sink out{state_->breaches, kRules[i].info.name};
        state_->memos[i].stretch.end(state_->flight.t, out);
        if (kRules[i].at_end) kRules[i].at_end(state_->flight, state_->memos[i], out);
    }
    std::vector<Breach> out = std::move(state_->breaches);
    state_ = std::make_unique<State>();
    std::stable_sort(out.begin(), out.end(), [](const Breach &a, const Breach &b) { return a.time_s < b.time_s; });
    return out;
}

std::vector<Breach> check_trace(std::istream &in, const std::string &name) {
    Check check;
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        if (text.empty()) continue;
        try {
            check.add(nlohmann::json::parse(text));
        } catch (const nlohmann::json::exception &e) {
            throw TraceError(fmt::format("{}:{}: not a JSON record: {}", name, line, e.what()));
        } catch (const std::invalid_argument &e) {
            throw TraceError(fmt::format("{}:{}: {}", name, line, e.what()));
        }
    }
    if (in.bad()) throw TraceError(fmt::format("{}: cannot be read", name));
    return check.finish();
}

std::string clock(double seconds) {
    // Rounded to hundredths before splitting, so 59.996 s reads 1:00.00, as the transcript does.
    const auto hundredths = static_cast<int64_t>(std::llround(std::max(0.0, seconds) * 100.0));
    return fmt::format("{}:{:02}.{:02}", hundredths / 6000, hundredths % 6000 / 100, hundredths % 100);
}

std::string line_of(const Breach &b) { return fmt::format("{:>9}  {:<25}  {}", clock(b.time_s), b.rule, b.why); }

std::vector<Exception> read_exceptions(const std::string &text, const std::string &name) {
    constexpr std::string_view kHeading = "## Exceptions to airline practice";
    std::vector<Exception> out;
    bool in_section = false, in_table = false;
    int rows = 0;
    int line_number = 0;
    std::size_t at = 0;
    auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '`')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '`' || s.back() == '\r')) s.remove_suffix(1);
        return std::string(s);
    };
    const std::vector<RuleInfo> known = rules();
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++line_number;
        if (line.starts_with("#")) {
            if (in_section) break;  // the next heading ends it
            in_section = line.starts_with(kHeading);
            continue;
        }
        if (!in_section) continue;
        if (!line.starts_with("|")) {
            if (in_table) break;  // the table is over
            continue;
        }
        in_table = true;
        if (++rows <= 2) continue;  // its head and the line under it
        std::vector<std::string> cells;
        std::string_view rest = line.substr(1);
        while (!rest.empty()) {
            const std::size_t bar = rest.find('|');
            cells.push_back(trim(rest.substr(0, bar)));
            if (bar == std::string_view::npos) break;
            rest.remove_prefix(bar + 1);
        }
        if (cells.size() != 3)
            throw TraceError(fmt::format("{}:{}: an exception is | rule | time | why |, not {} cells", name,
                                         line_number, cells.size()));
        Exception x{cells[0], cells[1], cells[2], line_number};
        if (std::none_of(known.begin(), known.end(), [&](const RuleInfo &r) { return r.name == x.rule; }))
            throw TraceError(fmt::format("{}:{}: no rule is named '{}'", name, line_number, x.rule));
        int minutes = 0, seconds = 0, hundredths = 0;
        char tail = 0;
        if (std::sscanf(x.time.c_str(), "%d:%2d.%2d%c", &minutes, &seconds, &hundredths, &tail) != 3 ||
            x.time != clock(minutes * 60.0 + seconds + hundredths / 100.0))
            throw TraceError(fmt::format("{}:{}: the time '{}' is not written as m:ss.cc (like 74:18.83)", name,
                                         line_number, x.time));
        if (x.why.empty()) throw TraceError(fmt::format("{}:{}: an exception says why it stays", name, line_number));
        out.push_back(std::move(x));
    }
    if (!in_section) throw TraceError(fmt::format("{}: no heading \"{}\"", name, kHeading));
    return out;
}

Verdict against(std::vector<Breach> breaches, const std::vector<Exception> &allowed) {
    Verdict v;
    std::vector<bool> used(allowed.size(), false);
    for (Breach &b : breaches) {
        const std::string at = clock(b.time_s);
        bool listed = false;
        for (std::size_t i = 0; i < allowed.size() && !listed; ++i) {
            if (used[i] || allowed[i].rule != b.rule || allowed[i].time != at) continue;
            used[i] = listed = true;
        }
        if (!listed) v.breaches.push_back(std::move(b));
    }
    for (std::size_t i = 0; i < allowed.size(); ++i)
        if (!used[i]) v.unseen.push_back(allowed[i]);
    return v;
}

}  // namespace crew::practice
