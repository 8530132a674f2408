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
constexpr int32_t kFlapDetentMax = 5;
constexpr int32_t kAutobrakeMax = 4;

// clang-format off
constexpr EventRow kEvents[] = {
    // id      state               effect                amount               low     high
    {65752,   "PARKING BRAKE",     EventEffect::Toggle,  0,                   0,      0},
    {66080,   "GEAR HANDLE",       EventEffect::Set,     1,                   0,      0},
    {66079,   "GEAR HANDLE",       EventEffect::Set,     0,                   0,      0},
    {65595,   "FLAP HANDLE",       EventEffect::Set,     0,                   0,      0},
    {65758,   "FLAP HANDLE",       EventEffect::Step,    1,                   0,      kFlapDetentMax},
    {65759,   "FLAP HANDLE",       EventEffect::Step,    -1,                  0,      kFlapDetentMax},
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
// The line profile: the captain's part. On the ground the aircraft moves only with the parking
// brake off and two engines running, or behind the tug; it taxis at taxi speeds over each leg's
// distances and slows to stop where it is going. In the air it keeps 250 kt below 10,000 ft both
// ways (slowing from 12,000 ft on the way down), every flap detent and the gear below their
// placards, and flies the approach level at its intercept altitude until it meets the glide path,
// then down it to touchdown whatever the crew is doing.

constexpr double kTaxiKt = 18.0;        // on the taxiways
constexpr double kTaxiTurnKt = 10.0;    // while turning by more than 20 degrees
constexpr double kTaxiStopMps2 = 0.4;   // the deceleration a stop at the end of a taxi is planned with
constexpr double kExitKt = 20.0;        // the rollout brakes to this, then turns off the runway
constexpr double kTurnOffKt = 15.0;     // along the runway exit, and taxi speed again once clear of it
constexpr double kRunwayExitM = 250.0;  // from the turn off the runway to clear of it
constexpr double kExitTurnDeg = 60.0;   // the exit leaves the runway at this angle, to the right
constexpr double kDefaultVr = 158.0, kDefaultV2 = 165.0;
constexpr double kRotationDegPerS = 2.5;    // from VR
constexpr double kLiftOffDeg = 7.5;         // the pitch at which the wheels leave the runway
constexpr double kClimbFpsPerUpdate = 0.8;  // how fast the vertical speed changes (14.4 ft/s a second)
// The vertical speed indicator, which the crew reads, follows the climb with this lag (seconds):
// the first officer sees the positive rate a moment after the wheels leave the runway.
constexpr double kVerticalSpeedLagS = 1.5;
constexpr double kInterceptFt = 3000.0;  // the approach's level before the glide path, above the field
constexpr double kGlidePath = 0.0524;    // tan 3 degrees
constexpr double kFeetPerSecondPerKnot = 1.6878;
constexpr double kFlareFt = 30.0;
constexpr double kGlideslopeAliveFt = 3700.0;  // above the field; the localiser's from 4000
constexpr double kReversersStowKt = 78.0;
// The engines' start: the captain opens the fuel past 15 per cent, and the start lights off a few
// seconds later (start progress from 0 to 1 over 30 seconds; 15 per cent reads at 0.57).
constexpr double kLightOffProgress = 0.75;
constexpr double kClimbKt = 290.0, kCruiseKt = 280.0, kDescentKt = 290.0;  // above 10,000 ft
constexpr double kSlowDownFromFt = 12000.0;                                // descending: 250 kt from here on
constexpr double kPlacardMarginKt = 10.0;                                  // flown below each placard
// Level at the intercept altitude for this long with the crew in its final approach phase (or this
// long in any phase of the approach), the aircraft is on the glide path.
constexpr int32_t kCaptureUpdates = 18 * 10;
constexpr int32_t kCaptureAnywayUpdates = 18 * 180;

bool taxiing_out(int32_t crew_phase) {
    return crew_phase == phase::controls_check || crew_phase == phase::taxi || crew_phase == phase::before_takeoff;
}
bool approaching(int32_t crew_phase) {
    return crew_phase == phase::approach || crew_phase == phase::final_approach || crew_phase == phase::decision;
}

// clang-format off
constexpr const char *kStageNames[] = {
    "at the gate", "taxiing out", "lined up", "takeoff roll", "airborne", "on the glide path",
    "rollout", "turning off the runway", "taxiing in", "parked",
};
// clang-format on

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

constexpr double kFlapPerDetent = 16383.0 / kFlapDetentMax;
constexpr int32_t kDetentCount = static_cast<int32_t>(std::size(kFlapDetents));
static_assert(kDetentCount == kFlapDetentMax + 1, "a placard for every detent of the handle");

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

// The default day: from London Heathrow to New York JFK and back, each leg from its own runway
// over its own distances (shortened), the way out at FL360 and the way back at FL350.
std::vector<Leg> default_day() {
    // clang-format off
    return {
        // elevation  runway  taxi out  course  cruise   elevation  landing  taxi in  gate   approach
        {83.0,        270.0,  1900.0,   290.0,  36000.0, 13.0,      224.0,   2000.0,  310.0, 150.0},  // 27R to 22L
        {13.0,        314.0,  2100.0,   60.0,   35000.0, 83.0,      270.0,   1800.0,  90.0,  146.0},  // 31L to 27L
    };
    // clang-format on
}

Aircraft::Aircraft(Start start) : start_(std::move(start)) {
    if (start_.legs.empty()) start_.legs.emplace_back();
    for (const Switch &s : kSwitches) switches_[key_of(s)] = s.initial;
    heading_ = start_.heading;
    field_ft_ = leg_flown().departure_elevation_ft;
    altitude_ = field_ft_;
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

std::string_view Aircraft::stage() const { return kStageNames[static_cast<std::size_t>(stage_)]; }

Flight Aircraft::flight() const {
    return {altitude_,
            altitude_ - field_ft_,
            ias_,
            std::fabs(ground_speed_) * kKnotsPerMetrePerSecond,
            indicated_vs_fps_ * 60,
            heading_,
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

std::optional<std::string> Aircraft::press(std::string_view switch_name) {
    for (const Switch &s : kSwitches) {
        if (switch_name != s.name) continue;
        const int32_t x = s.x + s.w / 2, y = s.y + s.h / 2;
        mouse(s.panel->title, kLeftDown, x, y);
        mouse(s.panel->title, kLeftUp, x, y);
        return std::string(s.panel->title);
    }
    return std::nullopt;
}

std::vector<std::string_view> Aircraft::switch_names() {
    std::vector<std::string_view> out;
    for (const Switch &s : kSwitches) out.emplace_back(s.name);
    return out;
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

void Aircraft::update(const Crew &crew) {
    if (crew.phase != phase_) {
        // Back to the cockpit preparation at the arrival gate: the next leg begins here.
        if (stage_ == Stage::Parked && crew.phase == phase::final_cockpit_prep) {
            leg_ = (leg_ + 1) % start_.legs.size();
            move_on(Stage::AtGate);
        }
        phase_ = crew.phase;
        phase_ticks_ = 0;
        if (crew.phase != phase::takeoff) autothrust_ = 0;
    } else {
        ++phase_ticks_;
    }
    engines(crew, kUpdateSeconds);
    captain(crew);
    fly(crew);
    push(kUpdateSeconds);
    if (pressed_) set_state(std::exchange(pressed_, nullptr), 0, "key event");  // the key is let go
    ++updates_;
    // From the update count, so the clock never drifts from the updates by rounding.
    time_of_day_ = remainder_of(start_.time_of_day + static_cast<double>(updates_) / 18.0, 86400.0);
    publish();
}

// Electrical power on the buses without the engines: the APU's, once it runs, or the ground's.
bool Aircraft::power_on_the_buses() const {
    const std::string_view panel = p::electrical.title;
    return (position(panel, "APU POWER") == 1 && state("APU") == 1) || position(panel, "EXTERNAL POWER") == 1;
}

// The captain starts the engines in the order he gives them (GREEN presses: 3, then 1, then 2 in
// the after-start flow) and, parked at the arrival gate with the brake set, shuts them down once
// the APU or ground power is on the buses.
void Aircraft::engines(const Crew &crew, double dt) {
    auto start = [&](int i) {
        if (engines_[i].running == 0) {
            engines_[i].running = 1;
            changes_.push_back({"captain", "ENGINE " + std::to_string(i + 1) + " START", 1});
        }
    };
    if (crew.phase == phase::engine_start && crew.green >= 1) start(2);
    if (crew.phase == phase::engine_start && crew.green >= 2) start(0);
    if (crew.phase == phase::after_start_flow) start(1);
    const bool any_running =
        std::any_of(std::begin(engines_), std::end(engines_), [](const Engine &e) { return e.running != 0; });
    const bool cut = any_running && crew.phase == phase::parking && stage_ == Stage::Parked &&
                     hot(kParkingBrake) == 1 && stopped_ticks_ > 72 && power_on_the_buses();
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

void Aircraft::move_on(Stage next) {
    stage_ = next;
    level_ticks_ = 0;
    switch (next) {
    case Stage::AtGate: field_ft_ = leg_flown().departure_elevation_ft; break;
    case Stage::TaxiOut: to_go_m_ = leg_flown().taxi_out_m; break;
    case Stage::RunwayExit: to_go_m_ = kRunwayExitM; break;
    case Stage::TaxiIn:
        to_go_m_ = leg_flown().taxi_in_m;
        changes_.push_back({"captain", "RUNWAY VACATED", 1});
        break;
    default: break;
    }
}

// What the captain does with his own hands besides flying: the parking brake and the flaps after
// takeoff.
void Aircraft::captain(const Crew &crew) {
    const bool stopped = std::fabs(ground_speed_) < 0.05 && std::fabs(push_speed_) < 0.05;
    stopped_ticks_ = stopped ? stopped_ticks_ + 1 : 0;
    const int32_t brake = hot(kParkingBrake);
    // The pushback, step by step: 0 waiting, 1 released for the push, 2 pushed, 3 set again.
    int32_t &push_step = captain_brake_done_;
    // Released once the tug holds the aircraft still, after the tug's own call.
    if (push_step == 0 && brake == 1 && tug_.connected == 1 && tug_.mode == kHeld && stopped_ticks_ > 45) {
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
    // Released to taxi once the tug has gone and the crew is at its taxi checks.
    if (brake == 1 && tug_.connected == 0 && stage_ == Stage::TaxiOut && phase_ticks_ > 36)
        set_state("PARKING BRAKE", 0, "captain");
    // Set at the arrival gate, with the engines still running; once they are off the chocks go in and
    // the captain releases it again.
    const bool engines_off =
        std::all_of(std::begin(engines_), std::end(engines_), [](const Engine &e) { return e.running == 0; });
    if (brake == 0 && stage_ == Stage::Parked && !engines_off && stopped_ticks_ > 36)
        set_state("PARKING BRAKE", 1, "captain");
    if (brake == 1 && engines_off && tug_.connected == 0 && stopped_ticks_ > 90 &&
        (crew.phase == phase::leaving || crew.phase == phase::final_cockpit_prep))
        set_state("PARKING BRAKE", 0, "captain");

    // After takeoff, once the first officer has taken the first step up, the captain retracts the rest.
    if (crew.phase == phase::after_takeoff && phase_ticks_ > 60 && hot(kFlapHandle) > 0)
        set_state("FLAP HANDLE", 0, "captain");
}

// The indicated airspeed the captain flies now.
double Aircraft::target_speed(const Crew &crew) const {
    const double v2 = crew.v2_kt > 0 ? crew.v2_kt : kDefaultV2;
    const FlapDetent &detent = kFlapDetents[static_cast<std::size_t>(std::clamp(flap_detent_, 0, kDetentCount - 1))];
    const double approach_kt = detent.approach_kt > 0.0
                                   ? detent.approach_kt
                                   : leg_flown().approach_speed_kt - (flap_detent_ >= kDetentCount - 1 ? 5.0 : 0.0);
    double target = 0.0;
    switch (stage_) {
    case Stage::AtGate:
    case Stage::LinedUp:
    case Stage::Parked: return 0.0;
    case Stage::RunwayExit: return kTurnOffKt;  // and on into the taxi in
    case Stage::TaxiOut:
    case Stage::TaxiIn: {
        // Slowing in time to stop where the taxi ends, and for the turns.
        if (to_go_m_ <= 0.5) return 0.0;
        const double stop_kt = std::sqrt(2.0 * kTaxiStopMps2 * to_go_m_) * kKnotsPerMetrePerSecond;
        target = std::max(1.0, std::min(kTaxiKt, stop_kt));
        if (std::fabs(heading_error(heading_, taxi_heading())) > 20.0) target = std::min(target, kTaxiTurnKt);
        return target;
    }
    case Stage::TakeoffRoll: return crew.phase == phase::takeoff && autothrust_ == 1 ? v2 + 10.0 : 0.0;
    case Stage::Rollout: return kExitKt;
    case Stage::Glideslope: target = approach_kt; break;
    case Stage::Airborne: {
        const double height = altitude_ - field_ft_;
        const double acceleration = crew.acceleration_ft > 0 ? crew.acceleration_ft : 1000.0;
        switch (crew.phase) {
        case phase::takeoff:
        case phase::climb: target = height < acceleration ? v2 + 10.0 : kClimbKt; break;
        case phase::after_takeoff: target = kClimbKt; break;
        case phase::descent: target = altitude_ >= leg_flown().cruise_altitude_ft - 100.0 ? kCruiseKt : kClimbKt; break;
        case phase::approach:
            target = altitude_ > kSlowDownFromFt                                           ? kDescentKt
                     : altitude_ > leg_flown().arrival_elevation_ft + kInterceptFt + 500.0 ? kBelow10000Kt
                                                                                           : approach_kt;
            break;
        case phase::final_approach:
        case phase::decision: target = approach_kt; break;
        case phase::go_around: target = 200.0; break;
        default: target = ias_; break;
        }
        break;
    }
    }
    if (altitude_ < 10000.0) target = std::min(target, kBelow10000Kt);
    if (detent.placard_kt > 0.0) target = std::min(target, detent.placard_kt - kPlacardMarginKt);
    if (gear_ > 0.0) target = std::min(target, kGearPlacardKt - kPlacardMarginKt);
    return target;
}

// The vertical speed the captain flies now, feet per second (airborne and not yet on the glide path).
double Aircraft::target_vertical_speed(const Crew &crew) const {
    const Leg &leg = leg_flown();
    const double intercept = leg.arrival_elevation_ft + kInterceptFt;
    double goal = altitude_, fpm = 0.0;
    switch (crew.phase) {
    case phase::takeoff:
    case phase::climb:
    case phase::after_takeoff:
    case phase::descent:
        goal = leg.cruise_altitude_ft;
        fpm = altitude_ < 10000.0 ? 2500.0 : 2000.0;
        break;
    case phase::approach:
    case phase::final_approach:
    case phase::decision:
        goal = intercept;
        fpm = altitude_ > 10000.0 ? 3000.0 : 1800.0;
        break;
    case phase::go_around:
        goal = intercept;
        fpm = 2000.0;
        break;
    default: break;
    }
    // Descending, the speed comes down to 250 kt before 10,000 ft; until it has, level off above.
    if (goal < altitude_ && altitude_ > 10000.0 && ias_ > kBelow10000Kt + 0.5) goal = std::max(goal, 10500.0);
    const double fps = fpm / 60.0;
    if (altitude_ < goal - 1.0) return std::min(fps, (goal - altitude_) / 10.0 + 1.0);
    if (altitude_ > goal + 1.0) return -std::min(fps, (altitude_ - goal) / 10.0 + 1.0);
    return 0.0;
}

// The heading the taxi steers for.
double Aircraft::taxi_heading() const {
    switch (stage_) {
    case Stage::TaxiOut: return leg_flown().runway_heading;
    case Stage::RunwayExit: return wrap_heading(leg_flown().landing_heading + kExitTurnDeg);
    case Stage::TaxiIn: return leg_flown().gate_heading;
    default: return heading_;
    }
}

void Aircraft::steer(const Crew &crew) {
    if (tug_.connected != 0) return;
    double wanted = heading_, rate = 2.0;  // degrees a second: a rate-one turn and a bit less
    switch (stage_) {
    case Stage::TaxiOut:
    case Stage::RunwayExit:
    case Stage::TaxiIn:
        if (ias_ < 2.0) return;  // the nose wheel turns the aircraft only while it rolls
        wanted = taxi_heading();
        rate = 6.0;
        break;
    case Stage::LinedUp:
    case Stage::TakeoffRoll: wanted = leg_flown().runway_heading; break;
    case Stage::Airborne:
        wanted = approaching(crew.phase) || crew.phase == phase::go_around ? leg_flown().landing_heading
                 : altitude_ - field_ft_ < 1000.0                          ? leg_flown().runway_heading
                                                                           : leg_flown().course;
        break;
    case Stage::Glideslope:
    case Stage::Rollout: wanted = leg_flown().landing_heading; break;
    default: return;
    }
    const double turn = rate * kUpdateSeconds;
    heading_ = wrap_heading(heading_ + std::clamp(heading_error(heading_, wanted), -turn, turn));
}

void Aircraft::fly(const Crew &crew) {
    const Leg &leg = leg_flown();
    const int running = static_cast<int>(
        std::count_if(std::begin(engines_), std::end(engines_), [](const Engine &e) { return e.running == 2; }));

    // The gear follows its handle over ten seconds; the flap reading is the handle's.
    gear_ = approach(gear_, hot(kGearHandle) == 1 ? 1.0 : 0.0, kUpdateSeconds / 10.0);
    flap_detent_ = std::clamp(hot(kFlapHandle), 0, kDetentCount - 1);
    flap_reading_ = flap_detent_ * kFlapPerDetent;  // the handle's reading: it is where it was put

    // The stage moves on where a captain would move on.
    const bool stopped = ias_ < 0.05 && std::fabs(push_speed_) < 0.05;
    switch (stage_) {
    case Stage::AtGate:
        if (taxiing_out(crew.phase) && tug_.connected == 0 && push_speed_ <= 0.0) move_on(Stage::TaxiOut);
        break;
    case Stage::TaxiOut:
        if (to_go_m_ <= 0.5 && stopped) move_on(Stage::LinedUp);
        break;
    case Stage::LinedUp:
        if (crew.phase == phase::takeoff && autothrust_ == 1) move_on(Stage::TakeoffRoll);
        break;
    case Stage::TakeoffRoll:
        if (crew.phase == phase::rejected_takeoff && stopped) move_on(Stage::LinedUp);
        break;
    case Stage::Airborne:
        // Level at the intercept altitude, the glide path comes.
        if (approaching(crew.phase) && std::fabs(altitude_ - (leg.arrival_elevation_ft + kInterceptFt)) < 20.0)
            ++level_ticks_;
        else
            level_ticks_ = 0;
        if (level_ticks_ > kCaptureAnywayUpdates ||
            (level_ticks_ > kCaptureUpdates && (crew.phase == phase::final_approach || crew.phase == phase::decision)))
            move_on(Stage::Glideslope);
        break;
    case Stage::Glideslope:
        if (crew.phase == phase::go_around) move_on(Stage::Airborne);
        break;
    case Stage::Rollout:
        if (ias_ <= kExitKt + 0.05) move_on(Stage::RunwayExit);
        break;
    case Stage::RunwayExit:
        if (to_go_m_ <= 0.0) move_on(Stage::TaxiIn);
        break;
    case Stage::TaxiIn:
        if (to_go_m_ <= 0.5 && stopped) move_on(Stage::Parked);
        break;
    case Stage::Parked: break;
    }
    // From the top of the descent the height is taken from the arrival field.
    if (on_ground_ == 0 && crew.phase == phase::approach) field_ft_ = leg.arrival_elevation_ft;

    // Speed: on the ground the aircraft rolls only when the brake is off and two engines run.
    double target = target_speed(crew);
    const bool can_roll = hot(kParkingBrake) != 1 && running >= 2 && !(pressed_ && state("WHEEL BRAKES") == 1);
    if (on_ground_ == 1 && !can_roll) target = 0.0;
    double rate_kt = target > ias_ ? 2.0 : 1.5;  // knots per second, in the air
    if (on_ground_ == 1) {
        rate_kt = 1.5;
        // The takeoff roll's acceleration falls off with speed: 4 knots a second from the brakes,
        // 2.5 toward the rotation.
        if (stage_ == Stage::TakeoffRoll)
            rate_kt = crew.phase == phase::rejected_takeoff ? 6.0 : 4.0 - 1.5 * std::min(1.0, ias_ / 160.0);
        if (stage_ == Stage::Rollout) {
            // The autobrake's deceleration (MIN, MED, MAX; else the captain's own braking), and the reversers'.
            const int32_t autobrake = state("AUTOBRAKE");
            rate_kt = autobrake == 2 ? 2.5 : autobrake == 3 ? 3.5 : autobrake == 4 ? 5.0 : 2.0;
            rate_kt += reverser_ * 0.5;
        }
    }
    ias_ = approach(ias_, target, rate_kt * kUpdateSeconds);

    // The takeoff: rotation from VR, lift-off at the rotation's pitch.
    if (stage_ == Stage::TakeoffRoll) {
        const double vr = crew.vr_kt > 0 ? crew.vr_kt : kDefaultVr;
        if (crew.phase != phase::rejected_takeoff && (rotation_deg_ > 0.0 || ias_ >= vr)) {
            if (rotation_deg_ == 0.0) changes_.push_back({"captain", "ROTATE", 1});
            rotation_deg_ += kRotationDegPerS * kUpdateSeconds;
        }
        if (rotation_deg_ >= kLiftOffDeg) {
            on_ground_ = 0;
            rotation_deg_ = 0.0;
            move_on(Stage::Airborne);
            changes_.push_back({"captain", "LIFT-OFF", 1});
        }
    }

    // Climb and descent, the glide path, the flare and the touchdown.
    double vs_target = 0.0;
    if (stage_ == Stage::Airborne) vs_target = target_vertical_speed(crew);
    if (stage_ == Stage::Glideslope) {
        const double height = altitude_ - field_ft_;
        vs_target = height > kFlareFt
                        ? -std::fabs(ground_speed_) * kKnotsPerMetrePerSecond * kFeetPerSecondPerKnot * kGlidePath
                        : -2.5;
    }
    vs_fps_ = approach(vs_fps_, vs_target, kClimbFpsPerUpdate);
    indicated_vs_fps_ += (vs_fps_ - indicated_vs_fps_) * kUpdateSeconds / kVerticalSpeedLagS;
    altitude_ += vs_fps_ * kUpdateSeconds;
    if (on_ground_ == 0 && altitude_ <= field_ft_ && vs_fps_ <= 0.0) {
        altitude_ = field_ft_;
        vs_fps_ = 0.0;
        on_ground_ = 1;
        move_on(Stage::Rollout);
        changes_.push_back({"captain", "TOUCHDOWN", 1});
    }
    if (on_ground_ == 1) altitude_ = field_ft_;

    steer(crew);
    ground_speed_ = ias_ * (1.0 + (altitude_ - field_ft_) / 60000.0) / kKnotsPerMetrePerSecond;
    if (stage_ == Stage::TaxiOut || stage_ == Stage::RunwayExit || stage_ == Stage::TaxiIn)
        to_go_m_ -= std::fabs(ground_speed_) * kUpdateSeconds;

    // Reversers on the rollout, stowed from 78 knots: in by 70.
    const bool reverse = crew.phase == phase::rollout && on_ground_ == 1 && ias_ > kReversersStowKt;
    reverser_ = approach(reverser_, reverse ? 1.0 : 0.0, kUpdateSeconds / 2.0);

    // Thrust: idle with engines running, takeoff thrust on the autothrust command, the first
    // officer's throttles on top.
    const double throttles = std::max(0, hot(kThrottle1)) + std::max(0, hot(kThrottle2)) + std::max(0, hot(kThrottle3));
    thrust_ = running > 0 ? 5000.0 : 0.0;
    if (autothrust_ == 1 || (on_ground_ == 0 && crew.phase <= phase::after_takeoff)) thrust_ = 15000.0;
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
    const double agl = altitude_ - field_ft_;
    const bool on_approach = approaching(phase_) && on_ground_ == 0 && agl < 4000.0;
    auto out = [&](std::size_t at) -> double & { return readings_[at].second; };
    out(kHour) = std::floor(time_of_day_ / 3600.0);
    out(kSecond) = whole_remainder_60(std::floor(time_of_day_));
    out(kTimeOfDay) = time_of_day_;
    // The localiser's signal comes in first, the glideslope's 300 ft lower.
    out(kLocaliser) = on_approach ? 20.0 + agl / 100.0 : 0.0;
    out(kGlideslope) = on_approach && agl < kGlideslopeAliveFt ? 10.0 + agl / 100.0 : 0.0;
    out(kOnGround) = on_ground_;
    out(kAirspeed) = ias_;
    out(kAltitude) = altitude_;
    out(kPitch) = on_ground_ ? -rotation_deg_ : std::clamp(-2.0 - vs_fps_ / 4.0, -15.0, 5.0);
    out(kHeading) = heading_;
    out(kThrustReading) = thrust_;
    out(kParkingBrakeReading) = hot(kParkingBrake) == 1 ? 1.0 : 0.0;
    out(kFlapReading) = flap_reading_;
    out(kGear) = gear_;
    out(kVerticalSpeed) = indicated_vs_fps_;
    out(kSpoilersReading) = hot(kSpoilersArmed) == 1 ? 1.0 : 0.0;
    out(kReverser) = reverser_;
    out(kTrim) = 0.05;
    out(kGroundSpeed) = std::fabs(ground_speed_);
    std::size_t at = kPublishedCount;
    for (const int32_t *position : bound_.switch_reading) out(at++) = *position;
    for (std::size_t i = 0; i < 3; ++i) {
        const Engine &e = engines_[i];
        out(kProgress + i) = e.progress;
        out(kLightOff + i) = e.progress > kLightOffProgress ? 17000.0 : 0.0;
        out(kRunning + i) = e.progress * 5000.0;
    }
}

}  // namespace crew::aircraft
