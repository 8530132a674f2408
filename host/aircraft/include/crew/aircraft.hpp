// The aircraft substitute: the other half of the crew's loop. It stands in for the simulator's
// flight model and the add-on's own cockpit, takes what the crew sends (key events, mouse messages
// posted into the add-on's panel windows, keystrokes of its keyboard commands) and answers with the
// token readings the crew then sees. The captain's own flying, which no module does (throttle,
// rotation, climb, cruise, descent, approach, flare, braking, taxi), is a flight profile of data
// rows chosen by the crew's phase.
//
// Plain state, no clock of its own and nothing random: the same inputs in the same updates give
// the same readings, so a run's trace is the same byte for byte.
//
//   crew::aircraft::Aircraft a;
//   a.key_event(66080, 0);               // gear down
//   a.mouse("Anti-Ice Panel", 0x201, 49, 32);
//   a.update(phase, green);              // once per update, before the gauges read
//   a.reading(742);                      // engine anti-ice switch, now 1
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crew::aircraft {

// The token variables the aircraft answers, by the crew's names for them.
namespace token {
inline constexpr int clock_hour = 3;
inline constexpr int clock_second = 5;
inline constexpr int localiser = 40;         // deviation; 0 while no signal
inline constexpr int glideslope = 41;        // deviation; 0 while no signal
inline constexpr int on_ground = 60;         // 1 on the ground
inline constexpr int airspeed = 61;          // indicated, knots
inline constexpr int altitude = 74;          // feet
inline constexpr int pitch = 78;             // degrees, negative nose up
inline constexpr int heading = 81;           // degrees, 0 to 360
inline constexpr int thrust = 128;           // engine thrust reading
inline constexpr int parking_brake = 323;    // 1 set
inline constexpr int flap_handle = 328;      // 0 retracted to 16383 full
inline constexpr int gear = 331;             // 0 up to 1 down and locked
inline constexpr int time_of_day = 557;      // seconds since midnight
inline constexpr int vertical_speed = 614;   // feet per second
inline constexpr int spoilers_armed = 621;   // 1 armed
inline constexpr int reverser = 641;         // 0 stowed to 1 deployed
inline constexpr int engine_anti_ice = 742;  // engine 1's switch, 1 on
inline constexpr int trim = 783;             // stabiliser trim
inline constexpr int ground_speed = 832;     // metres per second, backwards too
inline constexpr int wing_anti_ice = 905;    // the left wing switch, 1 on
}  // namespace token

// Where the aircraft starts (and where it parks again at the end of a leg).
struct Start {
    double heading = 270.0;              // at the gate
    double time_of_day = 14.0 * 3600.0;  // seconds since midnight
    double field_elevation = 0.0;        // feet, both ends of the leg
    double cruise_altitude = 35000.0;    // feet
};

// One change the crew made to the aircraft, for the trace: a switch of a panel window, or a state
// that a key event or a keystroke moved.
struct Change {
    std::string where;  // the window's title, "key event" or "keyboard"
    std::string name;   // the switch or state
    int32_t value = 0;  // its new position or value
};

// A mouse message that hit no switch of its window.
struct Miss {
    std::string window;
    uint32_t message = 0;
    int32_t x = 0, y = 0;  // design point
};

// The flight as the crew reads it, in a pilot's units.
struct Flight {
    double altitude_ft = 0.0;  // above sea level
    double height_ft = 0.0;    // above the field
    double ias_kt = 0.0;
    double gs_kt = 0.0;   // ground speed, whichever way the aircraft moves
    double vs_fpm = 0.0;  // climbing positive
    double heading_deg = 0.0;
    bool on_ground = true;
};

class Aircraft {
public:
    explicit Aircraft(Start start = {});

    // What the crew sends, in the order it is sent.
    void key_event(uint32_t id, int32_t value);
    // A mouse message (0x201/0x202 left down/up, 0x204/0x205 right) at a design point of an
    // add-on panel window. Returns the switch's name, or nothing when the point hits none (the
    // miss is then kept for take_misses()).
    std::optional<std::string> mouse(std::string_view window, uint32_t message, int32_t x, int32_t y);
    // A keystroke as the trace writes it ("Shift+Ctrl+8", "Up").
    void keystroke(std::string_view keys);

    // One update of the world: the crew's phase (`checklist`) and the captain's GREEN count as
    // the crew bar holds them now. Readings change here and only here.
    void update(int32_t crew_phase, int32_t green);

    double reading(int id) const;  // 0 for a token the aircraft does not answer
    // Every reading it answers, each token once, in a fixed order: what the host copies into its
    // tokens at every update.
    std::span<const std::pair<int, double>> published() const { return readings_; }
    std::map<int, double> readings() const;  // the same, by token

    // Changes and misses since the last take, in order.
    std::vector<Change> take_changes();
    std::vector<Miss> take_misses();

    // A switch's position (-1: no such switch) and a state moved by events or keystrokes (-1: none).
    int32_t position(std::string_view window, std::string_view name) const;
    int32_t state(std::string_view name) const;
    Flight flight() const;
    // The flight profile's row in use ("taxi", "climb", ...).
    std::string_view profile_row() const;

    struct Engine {
        int32_t running = 0;    // 0 off, 1 starting, 2 running
        double progress = 0.0;  // start progress, 0 to 1
    };

private:
    struct Tug {
        int32_t connected = 0;
        int32_t mode = 0;        // TugMode
        int32_t toggles = 0;     // pushback toggles this update
        int32_t turn_event = 0;  // turn event this update: -1 left, 1 right
        int32_t direction = 0;   // while turning: -1 left, 1 right
    };

    // The states the update reads every time, by their place in the cache below.
    enum Hot : int {
        kParkingBrake,
        kGearHandle,
        kFlapHandle,
        kThrottle1,
        kThrottle2,
        kThrottle3,
        kSpoilersArmed,
        kHotCount
    };

    // Where the update reads and writes the hot states and the switches' positions: pointers into
    // the maps, whose nodes never move while their key stays (no key is ever erased). A copy would
    // point into the other object's maps, so a copy starts unbound; a state the map gains unbinds
    // it too (a hot state may be the new one). bind() fills it again.
    struct Bound {
        bool valid = false;
        const int32_t *state[kHotCount] = {};
        std::vector<int32_t *> switch_position;       // by index in the switch table
        std::vector<const int32_t *> switch_reading;  // the switches with a reading, in the table's order
        Bound() = default;
        Bound(const Bound &) {}
        Bound &operator=(const Bound &) {
            valid = false;
            return *this;
        }
    };
    void bind();
    int32_t hot(Hot h) {
        if (!bound_.valid) bind();
        return bound_.state[h] ? *bound_.state[h] : -1;
    }
    int32_t &switch_position(std::size_t index);

    void set_state(std::string_view name, int32_t value, const char *where);
    void fly(int32_t crew_phase, int32_t green);
    void push(double dt);
    void engines(int32_t crew_phase, int32_t green, double dt);
    void publish();

    Start start_;
    std::map<std::string, int32_t, std::less<>> switches_;  // "window/name" -> position
    std::map<std::string, int32_t, std::less<>> guards_;    // guarded switches: 1 guard open
    std::map<std::string, int32_t, std::less<>> states_;
    std::vector<std::pair<int, double>> readings_;  // see published()
    std::vector<Change> changes_;
    std::vector<Miss> misses_;
    Tug tug_;
    Engine engines_[3];
    int64_t updates_ = 0;
    int32_t profile_ = 0;  // index into the profile table
    int32_t phase_ = 0;
    int32_t phase_ticks_ = 0;  // updates since the crew's phase last changed
    double ias_ = 0.0, altitude_ = 0.0, vs_fps_ = 0.0, heading_ = 0.0, ground_speed_ = 0.0;
    double push_speed_ = 0.0;  // backwards, metres per second
    double gear_ = 1.0, flap_reading_ = 0.0, reverser_ = 0.0, thrust_ = 0.0;
    double time_of_day_ = 0.0;
    int32_t flap_detent_ = 0;
    int32_t gear_handle_down_ = 1;
    int32_t on_ground_ = 1;
    int32_t autothrust_ = 0;     // the takeoff roll waits for the autothrust command
    int32_t stopped_ticks_ = 0;  // updates at a standstill, for the captain's brake
    int32_t captain_brake_done_ = 0;
    const char *pressed_ = nullptr;  // a key's state held for the update it came in (the wheel brakes)
    Bound bound_;
};

// A switch of the add-on's panels as the aircraft's switch table places it, for a picture of them.
struct SwitchPlace {
    std::string_view window;  // the panel window's title
    std::string_view name;
    int32_t x, y, w, h;  // its box on the window's design size
    int32_t positions;
    std::string_view kind;  // "toggle", "selector", "guarded" or "push"
};
std::vector<SwitchPlace> switch_places();

// std::fmod(x, m) for m > 0 and std::fmod(n, 60) of a whole number n: the same doubles, the common
// cases without the library's division (the update's clock and headings).
double remainder_of(double x, double m);
double whole_remainder_60(double n);

}  // namespace crew::aircraft
