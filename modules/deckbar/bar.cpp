// The bar itself: the phase display, the arrows, GREEN and RED with their held lamps, the buttons
// that answer the purser, the flight engineer and the gate agent, the first-officer orders, PA and
// PNL, the OPS hint, and the housekeeping that runs every tick whatever the phase.
//
// Reads every tick: `checklist`, `green`, `landingflap`, `fotakeoff`, `pursertalk`, `faissuenum`,
// `open_pas`, `open_fa`, `freightver`, `lightswitch`, tokens 60, 742 and 832.
// Writes: `checklist`, `green`, `red` (arrows, keys), `freightyes`, `pursertalk`, `engtalk`,
// `gateagent`, `focomm_*`, `wai`, `open_pa`, `lightswitch`.
#include "bar.hpp"

#include <cstdint>

#include "frame/frame.hpp"
#include "hosts.hpp"
#include "phase.hpp"
#include "state.hpp"
#include "vars.hpp"

namespace deckbar {
namespace {

State &s = state;

using frame::is_left_click;
using frame::is_left_release;
using frame::is_right_click;

// ---- Phase display ---------------------------------------------------------------------------
// The text for the phase and its sub-case; none where no row covers it, so the display keeps the
// text it showed last.
void write_phase_text(ELEMENT_STRING *e) {
    const uint32_t g = green.u();
    switch (checklist.get()) {
    case phase::final_cockpit_prep: write_text(e, "FINAL COCKPIT PREP"); break;
    case phase::before_start: write_text(e, g == 0 ? "BEFORE START FLOW" : "BEFORE START"); break;
    case phase::engine_start: write_text(e, "ENGINE START"); break;
    case phase::after_start_flow: write_text(e, s.after_start_ticks == 0 ? "AFTER START FLOW" : "WAIT"); break;
    case phase::after_start: write_text(e, "AFTER START"); break;
    case phase::controls_check: write_text(e, g == 0 ? "CLEAR LEFT" : "CONTROLS CHECK"); break;
    case phase::taxi: write_text(e, "TAXI"); break;
    case phase::before_takeoff: write_text(e, "BEFORE TAKEOFF"); break;
    case phase::takeoff:
        if (fotakeoff == 0)
            write_text(e, "TAKEOFF ROLL - CA");
        else if (fotakeoff == 1)
            write_text(e, "TAKEOFF - FO");
        break;
    case phase::climb: write_text(e, "CLIMB AND CLEAN UP"); break;
    case phase::after_takeoff: write_text(e, g == 0 ? "AFTER TAKEOFF" : "TRANS ALT"); break;
    case phase::descent: write_text(e, "DESCENT"); break;
    case phase::approach: write_text(e, "APPROACH"); break;
    case phase::final_approach:
        if (landingflap == 0)
            write_text(e, g < 5 ? "SLATS-FLAPS" : "FINAL");
        else if (landingflap == 1)
            write_text(e, g <= 5 ? "SLATS-FLAPS" : "FINAL");
        break;
    case phase::decision: write_text(e, "DECISION"); break;
    case phase::rollout: write_text(e, "ROLL OUT"); break;
    case phase::after_landing: write_text(e, "AFTER LANDING"); break;
    case phase::parking: write_text(e, "PARKING"); break;
    case phase::leaving: write_text(e, "LEAVING"); break;
    case phase::go_around: write_text(e, "GO AROUND"); break;
    case phase::rejected_takeoff: write_text(e, "REJECT TO"); break;
    default: break;
    }
}

// ---- Purser, flight engineer and gate agent -------------------------------------------------
constexpr uint32_t kPurserWindow = 41000;
constexpr uint32_t kCabinRequestWindow = 39000;
constexpr uint32_t kBarWindow = 30000;

const char *const kIssueAnswers[] = {"issue1_a.wav", "issue2_a.wav", "issue3_a.wav", "issue4_a.wav", "issue5_a.wav"};
const char *const kIssueOps[] = {"issue1_ops.wav", "issue2_ops.wav", "issue3_ops.wav", "issue4_ops.wav",
                                 "issue5_ops.wav"};
bool issue_known() { return faissuenum >= 1 && faissuenum <= 5; }
std::size_t issue_index() { return static_cast<std::size_t>(faissuenum.get() - 1); }

void close_purser_and_clear(const char *file) {
    frame::play_file("purser", file);
    pursertalk = 0;
    frame::close_panel_window(kPurserWindow);
}

// ---- Housekeeping rows -----------------------------------------------------------------------
void derive_freighter_once() {
    if (s.freight_checked != 0) return;
    freightyes = freightver == 124000 ? 0 : 1;
    s.freight_checked = 1;
}

void atc_pa_reminder() {
    if (open_pas == 1 && s.atc_pa_played == 0 && checklist != phase::final_cockpit_prep) {
        frame::play_file("misc", "atcpa.wav");
        s.atc_pa_played = 1;
    }
    if (open_pas == 0) s.atc_pa_played = 0;
}

// A keystroke 200 ticks after the report that asks for it.
void pending_keystroke(int32_t &pending, int32_t &ticks, uint8_t key, bool shift, bool ctrl) {
    if (pending != 1) return;
    ticks += 1;
    if (ticks > 200) {
        frame::send_keystroke(key, shift, ctrl);
        pending = 0;
        ticks = 0;
    }
}

void flight_attendant_request() {
    if (open_fa == 1 && s.fa_request_armed == 0) {
        s.fa_request_timer_on = 1;
        s.fa_request_armed = 1;
    }
    if (s.fa_request_timer_on == 1) count_tick(s.fa_request_ticks);
    if (s.fa_request_ticks > 100 && s.fa_request_stage == 0) {
        frame::play_file("purser", "yes.wav");
        s.fa_request_stage = 1;
    }
    if (s.fa_request_ticks > 120 && s.fa_request_stage == 1) {
        frame::open_panel_window(kCabinRequestWindow);
        s.fa_request_stage = 2;
    }
    if (open_fa == 0 && s.fa_request_stage == 2) {
        s.fa_request_armed = 0;
        s.fa_request_timer_on = 0;
        s.fa_request_ticks = 0;
        s.fa_request_stage = 0;
    }
}

void night_lighting_toggle() {
    if (s.light_toggle_request != 1) return;
    if (lightswitch == 0) {
        lightswitch = 1;
    } else if (lightswitch == 1) {
        lightswitch = 0;
    }
    s.light_toggle_request = 2;
}

bool taxiing_phase() {
    const int32_t p = checklist.get();
    return p == phase::controls_check || p == phase::taxi || p == phase::before_takeoff || p == phase::parking;
}

void taxi_speed_warning() {
    if (taxiing_phase() && s.taxi_speed_called == 0 && token::ground_speed.value() * 1.94 > 28.0 && s.sound_busy == 0 &&
        token::on_ground.value() == 1.0) {
        frame::play_file("misc", "taxispeed.wav");
        s.taxi_speed_called = 1;
    }
    // Re-armed only once the aircraft has left the ground.
    if (s.taxi_speed_called == 1) s.taxi_speed_called = token::on_ground.value() != 0.0 ? 1 : 0;
}

// Remembers the phase a go-around or rejected takeoff came from, for the LEFT arrow.
void note_phase() {
    const int32_t p = checklist.get();
    if (p != phase::go_around && p != phase::rejected_takeoff) s.phase_before_excursion = p;
}

// Where the LEFT arrow steps back to from "GO AROUND" and "REJECT TO": the phase the crew came
// from (final approach or decision for a go-around, takeoff for a rejected takeoff), rather than
// the number below, which no phase handles. A go-around whose origin is unknown (phase set from
// outside) steps back to final approach.
int32_t phase_before(int32_t p) {
    if (p == phase::rejected_takeoff) return phase::takeoff;
    const int32_t from = s.phase_before_excursion;
    return (from == phase::final_approach || from == phase::decision) ? from : phase::final_approach;
}

}  // namespace

// ---- Service cycle ---------------------------------------------------------------------------
void update() {
    s.sound_busy = frame::sound_status();
    s.eai_switch_value = truncate(token::eai_switch.value());
    derive_freighter_once();
    atc_pa_reminder();
    pending_keystroke(s.slides_key_pending, s.slides_key_ticks, '8', true, true);
    pending_keystroke(s.ramp_key_pending, s.ramp_key_ticks, '0', true, false);
}

void reset_state() { state = State{}; }

namespace {
void housekeeping_tick() {
    flight_attendant_request();
    night_lighting_toggle();
    taxi_speed_warning();
    note_phase();
}
}  // namespace

FLOAT64 GAUGE_CALL housekeeping_host(ELEMENT_STRING *e) { return frame::logic<housekeeping_tick>(e); }

// ---- Elements --------------------------------------------------------------------------------
FLOAT64 GAUGE_CALL phase_display(ELEMENT_STRING *e) {
    frame::show(&e->header);
    write_phase_text(e);
    return 0.0;
}

FLOAT64 GAUGE_CALL ops_hint(ELEMENT_STRING *e) {
    if (pursertalk == 99 && red == 1 && issue_known()) {
        frame::play_file("purser", kIssueOps[issue_index()]);
        pursertalk = 0;
        red = 0;
    }
    if (pursertalk == 99)
        write_text(e, "OPS");
    else
        write_text(e, " ");
    return 0.0;
}

// A lamp whose rule names no image for a value keeps the one it shows (-1 to frame::lamp).
namespace {
frame::Lamp green_shown, red_shown, pa_shown, pnl_shown, psr_shown, eng_shown, ga_shown;
}  // namespace
FLOAT64 GAUGE_CALL green_lamp(ELEMENT_ICON *e) { return frame::lamp(e, green_shown, s.green_held); }
FLOAT64 GAUGE_CALL red_lamp(ELEMENT_ICON *e) { return frame::lamp(e, red_shown, s.red_held); }
FLOAT64 GAUGE_CALL pa_lamp(ELEMENT_ICON *e) { return frame::lamp(e, pa_shown, open_pa); }
FLOAT64 GAUGE_CALL pnl_lamp(ELEMENT_ICON *e) { return frame::lamp(e, pnl_shown, lightswitch); }
FLOAT64 GAUGE_CALL psr_lamp(ELEMENT_ICON *e) {
    const int32_t code = pursertalk.get();
    const int32_t on = (code >= 1 && code <= 97) ? 1 : (code == 0 || code == 99) ? 0 : -1;
    return frame::lamp(e, psr_shown, on);
}
FLOAT64 GAUGE_CALL eng_lamp(ELEMENT_ICON *e) { return frame::lamp(e, eng_shown, engtalk != 0 ? 1 : 0); }
FLOAT64 GAUGE_CALL ga_lamp(ELEMENT_ICON *e) { return frame::lamp(e, ga_shown, gateagent); }

// ---- Mouse handlers --------------------------------------------------------------------------
int32_t GAUGE_CALL left_arrow(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    green = 0;
    red = 0;
    const int32_t p = checklist.get();
    if (p == phase::go_around || p == phase::rejected_takeoff) {
        checklist = phase_before(p);
        // Back in the takeoff phase the rejected takeoff is abandoned, so RED can reject again.
        if (p == phase::rejected_takeoff) s.flight.rto_active = 0;
    } else if (p != phase::final_cockpit_prep) {
        --checklist;  // wraps rather than overflows for a value another gauge wrote
    }
    s.flow_step = 0;
    return 0;
}

int32_t GAUGE_CALL right_arrow(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    green = 0;
    red = 0;
    if (checklist.u() <= phase::parking) ++checklist;
    if (checklist == phase::leaving) checklist = phase::final_cockpit_prep;
    s.flow_step = 0;
    return 0;
}

int32_t GAUGE_CALL green_key(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) {
        ++green;
        s.green_held = 1;
    } else if (is_left_release(flags)) {
        s.green_held = 0;
    } else if (is_right_click(flags)) {
        if (checklist == phase::climb) {
            s.climb_mode_choice += 1;
            if (s.climb_mode_choice >= 3) s.climb_mode_choice = 0;
        } else {
            frame::play_file("misc", "restart.wav");
            green = 0;
            red = 0;
            s.flow_step = 0;
        }
    }
    return 0;
}

int32_t GAUGE_CALL red_key(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) {
        ++red;
        s.red_held = 1;
    } else if (is_left_release(flags)) {
        s.red_held = 0;
    }
    return 0;
}

int32_t GAUGE_CALL pnl_button(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) {
        frame::play_file("misc", "click.wav");
        s.light_toggle_request = 1;
    }
    return 0;
}

int32_t GAUGE_CALL psr_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    switch (pursertalk.get()) {
    case 1: close_purser_and_clear("emerg2.wav"); break;
    case 2: close_purser_and_clear("emergready.wav"); break;
    case 3: close_purser_and_clear("evacomplete.wav"); break;
    case 4: close_purser_and_clear("doorsareclosed.wav"); break;
    case 5:
        if (issue_known()) {
            frame::play_file("purser", kIssueAnswers[issue_index()]);
            frame::close_panel_window(kPurserWindow);
            pursertalk = 99;  // the operations call is now pending
        }
        break;
    case 6: close_purser_and_clear("cruise1.wav"); break;
    case 7: close_purser_and_clear("cruise2.wav"); break;
    case 8: close_purser_and_clear("cruise3.wav"); break;
    case 10:
        close_purser_and_clear("slidesdisarmed.wav");
        s.slides_key_pending = 1;
        break;
    case 11:
        frame::play_file("purser", "readyto.wav");
        pursertalk = 0;
        s.cabin_ready_takeoff = 1;
        break;
    case 55:
        frame::play_file("purser", "readyldg.wav");
        pursertalk = 0;
        s.cabin_ready_landing = 1;
        break;
    default: break;
    }
    return 0;
}

int32_t GAUGE_CALL eng_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    switch (engtalk.get()) {
    case 0: frame::play_file("eng", "hyd.wav"); break;
    case 1:
        frame::play_file("eng", "fuelokay1.wav");
        engtalk = 0;
        break;
    case 2:
        frame::play_file("eng", "en2.wav");
        engtalk = 0;
        break;
    default: break;
    }
    return 0;
}

int32_t GAUGE_CALL eai_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    frame::play_file("foc", token::eai_switch.value() == 1.0 ? "eai_off.wav" : "eai_on.wav");
    focomm_e = 1;
    return 0;
}

int32_t GAUGE_CALL wai_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    const bool was_on = wai == 1;
    frame::play_file("foc", was_on ? "wing_off.wav" : "wing_on.wav");
    focomm_w = 1;
    wai = was_on ? 0 : 1;
    return 0;
}

// SB and WP alternate between their "on" and "off" phrases.
void alternate_phrase(int32_t &called_on, const char *on_file, const char *off_file) {
    if (called_on == 0) {
        frame::play_file("foc", on_file);
        called_on = 1;
    } else {
        frame::play_file("foc", off_file);
        called_on = 0;
    }
}

int32_t GAUGE_CALL sb_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    alternate_phrase(s.seatbelt_called_on, "turbon.wav", "turboff.wav");
    focomm_t = 1;
    return 0;
}

int32_t GAUGE_CALL wp_button(PIXPOINT *, uint32_t flags) {
    if (!is_left_click(flags)) return 0;
    alternate_phrase(s.wipers_called_on, "wipers_on.wav", "wipers_off.wav");
    focomm_wp = 1;
    return 0;
}

int32_t GAUGE_CALL pa_button(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) open_pa = open_pa == 0 ? 1 : 0;
    return 0;
}

int32_t GAUGE_CALL call_eng_button(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) frame::play_file("eng", "hyd.wav");
    return 0;
}

int32_t GAUGE_CALL ga_button(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags) && gateagent == 1) {
        frame::play_file("ramp", "ramp1.wav");
        gateagent = 0;
        s.ramp_key_pending = 1;
    }
    return 0;
}

int32_t GAUGE_CALL display_area(PIXPOINT *, uint32_t flags) {
    if (is_left_click(flags)) {
        frame::close_panel_window(kBarWindow);
    } else if (is_right_click(flags) && checklist == phase::final_approach) {
        // Skips the slats and flaps 15 calls of the final approach.
        s.flow_step = 2;
        green = 2;
        s.final_flap_stage = 99;
    }
    return 0;
}

}  // namespace deckbar
