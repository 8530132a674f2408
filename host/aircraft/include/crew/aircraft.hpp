// The aircraft substitute: the other half of the crew's loop. It stands in for the simulator's
// flight model and the add-on's own cockpit, takes what the crew sends (key events, mouse messages
// posted into the add-on's panel windows, keystrokes of its keyboard commands) and answers with the
// token readings the crew then sees. The captain's own flying, which no module does (taxi,
// throttle, rotation, climb, cruise, descent, approach, flare, braking), is a line profile flown
// over the legs of a day: the crew's phase says what comes next, the aircraft's own stage (taxiing
// out, on the glide path, ...) and the leg say how it is flown.
//
// Plain state, no clock of its own and nothing random: the same inputs in the same updates give
// the same readings, so a run's trace is the same byte for byte.
//
//   crew::aircraft::Aircraft a;
//   a.key_event(66080, 0);               // gear down
//   a.mouse("Anti-Ice Panel", 0x201, 49, 32);
//   a.update({.phase = phase, .green = green});  // once per update, before the gauges read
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

// One leg of the day, from gate to gate.
struct Leg {
    double departure_elevation_ft = 0.0;
    double runway_heading = 270.0;  // the departure runway
    double taxi_out_m = 2000.0;     // from where the tug leaves the aircraft to the runway
    double course = 270.0;          // flown once clear of the departure
    double cruise_altitude_ft = 35000.0;
    double arrival_elevation_ft = 0.0;
    double landing_heading = 270.0;    // the landing runway
    double taxi_in_m = 2000.0;         // from the runway exit to the arrival gate
    double gate_heading = 270.0;       // at the arrival gate
    double approach_speed_kt = 150.0;  // with the landing flaps
};

// The default day: two legs, out and back (see docs/flight.md).
std::vector<Leg> default_day();

// Where the aircraft starts: at the first leg's departure gate.
struct Start {
    double heading = 270.0;                 // at the gate
    double time_of_day = 14.0 * 3600.0;     // seconds since midnight
    std::vector<Leg> legs = default_day();  // flown in turn, and again from the first after the last
};

// What the aircraft reads of the crew at every update.
struct Crew {
    int32_t phase = 0;  // `checklist`
    int32_t green = 0;  // the captain's GREEN count in the phase
    int32_t vr_kt = 0;  // the briefed rotation speed and V2; 0: not briefed (158 and 165 are flown)
    int32_t v2_kt = 0;
    int32_t acceleration_ft = 0;  // `acca`, above the field; 0: 1000
};

// The placards the captain flies within: the highest indicated airspeed with each flap handle
// detent out (0, clean, has none) and with the gear down.
struct FlapDetent {
    const char *name;
    double placard_kt;   // 0: none
    double approach_kt;  // flown on the approach with this detent (0: the leg's approach speed)
};
inline constexpr FlapDetent kFlapDetents[] = {
    {"UP", 0.0, 210.0},   {"EXT", 280.0, 200.0}, {"15", 240.0, 185.0},
    {"28", 210.0, 170.0}, {"35", 190.0, 0.0},    {"50", 175.0, 0.0},
};
inline constexpr double kGearPlacardKt = 260.0;
inline constexpr double kBelow10000Kt = 250.0;  // the speed limit below 10,000 ft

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
    double vs_fpm = 0.0;  // climbing positive, as the indicator shows it (a moment behind)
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
    // A left click in the middle of a switch of the add-on's panels, by its name ("APU POWER"):
    // the captain's own hand. Returns the switch's window, or nothing for a name no switch has.
    std::optional<std::string> press(std::string_view switch_name);
    static std::vector<std::string_view> switch_names();

    // One update of the world, with the crew as it is now. Readings change here and only here.
    void update(const Crew &crew);
    void update(int32_t crew_phase, int32_t green) { update(Crew{.phase = crew_phase, .green = green}); }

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
    // Where the aircraft is in its leg ("at the gate", "taxiing out", "on the glide path", ...),
    // and which leg of the day (0 the first).
    std::string_view stage() const;
    std::size_t leg() const { return leg_; }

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

    // The aircraft's own stage in its leg; the crew's phase moves it on at the points a captain would.
    enum class Stage : int32_t {
        AtGate,       // parked, or behind the tug
        TaxiOut,      // to the departure runway
        LinedUp,      // on the runway, waiting for takeoff thrust
        TakeoffRoll,  // to VR, then rotating until lift-off
        Airborne,     // climb, cruise, descent and the approach to the glide path
        Glideslope,   // down the glide path, flare and touchdown
        Rollout,      // braking to the runway exit's speed
        RunwayExit,   // turning off the runway
        TaxiIn,       // to the arrival gate
        Parked,       // at the arrival gate
    };

    void set_state(std::string_view name, int32_t value, const char *where);
    void captain(const Crew &crew);
    void fly(const Crew &crew);
    double target_speed(const Crew &crew) const;
    double target_vertical_speed(const Crew &crew) const;
    double taxi_heading() const;
    void steer(const Crew &crew);
    void move_on(Stage next);
    void push(double dt);
    void engines(const Crew &crew, double dt);
    void publish();
    const Leg &leg_flown() const { return start_.legs[leg_]; }
    bool power_on_the_buses() const;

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
    Stage stage_ = Stage::AtGate;
    std::size_t leg_ = 0;        // index into start_.legs
    double field_ft_ = 0.0;      // the field the height is taken from: departure, then (from the descent) arrival
    double to_go_m_ = 0.0;       // taxiing: metres to the runway, the runway exit or the gate
    double rotation_deg_ = 0.0;  // nose up on the takeoff roll, from VR to lift-off
    int32_t level_ticks_ = 0;    // updates level at the approach's intercept altitude
    int32_t phase_ = 0;
    int32_t phase_ticks_ = 0;  // updates since the crew's phase last changed
    double ias_ = 0.0, altitude_ = 0.0, vs_fps_ = 0.0, heading_ = 0.0, ground_speed_ = 0.0;
    double indicated_vs_fps_ = 0.0;  // what the vertical speed indicator shows (token 614)
    double push_speed_ = 0.0;        // backwards, metres per second
    double gear_ = 1.0, flap_reading_ = 0.0, reverser_ = 0.0, thrust_ = 0.0;
    double time_of_day_ = 0.0;
    int32_t flap_detent_ = 0;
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
