// The replacement simulator host: loads and checks the gauge plug-ins, hands them the panel
// services, delivers their services, ticks and clicks, stands in for the outside registrar and
// the aircraft add-on, and records every effect in the trace.
//
// Steady state allocates nothing: lookups go through maps keyed for string_view, per-element text
// buffers and snapshots are sized at load, and records are only built when something happens.
//
// Choices where the simulator's behaviour is not pinned down, made as a user of the test bed would
// expect them:
// - A module named in Options::modules that the panel configuration does not place sits in no
//   window: it is updated but never drawn, as a gauge in a window that never opens.
// - A click on a gauge whose window is closed is still delivered (tests may click panels they have
//   not opened), but noted as a problem, since a user could not have made it.
// - The user's Sim::set_var is always recorded, even when it writes the value already there.
// - A floating add-on window is its panel (the measured FS98CHILD, at the configured size) inside
//   an FS98FLOAT frame a little larger; the main view is always docked.
// - Only one Sim may live at a time: the modules and the platform are process-wide, so two hosts
//   would share (and corrupt) one module's state.
#include "crew/sim.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "sim_impl.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

#ifndef CREW_DEFAULT_GAUGES_DIR
#define CREW_DEFAULT_GAUGES_DIR "gauges"
#endif

namespace crew {

using namespace detail;

#ifdef _WIN32
// The Windows test host is run where it was copied to (under Wine, from another file system): its
// gauges are the "gauges" folder beside the program.
std::filesystem::path default_gauges_dir() {
    char program[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, program, MAX_PATH);
    return std::filesystem::path(std::string(program, n)).parent_path() / "gauges";
}
#else
std::filesystem::path default_gauges_dir() { return CREW_DEFAULT_GAUGES_DIR; }
#endif

Gauge &Sim::Impl::gauge(std::string_view name) {
    for (auto &g : gauges_)
        if (g->name == name) return *g;
    throw std::invalid_argument(fmt::format("no gauge '{}' is loaded", name));
}

// ---------------------------------------------------------------------------------------------
// Sim

Sim::Sim(Options options) : impl_(std::make_unique<Impl>(std::move(options))) { impl_->start(); }

Sim::~Sim() = default;

void Sim::shutdown() { impl_->shut_down(); }

void Sim::tick(int n) {
    for (int i = 0; i < n; ++i) impl_->tick_once();
}

int64_t Sim::updates() const { return impl_->updates_; }

bool Sim::click(std::string_view gauge, int x, int y, uint32_t flags) {
    Gauge &g = impl_->gauge(gauge);
    for (std::size_t i = 0; i < g.areas.size(); ++i) {
        const PIXBOX &b = g.areas[i]->box;
        if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h && (g.areas[i]->event_flags & flags) != 0) {
            impl_->deliver_click(g, i, x, y, flags);
            return true;
        }
    }
    return false;
}

bool Sim::click(std::string_view gauge, std::string_view area, uint32_t flags) {
    Gauge &g = impl_->gauge(gauge);
    const auto it = std::find(g.area_names.begin(), g.area_names.end(), area);
    if (it == g.area_names.end() || static_cast<std::size_t>(it - g.area_names.begin()) >= g.areas.size())
        throw std::invalid_argument(
            fmt::format("gauge '{}' has no mouse area '{}' (it has: {})", gauge, area, fmt::join(g.area_names, ", ")));
    const auto i = static_cast<std::size_t>(it - g.area_names.begin());
    MOUSERECT *r = g.areas[i];
    if ((r->event_flags & flags) == 0) return false;
    impl_->deliver_click(g, i, r->box.x + r->box.w / 2, r->box.y + r->box.h / 2, flags);
    return true;
}

void Sim::set_var(std::string_view name, int32_t value) {
    VarSlot *s = impl_->slot(name);
    if (!s) throw std::invalid_argument(fmt::format("no shared variable '{}' is registered", name));
    Record &r = impl_->record(Kind::VarChange);
    r.module.clear();  // the user's write
    r.text = s->name;
    r.id = *s->ptr;
    r.value = value;
    *s->ptr = value;
    impl_->snapshot_.set_last(s, value);
}

std::optional<int32_t> Sim::var(std::string_view name) const {
    const VarSlot *s = impl_->slot(name);
    if (!s) return std::nullopt;
    return *s->ptr;
}

void Sim::set_token(int id, double value) {
    // The aircraft's own readings are its answers; a hand-set one would be overwritten unseen.
    if (impl_->aircraft_ && impl_->aircraft_->readings().count(id)) {
        impl_->problem(
            fmt::format("token {} is the aircraft's reading: set by hand it is overwritten at the next update", id));
    }
    impl_->tokens_.set(id, value);
}

double Sim::token(int id) const { return impl_->tokens_.get(id); }

const aircraft::Aircraft *Sim::aircraft() const { return impl_->aircraft_.get(); }

void Sim::set_sim(std::string_view name, double value) { impl_->set_sim_value(name, value, nullptr, false); }

void Sim::set_sim(std::string_view name, std::string value) {
    impl_->set_sim_value(name, 0.0, impl_->intern(std::move(value)), true);
}

void Sim::open_window(uint32_t ident) {
    if (const auto *p = impl_->addon_panel(ident)) return impl_->open_addon(*p);
    const int i = impl_->window_index(ident);
    if (i < 0) throw std::invalid_argument(fmt::format("window {} is not defined by the panel configuration", ident));
    impl_->set_window(i, true, "");
}

void Sim::close_window(uint32_t ident) {
    if (const auto *p = impl_->addon_panel(ident)) return impl_->close_addon(*p);
    const int i = impl_->window_index(ident);
    if (i < 0) throw std::invalid_argument(fmt::format("window {} is not defined by the panel configuration", ident));
    impl_->set_window(i, false, "");
}

bool Sim::window_open(uint32_t ident) const {
    if (const auto *p = impl_->addon_panel(ident)) return impl_->addon_open(*p);
    const int i = impl_->window_index(ident);
    return i >= 0 && impl_->windows_[static_cast<std::size_t>(i)].open;
}

std::vector<std::string> Sim::reload(std::string_view name) {
    std::vector<std::string> out;
    for (const Gauge *g : impl_->reload(impl_->gauge(name))) out.push_back(g->name);
    return out;
}

const Trace &Sim::trace() const { return impl_->trace_; }
std::size_t Sim::trace_start() const { return impl_->trace_start_; }

void Sim::forget_trace_before(std::size_t position) {
    Impl &i = *impl_;
    if (position <= i.trace_start_) return;
    const std::size_t n = std::min(position - i.trace_start_, i.trace_.size());
    i.trace_.erase(i.trace_.begin(), i.trace_.begin() + static_cast<std::ptrdiff_t>(n));
    i.trace_start_ += n;
}

namespace {
// The index in the kept trace of a position, refusing one already forgotten.
std::size_t kept_index(const Sim &sim, std::size_t position) {
    if (position < sim.trace_start())
        throw std::out_of_range(
            fmt::format("trace position {} is forgotten (kept from {})", position, sim.trace_start()));
    return position - sim.trace_start();
}
}  // namespace

std::vector<std::string> Sim::sounds_since(std::size_t mark) const {
    std::vector<std::string> out;
    const Trace &t = impl_->trace_;
    for (std::size_t i = kept_index(*this, mark); i < t.size(); ++i)
        if (t[i].kind == Kind::SoundPlay) out.push_back(t[i].text);
    return out;
}

std::vector<Record> Sim::records(Kind kind, std::size_t since) const {
    std::vector<Record> out;
    const Trace &t = impl_->trace_;
    for (std::size_t i = kept_index(*this, since); i < t.size(); ++i)
        if (t[i].kind == kind) out.push_back(t[i]);
    return out;
}

std::vector<std::string> Sim::shown(std::string_view name) const {
    const Gauge &g = impl_->gauge(name);
    std::vector<std::string> out;
    for (const Element &e : g.elements) {
        if (e.header->element_type != ELEMENT_TYPE_STRING || (e.header->image_flags & IMAGE_HIDDEN)) continue;
        const char *text = reinterpret_cast<const char *>(e.buffer.get());
        if (*text) out.emplace_back(text);
    }
    return out;
}

ElementView Sim::element(std::string_view name, int index) const {
    const Gauge &g = impl_->gauge(name);
    if (index < 0 || static_cast<std::size_t>(index) >= g.elements.size())
        throw std::out_of_range(fmt::format("gauge '{}' has {} elements, not {}", name, g.elements.size(), index + 1));
    const Element &e = g.elements[static_cast<std::size_t>(index)];
    ElementView v;
    v.index = e.index;
    v.type = e.header->element_type;
    v.image_flags = e.header->image_flags;
    v.hidden = (v.image_flags & IMAGE_HIDDEN) != 0;
    v.bright = (v.image_flags & IMAGE_USE_BRIGHT) != 0;
    v.image = e.image;
    v.position_x = e.x;
    v.position_y = e.y;
    if (e.buffer) v.text = reinterpret_cast<const char *>(e.buffer.get());
    v.name = e.name;
    return v;
}

std::vector<ImageView> Sim::images(std::string_view name) const {
    std::vector<ImageView> out;
    for (const Element &e : impl_->gauge(name).elements) {
        const int type = e.header->element_type;
        if (type != ELEMENT_TYPE_ICON && type != ELEMENT_TYPE_SLIDER) continue;
        out.push_back(ImageView{e.name, e.image, (e.header->image_flags & IMAGE_HIDDEN) != 0,
                                (e.header->image_flags & IMAGE_USE_BRIGHT) != 0});
    }
    return out;
}

std::optional<std::pair<int, int>> Sim::Impl::own_box(const Gauge &g) const {
    const auto face = artwork_.bitmap(g.name, g.root->resource_id);
    if (!face) return std::nullopt;
    int w = face->width, h = face->height;
    for (const MOUSERECT *r : g.areas) {
        w = std::max(w, r->box.x + r->box.w);
        h = std::max(h, r->box.y + r->box.h);
    }
    return std::pair{w, h};
}

std::optional<std::pair<int, int>> Sim::face_size(std::string_view name) const {
    const Gauge &g = impl_->gauge(name);
    if (auto box = impl_->own_box(g)) return box;
    if (g.window < 0) return std::nullopt;
    const PanelWindowDef &w = impl_->config_.windows[static_cast<std::size_t>(g.window)];
    for (const PanelGaugeLine &line : w.gauges)
        // In the window's design pixels, where the gauge is placed; none left of a gauge placed
        // outside its window.
        if (line.module == g.name)
            return std::pair{std::max(0, w.design_width - line.x), std::max(0, w.design_height - line.y)};
    return std::nullopt;
}

bool Sim::window_defined(uint32_t ident) const { return impl_->addon_panel(ident) || impl_->window_index(ident) >= 0; }

int Sim::element_count(std::string_view name) const { return static_cast<int>(impl_->gauge(name).elements.size()); }

std::vector<std::string> Sim::area_names(std::string_view name) const { return impl_->gauge(name).area_names; }

std::vector<std::string> Sim::loaded() const {
    std::vector<std::string> out;
    for (const auto &g : impl_->gauges_) out.push_back(g->name);
    return out;
}

const Options &Sim::options() const { return impl_->options_; }

}  // namespace crew
