// Descent (phase 11) and approach (phase 12): the descent checklist, the cabin preparation with
// the landing-lights clicks, the arrival announcement and the purser's cabin-ready call, the
// transition-level exchange that hands the cross-check to the read-back gauge through `pfa`, the
// approach checklist and the glideslope and localiser calls.
// Reads `checklist`, `green`, `red`, `brief`, `aptev`, `freightyes`, `open_pa`, `translevel` and
// tokens 74, 60, 41, 40; writes `checklist`, `green`, `red`, `pfa`, `pursertalk`.
#include "flight_inputs.hpp"
#include "hosts.hpp"

namespace deckbar {
namespace {

using namespace flight;

FlightState &f = state.flight;

// ---------------------------------------------------------------------------------------------
// Descent checklist (phase 11, GREEN).

// clang-format off
constexpr auto kDescentChecklist = numbered({
    {kItem, nullptr, "ds", "1.wav", nullptr, [] { f.descent_begun = 1; }},
    {kItem, nullptr, "ds", "2.wav", nullptr, nullptr},
    {kItem, nullptr, "ds", nullptr, [] {  // any other `brief`: the last item waits
        return brief == 2 ? "3.wav" : brief == 0 || brief == 1 ? "3a.wav" : nullptr; }, [] {
        to_phase(phase::approach);
        f.transition_level_pending = 1;
        // A new exchange: one that the flaps 28 call cut short on an earlier approach left its
        // stage behind, which would skip this descent's altimeter call.
        f.tl_stage = 0; }, kDone},
});
// clang-format on

// ---------------------------------------------------------------------------------------------
// Cabin preparation (every tick).

void click_lights_twice(float x, float y) {
    frame::left_click(frame::panel::lights, x, y);
    frame::left_click(frame::panel::lights, x, y);
}

// clang-format off
const TimedRow kLandingLights[] = {
    {200, kOpen, &f.landing_lights.stage, 0, nullptr, [] { frame::open_panel_window(1005); }, 1},
    {220, kOpen, &f.landing_lights.stage, 1, nullptr, [] { click_lights_twice(873, 46); },    2},
    {240, kOpen, &f.landing_lights.stage, 2, nullptr, [] { click_lights_twice(806, 46); },    3},
    {260, kOpen, &f.landing_lights.stage, 3, nullptr, [] { frame::close_panel_window(1005);
                                                           end(f.landing_lights);
                                                           f.arrival_pending = 1; },          kAny},
};
// With `open_pa` other than 0 and 1 the announcement keeps counting.
const TimedRow kArrivalAnnouncement[] = {
    {300, kOpen, nullptr, kAny, [] { return open_pa == 0 || open_pa == 1; },
                                [] { if (open_pa == 1) play("facabin", "arrival.wav");
                                     f.arrival_pending = 0;
                                     f.arrival_ticks = 0; }, kAny},
};
const TimedRow kCabinReady[] = {
    {20, kOpen, &f.landing_chime.stage, 0, nullptr, [] { frame::open_panel_window(30000);  // the bar
                                                         pursertalk = 55; },               1},
    {40, kOpen, &f.landing_chime.stage, 1, nullptr, [] { play("misc", "fachime.wav");
                                                         end(f.landing_chime); },          kAny},
};
// clang-format on

bool descending_passenger_flight() { return freightyes == 0 && f.descent_begun == 1; }

void cabin_preparation() {
    if ((checklist == phase::approach || checklist == phase::final_approach) && f.prep_landing_played == 0 &&
        altitude() > 9500 && altitude() < sum32(aptev, 10000) && descending_passenger_flight()) {
        play("misc", "preparelanding.wav");
        f.prep_landing_played = 1;
        start(f.landing_lights);
    }
    if (altitude() < 8000 && f.prep_landing_played == 1) f.prep_landing_played = 0;

    run_timed(f.landing_lights, kLandingLights);
    run_timed(f.arrival_pending, f.arrival_ticks, kArrivalAnnouncement);

    if ((checklist == phase::descent || checklist == phase::approach || checklist == phase::final_approach) &&
        f.landing_chime_armed == 0 && altitude() > 6500 && altitude() < sum32(aptev, 7000) &&
        descending_passenger_flight()) {
        start(f.landing_chime);
        f.landing_chime_armed = 1;
    }
    run_timed(f.landing_chime, kCabinReady);

    if (on_ground()) {
        f.landing_chime_armed = 0;
        f.descent_begun = 0;
        // The purser's report holds for one landing; without this a later flight's approach
        // checklist would call the cabin ready although nobody has reported it.
        state.cabin_ready_landing = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Transition level: from the end of the descent checklist until the exchange ends, in any phase.
// `translevel` and `translevel` - 1000 are taken as unsigned.

// clang-format off
const TimedRow kCrossCheckPlay[] = {
    {18, kOpen, nullptr, kAny, nullptr, [] { pfa = 12;  // play it
                                             f.tl_readback_timer_on = 0;
                                             f.tl_readback_ticks = 0; }, kAny},
};
// clang-format on

void transition_level() {
    if (f.transition_level_pending == 1) {
        if (altitude() > as_unsigned(sum32(translevel, -1000)) && altitude() < as_unsigned(translevel) &&
            f.tl_stage == 0) {
            play("to", "altim.wav");
            f.tl_stage = 1;
            red = 0;
        }
        if (red == 1 && f.tl_stage == 1) {
            pfa = 11;  // compose the cross-check
            f.tl_stage = 2;
            f.tl_readback_timer_on = 1;
        }
    }
    // The hand-over to the read-back runs to its end even when the exchange closes within its 18
    // ticks, so a composed cross-check is never left waiting for a later descent.
    run_timed(f.tl_readback_timer_on, f.tl_readback_ticks, kCrossCheckPlay);
    if (f.transition_level_pending == 1 && red == 2 && f.tl_stage == 2) {
        play("to", "top2.wav");
        f.transition_level_pending = 0;
        red = 0;
        f.tl_stage = 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Approach checklist (phase 12, GREEN).

// clang-format off
constexpr auto kApproachChecklist = numbered({
    {kItem, nullptr, "ap", "1.wav", nullptr, nullptr, 4},
    {kItem, nullptr, "ap", nullptr, [] {
        if (freightyes == 1) return "2f.wav";
        if (freightyes != 0) return static_cast<const char *>(nullptr);
        return state.cabin_ready_landing == 1 ? "2.wav" : state.cabin_ready_landing == 0 ? "2a.wav" : nullptr; }, [] { to_phase(phase::final_approach); }, kDone},
});
// clang-format on

// Glideslope and localiser come alive (phases 12 and 13).
bool alive(double deviation, double limit) { return deviation > -limit && deviation < limit && deviation != 0.0; }

void localiser_and_glideslope() {
    if (checklist != phase::approach && checklist != phase::final_approach) return;
    if (f.gs_alive_called == 0 && alive(glideslope(), 110)) {
        play("fi", "gsalive.wav");
        f.gs_alive_called = 1;
    }
    if (f.loc_alive_called == 0 && alive(localiser(), 127)) {
        play("fi", "localive.wav");
        f.loc_alive_called = 1;
    }
}

void descent_tick() {
    run_checklist(phase::descent, kDescentChecklist);
    cabin_preparation();
    transition_level();
}

void approach_tick() {
    run_checklist(phase::approach, kApproachChecklist);
    localiser_and_glideslope();
}

}  // namespace

FLOAT64 GAUGE_CALL descent_host(ELEMENT_STRING *e) { return frame::logic<descent_tick>(e); }
FLOAT64 GAUGE_CALL approach_host(ELEMENT_STRING *e) { return frame::logic<approach_tick>(e); }

}  // namespace deckbar
