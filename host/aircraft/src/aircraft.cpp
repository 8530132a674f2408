// The aircraft substitute's tables and its one update. A key event does what the simulator does
// with it, whatever the crew calls it. What each switch and keystroke does in the real add-on is the
// add-on's business; those tables need only be plausible and close every loop the crew waits on,
// and each row can be checked at a glance against the modules' own click tables (frame::panel
// design points).
#include "crew/aircraft.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "frame/aircraft_panels.hpp"
#include "frame/crew_phase.hpp"

namespace crew::aircraft {

// std::fmod(x, m) for m > 0, the same double, without the library's slow division for the values
// the update meets: fmod is exact, and so are x - m and x - 2m up to 3m (differences of doubles
// within a factor of two of each other); the library takes the rest.
double remainder_of(double x, double m) {
    if (x >= 0.0 && x < m) return x;
    if (x >= m && x < 2.0 * m) return x - m;
    if (x >= 2.0 * m && x < 3.0 * m) return x - 2.0 * m;
    return std::fmod(x, m);
}

// std::fmod(n, 60) of a whole number: by the integers where it is a positive one.
double whole_remainder_60(double n) {
    if (n >= 1.0 && n < 1e15) return static_cast<double>(static_cast<int64_t>(n) % 60);
    return std::fmod(n, 60.0);
}

namespace {

namespace phase = frame::phase;
namespace p = frame::panel;

constexpr double kUpdateSeconds = 1.0 / 18.0;  // the simulator's panel update
constexpr double kKnotsPerMetrePerSecond = 1.944;

// ---------------------------------------------------------------------------------------------
// The add-on's panel switches, at the design points the crew clicks. A switch takes the messages
// inside its box; points a few pixels apart that different flows use for one switch share a box.

enum class SwitchKind {
    Toggle,    // either button flips it
    Selector,  // the left button steps it by `left_step`, the right one the other way, within 0..positions-1
    Guarded,   // the first click lifts the guard, the second flips the switch and drops the guard
    Push,      // 1 while the button is held down
};

struct Switch {
    const frame::AircraftPanel *panel;
    const char *name;
    int32_t x, y, w, h;  // box on the design size
    SwitchKind kind;
    int32_t positions;
    int32_t left_step;
    int32_t initial;
    int reading;  // token answering its position, 0 for none
};

// clang-format off
constexpr Switch kSwitches[] = {
    // panel              name                  x     y    w    h   kind                  pos  left  init  reading
    {&p::anti_ice,       "ENG 1 ANTI-ICE",      40,   22,  30,  30, SwitchKind::Toggle,    2,   1,    0,    token::engine_anti_ice},
    {&p::anti_ice,       "ENG 2 ANTI-ICE",      88,   20,  30,  32, SwitchKind::Toggle,    2,   1,    0,    0},
    {&p::anti_ice,       "ENG 3 ANTI-ICE",      137,  22,  30,  30, SwitchKind::Toggle,    2,   1,    0,    0},
    {&p::anti_ice,       "WING ANTI-ICE L",     200,  20,  24,  24, SwitchKind::Toggle,    2,   1,    0,    token::wing_anti_ice},
    {&p::anti_ice,       "WING ANTI-ICE R",     248,  20,  24,  24, SwitchKind::Toggle,    2,   1,    0,    0},
    {&p::anti_ice,       "WINDSHIELD L",        48,   93,  24,  24, SwitchKind::Toggle,    2,   1,    0,    0},
    {&p::anti_ice,       "WINDSHIELD R",        134,  85,  24,  24, SwitchKind::Toggle,    2,   1,    0,    0},
    {&p::lights,         "WIPER L",             278,  33,  24,  24, SwitchKind::Selector,  4,   -1,   0,    0},
    {&p::lights,         "EMERGENCY LIGHTS",    645,  34,  24,  24, SwitchKind::Selector,  3,   1,    1,    0},
    {&p::lights,         "NO SMOKING",          794,  34,  24,  24, SwitchKind::Selector,  3,   1,    0,    0},
    {&p::lights,         "SEAT BELTS",          860,  32,  24,  26, SwitchKind::Selector,  3,   1,    0,    0},
    {&p::lights,         "WIPER R",             1233, 33,  24,  24, SwitchKind::Selector,  4,   -1,   0,    0},
    {&p::air,            "APU AIR",             398,  150, 24,  28, SwitchKind::Toggle,    2,   1,    0,    0},
    {&p::electrical,     "BATTERY",             22,   9,   22,  22, SwitchKind::Guarded,   2,   1,    0,    0},
    {&p::electrical,     "EMERGENCY POWER",     34,   146, 24,  24, SwitchKind::Selector,  3,   1,    0,    0},
    {&p::electrical,     "BUS TIE",             224,  93,  24,  24, SwitchKind::Toggle,    2,   1,    0,    0},
    {&p::electrical,     "EXTERNAL POWER",      391,  84,  24,  24, SwitchKind::Toggle,    2,   1,    0,    0},
    {&p::electrical,     "APU POWER",           395,  137, 24,  24, SwitchKind::Toggle,    2,   1,    0,    0},
    {&p::inertial,       "IRS 1",               36,   62,  34,  34, SwitchKind::Selector,  3,   -1,   0,    0},
    {&p::inertial,       "IRS 2",               120,  62,  24,  24, SwitchKind::Selector,  3,   -1,   0,    0},
    {&p::inertial,       "IRS 3",               213,  62,  24,  24, SwitchKind::Selector,  3,   -1,   0,    0},
    {&p::fuel_used,      "FUEL USED RESET",     85,   50,  24,  24, SwitchKind::Push,      2,   1,    0,    0},
    {&p::fuel_used,      "FUEL USED TEST",      194,  48,  24,  24, SwitchKind::Push,      2,   1,    0,    0},
    {&p::apu,            "APU START",           216,  36,  24,  24, SwitchKind::Push,      2,   1,    0,    0},
    {&p::gpws,           "GPWS TEST",           30,   167, 24,  24, SwitchKind::Push,      2,   1,    0,    0},
    {&p::communications, "ATC SELECT",          280,  542, 20,  20, SwitchKind::Selector,  2,   -1,   0,    0},
    {&p::communications, "TRANSPONDER",         262,  563, 20,  20, SwitchKind::Selector,  5,   -1,   0,    0},
    {&p::main_view,      "CHRONO",              1556, 1139, 24, 24, SwitchKind::Push,      2,   1,    0,    0},
};
// clang-format on

}  // namespace

std::vector<SwitchPlace> switch_places() {
    std::vector<SwitchPlace> out;
    for (const Switch &s : kSwitches) {
        const char *kind = s.kind == SwitchKind::Toggle     ? "toggle"
                           : s.kind == SwitchKind::Selector ? "selector"
                           : s.kind == SwitchKind::Guarded  ? "guarded"
                                                            : "push";
        out.push_back(SwitchPlace{s.panel->title, s.name, s.x, s.y, s.w, s.h, s.positions, kind});
    }
    return out;
}

namespace {

std::string key_of(const Switch &s) { return std::string(s.panel->title) + "/" + s.name; }

const Switch *switch_at(std::string_view window, int32_t x, int32_t y) {
    for (const Switch &s : kSwitches)
        if (window == s.panel->title && x >= s.x && x < s.x + s.w && y >= s.y && y < s.y + s.h) return &s;
    return nullptr;
}

std::size_t index_of(const Switch &s) { return static_cast<std::size_t>(&s - kSwitches); }

constexpr uint32_t kLeftDown = 0x201, kLeftUp = 0x202, kRightDown = 0x204, kRightUp = 0x205;

// ---------------------------------------------------------------------------------------------
// Key events, each answered as the simulator answers it. The pushback toggle and the tug's turns
// are counted per update (the tug reads the whole update's commands at once); the others move
// their state as they come. An event may move more than one state (every throttle at once).

enum class EventEffect {
    Toggle,  // 0 and 1
    Set,     // to `amount`
    Step,    // by `amount`, within low..high
    Value,   // to the event's value, within low..high
    Press,   // 1 for the update it comes in, then 0 again (a brake key, not a switch)
};

struct EventRow {
    uint32_t id;
    const char *state;
    EventEffect effect;
    int32_t amount;
    int32_t low, high;  // Step and Value
};

constexpr int32_t kAxis = 16383;  // a lever's travel: 0 to 16383 (the elevator -16383 to 16383)
constexpr int32_t kThrottleSmallStep = kAxis / 20;

// The flap handle's detents: 0 up, 1 slats extended, then flaps 15, 28, 35 and 50. The autobrake
// selector's positions: 0 T/O, 1 OFF, 2 MIN, 3 MED, 4 MAX.
constexpr int32_t kFlapDetents = 5;
constexpr int32_t kAutobrakeMax = 4;

// clang-format off
constexpr EventRow kEvents[] = {
    // id      state               effect                amount               low     high
    {65752,   "PARKING BRAKE",     EventEffect::Toggle,  0,                   0,      0},
    {66080,   "GEAR HANDLE",       EventEffect::Set,     1,                   0,      0},
    {66079,   "GEAR HANDLE",       EventEffect::Set,     0,                   0,      0},
    {65595,   "FLAP HANDLE",       EventEffect::Set,     0,                   0,      0},
    {65758,   "FLAP HANDLE",       EventEffect::Step,    1,                   0,      kFlapDetents},
    {65759,   "FLAP HANDLE",       EventEffect::Step,    -1,                  0,      kFlapDetents},
    {65853,   "SPOILERS ARMED",    EventEffect::Toggle,  0,                   0,      0},
    {66067,   "SPOILERS ARMED",    EventEffect::Set,     0,                   0,      0},
    {65560,   "STROBE LIGHTS",     EventEffect::Toggle,  0,                   0,      0},
    {65751,   "LANDING LIGHTS",    EventEffect::Toggle,  0,                   0,      0},
    {66298,   "AUTOBRAKE",         EventEffect::Step,    1,                   0,      kAutobrakeMax},
    {66299,   "AUTOBRAKE",         EventEffect::Step,    -1,                  0,      kAutobrakeMax},
    {65600,   "THROTTLE 1",        EventEffect::Step,    kThrottleSmallStep,  0,      kAxis},
    {65600,   "THROTTLE 2",        EventEffect::Step,    kThrottleSmallStep,  0,      kAxis},
    {65600,   "THROTTLE 3",        EventEffect::Step,    kThrottleSmallStep,  0,      kAxis},
    {65820,   "THROTTLE 1",        EventEffect::Value,   0,                   0,      kAxis},
    {65821,   "THROTTLE 2",        EventEffect::Value,   0,                   0,      kAxis},
    {65822,   "THROTTLE 3",        EventEffect::Value,   0,                   0,      kAxis},
    {65611,   "AILERONS",          EventEffect::Set,     -1,                  0,      0},
    {65613,   "AILERONS",          EventEffect::Set,     1,                   0,      0},
    {65686,   "AILERONS",          EventEffect::Set,     0,                   0,      0},
    {65694,   "ELEVATOR",          EventEffect::Value,   0,                   -kAxis, kAxis},
    {65588,   "WHEEL BRAKES",      EventEffect::Press,   0,                   0,      0},
    {66695,   "FORWARD DOOR",      EventEffect::Toggle,  0,                   0,      0},
};
// clang-format on

constexpr uint32_t kPushbackToggle = 66483;
constexpr uint32_t kTugTurnLeft = 65538;
constexpr uint32_t kTugTurnRight = 65539;

// ---------------------------------------------------------------------------------------------
// Keystrokes of the add-on's keyboard commands. Those with a known meaning are named; any other
// flips a state named by its keys, so every command the crew types shows as a change.

enum class KeyEffect { Toggle, Set };

struct KeyRow {
    const char *keys;
    const char *state;
    KeyEffect effect;
    int32_t value;
};

// clang-format off
constexpr KeyRow kKeys[] = {
    // keys            state               effect           value
    {"Shift+Ctrl+8",  "CABIN DOORS",      KeyEffect::Toggle, 0},
    {"Shift+Ctrl+6",  "SLIDES ARMED",     KeyEffect::Set,    1},
    {"Shift+Ctrl+7",  "SLIDES ARMED",     KeyEffect::Set,    0},
    {"Shift+Ctrl+1",  "AUTOTHRUST",       KeyEffect::Toggle, 0},
    {"Shift+Ctrl+2",  "PROFILE",          KeyEffect::Toggle, 0},
    {"Shift+Ctrl+3",  "AUTOPILOT",        KeyEffect::Toggle, 0},
    {"Shift+Ctrl+9",  "HEADING SELECT",   KeyEffect::Toggle, 0},
    {"Shift+K",       "SPOILERS ARMED",   KeyEffect::Set,    0},
    {"Up",            "ELEVATOR",         KeyEffect::Set,    1},
    {"Down",          "ELEVATOR",         KeyEffect::Set,    -1},
};
// clang-format on

// ---------------------------------------------------------------------------------------------
// The flight profile: the captain's part, one row per crew phase. Speeds in knots (below and above
// 10000 feet), altitudes in feet above the field, rates in feet per minute, headings in degrees
// (-1: keep). On the ground the aircraft moves only with the parking brake off and two engines
// running, or behind the tug.

struct ProfileRow {
    int32_t phase;
    const char *name;
    int32_t ground;  // 1: on the ground
    double speed_low, speed_high;
    double altitude;  // -1: the cruise altitude
    double rate;
    double heading;
};

constexpr double kCruise = -1.0;
constexpr double kKeep = -1.0;
constexpr double kRotate = 165.0;  // knots: the takeoff roll lifts off here
constexpr double kRunwayHeading = 250.0;
constexpr double kLandingHeading = 220.0;

// clang-format off
constexpr ProfileRow kProfile[] = {
    // phase                    name               ground  low    high   altitude  rate   heading
    {phase::final_cockpit_prep, "at the gate",      1,     0,     0,     0,        0,     kKeep},
    {phase::before_start,       "at the gate",      1,     0,     0,     0,        0,     kKeep},
    {phase::engine_start,       "pushback",         1,     0,     0,     0,        0,     kKeep},
    {phase::after_start_flow,   "engines running",  1,     0,     0,     0,        0,     kKeep},
    {phase::after_start,        "engines running",  1,     0,     0,     0,        0,     kKeep},
    {phase::controls_check,     "taxi out",         1,     12,    12,    0,        0,     kRunwayHeading},
    {phase::taxi,               "taxi out",         1,     15,    15,    0,        0,     kRunwayHeading},
    {phase::before_takeoff,     "lined up",         1,     0,     0,     0,        0,     kRunwayHeading},
    {phase::takeoff,            "takeoff roll",     1,     kRotate + 10, 0, 0,     0,     kRunwayHeading},
    {phase::climb,              "initial climb",    0,     220,   220,   10000,    2500,  kRunwayHeading},
    {phase::after_takeoff,      "climb",            0,     250,   300,   kCruise,  2500,  70},
    {phase::descent,            "cruise",           0,     250,   300,   kCruise,  2500,  70},
    {phase::approach,           "descent",          0,     240,   300,   3000,     3000,  kLandingHeading},
    {phase::final_approach,     "final approach",   0,     150,   150,   1000,     700,   kLandingHeading},
    {phase::decision,           "landing",          0,     145,   145,   0,        700,   kLandingHeading},
    {phase::rollout,            "rollout",          1,     10,    10,    0,        0,     kLandingHeading},
    {phase::after_landing,      "taxi in",          1,     15,    15,    0,        0,     kKeep},
    {phase::parking,            "parking",          1,     0,     0,     0,        0,     kKeep},
    {phase::leaving,            "parked",           1,     0,     0,     0,        0,     kKeep},
    {phase::go_around,          "go-around",        0,     200,   200,   3000,     2000,  kLandingHeading},
    {phase::rejected_takeoff,   "rejected takeoff", 1,     0,     0,     0,        0,     kRunwayHeading},
};
// clang-format on
static_assert(kProfile[0].phase == phase::final_cockpit_prep, "the row of the phase the aircraft starts in");

// The final approach flies slower with every flap detent.
double approach_speed(int32_t detent) { return std::max(150.0, 230.0 - 20.0 * detent); }

enum TugMode : int32_t { kNoTug, kTaking, kHeld, kPushing, kTurning, kStopped };

double approach(double value, double target, double step) {
    if (value < target) return std::min(target, value + step);
    return std::max(target, value - step);
}

// The shorter way round from one heading to another, in degrees (-180 to 180).
double heading_error(double from, double to) { return remainder_of(to - from + 540.0, 360.0) - 180.0; }

double wrap_heading(double h) {
    h = remainder_of(h, 360.0);
    return h < 0 ? h + 360.0 : h;
}

constexpr double kFlapPerDetent = 16383.0 / 5.0;

// The readings publish() writes at every update, by their place in its table (the switches'
// readings follow them, in the switch table's order). Engines: start progress (642, 661, 680),
// light-off (130, 165, 200) and the running reading the shutdown waits on (638, 657, 676).
// clang-format off
enum Published : std::size_t {
    kHour, kSecond, kTimeOfDay, kLocaliser, kGlideslope,
    kOnGround, kAirspeed, kAltitude, kPitch, kHeading,
    kThrustReading, kParkingBrakeReading, kFlapReading, kGear, kVerticalSpeed,
    kSpoilersReading, kReverser, kTrim, kGroundSpeed,
    kProgress, kLightOff = kProgress + 3, kRunning = kLightOff + 3,  // engines 1, 2, 3 each
    kPublishedCount = kRunning + 3,
};

constexpr int kPublishedTokens[kPublishedCount] = {
    token::clock_hour, token::clock_second, token::time_of_day, token::localiser, token::glideslope,
    token::on_ground, token::airspeed, token::altitude, token::pitch, token::heading,
    token::thrust, token::parking_brake, token::flap_handle, token::gear, token::vertical_speed,
    token::spoilers_armed, token::reverser, token::trim, token::ground_speed,
    642, 661, 680,  130, 165, 200,  638, 657, 676,
};
// clang-format on

// Every place of the table has its token (a short list would leave zeros), each token once.
constexpr bool published_once() {
    for (std::size_t i = 0; i < kPublishedCount; ++i) {
        if (kPublishedTokens[i] <= 0) return false;
        for (std::size_t j = 0; j < i; ++j)
            if (kPublishedTokens[j] == kPublishedTokens[i]) return false;
        for (const Switch &s : kSwitches)
            if (s.reading == kPublishedTokens[i]) return false;
    }
    return true;
}
static_assert(published_once());

constexpr const char *kHotStates[] = {"PARKING BRAKE", "GEAR HANDLE", "FLAP HANDLE",   "THROTTLE 1",
                                      "THROTTLE 2",    "THROTTLE 3",  "SPOILERS ARMED"};

}  // namespace

Aircraft::Aircraft(Start start) : start_(start) {
    for (const Switch &s : kSwitches) switches_[key_of(s)] = s.initial;
    heading_ = start_.heading;
    altitude_ = start_.field_elevation;
    time_of_day_ = start_.time_of_day;
    states_["PARKING BRAKE"] = 0;
    states_["GEAR HANDLE"] = 1;
    states_["FLAP HANDLE"] = 0;
    states_["AUTOBRAKE"] = 1;  // OFF; the cockpit preparation turns it to T/O
    for (const int id : kPublishedTokens) readings_.emplace_back(id, 0.0);
    for (const Switch &s : kSwitches)
        if (s.reading != 0) readings_.emplace_back(s.reading, 0.0);
    publish();
}

void Aircraft::bind() {
    for (int h = 0; h < kHotCount; ++h) {
        auto it = states_.find(std::string_view(kHotStates[h]));
        bound_.state[h] = it == states_.end() ? nullptr : &it->second;
    }
    bound_.switch_position.clear();
    bound_.switch_reading.clear();
    for (const Switch &s : kSwitches) {
        bound_.switch_position.push_back(&switches_[key_of(s)]);
        if (s.reading != 0) bound_.switch_reading.push_back(bound_.switch_position.back());
    }
    bound_.valid = true;
}

int32_t &Aircraft::switch_position(std::size_t index) {
    if (!bound_.valid) bind();
    return *bound_.switch_position[index];
}

void Aircraft::set_state(std::string_view name, int32_t value, const char *where) {
    auto it = states_.find(name);
    if (it != states_.end() && it->second == value) return;
    if (it == states_.end()) {
        states_.emplace(std::string(name), value);
        bound_.valid = false;  // the new state may be a hot one
    } else {
        it->second = value;
    }
    changes_.push_back({where, std::string(name), value});
}

int32_t Aircraft::state(std::string_view name) const {
    auto it = states_.find(name);
    return it == states_.end() ? -1 : it->second;
}

int32_t Aircraft::position(std::string_view window, std::string_view name) const {
    auto it = switches_.find(std::string(window) + "/" + std::string(name));
    return it == switches_.end() ? -1 : it->second;
}

std::string_view Aircraft::profile_row() const { return kProfile[profile_].name; }

Flight Aircraft::flight() const {
    return {altitude_,      altitude_ - start_.field_elevation,
            ias_,           std::fabs(ground_speed_) * kKnotsPerMetrePerSecond,
            vs_fps_ * 60,   heading_,
            on_ground_ == 1};
}

std::vector<Change> Aircraft::take_changes() { return std::exchange(changes_, {}); }
std::vector<Miss> Aircraft::take_misses() { return std::exchange(misses_, {}); }

double Aircraft::reading(int id) const {
    for (const auto &[token, value] : readings_)
        if (token == id) return value;
    return 0.0;
}

std::map<int, double> Aircraft::readings() const { return {readings_.begin(), readings_.end()}; }

// ---------------------------------------------------------------------------------------------
// What the crew sends

void Aircraft::key_event(uint32_t id, int32_t value) {
    if (id == kPushbackToggle) {
        ++tug_.toggles;
        return;
    }
    if (id == kTugTurnLeft || id == kTugTurnRight) {
        tug_.turn_event = id == kTugTurnLeft ? -1 : 1;
        return;
    }
    for (const EventRow &e : kEvents) {
        if (e.id != id) continue;
        const int32_t now = state(e.state) < 0 ? 0 : state(e.state);
        switch (e.effect) {
        case EventEffect::Toggle: set_state(e.state, now == 0 ? 1 : 0, "key event"); break;
        case EventEffect::Set: set_state(e.state, e.amount, "key event"); break;
        case EventEffect::Step:
            set_state(e.state, std::clamp(static_cast<int32_t>(int64_t{now} + e.amount), e.low, e.high), "key event");
            break;
        case EventEffect::Value: set_state(e.state, std::clamp(value, e.low, e.high), "key event"); break;
        case EventEffect::Press:
            set_state(e.state, 1, "key event");
            pressed_ = e.state;
            break;
        }
    }
}

std::optional<std::string> Aircraft::mouse(std::string_view window, uint32_t message, int32_t x, int32_t y) {
    const bool down = message == kLeftDown || message == kRightDown;
    const bool up = message == kLeftUp || message == kRightUp;
    const Switch *s = switch_at(window, x, y);
    if (!s) {
        misses_.push_back({std::string(window), message, x, y});
        return std::nullopt;
    }
    int32_t &pos = switch_position(index_of(*s));
    const int32_t before = pos;
    switch (s->kind) {
    case SwitchKind::Toggle:
        if (down) pos = pos == 0 ? 1 : 0;
        break;
    case SwitchKind::Selector:
        if (down) {
            const int32_t step = message == kLeftDown ? s->left_step : -s->left_step;
            pos = std::clamp(pos + step, 0, s->positions - 1);
        }
        break;
    case SwitchKind::Guarded:
        if (down) {
            int32_t &guard = guards_[key_of(*s)];
            if (guard == 0) {
                guard = 1;
            } else {
                guard = 0;
                pos = pos == 0 ? 1 : 0;
            }
        }
        break;
    case SwitchKind::Push:
        if (down) pos = 1;
        if (up) pos = 0;
        break;
    }
    if (pos != before) changes_.push_back({s->panel->title, s->name, pos});
    if (s->kind == SwitchKind::Push && down && std::string_view(s->name) == "APU START")
        set_state("APU", 1, s->panel->title);
    return std::string(s->name);
}

void Aircraft::keystroke(std::string_view keys) {
    for (const KeyRow &k : kKeys) {
        if (keys != k.keys) continue;
        if (k.effect == KeyEffect::Toggle)
            set_state(k.state, state(k.state) == 1 ? 0 : 1, "keyboard");
        else
            set_state(k.state, k.value, "keyboard");
        if (std::string_view(k.state) == "AUTOTHRUST" && phase_ == phase::takeoff) autothrust_ = 1;
        return;
    }
    const std::string name = "command " + std::string(keys);
    set_state(name, state(name) == 1 ? 0 : 1, "keyboard");
}

// ---------------------------------------------------------------------------------------------
// The update

void Aircraft::update(int32_t crew_phase, int32_t green) {
    if (crew_phase != phase_) {
        phase_ = crew_phase;
        phase_ticks_ = 0;
        if (crew_phase != phase::takeoff) autothrust_ = 0;
        // The row follows the phase (the first row is the starting phase's, final cockpit prep).
        for (std::size_t i = 0; i < std::size(kProfile); ++i)
            if (kProfile[i].phase == crew_phase) profile_ = static_cast<int32_t>(i);  // unknown: keep the last row
    } else {
        ++phase_ticks_;
    }
    engines(crew_phase, green, kUpdateSeconds);
    fly(crew_phase, green);
    push(kUpdateSeconds);
    if (pressed_) set_state(std::exchange(pressed_, nullptr), 0, "key event");  // the key is let go
    ++updates_;
    // From the update count, so the clock never drifts from the updates by rounding.
    time_of_day_ = remainder_of(start_.time_of_day + static_cast<double>(updates_) / 18.0, 86400.0);
    publish();
}

// The captain starts the engines in the order he gives them (GREEN presses: 3, then 1, then 2 in
// the after-start flow) and shuts them down at the gate once the parking brake is set.
void Aircraft::engines(int32_t crew_phase, int32_t green, double dt) {
    auto start = [&](int i) {
        if (engines_[i].running == 0) {
            engines_[i].running = 1;
            changes_.push_back({"captain", "ENGINE " + std::to_string(i + 1) + " START", 1});
        }
    };
    if (crew_phase == phase::engine_start && green >= 1) start(2);
    if (crew_phase == phase::engine_start && green >= 2) start(0);
    if (crew_phase == phase::after_start_flow) start(1);
    const bool cut = crew_phase == phase::parking && hot(kParkingBrake) == 1 && stopped_ticks_ > 72;
    for (int i = 0; i < 3; ++i) {
        Engine &e = engines_[i];
        if (cut && e.running != 0) {
            e.running = 0;
            changes_.push_back({"captain", "ENGINE " + std::to_string(i + 1) + " CUTOFF", 1});
        }
        constexpr double kStartSeconds = 30.0, kSpoolDownSeconds = 10.0;
        if (e.running == 1) {
            e.progress = std::min(1.0, e.progress + dt / kStartSeconds);
            if (e.progress >= 1.0) e.running = 2;
        } else if (e.running == 0) {
            e.progress = std::max(0.0, e.progress - dt / kSpoolDownSeconds);
        }
    }
}

void Aircraft::fly(int32_t crew_phase, int32_t) {
    const ProfileRow &row = kProfile[profile_];
    const double field = start_.field_elevation;
    const int running = static_cast<int>(
        std::count_if(std::begin(engines_), std::end(engines_), [](const Engine &e) { return e.running == 2; }));

    // The gear follows its handle over ten seconds; the flap reading is the handle's.
    gear_ = approach(gear_, hot(kGearHandle) == 1 ? 1.0 : 0.0, kUpdateSeconds / 10.0);
    flap_detent_ = std::max(0, hot(kFlapHandle));
    flap_reading_ = flap_detent_ * kFlapPerDetent;  // the handle's reading: it is where it was put

    // The captain's parking brake: released once the tug holds the aircraft and before taxiing out,
    // set again when the push has stopped and at the gate, released once the chocks are in.
    const bool stopped = std::fabs(ground_speed_) < 0.05 && std::fabs(push_speed_) < 0.05;
    stopped_ticks_ = stopped ? stopped_ticks_ + 1 : 0;
    const int32_t brake = hot(kParkingBrake);
    // The pushback, step by step: 0 waiting, 1 released for the push, 2 pushed, 3 set again.
    int32_t &push_step = captain_brake_done_;
    if (push_step == 0 && brake == 1 && tug_.connected == 1 && tug_.mode == kHeld) {
        set_state("PARKING BRAKE", 0, "captain");
        push_step = 1;
    }
    if (push_step == 1 && (tug_.mode == kPushing || tug_.mode == kTurning)) push_step = 2;
    // Set again on the ground crew's call, which comes 100 updates after the tug stops.
    if (push_step == 2 && brake == 0 && tug_.connected == 1 && (tug_.mode == kHeld || tug_.mode == kStopped) &&
        stopped_ticks_ > 100) {
        set_state("PARKING BRAKE", 1, "captain");
        push_step = 3;
    }
    if (tug_.connected == 0 && push_step == 3) push_step = 0;
    if (brake == 1 && tug_.connected == 0 && row.ground == 1 && row.speed_low > 0 && phase_ticks_ > 36)
        set_state("PARKING BRAKE", 0, "captain");
    if (brake == 0 && crew_phase == phase::parking && stopped_ticks_ > 36) set_state("PARKING BRAKE", 1, "captain");
    // Parked with the engines off, the chocks go in and the captain releases the brake.
    const bool engines_off =
        std::all_of(std::begin(engines_), std::end(engines_), [](const Engine &e) { return e.running == 0; });
    if (brake == 1 && engines_off && tug_.connected == 0 && stopped_ticks_ > 90 &&
        (crew_phase == phase::leaving || crew_phase == phase::final_cockpit_prep))
        set_state("PARKING BRAKE", 0, "captain");

    // After takeoff, once the first officer has taken the first step up, the captain retracts the rest.
    if (crew_phase == phase::after_takeoff && phase_ticks_ > 60 && hot(kFlapHandle) > 0)
        set_state("FLAP HANDLE", 0, "captain");

    // Speed: on the ground the aircraft rolls only when the brake is off and two engines run.
    double target = altitude_ - field > 10000.0 ? row.speed_high : row.speed_low;
    if (crew_phase == phase::final_approach || crew_phase == phase::decision)
        target = std::min(target, approach_speed(flap_detent_)) + (crew_phase == phase::final_approach ? 30.0 : 0.0);
    if (crew_phase == phase::takeoff && autothrust_ == 0) target = 0.0;
    const bool can_roll = hot(kParkingBrake) != 1 && running >= 2 && !(pressed_ && state("WHEEL BRAKES") == 1);
    if (on_ground_ == 1 && !can_roll) target = 0.0;
    double rate_kt = 2.0;  // knots per second
    if (on_ground_ == 1) rate_kt = crew_phase == phase::takeoff ? 3.0 : crew_phase == phase::rollout ? 3.5 : 1.5;
    if (crew_phase == phase::rejected_takeoff) rate_kt = 6.0;
    ias_ = approach(ias_, target, rate_kt * kUpdateSeconds);

    // Climb and descent; the takeoff lifts off at the rotation speed, the landing touches down.
    double vs_target = 0.0;
    if (on_ground_ == 1) {
        if (crew_phase == phase::takeoff && ias_ > kRotate) {
            on_ground_ = 0;
            changes_.push_back({"captain", "ROTATE", 1});
        }
    }
    if (on_ground_ == 0) {
        const double goal = (row.altitude == kCruise ? start_.cruise_altitude : row.altitude) + field;
        const double fps = row.rate / 60.0;
        if (crew_phase == phase::takeoff)
            vs_target = 2500.0 / 60.0;
        else if (altitude_ < goal - 1.0)
            vs_target = std::min(fps, (goal - altitude_) / 10.0 + 1.0);
        else if (altitude_ > goal + 1.0)
            vs_target = -std::min(fps, (altitude_ - goal) / 10.0 + 1.0);
        if ((row.ground == 1 && crew_phase != phase::takeoff) || crew_phase == phase::decision)
            vs_target = -std::max(fps, 11.0);
    }
    // The rate changes two feet per second each update, so every rate between is read once.
    vs_fps_ = approach(vs_fps_, vs_target, 2.0);
    altitude_ += vs_fps_ * kUpdateSeconds;
    if (on_ground_ == 0 && altitude_ <= field && vs_fps_ <= 0.0) {
        altitude_ = field;
        vs_fps_ = 0.0;
        on_ground_ = 1;
        changes_.push_back({"captain", "TOUCHDOWN", 1});
    }
    if (on_ground_ == 1) altitude_ = field;

    // Heading: the captain steers toward the row's heading, on the ground only while rolling.
    if (row.heading >= 0.0 && tug_.connected == 0 && (on_ground_ == 0 || ias_ > 2.0)) {
        const double turn = (on_ground_ ? 6.0 : 2.0) * kUpdateSeconds;
        const double err = heading_error(heading_, row.heading);
        heading_ = wrap_heading(heading_ + std::clamp(err, -turn, turn));
    }
    // Taxiing in, the captain turns onto the gate's heading.
    if (crew_phase == phase::after_landing || crew_phase == phase::parking) {
        if (ias_ > 2.0) {
            const double turn = 6.0 * kUpdateSeconds;
            heading_ = wrap_heading(heading_ + std::clamp(heading_error(heading_, start_.heading), -turn, turn));
        }
    }
    ground_speed_ = ias_ * (1.0 + (altitude_ - field) / 60000.0) / kKnotsPerMetrePerSecond;

    // Reversers on the rollout, stowed below 70 knots.
    const bool reverse = crew_phase == phase::rollout && on_ground_ == 1 && ias_ > 70.0;
    reverser_ = approach(reverser_, reverse ? 1.0 : 0.0, kUpdateSeconds / 2.0);

    // Thrust: idle with engines running, takeoff thrust on the autothrust command, the first
    // officer's throttles on top.
    const double throttles = std::max(0, hot(kThrottle1)) + std::max(0, hot(kThrottle2)) + std::max(0, hot(kThrottle3));
    thrust_ = running > 0 ? 5000.0 : 0.0;
    if (autothrust_ == 1 || (on_ground_ == 0 && crew_phase <= phase::after_takeoff)) thrust_ = 15000.0;
    thrust_ += throttles / (3.0 * kAxis) * 10000.0;
}

// The tug reads the whole update's pushback commands: an odd number of toggles connects or
// disconnects it; two in one update stop and restart it, which holds a taken or stopped aircraft,
// turns a pushing one when a turn comes with them, and stops a turning one; a held aircraft with
// the brake off is pushed straight back when an update brings no toggle.
void Aircraft::push(double dt) {
    const int32_t toggles = tug_.toggles, turn = tug_.turn_event;
    tug_.toggles = 0;
    tug_.turn_event = 0;
    if (toggles % 2 == 1) {
        tug_.connected = tug_.connected == 0 ? 1 : 0;
        tug_.mode = tug_.connected ? kTaking : kNoTug;
        set_state("TUG CONNECTED", tug_.connected, "key event");
        if (tug_.connected) push_speed_ = 0.3;  // the tug takes the aircraft with a jolt
    } else if (toggles >= 2 && tug_.connected) {
        if (turn != 0 && (tug_.mode == kPushing || tug_.mode == kTurning)) {
            tug_.mode = kTurning;
            tug_.direction = turn;
        } else if (tug_.mode == kPushing || tug_.mode == kTurning) {
            tug_.mode = kStopped;
        } else {
            tug_.mode = kHeld;
        }
    } else if (toggles == 0 && tug_.connected && tug_.mode == kHeld && hot(kParkingBrake) != 1) {
        tug_.mode = kPushing;
    }

    double target = 0.0;
    if (tug_.mode == kTaking) target = 0.3;
    if (tug_.mode == kPushing) target = 1.5;
    if (tug_.mode == kTurning) target = 1.0;
    push_speed_ = approach(push_speed_, target, 0.5 * dt);
    if (tug_.mode == kTurning) {
        // A right turn swings the nose to lower headings; three degrees a second.
        heading_ = wrap_heading(heading_ - static_cast<double>(tug_.direction) * 3.0 * dt);
    }
    if (tug_.connected || push_speed_ > 0.0) {
        ground_speed_ = push_speed_;
        ias_ = 0.0;
    }
}

void Aircraft::publish() {
    if (!bound_.valid) bind();
    const double agl = altitude_ - start_.field_elevation;
    const bool approaching =
        (phase_ == phase::approach || phase_ == phase::final_approach || phase_ == phase::decision) &&
        on_ground_ == 0 && agl < 4000.0;
    auto out = [&](std::size_t at) -> double & { return readings_[at].second; };
    out(kHour) = std::floor(time_of_day_ / 3600.0);
    out(kSecond) = whole_remainder_60(std::floor(time_of_day_));
    out(kTimeOfDay) = time_of_day_;
    out(kLocaliser) = approaching ? 20.0 + agl / 100.0 : 0.0;
    out(kGlideslope) = approaching ? 10.0 + agl / 100.0 : 0.0;
    out(kOnGround) = on_ground_;
    out(kAirspeed) = ias_;
    out(kAltitude) = altitude_;
    out(kPitch) = on_ground_ ? 0.0 : std::clamp(-2.0 - vs_fps_ / 4.0, -15.0, 5.0);
    out(kHeading) = heading_;
    out(kThrustReading) = thrust_;
    out(kParkingBrakeReading) = hot(kParkingBrake) == 1 ? 1.0 : 0.0;
    out(kFlapReading) = flap_reading_;
    out(kGear) = gear_;
    out(kVerticalSpeed) = vs_fps_;
    out(kSpoilersReading) = hot(kSpoilersArmed) == 1 ? 1.0 : 0.0;
    out(kReverser) = reverser_;
    out(kTrim) = 0.05;
    out(kGroundSpeed) = std::fabs(ground_speed_);
    std::size_t at = kPublishedCount;
    for (const int32_t *position : bound_.switch_reading) out(at++) = *position;
    for (std::size_t i = 0; i < 3; ++i) {
        const Engine &e = engines_[i];
        out(kProgress + i) = e.progress;
        out(kLightOff + i) = e.progress > 0.6 ? 17000.0 : 0.0;
        out(kRunning + i) = e.progress * 5000.0;
    }
}

}  // namespace crew::aircraft
