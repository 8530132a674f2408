// The host's side of the aircraft substitute: what the crew sends reaches the aircraft as the host
// sees it leave (key events, posted mouse messages, keystrokes), the aircraft flies one update
// before the gauges read their tokens, and what the crew changed or missed becomes trace records.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "sim_impl.hpp"

namespace crew {

using namespace detail;

void Sim::Impl::start_aircraft() {
    if (!options_.aircraft) return;
    aircraft_ = std::make_unique<aircraft::Aircraft>();
    for (const auto &[id, value] : aircraft_->published()) tokens_.set(id, value);
}

void Sim::Impl::update_aircraft() {
    if (!aircraft_) return;
    // A slot leaves vars_ only with snapshot_.remove, which moves the snapshot's generation: slots
    // found under the same generation are still there. A name not found is looked up again, since
    // a slot can come without a new generation.
    AircraftInputs &in = aircraft_inputs_;
    if (in.generation != snapshot_.generation() || !in.phase || !in.green || !in.vr || !in.v2 || !in.acca) {
        in.phase = slot("checklist");
        in.green = slot("green");
        in.vr = slot("vr");
        in.v2 = slot("v2");
        in.acca = slot("acca");
        in.generation = snapshot_.generation();
    }
    auto value_of = [](const VarSlot *s) { return s && s->ptr ? *s->ptr : 0; };
    aircraft_->update({.phase = value_of(in.phase),
                       .green = value_of(in.green),
                       .vr_kt = value_of(in.vr),
                       .v2_kt = value_of(in.v2),
                       .acceleration_ft = value_of(in.acca)});
    for (const auto &[id, value] : aircraft_->published()) tokens_.set(id, value);
    aircraft_records();
    aircraft_state();
}

namespace {
// To a tenth, or to a whole number; never "-0".
double tenths(double x) { return std::round(x * 10.0) / 10.0 + 0.0; }
double whole(double x) { return std::round(x) + 0.0; }
}  // namespace

// The flight as the crew reads it in this update: once a second at the rate, so that a reader of
// the trace has the whole flight, and at every lift-off and touchdown.
void Sim::Impl::aircraft_state() {
    const aircraft::Flight f = aircraft_->flight();
    const int on_ground = f.on_ground ? 1 : 0;
    const int rate = options_.rate > 0 ? options_.rate : 18;
    if (updates_ % rate != 0 && on_ground == recorded_on_ground_) return;
    recorded_on_ground_ = on_ground;
    AircraftState &s = record(Kind::AircraftState).flight;
    s.altitude_ft = tenths(f.altitude_ft);
    s.height_ft = tenths(f.height_ft);
    s.ias_kt = tenths(f.ias_kt);
    s.gs_kt = tenths(f.gs_kt);
    s.vs_fpm = whole(f.vs_fpm);
    s.heading_deg = tenths(f.heading_deg);
    s.on_ground = f.on_ground;
}

void Sim::Impl::aircraft_records() {
    for (aircraft::Change &c : aircraft_->take_changes()) {
        Record &r = record(Kind::AircraftChange);
        r.text = std::move(c.where);
        r.group = std::move(c.name);
        r.value = c.value;
    }
    for (aircraft::Miss &m : aircraft_->take_misses()) {
        Record &r = record(Kind::AircraftMiss);
        r.text = std::move(m.window);
        r.id = m.message;
        r.x = m.x;
        r.y = m.y;
    }
}

// The captain's own hands, between updates.
bool Sim::aircraft_key_event(uint32_t id, int32_t value) {
    if (!impl_->aircraft_) return false;
    Record &r = impl_->record(Kind::KeyEvent);
    r.id = id;
    r.value = value;
    impl_->aircraft_->key_event(id, value);
    impl_->aircraft_records();
    return true;
}

bool Sim::aircraft_keystroke(std::string_view keys) {
    if (!impl_->aircraft_) return false;
    impl_->record(Kind::Keystroke).text = std::string(keys);
    impl_->aircraft_->keystroke(keys);
    impl_->aircraft_records();
    return true;
}

bool Sim::aircraft_switch(std::string_view name) {
    if (!impl_->aircraft_ || !impl_->aircraft_->press(name)) return false;
    impl_->aircraft_records();
    return true;
}

// The aircraft's switches sit at design points: the posted window point is taken back to the
// window's design size, as the crew scaled it there.
void Sim::Impl::aircraft_mouse(std::string_view title, const platform::PostedMessage &m) {
    // The window as it is on the screen now, and the add-on panel it shows (by ident, so a panel
    // configuration that titles it otherwise still finds its switches).
    const frame::AircraftPanel *panel = nullptr;
    double w = 0, h = 0;
    for (const AddonPanelDef &d : addon_panels_) {
        if (d.title != title) continue;
        for (const auto *p : kAddonPanels)
            if (p->ident == d.ident) panel = p;
        w = d.width;
        h = d.height;
    }
    if (!panel && title == frame::panel::main_view.title) {
        panel = &frame::panel::main_view;
        w = panel->width;
        h = panel->height;
        if (auto it = options_.addon_windows.find(panel->title); it != options_.addon_windows.end()) {
            if (it->second.width > 0) w = it->second.width;
            if (it->second.height > 0) h = it->second.height;
        }
    }
    if (!panel || w <= 0 || h <= 0) {
        aircraft_->mouse(title, m.message, 0, 0);  // a window the aircraft has no switches on
        aircraft_records();
        return;
    }
    const auto lp = static_cast<uint64_t>(m.lparam);
    const double px = static_cast<double>(lp & 0xFFFFu);
    const double py = static_cast<double>(static_cast<int16_t>(static_cast<uint16_t>((lp >> 16) & 0xFFFFu)));
    const auto x = static_cast<int32_t>(std::lround(px * panel->width / w));
    const auto y = static_cast<int32_t>(std::lround(py * panel->height / h));
    aircraft_->mouse(panel->title, m.message, x, y);
    aircraft_records();
}

}  // namespace crew
